#include <gtest/gtest.h>

#include "scene/draw_order.h"
#include "scene/submission_parts.h"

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

// Which draws end a part: the first part's triangles, then twice as many each time.
TEST(SubmissionParts, EndsPartsOfDoublingSize) {
    const struct {
        const char* name;
        long long first;
        std::vector<long long> draws;
        std::vector<bool> ends;
    } cases[] = {
        {"one part when off", 0, {5000, 5000}, {false, false}},
        {"parts of 100, 200, 400", 100, {60, 60, 150, 60, 400, 10}, {false, true, false, true, true, false}},
        {"a draw larger than its part ends it alone", 100, {1000, 150, 60}, {true, false, true}},
        {"draws of nothing never end a part", 1, {0, 0, 1}, {false, false, true}},
        {"a count below zero adds nothing", 10, {-50, 10}, {false, true}},
    };
    for (const auto& c : cases) {
        SubmissionParts parts(c.first);
        std::vector<bool> ends;
        for (long long triangles : c.draws) ends.push_back(parts.AfterDraw(triangles));
        EXPECT_EQ(ends, c.ends) << c.name;
    }
    // A long pass: the parts stay few, however many draws it makes.
    SubmissionParts parts(1000);
    int ended = 0;
    for (int i = 0; i < 100000; ++i) ended += parts.AfterDraw(1000);
    EXPECT_EQ(ended, 16) << "1000 x (2^16 - 1) <= 10^8 triangles";
}

TEST(DrawOrder, DistanceIsThatOfTheOriginInEyeSpace) {
    Mat4 modelView = Mat4::Translation({3.0f, -4.0f, -12.0f});
    modelView.m[0][0] = 5.0f;  // a scale does not move the origin
    EXPECT_FLOAT_EQ(EyeDistanceSquared(modelView), 169.0f);
}

}  // namespace
