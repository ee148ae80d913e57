/*
 * Ranks objects by squared eye distance, which orders them as the true distance would without a
 * square root.
 */
#include "scene/draw_order.h"

#include <algorithm>
#include <numeric>

float EyeDistanceSquared(const Mat4& modelView) {
    // The translation sits in the matrix's fourth row.
    const float x = modelView.m[3][0], y = modelView.m[3][1], z = modelView.m[3][2];
    return x * x + y * y + z * z;
}

void NearToFarOrder(const std::vector<float>& distances, std::vector<std::size_t>& order) {
    order.resize(distances.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return distances[a] < distances[b]; });
}
