/*
 * Cycles display modes by key and times frames against a clock whose ticks and frequency the
 * caller passes in.
 */
#include "app/viewer_modes.h"

bool ApplyModeKey9(unsigned char key, int& msaaMode, int& cullingMode) {
    switch (key) {
        case '1':
            msaaMode = (msaaMode + 1) % 4;
            return true;
        case '2':
            cullingMode = (cullingMode + 1) % 3;
            return true;
        default:
            return false;
    }
}

int FrameRateMeter::OnFrame(int64_t now, int64_t frequency) {
    // The first call only sets the starting tick, so its frame is not counted.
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
    dt = static_cast<float>(now - lastTick_) / static_cast<float>(frequency);
    lastTick_ = now;
    // The first dt has no earlier step behind it, so false tells the caller not to use it.
    if (first_) {
        first_ = false;
        return false;
    }
    return true;
}
