/*
 * Builds minimal objects and reduces query results to their ids, keeping the order so that tests
 * can compare it. An object only points to its half extents, so these must outlive it.
 */
#pragma once
// Bare scene objects for the scene and area query tests.
#include <cstring>
#include <vector>

#include "generator/scene_object.h"

namespace town_testing {

inline object::SceneObject MakeObject(uint32_t id, float x, float y, float z, const object::HalfExtents* half) {
    object::SceneObject o;
    o.id = id;
    o.aabbHalf = half;
    o.transform[12] = x;
    o.transform[13] = y;
    o.transform[14] = z;
    std::memcpy(o.modelName.data(), "box", 3);
    return o;
}

inline std::vector<uint32_t> Ids(const std::vector<const object::SceneObject*>& objects) {
    std::vector<uint32_t> ids;
    for (const object::SceneObject* o : objects) ids.push_back(o->id);
    return ids;
}

}  // namespace town_testing
