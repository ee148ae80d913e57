#pragma once
// What the streaming client does about a lost server, apart from the sockets:
// when to try again and which console line marks each change of state.
#include <chrono>
#include <string>
#include <string_view>

class ReconnectState {
public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;
    enum class Phase { Connected, Lost, Reconnecting };

    // first: the wait after a loss; it doubles with every failed attempt up to cap.
    explicit ReconnectState(std::string serverText, Duration first = Duration(500), Duration cap = Duration(8000));

    // Each returns the console line of the change it makes, or "" when the
    // phase stays as it was.
    std::string Connected(Clock::time_point now);
    std::string Lost(std::string_view reason, Clock::time_point now);
    // The first connect failed (already reported): retry as after a loss.
    void NeverConnected(Clock::time_point now);
    // Called just before an attempt that is due.
    std::string Attempting();
    void AttemptFailed(Clock::time_point now);

    Phase phase() const { return phase_; }
    // When the next attempt is due (only meaningful while not connected).
    Clock::time_point NextAttempt() const { return nextAttempt_; }

private:
    std::string serverText_;
    Duration first_, cap_, delay_;
    Phase phase_ = Phase::Connected;
    Clock::time_point connectedAt_{}, nextAttempt_{};
};
