/*
 * Reads on the scene reply for one slice and applies its records once it is whole.
 */
#include "vexo_06/whole_scene_step.h"

std::size_t WholeSceneStep(ServerLink& link, ObjectMap& sceneObjects, const ObjectFactory& createFromModel,
                           std::chrono::milliseconds slice) {
    const std::optional<std::vector<ObjectRecordBytes>> records = link.ContinueWholeScene(slice);
    // A complete but empty answer returns 0 as well.
    if (!records) return 0;
    for (const ObjectRecordBytes& bytes : *records)
        ApplyObjectRecord(sceneObjects, bytes, createFromModel, RecordFields::Placement);
    return records->size();
}
