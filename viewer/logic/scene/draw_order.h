#pragma once
// The order in which the scene pass hands its objects to the driver: nearest
// first, so that the depth test turns away the hidden fragments of what comes
// later before they are shaded (a software rasterizer shades every fragment
// that passes, and most of the frame's time goes there).
#include "math/matrix.h"

#include <cstddef>
#include <vector>

// Squared distance from the eye to the origin a model-view matrix puts in eye space.
float EyeDistanceSquared(const Mat4& modelView);

// order = the indices of distances, smallest first; equal distances keep their order.
void NearToFarOrder(const std::vector<float>& distances, std::vector<std::size_t>& order);
