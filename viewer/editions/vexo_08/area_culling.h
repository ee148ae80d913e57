#pragma once
// vexo_08's culling: no nodes; each object is tested on its own, by the
// distance limit of its level-of-detail class (culling mode 2) and against the
// view frustum (modes 1 and 2).
#include "culling/culling.h"
#include "scene/object_map.h"

#include <cstdint>
#include <vector>

// vexo_08's third culling mode: frustum and per-object level of detail.
inline constexpr int kCullingLod = 2;

// The distance from the eye to the object's origin: the length of the
// translation of view x model.
float EyeDistance(const Mat4& view, const Mat4& modelMatrix);

// Whether a class is drawn at a distance; a distance exactly at a limit passes.
bool LodKeeps(float distance, std::int32_t lodLevel);

bool AreaObjectVisible(const CullingView& frame, const CSceneObject& object);

// Appends copies of the objects that pass, in ascending id order.
void SelectVisibleObjects(const ObjectMap& sceneObjects, const CullingView& frame, std::vector<CSceneObject>& visible);
