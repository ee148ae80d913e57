/*
 * Words the status line from the link's state, with a latch that keeps the loading text from
 * returning until the link drops.
 */
#include "status/status_line.h"

#include <cmath>

std::string StatusLine(const StatusState& state) {
    switch (state.link) {
        case StatusState::Link::Connecting:
            return "Connecting to " + state.server + "\u2026";
        case StatusState::Link::Lost: {
            // Rounded up, so 0.2 s left still reads as 1 s. The negated test below also catches
            // NaN.
            const double seconds = std::ceil(state.secondsToRetry);
            if (!(seconds >= 1.0)) return "Connecting to " + state.server + "\u2026";
            return "Server connection lost \u2014 reconnecting in " + std::to_string(static_cast<long long>(seconds)) +
                   " s";
        }
        case StatusState::Link::Connected:
            if (state.townHeld) return "";
            return "Loading the town\u2026 " + std::to_string(state.objectsHeld) + " objects";
    }
    return "";
}

StatusState StatusLatch::Apply(StatusState state) {
    if (state.link != StatusState::Link::Connected) {
        heldOnce = false;
        return state;
    }
    // Once true, this hides later gaps in the town.
    heldOnce = heldOnce || state.townHeld;
    state.townHeld = heldOnce;
    return state;
}
