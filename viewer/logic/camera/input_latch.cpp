/*
 * Merges latched presses into the sampled input state, clearing each as it is read.
 */
#include "camera/input_latch.h"

CameraInput InputLatch::Apply(CameraInput state) {
    const auto take = [this](LatchedInput input) {
        bool& latched = pressed[static_cast<std::size_t>(input)];
        const bool was = latched;
        latched = false;
        return was;
    };
    // take must stand first: after a true state, || would skip it and leave the press latched.
    state.left = take(LatchedInput::Left) || state.left;
    state.right = take(LatchedInput::Right) || state.right;
    state.up = take(LatchedInput::Up) || state.up;
    state.down = take(LatchedInput::Down) || state.down;
    state.rightButton = take(LatchedInput::RightButton) || state.rightButton;
    return state;
}
