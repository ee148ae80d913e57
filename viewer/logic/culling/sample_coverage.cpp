#include "culling/sample_coverage.h"

#include <algorithm>
#include <cmath>

SamplePattern SamplePattern::Centre(float x, float y, float width, float height, int subpixelBits) {
    SamplePattern pattern;
    pattern.viewportX = x;
    pattern.viewportY = y;
    pattern.viewportWidth = width;
    pattern.viewportHeight = height;
    // A driver that claims fewer than 4 bits is taken at 4, the least GL allows.
    pattern.snap = std::ldexp(1.0f, -std::clamp(subpixelBits, 4, 16));
    pattern.AddPoint(0.5f, 0.5f);
    return pattern;
}

void SamplePattern::AddPoint(float x, float y) {
    if (count < points.size()) points[count++] = {x, y};
}

namespace {

Vec4 Column(const Mat4& m, int c, float scale) {
    return {m.m[c][0] * scale, m.m[c][1] * scale, m.m[c][2] * scale, m.m[c][3] * scale};
}

// An integer i with low <= i + offset <= high.
bool HoldsOffset(float low, float high, float offset) { return std::floor(high - offset) >= std::ceil(low - offset); }

}  // namespace

bool BoxMissesEverySample(const Mat4& clipFromModel, const Vec3& boundsMin, const Vec3& boundsMax,
                          const SamplePattern& pattern) {
    const Vec3 centre = (boundsMin + boundsMax) * 0.5f;
    const Vec3 half = (boundsMax - boundsMin) * 0.5f;
    const Vec4 c = clipFromModel * Vec4{centre.x, centre.y, centre.z, 1.0f};
    const Vec4 axes[3] = {Column(clipFromModel, 0, half.x), Column(clipFromModel, 1, half.y),
                          Column(clipFromModel, 2, half.z)};
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (int corner = 0; corner < 8; ++corner) {
        Vec4 p = c;
        for (int axis = 0; axis < 3; ++axis) {
            const float sign = (corner >> axis & 1) ? 1.0f : -1.0f;
            p.x += sign * axes[axis].x;
            p.y += sign * axes[axis].y;
            p.w += sign * axes[axis].w;
        }
        // Near the eye's plane the projection flips or explodes; leave it to the rasterizer.
        if (!(p.w > 1e-6f)) return false;
        const float x = pattern.viewportX + (p.x / p.w + 1.0f) * 0.5f * pattern.viewportWidth;
        const float y = pattern.viewportY + (p.y / p.w + 1.0f) * 0.5f * pattern.viewportHeight;
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    if (maxX - minX >= 1.0f && maxY - minY >= 1.0f) return false;
    // Room for the snapping of each vertex and for our own rounding, which
    // grows with the distance from the window's origin.
    const float marginX = 2.0f * pattern.snap + std::abs(maxX) * 1e-5f;
    const float marginY = 2.0f * pattern.snap + std::abs(maxY) * 1e-5f;
    minX -= marginX;
    maxX += marginX;
    minY -= marginY;
    maxY += marginY;
    for (std::size_t i = 0; i < pattern.count; ++i)
        if (HoldsOffset(minX, maxX, pattern.points[i][0]) && HoldsOffset(minY, maxY, pattern.points[i][1]))
            return false;
    return true;
}
