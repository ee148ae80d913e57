/*
 * Blocks until the whole reply is in, then applies the records in the order received.
 */
#include "whole_scene_step.h"

std::size_t WholeSceneStep(ServerLink& link, ObjectMap& sceneObjects, const ObjectFactory& createFromModel) {
    const std::vector<ObjectRecordBytes> records = link.RequestWholeScene();
    for (const ObjectRecordBytes& bytes : records)
        ApplyObjectRecord(sceneObjects, bytes, createFromModel, RecordFields::Placement);
    // Also zero when the link was given up.
    return records.size();
}
