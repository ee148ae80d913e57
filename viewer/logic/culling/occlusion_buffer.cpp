#include "culling/occlusion_buffer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// How far, in the buffer's pixels, the rasterizer's snapping to its grid may
// move an edge: both tests allow for it.
constexpr float kMargin = 0.125f;
// A box must lie this much (relative) deeper than the occluder: depth-buffer
// precision and rounding in the transforms.
constexpr float kDepthMargin = 1e-3f;

struct Projected {
    float x, y;     // buffer pixels, y up
    float inverse;  // 1 / eye depth
};

// Corners by bits: 1 takes max.x, 2 max.y, 4 max.z. False when one is not
// beyond the near plane.
bool ProjectCorners(const Mat4& m, const Vec3& lo, const Vec3& hi, int width, int height,
                    std::array<Projected, 8>& out) {
    for (int c = 0; c < 8; ++c) {
        const Vec4 p{c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1.0f};
        const Vec4 clip = m * p;
        if (!(clip.w > 0.0f) || !(clip.z >= -clip.w)) return false;
        const float inverse = 1.0f / clip.w;
        out[std::size_t(c)] = {(clip.x * inverse + 1.0f) * 0.5f * float(width),
                               (clip.y * inverse + 1.0f) * 0.5f * float(height), inverse};
        if (!std::isfinite(out[std::size_t(c)].x) || !std::isfinite(out[std::size_t(c)].y)) return false;
    }
    return true;
}

// A pixel index from a coordinate that may lie far off the buffer, clamped
// before the conversion (a float beyond int's range has no int).
int Index(float v, int limit) { return int(std::clamp(v, -1.0f, float(limit) + 1.0f)); }

float Cross(const Projected& o, const Projected& a, const Projected& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise hull of the eight corners.
std::vector<Projected> Hull(std::array<Projected, 8> points) {
    std::sort(points.begin(), points.end(),
              [](const Projected& a, const Projected& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Projected> hull(16);
    std::size_t k = 0;
    for (const Projected& p : points) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    for (std::size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// Where the row y crosses the convex polygon; false when it misses it.
bool RowSpan(const std::vector<Projected>& polygon, float y, float& left, float& right) {
    left = INFINITY;
    right = -INFINITY;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Projected& a = polygon[i];
        const Projected& b = polygon[(i + 1) % polygon.size()];
        if ((a.y > y) == (b.y > y) && a.y != y) continue;
        if (a.y == b.y) {
            left = std::min({left, a.x, b.x});
            right = std::max({right, a.x, b.x});
            continue;
        }
        const float x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    return left <= right;
}

// 1 / eye depth over a face, as the screen sees it: q = a x + b y + c, exact
// for a plane. A face seen almost edge-on takes its farthest corner's value
// instead, which bounds it from below all the same.
struct FaceDepth {
    float a = 0, b = 0, c = 0;
};

// The faces' corners, counter-clockwise seen from outside.
constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};

}  // namespace

OcclusionBuffer::OcclusionBuffer(int width_, int height_)
    : width(std::max(width_, 1)), height(std::max(height_, 1)),
      nearest(std::size_t(width) * std::size_t(height), 0.0f) {}

void OcclusionBuffer::Clear() { std::fill(nearest.begin(), nearest.end(), 0.0f); }

bool OcclusionBuffer::AddSolidBox(const Mat4& clipFromModel, const Vec3& boxMin, const Vec3& boxMax) {
    std::array<Projected, 8> corners;
    if (!ProjectCorners(clipFromModel, boxMin, boxMax, width, height, corners)) return false;
    // The ray through a point of the box's picture enters it through the
    // faces turned to the eye, at the farthest of their planes: the least 1 / depth.
    std::array<FaceDepth, 6> planes;
    std::size_t planeCount = 0;
    for (const auto& face : kFaces) {
        const Projected& p0 = corners[std::size_t(face[0])];
        const Projected& p1 = corners[std::size_t(face[1])];
        const Projected& p2 = corners[std::size_t(face[2])];
        const Projected& p3 = corners[std::size_t(face[3])];
        const float area = Cross(p0, p1, p2) + Cross(p0, p2, p3);
        if (area < -0.5f) continue;  // turned away
        FaceDepth depth;
        const float det = Cross(p0, p1, p2);
        if (area > 0.5f && std::fabs(det) > 0.25f) {
            // q = q0 + a (x - x0) + b (y - y0), through p0, p1, p2.
            const float dx1 = p1.x - p0.x, dy1 = p1.y - p0.y, dq1 = p1.inverse - p0.inverse;
            const float dx2 = p2.x - p0.x, dy2 = p2.y - p0.y, dq2 = p2.inverse - p0.inverse;
            depth.a = (dq1 * dy2 - dq2 * dy1) / det;
            depth.b = (dx1 * dq2 - dx2 * dq1) / det;
            depth.c = p0.inverse - depth.a * p0.x - depth.b * p0.y;
        } else {
            depth.c = std::min({p0.inverse, p1.inverse, p2.inverse, p3.inverse});
        }
        planes[planeCount++] = depth;
    }
    if (planeCount == 0) return false;
    const std::vector<Projected> hull = Hull(corners);
    if (hull.size() < 3) return false;
    float bottom = INFINITY, top = -INFINITY;
    for (const Projected& p : hull) bottom = std::min(bottom, p.y), top = std::max(top, p.y);
    const int firstRow = std::max(0, Index(std::ceil(bottom + kMargin), height));
    const int lastRow = std::min(height - 1, Index(std::floor(top - kMargin), height) - 1);
    bool covered = false;
    const float side = 1.0f + 2.0f * kMargin;
    for (int y = firstRow; y <= lastRow; ++y) {
        float l0, r0, l1, r1;
        if (!RowSpan(hull, float(y) - kMargin, l0, r0) || !RowSpan(hull, float(y + 1) + kMargin, l1, r1)) continue;
        const int firstColumn = std::max(0, Index(std::ceil(std::max(l0, l1) + kMargin), width));
        const int lastColumn = std::min(width - 1, Index(std::floor(std::min(r0, r1) - kMargin), width) - 1);
        float* row = nearest.data() + std::size_t(y) * std::size_t(width);
        for (int x = firstColumn; x <= lastColumn; ++x) {
            // Each plane's least value over the pixel (grown by the margin) is at a corner.
            float farthest = INFINITY;
            for (std::size_t i = 0; i < planeCount; ++i) {
                const FaceDepth& d = planes[i];
                const float q = d.a * (float(x) - kMargin) + d.b * (float(y) - kMargin) + d.c +
                                side * (std::min(d.a, 0.0f) + std::min(d.b, 0.0f));
                farthest = std::min(farthest, q);
            }
            if (farthest > row[x]) row[x] = farthest;
            covered = covered || farthest > 0.0f;
        }
    }
    return covered;
}

bool OcclusionBuffer::BoxHidden(const Mat4& clipFromModel, const Vec3& boxMin, const Vec3& boxMax) const {
    std::array<Projected, 8> corners;
    if (!ProjectCorners(clipFromModel, boxMin, boxMax, width, height, corners)) return false;
    float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY, nearestPoint = 0.0f;
    for (const Projected& p : corners) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        bottom = std::min(bottom, p.y), top = std::max(top, p.y);
        nearestPoint = std::max(nearestPoint, p.inverse);
    }
    const int x0 = std::max(0, Index(std::floor(left - kMargin), width));
    const int x1 = std::min(width - 1, Index(std::floor(right + kMargin), width));
    const int y0 = std::max(0, Index(std::floor(bottom - kMargin), height));
    const int y1 = std::min(height - 1, Index(std::floor(top + kMargin), height));
    // Wholly off the picture: not this test's to decide.
    if (x0 > x1 || y0 > y1) return false;
    const float needed = nearestPoint * (1.0f + kDepthMargin);
    for (int y = y0; y <= y1; ++y) {
        const float* row = nearest.data() + std::size_t(y) * std::size_t(width);
        for (int x = x0; x <= x1; ++x)
            if (!(row[x] > needed)) return false;
    }
    return true;
}
