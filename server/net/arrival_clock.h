#pragma once
#include <chrono>
#include <optional>

namespace net {

// When a read's bytes arrived, on the steady clock, from the kernel's receive
// stamp of them (wall-clock time): a reply's delay counts from there, not
// from when a busy loop came round to read them, so a burst of sends does not
// push back the due times of the requests that came meanwhile.
//
// The wall clock can be set while bytes wait: a stamp is believed only while
// the two clocks kept their distance since the previous read (a forward step
// would otherwise make bytes look older and their replies leave early), only
// up to kMaxAge back, and less kStepAbove, which covers a step too small to
// tell from jitter. Without a stamp, or not believed: the time of the read,
// which is never before the bytes came.
class ArrivalClock {
public:
    using Steady = std::chrono::steady_clock;
    using Wall = std::chrono::system_clock;
    static constexpr auto kMaxAge = std::chrono::milliseconds(50);
    // A change of the clocks' distance beyond this is taken for a step (or a
    // read preempted between the two clocks, which only costs a stamp).
    static constexpr auto kStepAbove = std::chrono::microseconds(100);

    // Reads both clocks now.
    Steady::time_point Arrived(std::optional<Wall::time_point> stamp);
    // wallNow and steadyNow read together, after the read.
    Steady::time_point Arrived(std::optional<Wall::time_point> stamp, Wall::time_point wallNow,
                               Steady::time_point steadyNow);

private:
    std::optional<Wall::duration> distance_;
    // No stamp is believed before this.
    Steady::time_point distrustUntil_{};
};

}  // namespace net
