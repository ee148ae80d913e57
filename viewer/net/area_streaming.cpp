/*
 * Streams the objects around the shared camera target, replacing the pending records on each step.
 */
#include "area_streaming.h"

void AreaStep(ServerLink& link, CAreaSceneStore& store) {
    Vec3 target;
    {
        // The lock covers only the copy, so the main thread is not held up during the exchange.
        MutexLock lock(store.sceneMutex);
        target = store.networkCamera.target;
    }
    ReplacePendingObjects(store, link.RequestArea(target.x, target.y, target.z, kAreaRadius));
}

void RunAreaStreaming(ServerLink& link, CAreaSceneStore& store) {
    do {
        {
            // Tested before each request; a stop during an exchange takes effect after it.
            MutexLock lock(store.sceneMutex);
            if (store.stopStreaming) return;
        }
        AreaStep(link, store);
    } while (link.IsConnected());
}

bool ReconnectingAreaStep(ReconnectingLink& reconnect, ServerLink& link, CAreaSceneStore& store) {
    return ReconnectingStep(reconnect, link, {store.sceneMutex, store.stopped, store.stopStreaming},
                            [&] { AreaStep(link, store); });
}

void StopAreaStreaming(CAreaSceneStore& store) {
    {
        MutexLock lock(store.sceneMutex);
        store.stopStreaming = true;
    }
    store.stopped.notify_all();
}
