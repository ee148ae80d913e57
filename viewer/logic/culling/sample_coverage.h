#pragma once
// Whether an object can light any sample of the framebuffer. One whose
// projected box holds no sample point yields no fragment at all, so leaving it
// out of the draw changes no pixel; only then is it left out.
#include "math/matrix.h"

#include <array>
#include <cstddef>

struct SamplePattern {
    static constexpr std::size_t kMaxPoints = 33;
    // Positions within a pixel, 0 to 1; the centre is always among them, as
    // rasterization with multisampling off takes it.
    std::array<std::array<float, 2>, kMaxPoints> points{};
    std::size_t count = 0;
    float viewportX = 0, viewportY = 0, viewportWidth = 1, viewportHeight = 1;
    // How far the rasterizer may move a vertex when it snaps it to its grid, in pixels.
    float snap = 1.0f / 16.0f;

    // A pattern of the pixel centre alone; more points are added with AddPoint.
    static SamplePattern Centre(float x, float y, float width, float height, int subpixelBits);
    void AddPoint(float x, float y);
};

// False whenever some sample could be covered: a box reaching behind the eye,
// or spanning a pixel both ways, is never said to miss.
bool BoxMissesEverySample(const Mat4& clipFromModel, const Vec3& boundsMin, const Vec3& boundsMax,
                          const SamplePattern& pattern);
