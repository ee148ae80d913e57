#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry.h"

namespace contentgen {

// One corner of a triangle as the town's OBJ files carry it.
struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// A triangle soup that is written as an indexed OBJ of p/t/n corners.
// Coordinates are kept on a grid of 1/10000 units, so the written text is
// exactly what the checks see.
class Mesh {
public:
    // Corners counter-clockwise seen from the side the normal points to.
    void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c);
    void Append(const Mesh& other);
    // Moves every vertex by d.
    void Translate(Vec3 d);
    // Turns about y as the town turns objects: (x, z) to (x cos a + z sin a, -x sin a + z cos a).
    void RotateY(double radians);
    // Moves the mesh so that its bounds are symmetric about the origin on every
    // axis: the largest coordinate equals minus the smallest, to the last digit.
    void Center();
    // Bounds after rounding to the written grid.
    Vec3 Min() const;
    Vec3 Max() const;
    // The OBJ text: v, vt, vn lines in first-use order, then f lines.
    std::string ToObj(const std::string& comment) const;

private:
    std::vector<std::array<Vertex, 3>> triangles_;
};

// A coordinate on the written grid.
int64_t Quantize(double v);
std::string FormatFixed(int64_t q);

}  // namespace contentgen
