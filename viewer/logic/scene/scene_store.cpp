#include "scene/scene_store.h"

#include <cmath>

Mat4 PlacementMatrix(const Vec3& position, float turnDegrees) {
    const float q = -turnDegrees * kDegreesToRadians;
    const float c = float(std::cos(double(q)));
    const float s = float(std::sin(double(q)));
    Mat4 m = Mat4::Identity();
    m.m[0][0] = c;
    m.m[0][2] = s;
    m.m[2][0] = -s;
    m.m[2][2] = c;
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    return m;
}

void IngestObjects(CSceneStore& store, const CCamera& camera, const ObjectFactory& createFromModel) {
    bool hadRecords = false;
    {
        std::lock_guard lock(store.sceneMutex);
        hadRecords = !store.pendingObjects.empty();
        for (const ObjectRecordBytes& bytes : store.pendingObjects) {
            wire::ByteReader reader(bytes);
            const wire::ObjectRecord record = wire::ObjectRecord::Read(reader);
            const std::int32_t id = std::int32_t(record.id);
            const std::int32_t nodeId = std::int32_t(record.nodeId);
            const Mat4 placement =
                PlacementMatrix({record.position[0], record.position[1], record.position[2]}, record.turn);
            // A node the network thread never announced starts out all zero.
            CSceneNode& node = store.nodes[nodeId];
            auto known = node.objects.find(id);
            if (known != node.objects.end()) {
                known->second.modelMatrix = placement;
                known->second.lodLevel = record.type;
                continue;
            }
            ++store.objectsTotal;
            CSceneObject object = createFromModel(std::string(record.ModelName()));
            object.id = id;
            object.nodeId = nodeId;
            object.lodLevel = record.type;
            object.aabbHalf = {record.halfExtents[0], record.halfExtents[1], record.halfExtents[2]};
            object.modelMatrix = placement;
            node.objects.emplace(id, object);
        }
        store.networkCamera = camera;
        store.pendingObjects.clear();
    }
    if (hadRecords) store.pendingTaken.notify_all();
}

void StopStreaming(CSceneStore& store) {
    {
        std::lock_guard lock(store.sceneMutex);
        store.stopStreaming = true;
    }
    store.pendingTaken.notify_all();
}
