/*
 * Drives a ServerLink through first connect, loss and retry, and prints a line at each change.
 * ReconnectState belongs to the thread running the link; other threads see only the copy that
 * Publish places under statusMutex, so each change of state is followed by a Publish.
 */
#include "reconnecting_link.h"

#include <cstdio>

ReconnectingLink::ReconnectingLink(ServerLink& serverLink, std::string serverHost, int serverPort,
                                   std::uint16_t counter)
    : link(serverLink),
      host(std::move(serverHost)),
      port(serverPort),
      greetingCounter(counter),
      state(host + ":" + std::to_string(port)) {
    // Losses are this class's lines, not the link's.
    link.reportLoss = false;
}

void ReconnectingLink::Say(const std::string& line) {
    // A failed greeting comes back empty and prints nothing.
    if (line.empty()) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

LinkStatus ReconnectingLink::Status() const {
    MutexLock lock(statusMutex);
    return status;
}

void ReconnectingLink::Publish() {
    LinkStatus now;
    switch (state.phase()) {
        case ReconnectState::Phase::Connected:
            now.phase = LinkStatus::Phase::Connected;
            break;
        case ReconnectState::Phase::Lost:
            now.phase = LinkStatus::Phase::Lost;
            break;
        case ReconnectState::Phase::Reconnecting:
            now.phase = LinkStatus::Phase::Reconnecting;
            break;
    }
    now.nextAttempt = state.NextAttempt();
    MutexLock lock(statusMutex);
    status = now;
}

void ReconnectingLink::Start() {
    const bool connected = link.Connect(host, port);
    // Asked for even after a failed connect, since the link then answers with the text that says
    // so.
    Say(link.RequestGreeting(greetingCounter));
    Started(connected);
}

void ReconnectingLink::Started(bool connectSucceeded) {
    started = true;
    const auto now = ReconnectState::Clock::now();
    if (!connectSucceeded) {
        state.NeverConnected(now);
        Publish();
        return;
    }
    // Entered even if the greeting has already broken the link, so that NoteLoss moves from
    // connected to lost.
    state.Connected(now);
    NoteLoss();
    Publish();
}

void ReconnectingLink::NoteLoss() {
    if (link.IsConnected()) return;
    Say(state.Lost(link.LostReason(), ReconnectState::Clock::now()));
    Publish();
}

bool ReconnectingLink::Attempt() {
    Say(state.Attempting());
    // Published before the connect, which may block, so that the window shows the attempt while it
    // runs.
    Publish();
    if (link.Reconnect(host, port)) {
        const std::string greeting = link.RequestGreeting(greetingCounter);
        // A server that accepts but drops the link during the greeting counts as a failed attempt.
        if (link.IsConnected()) {
            Say(state.Connected(ReconnectState::Clock::now()));
            Say(greeting);
            Publish();
            return true;
        }
    }
    state.AttemptFailed(ReconnectState::Clock::now());
    Publish();
    return false;
}

bool ReconnectingStep(ReconnectingLink& reconnect, ServerLink& link, const StreamControl& control,
                      const std::function<void()>& exchange, const std::function<void()>& reconnected) {
    // Takes the lock itself, so it must not be called with the lock held.
    const auto keepGoing = [&] {
        MutexLock lock(control.mutex);
        return !control.stop;
    };
    if (!reconnect.IsStarted()) {
        reconnect.Start();
        return keepGoing();
    }
    if (link.IsConnected()) {
        exchange();
        reconnect.NoteLoss();
        return keepGoing();
    }
    {
        MutexLock lock(control.mutex);
        const auto due = reconnect.NextAttempt();
        // The condition may wake for other reasons; the loop then sleeps on towards the same due
        // time.
        while (!control.stop)
            if (control.wake.wait_until(lock, due) == std::cv_status::timeout) break;
        if (control.stop) return false;
    }
    if (reconnect.Attempt() && reconnected) {
        MutexLock lock(control.mutex);
        reconnected();
    }
    return keepGoing();
}
