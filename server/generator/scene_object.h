#pragma once
#include <array>
#include <cstdint>

namespace object {

using HalfExtents = std::array<float, 3>;

// One placed town object. The half-extents are shared by every object of one
// model and live as long as the catalogue.
struct alignas(16) SceneObject {
    uint32_t id = 0;
    const HalfExtents* aabbHalf = nullptr;
    // Column-major; elements 12, 13, 14 hold the translation.
    std::array<float, 16> transform{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint8_t type = 0;
    // Zero-padded; a 16-byte id has no terminating zero.
    std::array<char, 16> modelName{};
};

}  // namespace object
