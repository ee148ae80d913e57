#pragma once
#include <array>

namespace object {

// The turn about the vertical axis, in whole degrees, of a transform's rotation
// (through its quaternion): t degrees about y gives t rounded, in -180..180, with
// 180 itself given as -180.
float TurnDegrees(const std::array<float, 16>& transform);

}  // namespace object
