/*
 * Places a read on the steady clock by the age of its stamp, and remembers the distance between
 * the two clocks from one call to the next to notice a step.
 */
#include "arrival_clock.h"

#include <algorithm>

namespace net {

ArrivalClock::Steady::time_point ArrivalClock::Arrived(std::optional<Wall::time_point> stamp) {
    const Steady::time_point steadyNow = Steady::now();
    return Arrived(stamp, Wall::now(), steadyNow);
}

ArrivalClock::Steady::time_point ArrivalClock::Arrived(std::optional<Wall::time_point> stamp, Wall::time_point wallNow,
                                                       Steady::time_point steadyNow) {
    const Wall::duration distance = wallNow.time_since_epoch() - std::chrono::duration_cast<Wall::duration>(
                                                                     steadyNow.time_since_epoch());
    if (distance_) {
        const Wall::duration moved = distance > *distance_ ? distance - *distance_ : *distance_ - distance;
        // Bytes stamped before the step may wait up to kMaxAge to be read.
        if (moved > kStepAbove) distrustUntil_ = steadyNow + kMaxAge;
    }
    distance_ = distance;
    if (!stamp || steadyNow < distrustUntil_) return steadyNow;
    // The margin comes off before the clamp: a stamp 3 ms old counts as 2.9 ms, one 60 ms old as
    // 50 ms, and one from the future as 0, so the result is never later than steadyNow.
    const auto age = std::clamp<Steady::duration>(
        std::chrono::duration_cast<Steady::duration>(wallNow - *stamp) - kStepAbove, Steady::duration::zero(), kMaxAge);
    return steadyNow - age;
}

}  // namespace net
