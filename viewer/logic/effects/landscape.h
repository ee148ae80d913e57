#pragma once
// The ground beyond the town: one square of grass under the whole view,
// drawn by the viewer itself (the server knows nothing of it), so that the
// town sits in a landscape instead of a void to the horizon.
#include "math/matrix.h"

// Half the square's side: past the far plane of 400 in every direction.
inline constexpr float kLandscapeHalf = 480.0f;
// Just under the town's ground (its slabs start at y = 0, the lawn filler's top at 0.03).
inline constexpr float kLandscapeY = -0.02f;
// The grass texture repeats once per field cell, as on the town's lawns.
inline constexpr float kLandscapeTile = 10.4986f;

// The square's model matrix for an eye: centred under it, moved in whole
// tiles only, so the texture stays fixed to the ground as the eye travels.
Mat4 LandscapeModel(const Vec3& eye);
