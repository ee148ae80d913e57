#pragma once
// The earlier editions keep every received object in one map by id, with no
// spatial nodes; a record either creates its object or moves the known one.
#include "scene/scene_object.h"
#include "scene/scene_store.h"
#include "scene/stream_records.h"
#include "thread_safety.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <vector>

using ObjectMap = std::map<std::int32_t, CSceneObject>;

// What a record sets beyond the model lookup, id and placement.
enum class RecordFields {
    Placement,           // vexo_06: the object has no level of detail or box
    PlacementLodAndBox,  // vexo_08
};

// A new id builds its object from the model; a known id takes the record's
// placement (and level-of-detail class) and keeps everything else.
void ApplyObjectRecord(ObjectMap& objects, const ObjectRecordBytes& bytes, const ObjectFactory& createFromModel,
                       RecordFields fields);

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
