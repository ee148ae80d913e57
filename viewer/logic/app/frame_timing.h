#pragma once
// The main loop's clocks: the frame rate shown and the idle step's time.
#include <cstdint>

// Frames counted over windows of at least one second of a tick counter.
class FrameRateMeter {
public:
    // Called once per frame with the counter and its ticks per second; returns
    // the rate to show.
    int OnFrame(int64_t now, int64_t frequency);
    int Shown() const { return shown_; }

private:
    bool first_ = true;
    int frames_ = 0;
    int64_t lastTick_ = 0;
    int shown_ = 0;
};

// The idle step's time since the previous call, in seconds; the first call
// yields nothing (no update on the first idle call).
class IdleTimer {
public:
    bool Step(int64_t now, int64_t frequency, float& dt);

private:
    bool first_ = true;
    int64_t lastTick_ = 0;
};
