/*
 * Checks the orbit camera's arithmetic without a window: yaw, pitch and distance place the eye
 * around a target, and the view and projection matrices follow from that. Input is fed in as plain
 * structs, so each case sets a camera, a motion state holding the last cursor position and one
 * frame of input, then calls UpdateCamera or ApplyWheel and reads the camera back. Expected
 * numbers are written out by hand, so a changed speed, limit or default in the camera fails here.
 */
#include "camera/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Drops w, so it suits only matrices that leave w at 1, such as the view; the projection test
// multiplies a Vec4 and divides by w itself.
Vec3 Transform(const Mat4& m, const Vec3& p) {
    const Vec4 r = m * Vec4{p.x, p.y, p.z, 1.0f};
    return {r.x, r.y, r.z};
}

TEST(Camera, NewCameraLooksFromItsDefaultOrbit) {
    CCamera camera;
    EXPECT_EQ(camera.distance, 30.0f);
    EXPECT_EQ(camera.yaw, 111.0f);
    EXPECT_EQ(camera.pitch, 21.0f);
    // Height is 30 * sin 21° = 10.751 and ground distance 30 * cos 21° = 28.007; yaw 111° splits
    // the latter into x = 28.007 * cos 111° and z = 28.007 * sin 111°. The eye must be right
    // before any call to UpdateView.
    ExpectNear(camera.eye, {-10.037f, 10.751f, 26.147f}, 0.001f);
    EXPECT_TRUE(camera.projection == Mat4::Identity());
}

TEST(Camera, ViewMovesTheEyeToTheOriginAndTheTargetDownMinusZ) {
    CCamera camera;
    camera.target = {5.0f, 1.0f, -7.0f};
    camera.yaw = 30.0f;
    camera.pitch = 60.0f;
    // Must run before the eye is read below: it recomputes the eye from the fields just assigned.
    const Mat4 view = camera.UpdateView();
    ExpectNear(Transform(view, camera.eye), {0.0f, 0.0f, 0.0f}, 1e-4f);
    ExpectNear(Transform(view, camera.target), {0.0f, 0.0f, -30.0f}, 1e-4f);
    // The world's up stays in the upper half of the picture, right is +x.
    EXPECT_GT(view.m[1][1], 0.0f);
    // Elements are indexed column first, so these two belong to the bottom row, which keeps w at
    // 1.
    EXPECT_FLOAT_EQ(view.m[0][3], 0.0f);
    EXPECT_FLOAT_EQ(view.m[3][3], 1.0f);
}

TEST(Camera, ProjectionHasThePerspectiveElements) {
    CCamera camera;
    camera.SetProjection(45.0f, 800.0f / 600.0f, 1.0f, 400.0f);
    const float t = std::tan(45.0f * kDegreesToRadians / 2.0f);
    const Mat4& p = camera.projection;
    EXPECT_FLOAT_EQ(p.m[0][0], 1.0f / (800.0f / 600.0f * t));
    EXPECT_FLOAT_EQ(p.m[1][1], 1.0f / t);
    EXPECT_FLOAT_EQ(p.m[2][2], -401.0f / 399.0f);
    EXPECT_FLOAT_EQ(p.m[2][3], -1.0f);
    EXPECT_FLOAT_EQ(p.m[3][2], -800.0f / 399.0f);
    // Five of the sixteen elements are set, so a stray value in any other one lowers this count.
    int zeros = 0;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) zeros += p.m[c][r] == 0.0f;
    EXPECT_EQ(zeros, 11);
    // Near and far planes land on clip depth -1 and +1.
    const Vec4 nearPoint = p * Vec4{0, 0, -1, 1};
    const Vec4 farPoint = p * Vec4{0, 0, -400, 1};
    // With near 1 and far 400, the near point gives z = (401 - 800) / 399 = -1 with w = 1, and the
    // far point gives z = 400 with w = 400.
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, -1.0f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
}

TEST(Camera, EqualityComparesProjectionAndFreshViews) {
    CCamera a;
    CCamera b = a;
    EXPECT_TRUE(a == b);
    b.yaw = 112.0f;  // the view differs only once it is recomputed
    EXPECT_FALSE(a == b);
    CCamera c = a;
    c.SetProjection(45.0f, 1.0f, 1.0f, 400.0f);
    EXPECT_FALSE(a == c);
}

TEST(CameraWheel, StopsAtTheLimits) {
    const WheelZoom zoom;
    CCamera camera;
    // A notch is 1.5 units: 18 of them take the default 30 down to exactly 3, the lower limit.
    for (int i = 0; i < 18; ++i) ApplyWheel(camera, +1, zoom);
    EXPECT_EQ(camera.distance, 3.0f);
    ApplyWheel(camera, +1, zoom);
    EXPECT_EQ(camera.distance, 3.0f);

    CCamera far;
    // 30 + 113 * 1.5 = 199.5, so the next notch would reach 201 and is cut to 200.
    for (int i = 0; i < 113; ++i) ApplyWheel(far, -1, zoom);
    EXPECT_EQ(far.distance, 199.5f);
    ApplyWheel(far, -1, zoom);
    EXPECT_EQ(far.distance, 200.0f);
}

struct DragCase {
    float yaw, pitch;
    int dx, dy;
    float expectedYaw, expectedPitch;
};

class CameraDrag : public testing::TestWithParam<DragCase> {};

TEST_P(CameraDrag, TurnsAndClamps) {
    const DragCase& c = GetParam();
    CCamera camera;
    camera.yaw = c.yaw;
    camera.pitch = c.pitch;
    CameraMotion motion;
    // Starting from a known last position makes the drag exactly dx, dy.
    motion.lastX = 400;
    motion.lastY = 300;
    CameraInput input;
    input.rightButton = true;
    input.cursorX = 400 + c.dx;
    input.cursorY = 300 + c.dy;
    UpdateCamera(camera, 0.016f, input, motion);
    EXPECT_NEAR(camera.yaw, c.expectedYaw, 1e-4f);
    EXPECT_NEAR(camera.pitch, c.expectedPitch, 1e-4f);
    EXPECT_EQ(motion.lastX, input.cursorX);
    EXPECT_EQ(motion.lastY, input.cursorY);
}

// Half a degree per pixel: 2 pixels from yaw 359.5 pass 360 and wrap to 0.5. Pitch does not wrap
// but stops at 5 and 85.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraDrag,
    testing::Values(DragCase{359.5f, 21.0f, 2, 0, 0.5f, 21.0f}, DragCase{0.5f, 21.0f, -2, 0, 359.5f, 21.0f},
                    DragCase{111.0f, 21.0f, 0, 10, 111.0f, 26.0f}, DragCase{111.0f, 80.0f, 0, 5000, 111.0f, 85.0f},
                    DragCase{111.0f, 10.0f, 0, -5000, 111.0f, 5.0f}, DragCase{111.0f, 5.0f, 0, -1, 111.0f, 5.0f}));

TEST(CameraDrag, PointerMovesWithoutTheButtonOnlyUpdateTheLastPosition) {
    CCamera camera;
    CameraMotion motion;
    CameraInput input;
    input.cursorX = 640;
    input.cursorY = 480;
    UpdateCamera(camera, 0.016f, input, motion);
    EXPECT_EQ(camera.yaw, 111.0f);
    EXPECT_EQ(camera.pitch, 21.0f);
    EXPECT_EQ(motion.lastX, 640);
    // The first press with the button held turns by the distance from (0, 0).
    CCamera fresh;
    CameraMotion start;
    input.rightButton = true;
    input.cursorX = 10;
    input.cursorY = 4;
    UpdateCamera(fresh, 0.016f, input, start);
    EXPECT_FLOAT_EQ(fresh.yaw, 116.0f);
    EXPECT_FLOAT_EQ(fresh.pitch, 23.0f);
}

struct MoveCase {
    const char* name;
    bool left, right, up, down;
    float forward, sideways;  // expected motion in units of speed * dt; sideways > 0 is to the right
};

class CameraMove : public testing::TestWithParam<MoveCase> {};

TEST_P(CameraMove, SlidesOverTheGround) {
    const MoveCase& c = GetParam();
    CCamera camera;
    camera.UpdateView();
    const Vec3 before = camera.target;
    const Vec3 eyeBefore = camera.eye;
    // Forward is the view direction flattened onto the ground, so the pitch must not slow the
    // motion; r is its right-hand perpendicular, +x when f is -z.
    const Vec3 f = Normalise(Vec3{before.x - eyeBefore.x, 0.0f, before.z - eyeBefore.z});
    const Vec3 r{-f.z, 0.0f, f.x};
    CameraInput input;
    input.left = c.left;
    input.right = c.right;
    input.up = c.up;
    input.down = c.down;
    CameraMotion motion;
    const float dt = 1.0f / 60.0f;
    UpdateCamera(camera, dt, input, motion);
    const Vec3 moved = camera.target - before;
    EXPECT_NEAR(Dot(moved, f), c.forward * 33.3f * dt, 1e-4f) << c.name;
    EXPECT_NEAR(Dot(moved, r), c.sideways * 33.3f * dt, 1e-4f) << c.name;
    EXPECT_EQ(camera.target.y, before.y);
    // The eye has to travel with the target, or sliding would also turn or zoom the view.
    const Vec3 eyeMoved = camera.eye - eyeBefore;
    EXPECT_NEAR(Length(eyeMoved - moved), 0.0f, 1e-4f) << c.name;
}

// Opposite keys do not cancel: right wins over left, and down over up.
INSTANTIATE_TEST_SUITE_P(Cases, CameraMove,
                         testing::Values(MoveCase{"up", false, false, true, false, 1.0f, 0.0f},
                                         MoveCase{"down", false, false, false, true, -1.0f, 0.0f},
                                         MoveCase{"left", true, false, false, false, 0.0f, -1.0f},
                                         MoveCase{"right", false, true, false, false, 0.0f, 1.0f},
                                         MoveCase{"left and right", true, true, false, false, 0.0f, 1.0f},
                                         MoveCase{"up and down", false, false, true, true, -1.0f, 0.0f},
                                         MoveCase{"none", false, false, false, false, 0.0f, 0.0f}));

TEST(CameraMove, OneFrameOfUpAtSixtyFramesMovesAboutHalfAUnit) {
    CCamera camera;
    CameraInput input;
    input.up = true;
    CameraMotion motion;
    UpdateCamera(camera, 1.0f / 60.0f, input, motion);
    // 33.3 units a second / 60 = 0.555; the target starts at the origin, so its length is the
    // distance moved.
    EXPECT_NEAR(Length(camera.target), 0.555f, 0.001f);
}

}  // namespace
