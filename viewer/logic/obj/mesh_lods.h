#pragma once
// A mesh as the viewer draws it: the OBJ's triangle corners welded into
// shared vertices, indexed, reordered for the post-transform vertex cache and
// for overdraw, and a chain of simpler index lists for distant objects. On a
// software rasterizer every vertex and every triangle costs processor time on
// the drawing thread, as much as the pixels do.
#include "obj/obj_parser.h"

#include <cstdint>
#include <vector>

struct MeshLevel {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    // The largest distance, in model units, by which this level's surface
    // departs from the full mesh (0 for the full mesh).
    float error = 0.0f;
};

struct MeshLods {
    std::vector<float> vertices;         // kObjFloatsPerVertex floats per vertex
    std::vector<std::uint32_t> indices;  // every level's, one after another
    std::vector<MeshLevel> levels;       // the full mesh first, then ever simpler
};

// Each further level aims at half the triangles of the one before and is kept
// only if it has at most 80 % of them; at most kMaxMeshLevels levels.
inline constexpr int kMaxMeshLevels = 4;
MeshLods BuildMeshLods(const ObjGeometry& geometry);

// The simplest level whose error, seen at this distance, spans at most
// maxPixels: pixelsPerUnit is the screen's pixels per model unit at distance 1
// (half the viewport's height times the projection's y scale, times the
// object's scale). A distance at or below 0 takes the full mesh.
int ChooseMeshLevel(const std::vector<MeshLevel>& levels, float distance, float pixelsPerUnit, float maxPixels);
