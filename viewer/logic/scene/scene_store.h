#pragma once
// What the network thread and the main thread share: the received nodes, the
// object records waiting to be ingested, the camera the network thread streams
// around, and the counters. Everything here is guarded by `sceneMutex`.
#include "camera/camera.h"
#include "scene/eviction.h"
#include "scene/node_range.h"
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
    int nodesTotal = 0;    // announced nodes held, as the title shows them
    int objectsTotal = 0;  // objects held; written by the main thread only
    std::mutex sceneMutex;
    // Signalled when `pendingObjects` has been emptied or streaming must stop;
    // the network thread sleeps on it instead of asking again at once.
    std::condition_variable pendingTaken;
    bool stopStreaming = false;

    StoreBudget budget;
    std::uint64_t ingestPasses = 0;
    // Records refused because the store was full of nodes it still needs.
    std::size_t recordsRefused = 0;
    // Where the last node list was asked for; the network thread's own.
    Vec3 nodesAskedAt;
    bool nodesAsked = false;
    std::size_t batchNodes = kNodesPerRequest;  // nodes in the next object request
};

// Translation to the position times the rotation by turnDegrees about +y.
Mat4 PlacementMatrix(const Vec3& position, float turnDegrees);

// Builds the drawable object of a model id (the resource catalogue in the viewer).
using ObjectFactory = std::function<CSceneObject(const std::string& modelName)>;

// The idle step's share: pending records become objects in their nodes, the
// camera is copied for the network thread, the queue is emptied. Over its
// budget the store first lets go of nodes the camera left behind.
void IngestObjects(CSceneStore& store, const CCamera& camera, const ObjectFactory& createFromModel);

// Under sceneMutex: removes the node with its objects and counts.
// The renderer keeps nothing per object beyond the frame that drew it, so
// dropping a node from the store releases all it holds.
void ForgetNode(CSceneStore& store, std::map<std::int32_t, CSceneNode>::iterator node);

// Wakes the network thread for good.
void StopStreaming(CSceneStore& store);
