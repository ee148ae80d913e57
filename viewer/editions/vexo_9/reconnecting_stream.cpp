/*
 * Binds the reconnect logic to StreamStep and to the store's flags.
 */
#include "vexo_9/reconnecting_stream.h"

#include "vexo_9/stream_step.h"

ReconnectingStream::ReconnectingStream(ServerLink& serverLink, CSceneStore& sceneStore, std::string host, int port,
                                       std::optional<bool> connectSucceeded)
    : link(serverLink), store(sceneStore), reconnect(serverLink, std::move(host), port) {
    if (connectSucceeded) reconnect.Started(*connectSucceeded);
}

bool ReconnectingStream::Step() {
    return ReconnectingStep(
        reconnect, link, {store.sceneMutex, store.pendingTaken, store.stopStreaming}, [&] { StreamStep(link, store); },
        [&] {
            // Makes the next StreamStep ask for a node list even if the camera stood still, and
            // check the held nodes against that reply.
            store.nodesAsked = false;
            store.confirmHeld = true;
        });
}
