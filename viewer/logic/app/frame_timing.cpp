/*
 * Turns tick counts into a frame count per window and a step time in seconds. Both clocks use
 * their first call to set lastTick_, having no earlier tick to measure from.
 */
#include "app/frame_timing.h"

int FrameRateMeter::OnFrame(int64_t now, int64_t frequency) {
    if (first_) {
        lastTick_ = now;
        first_ = false;
        return shown_;
    }
    ++frames_;
    const float elapsed = static_cast<float>(now - lastTick_) / static_cast<float>(frequency);
    if (elapsed >= 1.0f) {
        lastTick_ = now;
        shown_ = frames_;
        frames_ = 0;
    }
    return shown_;
}

bool IdleTimer::Step(int64_t now, int64_t frequency, float& dt) {
    // Written on the first call too, where the caller must ignore it.
    dt = static_cast<float>(now - lastTick_) / static_cast<float>(frequency);
    lastTick_ = now;
    if (first_) {
        first_ = false;
        return false;
    }
    return true;
}
