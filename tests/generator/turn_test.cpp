#include "turn.h"

#include <gtest/gtest.h>

#include "matrix.h"

namespace {

TEST(Turn, WholeDegreesAboutTheVerticalAxis) {
    const struct {
        float degrees;
        float turn;
    } cases[] = {{0, 0},      {90, 90},   {180, -180},  {-90, -90},     {270, -90}, {45.4f, 45},
                 {45.5f, 46}, {135, 135}, {-135, -135}, {179.6f, -180}, {10, 10},   {-170, -170}};
    for (const auto& c : cases) {
        town::Matrix4 m = town::kIdentity;
        town::Translate(m, 5, 2, -7);
        town::RotateY(m, c.degrees * 0.017453292f);
        EXPECT_EQ(object::TurnDegrees(m), c.turn) << c.degrees;
    }
}

TEST(Turn, MatricesMultiplyOnTheRight) {
    town::Matrix4 m = town::kIdentity;
    town::Translate(m, 10, 0, 0);
    town::RotateY(m, 1.5707963f);
    town::Translate(m, 0, 0, 5);  // along the turned z: +x in the world
    EXPECT_NEAR(m[12], 15, 1e-5);
    EXPECT_NEAR(m[14], 0, 1e-5);
    EXPECT_NEAR(m[8], 1, 1e-6);  // turned z axis points along +x
}

}  // namespace
