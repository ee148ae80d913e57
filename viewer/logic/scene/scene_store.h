#pragma once
// What the network thread and the main thread share: the received nodes, the
// object records waiting to be ingested, the camera the network thread streams
// around, and the counters. Each member says who may touch it and how.
#include "camera/camera.h"
#include "scene/eviction.h"
#include "scene/node_range.h"
#include "scene/scene_object.h"
#include "scene/stream_records.h"
#include "thread_safety.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct CSceneStore {
    // The lock every reader and writer of the guarded members below holds.
    Mutex sceneMutex;

    // For both threads.
    std::map<std::int32_t, CSceneNode> nodes GUARDED_BY(sceneMutex);
    std::vector<ObjectRecordBytes> pendingObjects GUARDED_BY(sceneMutex);
    CCamera networkCamera GUARDED_BY(sceneMutex);
    int nodesTotal GUARDED_BY(sceneMutex) = 0;  // announced nodes held, as the title shows them
    // Objects held. The network thread's ForgetNode writes it too (for nodes
    // without objects), so even the main thread reads it under the lock.
    int objectsTotal GUARDED_BY(sceneMutex) = 0;
    // Signalled when `pendingObjects` has been emptied or streaming must stop;
    // the network thread sleeps on it instead of asking again at once.
    std::condition_variable_any pendingTaken;
    bool stopStreaming GUARDED_BY(sceneMutex) = false;

    // Written by the main thread only (under sceneMutex), so it reads them
    // without the lock.
    std::uint64_t ingestPasses = 0;
    // Records refused because the store was full of nodes it still needs.
    std::size_t recordsRefused = 0;

    // What the network thread last knew of its link, for the window's status line.
    struct LinkReport {
        bool connected = false;
        bool everConnected = false;
        std::chrono::steady_clock::time_point nextAttempt{};
    } link GUARDED_BY(sceneMutex);

    // Set at start-up, before the network thread runs; read by both.
    StoreBudget budget;

    // The network thread's own: where the last node list was asked for.
    Vec3 nodesAskedAt;
    bool nodesAsked = false;
    std::size_t batchNodes = kNodesPerRequest;  // nodes in the next object request
    // Set after a reconnect: the next node list is the new server's word on
    // every node held, and what it does not confirm is let go.
    bool confirmHeld = false;
};

// Translation to the position times the rotation by turnDegrees about +y.
Mat4 PlacementMatrix(const Vec3& position, float turnDegrees);

// Builds the drawable object of a model id (the resource catalogue in the viewer).
using ObjectFactory = std::function<CSceneObject(const std::string& modelName)>;

// The idle step's share: pending records become objects in their nodes, the
// camera is copied for the network thread, the queue is emptied. To stay
// within its budget the store lets go of nodes the camera left behind, then
// of the farthest, for nearer incoming nodes; records that still do not fit
// are refused.
void IngestObjects(CSceneStore& store, const CCamera& camera, const ObjectFactory& createFromModel)
    EXCLUDES(store.sceneMutex);

// Removes the node with its objects and counts.
// The renderer keeps nothing per object beyond the frame that drew it, so
// dropping a node from the store releases all it holds.
void ForgetNode(CSceneStore& store, std::map<std::int32_t, CSceneNode>::iterator node) REQUIRES(store.sceneMutex);

// The store holds nodes and every one of them has its objects.
bool TownHeld(const CSceneStore& store) REQUIRES(store.sceneMutex);

// Wakes the network thread for good: a reconnect's wait ends at once, a step
// waiting for ingestion returns (the benchmarks and tests end their threads so).
void StopStreaming(CSceneStore& store) EXCLUDES(store.sceneMutex);
