#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace object {

// Cells a to b of a row of n (as doubles, from floor or ceil), clamped to
// 0 .. n - 1 before any conversion; a NaN end stands for the row's end. Empty
// (first > last) when the range misses the row.
inline void ClampCells(double a, double b, int32_t n, int32_t& first, int32_t& last) {
    if (std::isnan(a)) a = 0;
    if (std::isnan(b)) b = n - 1;
    if (b < 0 || a > n - 1 || a > b) {
        first = 0;
        last = -1;
        return;
    }
    first = int32_t(std::max(a, 0.0));
    last = int32_t(std::min(b, double(n - 1)));
}

}  // namespace object
