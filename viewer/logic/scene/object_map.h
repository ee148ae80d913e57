#pragma once
// The earlier editions keep every received object in one map by id, with no
// spatial nodes; a record either creates its object or moves the known one.
#include "scene/scene_object.h"
#include "scene/scene_store.h"
#include "scene/stream_records.h"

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
