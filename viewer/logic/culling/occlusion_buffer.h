#pragma once
// A coarse picture of the frame's nearest solid surfaces, to leave out what
// they hide before it is drawn. Both sides err towards drawing: a pixel takes
// an occluder only where the occluder covers all of it, at the farthest depth
// the occluder reaches there; a box is hidden only where it lies wholly behind
// that at every pixel it may reach.
#include "math/matrix.h"

#include <vector>

class OcclusionBuffer {
public:
    OcclusionBuffer(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    void Clear();

    // A box the frame draws whole and opaque (every face, facing out). It
    // counts only while all of it lies beyond the near plane; returns whether
    // it covered a pixel.
    bool AddSolidBox(const Mat4& clipFromModel, const Vec3& boxMin, const Vec3& boxMax);

    // True when every point of the box lies behind the solid boxes added.
    bool BoxHidden(const Mat4& clipFromModel, const Vec3& boxMin, const Vec3& boxMax) const;

    // The nearest occluder's bound at a pixel, as 1 / eye depth (0: none).
    float At(int x, int y) const { return nearest[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }

private:
    int width, height;
    // Per pixel, 1 / eye depth: the occluders lie at least this near everywhere in it.
    std::vector<float> nearest;
};
