#include "obj/solid_box.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <tuple>

namespace {

struct Point {
    float c[3];
};

// One face's rectangle: the axis it faces along, outwards + or -, where it
// stands on that axis and its extent on the other two (in axis order), in
// steps of the tolerance, so that corners written alike compare equal and
// sorting finds a rectangle's halves and a box's faces without a search of
// every pair (a large mesh must not stall its load).
struct Key {
    int axis = 0, sign = 0;
    long long at = 0, lo0 = 0, lo1 = 0, hi0 = 0, hi1 = 0;
    auto Tied() const { return std::tie(axis, sign, at, lo0, lo1, hi0, hi1); }
    bool operator<(const Key& other) const { return Tied() < other.Tied(); }
    bool operator==(const Key& other) const { return Tied() == other.Tied(); }
};

struct Rectangle {
    Key key;
    float at, lo[2], hi[2];
};

struct Half {
    Rectangle r;
    int missing;  // the corner left out: bit 0 high on the first other axis, bit 1 on the second
};

class Grid {
public:
    explicit Grid(float step) : step(step) {}
    long long operator()(float v) const { return std::llround(double(v) / double(step)); }

private:
    float step;
};

// The triangle as half of an axis-aligned rectangle: its corners are three of
// the rectangle's four.
bool HalfRectangle(const Point (&p)[3], int axis, int sign, const Grid& grid, Half& half) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const int first = std::min(u, v), second = std::max(u, v);
    Rectangle& r = half.r;
    r.at = p[0].c[axis];
    r.lo[0] = std::min({p[0].c[first], p[1].c[first], p[2].c[first]});
    r.hi[0] = std::max({p[0].c[first], p[1].c[first], p[2].c[first]});
    r.lo[1] = std::min({p[0].c[second], p[1].c[second], p[2].c[second]});
    r.hi[1] = std::max({p[0].c[second], p[1].c[second], p[2].c[second]});
    r.key = {axis, sign, grid(r.at), grid(r.lo[0]), grid(r.lo[1]), grid(r.hi[0]), grid(r.hi[1])};
    if (r.key.lo0 == r.key.hi0 || r.key.lo1 == r.key.hi1) return false;
    int seen = 0;
    for (const Point& q : p) {
        const long long a = grid(q.c[first]), b = grid(q.c[second]);
        if ((a != r.key.lo0 && a != r.key.hi0) || (b != r.key.lo1 && b != r.key.hi1)) return false;
        seen |= 1 << ((a == r.key.hi0 ? 1 : 0) | (b == r.key.hi1 ? 2 : 0));
    }
    if (__builtin_popcount(unsigned(seen)) != 3) return false;
    for (half.missing = 0; seen & (1 << half.missing);) ++half.missing;
    return true;
}

// The rectangles made whole by two triangles that share a diagonal (their
// missing corners opposite), each facing the way its winding says; sorted.
std::vector<Rectangle> WholeRectangles(const std::vector<float>& vertices, const std::uint32_t* indices,
                                       std::size_t count, const Grid& grid) {
    std::vector<Half> halves;
    const std::size_t vertexCount = vertices.size() / kObjFloatsPerVertex;
    for (std::size_t t = 0; t + 3 <= count; t += 3) {
        Point p[3];
        bool valid = true;
        for (int k = 0; k < 3 && valid; ++k) {
            const std::size_t v = indices[t + std::size_t(k)];
            valid = v < vertexCount;
            for (int a = 0; a < 3 && valid; ++a) p[k].c[a] = vertices[v * kObjFloatsPerVertex + std::size_t(a)];
        }
        if (!valid) continue;
        for (int axis = 0; axis < 3; ++axis) {
            if (grid(p[0].c[axis]) != grid(p[1].c[axis]) || grid(p[0].c[axis]) != grid(p[2].c[axis])) continue;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            // The winding's normal along the axis: counter-clockwise seen from outside.
            const float normal = (p[1].c[u] - p[0].c[u]) * (p[2].c[v] - p[0].c[v]) -
                                 (p[1].c[v] - p[0].c[v]) * (p[2].c[u] - p[0].c[u]);
            Half half;
            if (normal != 0.0f && HalfRectangle(p, axis, normal > 0.0f ? 1 : -1, grid, half)) halves.push_back(half);
            break;
        }
    }
    std::sort(halves.begin(), halves.end(), [](const Half& a, const Half& b) { return a.r.key < b.r.key; });
    std::vector<Rectangle> whole;
    for (std::size_t i = 0; i < halves.size();) {
        std::size_t j = i;
        int corners = 0;
        while (j < halves.size() && halves[j].r.key == halves[i].r.key) corners |= 1 << halves[j++].missing;
        // Halves missing opposite corners (0 and 3, or 1 and 2) cover the rectangle.
        if ((corners & 0b1001) == 0b1001 || (corners & 0b0110) == 0b0110) whole.push_back(halves[i].r);
        i = j;
    }
    return whole;
}

bool HasFace(const std::vector<Rectangle>& faces, const Key& wanted) {
    const auto found = std::lower_bound(faces.begin(), faces.end(), wanted,
                                        [](const Rectangle& r, const Key& k) { return r.key < k; });
    return found != faces.end() && found->key == wanted;
}

float Volume(const ObjBounds& b) { return (b.max.x - b.min.x) * (b.max.y - b.min.y) * (b.max.z - b.min.z); }

}  // namespace

ObjBounds SolidBoxOf(const std::vector<float>& vertices, const std::uint32_t* indices, std::size_t count) {
    ObjBounds best;
    if (indices == nullptr) return best;
    // Corners written with a few decimals meet within a millionth of the mesh's size.
    float size = 0.0f;
    for (float f : vertices)
        if (std::isfinite(f)) size = std::max(size, std::fabs(f));
    const Grid grid(std::max(size, 1.0f) * 1e-6f);
    const std::vector<Rectangle> faces = WholeRectangles(vertices, indices, count, grid);
    // From each face towards -x (x0; y0..y1, z0..z1), the face towards -y at
    // y0 that starts at x0, z0 and ends at z1 gives x1; the other four must be there.
    for (const Rectangle& low : faces) {
        const Key& k = low.key;
        if (k.axis != 0 || k.sign != -1) continue;
        const Key from{1, -1, k.lo0, k.at, k.lo1, LLONG_MIN, LLONG_MIN};
        for (auto bottom = std::lower_bound(faces.begin(), faces.end(), from,
                                            [](const Rectangle& r, const Key& key) { return r.key < key; });
             bottom != faces.end() && bottom->key.axis == 1 && bottom->key.sign == -1 && bottom->key.at == k.lo0 &&
             bottom->key.lo0 == k.at && bottom->key.lo1 == k.lo1;
             ++bottom) {
            if (bottom->key.hi1 != k.hi1) continue;
            const long long x0 = k.at, x1 = bottom->key.hi0, y0 = k.lo0, y1 = k.hi0, z0 = k.lo1, z1 = k.hi1;
            const Key others[4] = {{0, 1, x1, y0, z0, y1, z1},
                                   {1, 1, y1, x0, z0, x1, z1},
                                   {2, -1, z0, x0, y0, x1, y1},
                                   {2, 1, z1, x0, y0, x1, y1}};
            if (!std::all_of(std::begin(others), std::end(others), [&](const Key& f) { return HasFace(faces, f); }))
                continue;
            ObjBounds box;
            box.min = {low.at, low.lo[0], low.lo[1]};
            box.max = {bottom->hi[0], low.hi[0], low.hi[1]};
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
