#include <gtest/gtest.h>

#include "scene/draw_order.h"

namespace {

TEST(DrawOrder, NearestFirstAndTiesKeepTheirOrder) {
    const struct {
        const char* name;
        std::vector<float> distances;
        std::vector<std::size_t> order;
    } cases[] = {
        {"none", {}, {}},
        {"far to near", {9.0f, 4.0f, 1.0f}, {2, 1, 0}},
        {"ties in list order", {4.0f, 1.0f, 4.0f, 1.0f}, {1, 3, 0, 2}},
        {"already near to far", {0.0f, 2.0f, 3.0f}, {0, 1, 2}},
    };
    std::vector<std::size_t> order = {7, 7, 7, 7, 7};  // left over from a larger frame
    for (const auto& c : cases) {
        NearToFarOrder(c.distances, order);
        EXPECT_EQ(order, c.order) << c.name;
    }
}

TEST(DrawOrder, DistanceIsThatOfTheOriginInEyeSpace) {
    Mat4 modelView = Mat4::Translation({3.0f, -4.0f, -12.0f});
    modelView.m[0][0] = 5.0f;  // a scale does not move the origin
    EXPECT_FLOAT_EQ(EyeDistanceSquared(modelView), 169.0f);
}

}  // namespace
