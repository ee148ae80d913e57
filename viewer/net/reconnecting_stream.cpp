/*
 * Runs the streaming thread one step at a time, choosing between first connect, exchange, and
 * pause with retry.
 */
#include "reconnecting_stream.h"

#include "stream_step.h"

ReconnectingStream::ReconnectingStream(ServerLink& serverLink, CSceneStore& sceneStore, std::string host, int port,
                                       std::optional<bool> connectSucceeded)
    : link(serverLink), store(sceneStore), reconnect(serverLink, std::move(host), port) {
    // Without a value, the first Step makes the connect itself.
    if (connectSucceeded) reconnect.Started(*connectSucceeded);
}

bool ReconnectingStream::KeepGoing() {
    std::lock_guard lock(store.sceneMutex);
    return !store.stopStreaming;
}

bool ReconnectingStream::Step() {
    if (!reconnect.IsStarted()) {
        reconnect.Start();
        return KeepGoing();
    }
    if (link.IsConnected()) {
        StreamStep(link, store);
        reconnect.NoteLoss();
        return KeepGoing();
    }
    {
        // The pause ends early only when streaming must stop.
        std::unique_lock lock(store.sceneMutex);
        // An emptied queue signals this condition too; the predicate sends such wakes back to
        // sleep.
        if (store.pendingTaken.wait_until(lock, reconnect.NextAttempt(), [&] { return store.stopStreaming; }))
            return false;
    }
    if (reconnect.Attempt()) {
        std::lock_guard lock(store.sceneMutex);
        // The node list asked for earlier came over the old connection, so it must be asked for
        // again.
        store.nodesAsked = false;
        store.confirmHeld = true;
    }
    return KeepGoing();
}
