/*
 * Recovers a whole-degree turn about y from a transform by converting its upper 3x3 part to a
 * quaternion and taking an arcsine. The arcsine covers only -90 to 90, so the sign of the matrix's
 * first element then selects the other half circle.
 */
#include "turn.h"

#include <algorithm>
#include <cmath>

namespace object {
namespace {

struct Quaternion {
    double w, x, y, z;
};

// m(c, r): column c, row r of the upper-left 3x3.
Quaternion FromRotation(const std::array<float, 16>& t) {
    auto m = [&](int c, int r) { return double(t[c * 4 + r]); };
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    Quaternion q;
    // Each branch divides by four times a component that is well away from zero. Identity has
    // trace 3, so s = 4 and w = 1; a half turn about y has trace -1 and reaches the third branch
    // with y = 1.
    if (trace > 0) {
        const double s = std::sqrt(trace + 1.0) * 2;
        q = {0.25 * s, (m(1, 2) - m(2, 1)) / s, (m(2, 0) - m(0, 2)) / s, (m(0, 1) - m(1, 0)) / s};
    } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
        const double s = std::sqrt(1.0 + m(0, 0) - m(1, 1) - m(2, 2)) * 2;
        q = {(m(1, 2) - m(2, 1)) / s, 0.25 * s, (m(1, 0) + m(0, 1)) / s, (m(2, 0) + m(0, 2)) / s};
    } else if (m(1, 1) > m(2, 2)) {
        const double s = std::sqrt(1.0 + m(1, 1) - m(0, 0) - m(2, 2)) * 2;
        q = {(m(2, 0) - m(0, 2)) / s, (m(1, 0) + m(0, 1)) / s, 0.25 * s, (m(2, 1) + m(1, 2)) / s};
    } else {
        const double s = std::sqrt(1.0 + m(2, 2) - m(0, 0) - m(1, 1)) * 2;
        q = {(m(0, 1) - m(1, 0)) / s, (m(2, 0) + m(0, 2)) / s, (m(2, 1) + m(1, 2)) / s, 0.25 * s};
    }
    return q;
}

}  // namespace

float TurnDegrees(const std::array<float, 16>& transform) {
    const Quaternion q = FromRotation(transform);
    // Rounding can push the sine just past 1, where asin would return NaN.
    const double sine = std::clamp(-2 * (q.x * q.z - q.w * q.y), -1.0, 1.0);
    double a = std::round(std::asin(sine) * 57.29578);
    if (std::isnan(a)) a = 0;
    // For a turn about y the first element is its cosine. At 120 degrees the arcsine gives 60 and
    // the cosine is -0.5, so the result is 180 - 60 = 120; at 180 it gives 0, which becomes -180.
    if (std::fabs(a) != 90 && transform[0] < -0.000001f) a = a > 0 ? 180 - a : -180 - a;
    return float(a);
}

}  // namespace object
