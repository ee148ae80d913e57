#pragma once
// Presses of the arrow keys and the right button that arrive as window events
// between two camera steps. The key state read at a step shows only what is
// held at that moment, so without them a tap during a slow frame, or a key
// released during a stall, would not move the camera at all.
#include "camera/camera.h"

#include <array>

enum class LatchedInput { Left, Right, Up, Down, RightButton };

class InputLatch {
public:
    void OnPress(LatchedInput input) { pressed[static_cast<std::size_t>(input)] = true; }
    // The state read at a step, with every press since the last step counted
    // as held; the latch starts empty again.
    CameraInput Apply(CameraInput state);

private:
    std::array<bool, 5> pressed{};
};
