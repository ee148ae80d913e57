#pragma once
// The streaming step as it was before nodes were asked for nearest first: all
// new nodes of a list in one request. Kept as the benchmark's baseline.
#include "server_link.h"
#include "scene/scene_store.h"

inline void LegacyStreamStep(ServerLink& link, CSceneStore& store) {
    Vec3 target;
    {
        MutexLock lock(store.sceneMutex);
        if (!store.pendingObjects.empty()) {
            while (!store.pendingObjects.empty() && !store.stopStreaming) store.pendingTaken.wait(lock);
            return;
        }
        target = store.networkCamera.target;
    }
    const std::vector<wire::NodeRecord> reply = link.RequestNodes(target.x, target.y, target.z, 600.0f);
    std::vector<std::int32_t> newIds;
    {
        MutexLock lock(store.sceneMutex);
        for (const wire::NodeRecord& record : reply) {
            const std::int32_t id = std::int32_t(record.id);
            if (store.nodes.count(id)) continue;
            ++store.nodesTotal;
            CSceneNode& node = store.nodes[id];
            node.id = id;
            node.center = {record.centre[0], record.centre[1], record.centre[2]};
            node.aabbHalf = {record.halfExtents[0], record.halfExtents[1], record.halfExtents[2]};
            newIds.push_back(id);
        }
    }
    std::vector<ObjectRecordBytes> objects = link.RequestNodeObjects(newIds);
    if (objects.empty()) return;
    MutexLock lock(store.sceneMutex);
    store.pendingObjects.insert(store.pendingObjects.end(), objects.begin(), objects.end());
}
