#pragma once
// vexo_08's objects: one map by id, refilled from the latest area answer and
// kept within the budget, nearest first.
#include "camera/camera.h"
#include "scene/eviction.h"
#include "scene/object_map.h"
#include "thread_safety.h"

#include <condition_variable>
#include <cstddef>
#include <vector>

// vexo_08's store, shared with its network thread under `sceneMutex`, which
// guards the members marked so: `sceneObjects` belongs to the main thread.
struct CAreaSceneStore {
    Mutex sceneMutex;
    ObjectMap sceneObjects;
    std::vector<ObjectRecordBytes> pendingObjects GUARDED_BY(sceneMutex);
    // Set by ReplacePendingObjects: the pending records are a new answer.
    bool pendingFresh GUARDED_BY(sceneMutex) = false;
    CCamera networkCamera GUARDED_BY(sceneMutex);
    bool stopStreaming GUARDED_BY(sceneMutex) = false;
    std::condition_variable_any stopped;
    // The most objects held (--budget, as vexo_9's); set before streaming starts.
    std::size_t budgetObjects = StoreBudget{}.objects;
};

// The idle step of vexo_08: a new answer's records are applied (a record
// either creates its object or moves the known one), the nearest first and
// no more than the budget holds; then the objects farthest from the camera
// go until the map fits its budget, and the camera is copied for the
// network thread. An answer already applied is not applied again: it would
// change nothing.
void IngestAreaObjects(CAreaSceneStore& store, const CCamera& camera, const ObjectFactory& createFromModel)
    EXCLUDES(store.sceneMutex);

// The network thread's share: the latest answer replaces whatever is pending.
void ReplacePendingObjects(CAreaSceneStore& store, std::vector<ObjectRecordBytes> records) EXCLUDES(store.sceneMutex);
