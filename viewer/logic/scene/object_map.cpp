/*
 * Decodes one wire record, then either moves the object already held under its id or builds a new
 * one from the named model.
 */
#include "scene/object_map.h"

#include <string>

#include "byte_reader.h"

void ApplyObjectRecord(ObjectMap& objects, const ObjectRecordBytes& bytes, const ObjectFactory& createFromModel,
                       RecordFields fields) {
    wire::ByteReader reader(bytes);
    const wire::ObjectRecord record = wire::ObjectRecord::Read(reader);
    const std::int32_t id = std::int32_t(record.id);
    const Mat4 placement = PlacementMatrix({record.position[0], record.position[1], record.position[2]}, record.turn);
    const bool withLod = fields == RecordFields::PlacementLodAndBox;

    auto known = objects.find(id);
    // A known object returns early, so its model is not looked up again and its box stays as first
    // received.
    if (known != objects.end()) {
        known->second.modelMatrix = placement;
        if (withLod) known->second.lodLevel = record.type;
        return;
    }
    CSceneObject object = createFromModel(std::string(record.ModelName()));
    // Set after the factory has run, so the record's values replace whatever it returned.
    object.id = id;
    if (withLod) {
        object.lodLevel = record.type;
        object.aabbHalf = {record.halfExtents[0], record.halfExtents[1], record.halfExtents[2]};
    }
    object.modelMatrix = placement;
    objects.emplace(id, object);
}
