#pragma once

// Degrees to radians in single precision, the one value the server's
// placements and the viewers' camera share: a town's turns must match exactly.
inline constexpr float kDegreesToRadians = 0.017453292f;
