#pragma once
// The OBJ subset the viewer draws: "v", "vt", "vn" and triangular "f" lines of
// p/t/n corners, expanded into a flat list of triangle vertices.
#include <string>
#include <vector>

// One vertex as the vertex buffer holds it: position, normal, texture coordinate.
inline constexpr int kObjFloatsPerVertex = 8;
inline constexpr int kObjVertexBytes = kObjFloatsPerVertex * 4;

// Larger mesh files are not read: expanded, they would take gigabytes.
inline constexpr size_t kMaxObjFileBytes = 64u << 20;

struct ObjGeometry {
    std::vector<float> vertices;  // kObjFloatsPerVertex floats per vertex
    int vertexCount = 0;          // 3 per face kept
};

// Faces with a corner that is not p/t/n, or an index outside the lists read so
// far, are dropped; words over 255 characters are skipped.
ObjGeometry ParseObj(const std::string& text);
