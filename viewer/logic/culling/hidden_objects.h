#pragma once
// The frame's list without the objects that its nearest solid buildings hide:
// the boxes those meshes draw whole are laid into a coarse occlusion buffer,
// and every object whose box lies behind them everywhere is left out.
#include "culling/occlusion_buffer.h"
#include "obj/obj_bounds.h"
#include "scene/scene_object.h"

#include <cstddef>
#include <vector>

// What the filter knows of a mesh: the box around what it draws, and the
// box it draws whole (empty when it has none).
struct MeshBoxes {
    ObjBounds bounds;
    ObjBounds solid;
};

// At most this many occluders a frame, the largest on the screen first.
inline constexpr std::size_t kMaxOccluders = 48;

// Removes the hidden objects from visible, keeping the others' order;
// meshes is indexed by meshIndex (an object without an entry is kept).
// Returns how many were left out.
std::size_t LeaveOutHidden(std::vector<CSceneObject>& visible, const Mat4& projectionView,
                           const std::vector<MeshBoxes>& meshes, OcclusionBuffer& buffer);
