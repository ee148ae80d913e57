/*
 * Asks for the objects around the last camera copy and hands the answer to the store.
 */
#include "vexo_08/area_streaming.h"

void AreaStep(ServerLink& link, CAreaSceneStore& store) {
    Vec3 target;
    {
        // This scope must end before ReplacePendingObjects, which takes the same mutex itself.
        MutexLock lock(store.sceneMutex);
        target = store.networkCamera.target;
    }
    ReplacePendingObjects(store, link.RequestArea(target.x, target.y, target.z, kAreaRadius));
}

bool ReconnectingAreaStep(ReconnectingLink& reconnect, ServerLink& link, CAreaSceneStore& store) {
    return ReconnectingStep(reconnect, link, {store.sceneMutex, store.stopped, store.stopStreaming},
                            [&] { AreaStep(link, store); });
}
