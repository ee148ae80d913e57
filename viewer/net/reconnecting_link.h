#pragma once
// A ServerLink that comes back after a loss, apart from what streams over it:
// the start-up connect and greeting, the loss line, and attempts with a
// growing pause (ReconnectState), each greeted as the first connection was.
// Used by every edition, so they all follow a restarted server alike.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/reconnect_state.h"
#include "server_link.h"
#include "thread_safety.h"

// What a status line can show of the link, read from any thread.
struct LinkStatus {
    enum class Phase { Connecting, Connected, Lost, Reconnecting };
    Phase phase = Phase::Connecting;
    // While lost: when the next attempt is due.
    ReconnectState::Clock::time_point nextAttempt{};
};

class ReconnectingLink {
public:
    ReconnectingLink(ServerLink& link, std::string host, int port, std::uint16_t greetingCounter = 0);

    // The first connect with its start-up lines, then the greeting printed
    // (or "Connection is not established").
    void Start();
    // The first connect was made by the caller: connectSucceeded tells a
    // greeting that broke the link from no server at all.
    void Started(bool connectSucceeded);
    bool IsStarted() const { return started; }

    // After an exchange: prints the loss line once the link has gone.
    void NoteLoss();
    // Not connected and the next attempt due: one attempt, true once
    // connected and greeted again.
    bool Attempt();

    ReconnectState::Clock::time_point NextAttempt() const { return state.NextAttempt(); }
    // connected, lost (waiting for the next attempt) or reconnecting; for the
    // thread that runs the link.
    ReconnectState::Phase Phase() const { return state.phase(); }
    // The same with "connecting" before the first connect is done, safe to
    // read from another thread (the window's).
    LinkStatus Status() const;

private:
    void Say(const std::string& line);
    void Publish();

    ServerLink& link;
    std::string host;
    int port;
    std::uint16_t greetingCounter;
    ReconnectState state;
    bool started = false;
    mutable Mutex statusMutex;
    LinkStatus status GUARDED_BY(statusMutex);
};

// What a reconnecting network thread shares with its window: the lock, the
// condition that wakes a pause, and the flag that ends streaming.
struct StreamControl {
    Mutex& mutex;
    std::condition_variable_any& wake;
    // Read under `mutex` only.
    const bool& stop;
};

// One step of such a thread: the first connect and greeting; one exchange
// while the link is up; after a loss, one pause (ended early only by stop)
// and one attempt, with `reconnected` run under the lock once it succeeds.
// False once streaming must stop.
bool ReconnectingStep(ReconnectingLink& reconnect, ServerLink& link, const StreamControl& control,
                      const std::function<void()>& exchange, const std::function<void()>& reconnected = {})
    EXCLUDES(control.mutex);
