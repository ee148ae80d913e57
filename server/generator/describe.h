#pragma once
#include "object_record.h"
#include "generator/scene_object.h"
#include "turn.h"

namespace object {

// Fills the object's wire record: id, type, position, turn in whole degrees,
// model name, half-extents; node id 0 (a NodeObjects answer sets its own).
// The checksum is made when the record is encoded.
void Describe(const SceneObject& obj, wire::ObjectRecord& record);

}  // namespace object
