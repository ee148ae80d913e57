#include "reconnecting_stream.h"

#include <cstdio>

#include "stream_step.h"

ReconnectingStream::ReconnectingStream(ServerLink& serverLink, CSceneStore& sceneStore, std::string serverHost,
                                       int serverPort, bool connectSucceeded)
    : link(serverLink),
      store(sceneStore),
      host(std::move(serverHost)),
      port(serverPort),
      state(host + ":" + std::to_string(port)) {
    link.reportLoss = false;
    const auto now = ReconnectState::Clock::now();
    if (!connectSucceeded) {
        state.NeverConnected(now);
        return;
    }
    state.Connected(now);
    if (!link.IsConnected()) Say(state.Lost(link.LostReason(), now));
}

void ReconnectingStream::Say(const std::string& line) {
    if (line.empty()) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool ReconnectingStream::Step() {
    if (link.IsConnected()) {
        StreamStep(link, store);
        if (!link.IsConnected()) Say(state.Lost(link.LostReason(), ReconnectState::Clock::now()));
        std::lock_guard lock(store.sceneMutex);
        return !store.stopStreaming;
    }
    {
        // The pause ends early only when streaming must stop.
        std::unique_lock lock(store.sceneMutex);
        if (store.pendingTaken.wait_until(lock, state.NextAttempt(), [&] { return store.stopStreaming; })) return false;
    }
    Say(state.Attempting());
    if (link.Reconnect(host, port)) {
        const std::string greeting = link.RequestGreeting();
        if (link.IsConnected()) {
            Say(state.Connected(ReconnectState::Clock::now()));
            Say(greeting);
            std::lock_guard lock(store.sceneMutex);
            store.nodesAsked = false;
            return !store.stopStreaming;
        }
    }
    state.AttemptFailed(ReconnectState::Clock::now());
    std::lock_guard lock(store.sceneMutex);
    return !store.stopStreaming;
}
