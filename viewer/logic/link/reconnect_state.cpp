/*
 * Tracks the connection's phase and the wait before the next attempt; callers pass in the time, so
 * nothing here sleeps or reads a clock. A loss sets the first due time, Attempting moves Lost to
 * Reconnecting, and each failed attempt pushes the due time back until Connected ends the outage.
 */
#include "link/reconnect_state.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string Seconds(std::chrono::milliseconds d) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", double(d.count()) / 1000.0);
    return text;
}

}  // namespace

ReconnectState::ReconnectState(std::string serverText, Duration first, Duration cap)
    : serverText_(std::move(serverText)), first_(first), cap_(std::max(cap, first)), delay_(first) {}

std::string ReconnectState::Connected(Clock::time_point now) {
    const Phase was = phase_;
    phase_ = Phase::Connected;
    connectedAt_ = now;
    return was == Phase::Reconnecting ? "Connected to the server again" : "";
}

std::string ReconnectState::Lost(std::string_view reason, Clock::time_point now) {
    // Further reports of the same loss neither print again nor lengthen the wait.
    if (phase_ != Phase::Connected) return "";
    // A connection that broke soon after it was made (a server that greets and
    // then fails) keeps the grown wait, so such a server is not hammered.
    delay_ = now - connectedAt_ >= cap_ ? first_ : std::min(delay_ * 2, cap_);
    phase_ = Phase::Lost;
    nextAttempt_ = now + delay_;
    return "Server connection lost (" + std::string(reason) + ")";
}

void ReconnectState::NeverConnected(Clock::time_point now) {
    phase_ = Phase::Lost;
    // No earlier connection exists to judge by, so the wait starts at its shortest.
    delay_ = first_;
    nextAttempt_ = now + delay_;
}

std::string ReconnectState::Attempting() {
    // AttemptFailed leaves the phase at Reconnecting, so the line appears once per outage and not
    // for every attempt.
    if (phase_ != Phase::Lost) return "";
    phase_ = Phase::Reconnecting;
    return "Reconnecting to " + serverText_ + " (every " + Seconds(first_) + " doubling to " + Seconds(cap_) + ")";
}

void ReconnectState::AttemptFailed(Clock::time_point now) {
    if (phase_ == Phase::Connected) return;
    // With the default durations the waits run 500, 1000, 2000, 4000 and then 8000 ms.
    delay_ = std::min(delay_ * 2, cap_);
    nextAttempt_ = now + delay_;
}
