#include "link/silence_clock.h"

#include <algorithm>

SilenceClock::Duration SilenceClock::NextWait() const {
    return std::clamp(limit_ - silent_, Duration(0), slice_);
}

void SilenceClock::Waited(Duration asked, Duration took) {
    // A wait that took far longer than it asked for was a stall of ours.
    silent_ += std::clamp(took, Duration(0), std::max(asked, Duration(0)));
}
