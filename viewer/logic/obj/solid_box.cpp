#include "obj/solid_box.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct Point {
    float c[3];
};

// One face's rectangle: the axis it faces along, outwards + or -, where it
// stands on that axis and its extent on the other two (in axis order).
struct Rectangle {
    int axis;
    int sign;
    float at;
    float lo[2], hi[2];
};

bool Near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// The triangle as half of an axis-aligned rectangle: its corners are three of
// the rectangle's four. missing gets the one left out (bit 0: high on the
// first other axis, bit 1: high on the second).
bool HalfRectangle(const Point (&p)[3], int axis, float tolerance, Rectangle& r, int& missing) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const int first = std::min(u, v), second = std::max(u, v);
    r.lo[0] = std::min({p[0].c[first], p[1].c[first], p[2].c[first]});
    r.hi[0] = std::max({p[0].c[first], p[1].c[first], p[2].c[first]});
    r.lo[1] = std::min({p[0].c[second], p[1].c[second], p[2].c[second]});
    r.hi[1] = std::max({p[0].c[second], p[1].c[second], p[2].c[second]});
    if (r.hi[0] - r.lo[0] <= tolerance || r.hi[1] - r.lo[1] <= tolerance) return false;
    int seen = 0;
    for (const Point& q : p) {
        int corner = 0;
        for (int k = 0; k < 2; ++k) {
            const int a = k == 0 ? first : second;
            if (Near(q.c[a], r.hi[k], tolerance))
                corner |= 1 << k;
            else if (!Near(q.c[a], r.lo[k], tolerance))
                return false;
        }
        seen |= 1 << corner;
    }
    if (__builtin_popcount(unsigned(seen)) != 3) return false;
    for (missing = 0; seen & (1 << missing);) ++missing;
    return true;
}

bool SameRectangle(const Rectangle& a, const Rectangle& b, float tolerance) {
    return a.axis == b.axis && a.sign == b.sign && Near(a.at, b.at, tolerance) && Near(a.lo[0], b.lo[0], tolerance) &&
           Near(a.hi[0], b.hi[0], tolerance) && Near(a.lo[1], b.lo[1], tolerance) && Near(a.hi[1], b.hi[1], tolerance);
}

// The rectangles made of two triangles that share a diagonal (their missing
// corners opposite), each facing the way its winding says.
std::vector<Rectangle> WholeRectangles(const std::vector<float>& vertices, const std::uint32_t* indices,
                                       std::size_t count, float tolerance) {
    struct Half {
        Rectangle r;
        int missing;
        bool used = false;
    };
    std::vector<Half> halves;
    const std::size_t vertexCount = vertices.size() / kObjFloatsPerVertex;
    for (std::size_t t = 0; t + 3 <= count; t += 3) {
        Point p[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const std::size_t v = indices[t + std::size_t(k)];
            if (v >= vertexCount) valid = false;
            else
                for (int a = 0; a < 3; ++a) p[k].c[a] = vertices[v * kObjFloatsPerVertex + std::size_t(a)];
        }
        if (!valid) continue;
        for (int axis = 0; axis < 3; ++axis) {
            if (!Near(p[0].c[axis], p[1].c[axis], tolerance) || !Near(p[0].c[axis], p[2].c[axis], tolerance))
                continue;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // The winding's normal along the axis: counter-clockwise seen from outside.
            const float normal = (p[1].c[u] - p[0].c[u]) * (p[2].c[v] - p[0].c[v]) -
                                 (p[1].c[v] - p[0].c[v]) * (p[2].c[u] - p[0].c[u]);
            Half h;
            h.r.axis = axis;
            h.r.sign = normal > 0 ? 1 : -1;
            h.r.at = p[0].c[axis];
            if (normal != 0 && HalfRectangle(p, axis, tolerance, h.r, h.missing)) halves.push_back(h);
            break;
        }
    }
    std::vector<Rectangle> whole;
    for (std::size_t i = 0; i < halves.size(); ++i) {
        if (halves[i].used) continue;
        for (std::size_t j = i + 1; j < halves.size(); ++j) {
            if (halves[j].used || (halves[i].missing ^ halves[j].missing) != 3 ||
                !SameRectangle(halves[i].r, halves[j].r, tolerance))
                continue;
            halves[i].used = halves[j].used = true;
            whole.push_back(halves[i].r);
            break;
        }
    }
    return whole;
}

bool HasFace(const std::vector<Rectangle>& faces, const Rectangle& wanted, float tolerance) {
    return std::any_of(faces.begin(), faces.end(),
                       [&](const Rectangle& f) { return SameRectangle(f, wanted, tolerance); });
}

float Volume(const ObjBounds& b) { return (b.max.x - b.min.x) * (b.max.y - b.min.y) * (b.max.z - b.min.z); }

}  // namespace

ObjBounds SolidBoxOf(const std::vector<float>& vertices, const std::uint32_t* indices, std::size_t count) {
    ObjBounds best;
    if (indices == nullptr) return best;
    // Corners written with a few decimals meet within a millionth of the mesh's size.
    float size = 0.0f;
    for (float f : vertices) size = std::max(size, std::fabs(f));
    const float tolerance = std::max(size, 1.0f) * 1e-6f;
    const std::vector<Rectangle> faces = WholeRectangles(vertices, indices, count, tolerance);
    // Each box is found from its face towards -x; the other five must be there too.
    for (const Rectangle& low : faces) {
        if (low.axis != 0 || low.sign != -1) continue;
        for (const Rectangle& high : faces) {
            if (high.axis != 0 || high.sign != 1 || !(high.at > low.at + tolerance)) continue;
            Rectangle opposite = high;
            opposite.sign = low.sign;
            opposite.at = low.at;
            if (!SameRectangle(opposite, low, tolerance)) continue;
            // Axis 0's rectangles span y (lo[0]) and z (lo[1]).
            const float x0 = low.at, x1 = high.at, y0 = low.lo[0], y1 = low.hi[0], z0 = low.lo[1], z1 = low.hi[1];
            const Rectangle others[4] = {{1, -1, y0, {x0, z0}, {x1, z1}},
                                         {1, 1, y1, {x0, z0}, {x1, z1}},
                                         {2, -1, z0, {x0, y0}, {x1, y1}},
                                         {2, 1, z1, {x0, y0}, {x1, y1}}};
            if (!std::all_of(std::begin(others), std::end(others),
                             [&](const Rectangle& r) { return HasFace(faces, r, tolerance); }))
                continue;
            ObjBounds box;
            box.min = {x0, y0, z0};
            box.max = {x1, y1, z1};
            box.empty = false;
            if (best.empty || Volume(box) > Volume(best)) best = box;
        }
    }
    return best;
}

ObjBounds SolidBoxOfEveryLevel(const MeshLods& mesh) {
    ObjBounds common;
    for (std::size_t level = 0; level < mesh.levels.size(); ++level) {
        const MeshLevel& l = mesh.levels[level];
        if (std::size_t(l.firstIndex) + l.indexCount > mesh.indices.size()) return {};
        const ObjBounds box = SolidBoxOf(mesh.vertices, mesh.indices.data() + l.firstIndex, l.indexCount);
        if (box.empty) return {};
        if (level == 0) {
            common = box;
            continue;
        }
        common.min = {std::max(common.min.x, box.min.x), std::max(common.min.y, box.min.y),
                      std::max(common.min.z, box.min.z)};
        common.max = {std::min(common.max.x, box.max.x), std::min(common.max.y, box.max.y),
                      std::min(common.max.z, box.max.z)};
        if (!(common.min.x < common.max.x && common.min.y < common.max.y && common.min.z < common.max.z)) return {};
    }
    return common;
}
