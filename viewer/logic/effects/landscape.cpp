/*
 * Rounds the eye's x and z down to whole tiles: x = 25 gives 2 tiles, 20.9972.
 */
#include "effects/landscape.h"

#include <cmath>

Mat4 LandscapeModel(const Vec3& eye) {
    const auto snap = [](float v) {
        const float tiles = std::floor(v / kLandscapeTile);
        return std::isfinite(tiles) ? tiles * kLandscapeTile : 0.0f;
    };
    return Mat4::Translation({snap(eye.x), kLandscapeY, snap(eye.z)});
}
