/*
 * Flattens a scene object into a wire record, reading the position from the translation elements
 * 12 to 14 of its transform.
 */
#include "describe.h"

namespace object {

void Describe(const SceneObject& obj, wire::ObjectRecord& record) {
    // A reused record must not keep the last object's halfExtents when this one has no box.
    record = wire::ObjectRecord{};
    record.id = obj.id;
    record.type = obj.type;
    record.position = {obj.transform[12], obj.transform[13], obj.transform[14]};
    record.turn = TurnDegrees(obj.transform);
    record.modelName = obj.modelName;
    if (obj.aabbHalf) record.halfExtents = *obj.aabbHalf;
}

}  // namespace object
