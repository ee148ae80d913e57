#pragma once
// The largest axis-aligned box a mesh draws whole: six faces, each one
// rectangle of two triangles facing out. Whatever lies behind such a box is
// hidden by the mesh itself, so the box can stand in for it when the viewer
// looks for what the town hides.
#include "obj/mesh_lods.h"
#include "obj/obj_bounds.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Over the triangles indices[0..count) of vertices (kObjFloatsPerVertex floats
// a vertex); empty when no closed box is found.
ObjBounds SolidBoxOf(const std::vector<float>& vertices, const std::uint32_t* indices, std::size_t count);

// The box found in every level of the mesh (their common part), so that
// whichever level is drawn covers it; empty when some level has none.
ObjBounds SolidBoxOfEveryLevel(const MeshLods& mesh);
