#pragma once
// What the network thread and the main thread share: the received nodes, the
// object records waiting to be ingested, the camera the network thread streams
// around, and the counters. Everything here is guarded by `sceneMutex`.
#include "camera/camera.h"
#include "scene/scene_object.h"
#include "scene/stream_records.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct CSceneStore {
    std::map<std::int32_t, CSceneNode> nodes;
    std::vector<ObjectRecordBytes> pendingObjects;
    CCamera networkCamera;
    int nodesTotal = 0;
    int objectsTotal = 0;  // written by the main thread only
    std::mutex sceneMutex;
    // Signalled when `pendingObjects` has been emptied or streaming must stop;
    // the network thread sleeps on it instead of asking again at once.
    std::condition_variable pendingTaken;
    bool stopStreaming = false;
};

// Translation to the position times the rotation by turnDegrees about +y.
Mat4 PlacementMatrix(const Vec3& position, float turnDegrees);

// Builds the drawable object of a model id (the resource catalogue in the viewer).
using ObjectFactory = std::function<CSceneObject(const std::string& modelName)>;

// The idle step's share: pending records become objects in their nodes, the
// camera is copied for the network thread, the queue is emptied.
void IngestObjects(CSceneStore& store, const CCamera& camera, const ObjectFactory& createFromModel);

// Wakes the network thread for good.
void StopStreaming(CSceneStore& store);
