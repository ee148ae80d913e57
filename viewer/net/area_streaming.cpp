#include "area_streaming.h"

void AreaStep(ServerLink& link, CAreaSceneStore& store) {
    Vec3 target;
    {
        std::lock_guard lock(store.sceneMutex);
        target = store.networkCamera.target;
    }
    ReplacePendingObjects(store, link.RequestArea(target.x, target.y, target.z, kAreaRadius));
}

void RunAreaStreaming(ServerLink& link, CAreaSceneStore& store) {
    do {
        {
            std::lock_guard lock(store.sceneMutex);
            if (store.stopStreaming) return;
        }
        AreaStep(link, store);
    } while (link.IsConnected());
}

void StopAreaStreaming(CAreaSceneStore& store) {
    std::lock_guard lock(store.sceneMutex);
    store.stopStreaming = true;
}
