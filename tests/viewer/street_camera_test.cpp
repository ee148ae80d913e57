// The camera at street level: the eye kept out of buildings by a spring arm,
// and out of the ground by the near plane's clearance.
#include "camera/camera.h"
#include "camera/spring_arm.h"
#include "effects/focus.h"
#include "effects/landscape.h"
#include "scene/arm_clearance.h"
#include "scene/scene_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CCamera StreetCamera(float distance, float pitch, float yaw = 0.0f) {
    CCamera camera;
    camera.SetProjection(45.0f, 800.0f / 600.0f, 1.0f, 400.0f);
    camera.distance = distance;
    camera.pitch = pitch;
    camera.yaw = yaw;
    camera.UpdateView();
    return camera;
}

// The world point at the given corner of the near plane (x, y in -1..1).
Vec3 NearCorner(CCamera& camera, float x, float y) {
    const Mat4 view = camera.UpdateView();
    // The view's rows are the camera's right, up and backward axes.
    const Vec3 right{view.m[0][0], view.m[1][0], view.m[2][0]};
    const Vec3 up{view.m[0][1], view.m[1][1], view.m[2][1]};
    const Vec3 back{view.m[0][2], view.m[1][2], view.m[2][2]};
    const float t = std::tan(22.5f * kDegreesToRadians);
    return camera.eye - back * 1.0f + up * (y * t) + right * (x * t * 800.0f / 600.0f);
}

Vec3 Forward(CCamera& camera) {
    const Mat4 view = camera.UpdateView();
    return Vec3{-view.m[0][2], -view.m[1][2], -view.m[2][2]};
}

struct LowCase {
    float distance, pitch;
    bool lifted;
};

class NearPlaneOverGround : public ::testing::TestWithParam<LowCase> {};

// The near plane once cut the ground at low pitch and showed the sky below it.
TEST_P(NearPlaneOverGround, EyeRisesOnlyWhereTheNearPlaneWouldCutTheGround) {
    const LowCase c = GetParam();
    CCamera camera = StreetCamera(c.distance, c.pitch, 111.0f);
    const float p = c.pitch * kDegreesToRadians;
    const float orbitY = c.distance * std::sin(p);
    if (c.lifted)
        EXPECT_GT(camera.eye.y, orbitY + 1e-3f);
    else
        EXPECT_NEAR(camera.eye.y, orbitY, 1e-4f);
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f}) EXPECT_GE(NearCorner(camera, x, y).y, kNearPlaneGroundClearance - 1e-4f);
    // Looking where the orbit looks: from the eye towards the target.
    const float yaw = 111.0f * kDegreesToRadians;
    const Vec3 orbit{-std::cos(p) * std::cos(yaw), -std::sin(p), -std::cos(p) * std::sin(yaw)};
    const Vec3 forward = Forward(camera);
    EXPECT_NEAR(Dot(forward, orbit), 1.0f, 1e-5f);
    // The eye moved up only: its ground position is the orbit's.
    EXPECT_NEAR(camera.eye.x, c.distance * std::cos(p) * std::cos(yaw), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, NearPlaneOverGround,
                         ::testing::Values(LowCase{3.0f, 5.0f, true}, LowCase{4.5f, 5.0f, true},
                                           LowCase{6.0f, 5.0f, true}, LowCase{30.0f, 5.0f, false},
                                           LowCase{3.0f, 21.0f, false}, LowCase{3.0f, 85.0f, false},
                                           LowCase{30.0f, 21.0f, false}));

TEST(NearPlaneOverGround, TheDefaultCameraKeepsItsOrbit) {
    CCamera camera = StreetCamera(30.0f, 21.0f, 111.0f);
    EXPECT_NEAR(camera.eye.x, -10.037f, 1e-3f);
    EXPECT_NEAR(camera.eye.y, 10.751f, 1e-3f);
    EXPECT_NEAR(camera.eye.z, 26.147f, 1e-3f);
}

// A building's box: a tower of 4 x 20 x 4 standing on the ground at (x, z), turned by turn degrees.
CSceneObject Building(float x, float z, float turn = 0.0f, std::int32_t type = kBuildingType) {
    CSceneObject o;
    o.id = 1;
    o.lodLevel = type;
    o.aabbHalf = {2.0f, 10.0f, 2.0f};
    o.modelMatrix = PlacementMatrix({x, 10.0f, z}, turn);
    return o;
}

bool Inside(const CSceneObject& box, const Vec3& p) {
    const Mat4& m = box.modelMatrix;
    const Vec3 d = p - Vec3{m.m[3][0], m.m[3][1], m.m[3][2]};
    const float local[3] = {Dot({m.m[0][0], m.m[0][1], m.m[0][2]}, d), Dot({m.m[1][0], m.m[1][1], m.m[1][2]}, d),
                            Dot({m.m[2][0], m.m[2][1], m.m[2][2]}, d)};
    return std::fabs(local[0]) < box.aabbHalf.x && std::fabs(local[1]) < box.aabbHalf.y &&
           std::fabs(local[2]) < box.aabbHalf.z;
}

std::map<std::int32_t, CSceneNode> OneNode(const CSceneObject& object) {
    std::map<std::int32_t, CSceneNode> nodes;
    CSceneNode& node = nodes[7];
    node.id = 7;
    node.center = {0.0f, 0.0f, 0.0f};
    node.aabbHalf = {50.0f, 1000.0f, 50.0f};
    node.objects[object.id] = object;
    return nodes;
}

struct ArmCase {
    const char* what;
    CSceneObject building;
    bool shortened;
};

class ArmAgainstBuildings : public ::testing::TestWithParam<ArmCase> {};

// Yaw 0 and pitch 10 put the eye at +x, a little up: the arm runs along +x.
TEST_P(ArmAgainstBuildings, TheDrawnEyeStaysInFrontOfWhatStandsOnTheArm) {
    const ArmCase c = GetParam();
    CCamera camera = StreetCamera(30.0f, 10.0f);
    const auto nodes = OneNode(c.building);
    const float clear = ClearArmLength(nodes, camera);
    if (!c.shortened) {
        EXPECT_EQ(clear, 30.0f) << c.what;
        return;
    }
    EXPECT_LT(clear, 30.0f) << c.what;
    camera.armLength = clear;
    camera.UpdateView();
    // The eye is outside the box, and so is every point between it and the target.
    for (int i = 0; i <= 100; ++i) {
        const Vec3 p = camera.target + (camera.eye - camera.target) * (float(i) / 100.0f);
        EXPECT_FALSE(Inside(c.building, p)) << c.what << " at " << i;
    }
    // The set distance is kept for when the way is clear again.
    EXPECT_EQ(camera.distance, 30.0f);
    EXPECT_NEAR(Length(camera.eye - camera.target), clear, 1e-3f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArmAgainstBuildings,
    ::testing::Values(ArmCase{"between target and eye", Building(15.0f, 0.0f), true},
                      ArmCase{"turned, between", Building(15.0f, 0.0f, 45.0f), true},
                      ArmCase{"behind the eye", Building(40.0f, 0.0f), false},
                      ArmCase{"beside the arm", Building(15.0f, 8.0f), false},
                      ArmCase{"holding the target", Building(0.5f, 0.0f), false},
                      ArmCase{"a big tree", Building(15.0f, 0.0f, 0.0f, kBigNatureType), true},
                      ArmCase{"a prop", Building(15.0f, 0.0f, 0.0f, 5), false}));

// Zoomed out over the town the arm gives way only to the building the eye
// would stand in; at street level to every building on the way.
TEST(ArmAgainstBuildings, ClearLengthAmongTheSpansItCrosses) {
    const struct {
        const char* what;
        std::vector<ArmSpan> spans;
        float distance, clear;
    } cases[] = {
        {"nothing on the way", {}, 30.0f, 30.0f},
        {"street level: the nearest wall", {{20.0f, 25.0f}, {8.0f, 12.0f}}, 30.0f, 8.0f},
        {"street level: even one beyond the eye's place", {{28.0f, 60.0f}}, 30.0f, 28.0f},
        {"overview: a building between, eye in the open", {{40.0f, 60.0f}}, 150.0f, 150.0f},
        {"overview: the eye inside a tower", {{40.0f, 60.0f}, {140.0f, 170.0f}}, 150.0f, 140.0f},
        {"overview: stepping out into another box", {{120.0f, 145.0f}, {140.0f, 170.0f}}, 150.0f, 120.0f},
        {"overview: the eye just past a box", {{100.0f, 150.0f}}, 150.0f, 150.0f},
    };
    for (const auto& c : cases) EXPECT_EQ(ClearLengthAmong(c.spans, c.distance), c.clear) << c.what;
}

TEST(ArmAgainstBuildings, OverTheTownOnlyTheTowerHoldingTheEyeMovesIt) {
    // Pitch 10 from 150 puts the eye at (147.7, 26.0, 0); a tower of 4 x 60 x 4 around it.
    CCamera camera = StreetCamera(150.0f, 10.0f);
    std::map<std::int32_t, CSceneNode> nodes = OneNode(Building(15.0f, 0.0f));
    EXPECT_EQ(ClearArmLength(nodes, camera), 150.0f) << "the near building only hides the target";
    CSceneObject tower = Building(147.7f, 0.0f);
    tower.id = 2;
    tower.aabbHalf = {2.0f, 30.0f, 2.0f};
    tower.modelMatrix = PlacementMatrix({147.7f, 30.0f, 0.0f}, 0.0f);
    nodes[7].aabbHalf = {200.0f, 1000.0f, 200.0f};
    nodes[7].objects[tower.id] = tower;
    const float clear = ClearArmLength(nodes, camera);
    EXPECT_NEAR(clear, (145.7f - kArmWallMargin) / std::cos(10.0f * kDegreesToRadians), 1e-2f);
    camera.armLength = clear;
    camera.UpdateView();
    EXPECT_FALSE(Inside(tower, camera.eye));
}

TEST(ArmAgainstBuildings, TheWallMarginKeepsTheEyeOffTheWall) {
    CCamera camera = StreetCamera(30.0f, 0.0f + 5.0f);
    const float clear = ClearArmLength(OneNode(Building(15.0f, 0.0f)), camera);
    // The wall faces the target at x = 13; the arm runs almost level.
    EXPECT_NEAR(clear, (13.0f - kArmWallMargin) / std::cos(5.0f * kDegreesToRadians), 1e-3f);
}

TEST(ArmAgainstBuildings, NodesTheArmDoesNotReachAreNotLookedInto) {
    CCamera camera = StreetCamera(30.0f, 10.0f);
    auto nodes = OneNode(Building(15.0f, 0.0f));
    // Far to the side: its (wrongly placed) building would shorten the arm if it were looked into.
    nodes[7].center = {0.0f, 0.0f, 200.0f};
    nodes[7].aabbHalf = {5.0f, 1000.0f, 5.0f};
    EXPECT_EQ(ClearArmLength(nodes, camera), 30.0f);
}

TEST(SpringArm, ShortensAtOnceAndEasesBackOnceClear) {
    SpringArm arm;
    EXPECT_EQ(arm.Step(30.0f, 30.0f, 0.016f), 30.0f);
    EXPECT_EQ(arm.Step(12.0f, 30.0f, 0.016f), 12.0f);  // a building came between: no easing in
    float last = 12.0f;
    int steps = 0;
    while (arm.length < 30.0f && steps < 1000) {
        const float now = arm.Step(30.0f, 30.0f, 0.016f);
        EXPECT_GT(now, last);
        EXPECT_LT(now - last, 3.0f);  // no jump
        last = now;
        ++steps;
    }
    EXPECT_EQ(arm.length, 30.0f);
    EXPECT_GT(steps, 10);
    EXPECT_LT(steps, 200);
}

TEST(SpringArm, TheWheelActsAtOnceWhereNothingIsInTheWay) {
    SpringArm arm;
    arm.Step(30.0f, 30.0f, 0.016f);
    EXPECT_EQ(arm.Step(40.0f, 40.0f, 0.016f), 40.0f);
    EXPECT_EQ(arm.Step(3.0f, 3.0f, 0.016f), 3.0f);
    // While shortened, a wheel step nearer than the obstacle is taken at once too.
    arm.Step(10.0f, 30.0f, 0.016f);
    EXPECT_EQ(arm.Step(30.0f, 6.0f, 0.016f), 6.0f);
}

// Yaw 0: the eye at +x looks towards -x, down by the pitch, through the target.
struct FocusCase {
    const char* what;
    float pitch;
    float buildingX;  // 0: none
    float expectAtLeast, expectAtMost;
};

class CentreOfView : public ::testing::TestWithParam<FocusCase> {};

TEST_P(CentreOfView, FocusesOnWhatTheCentreOfTheViewMeets) {
    const FocusCase c = GetParam();
    CCamera camera = StreetCamera(30.0f, c.pitch);
    std::map<std::int32_t, CSceneNode> nodes;
    if (c.buildingX != 0.0f) nodes = OneNode(Building(c.buildingX, 0.0f));
    const float hit = CentreHitDistance(nodes, camera, kGroundTop, 400.0f);
    EXPECT_GE(hit, c.expectAtLeast) << c.what;
    EXPECT_LE(hit, c.expectAtMost) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentreOfView,
    ::testing::Values(
        // The centre line passes through the target: it meets the ground just before it.
        FocusCase{"open ground", 21.0f, 0.0f, 29.0f, 30.0f},
        // A tower between eye and target: its wall facing the eye at x = 17.
        FocusCase{"a tower in front of the target", 10.0f, 15.0f, 12.5f, 13.5f},
        // Beyond the target the line has met the ground already.
        FocusCase{"a tower behind the target", 10.0f, -15.0f, 29.0f, 30.0f}));

TEST(CentreOfView, LookingLevelMeetsNothingBeforeTheFarPlane) {
    CCamera camera = StreetCamera(30.0f, 5.0f);
    camera.target.y = 50.0f;  // high above the town: the line never comes down to the ground in reach
    camera.UpdateView();
    EXPECT_FLOAT_EQ(CentreHitDistance({}, camera, kGroundTop, 400.0f), 400.0f);
}

TEST(Focus, TheNearerOfTheCentreAndTheTarget) {
    EXPECT_EQ(WantedFocus(12.0f, 30.0f), 12.0f);
    EXPECT_EQ(WantedFocus(80.0f, 30.0f), 30.0f);
}

TEST(Focus, BlurBehindTheFocusFadesOutTowardsStreetLevel) {
    EXPECT_EQ(FarBlurWeight(5.0f), 0.0f);
    EXPECT_EQ(FarBlurWeight(10.0f), 0.0f);
    EXPECT_NEAR(FarBlurWeight(20.0f), 0.5f, 1e-6f);
    EXPECT_EQ(FarBlurWeight(30.0f), 1.0f);
    EXPECT_EQ(FarBlurWeight(85.0f), 1.0f);
    for (float p = 5.0f; p < 85.0f; p += 1.0f) EXPECT_LE(FarBlurWeight(p), FarBlurWeight(p + 1.0f));
}

TEST(Focus, EasesOverFramesWithoutJumping) {
    FocusBlend blend;
    EXPECT_EQ(blend.Step(30.0f, 0.016f), 30.0f);  // the first frame takes it as it is
    float last = 30.0f;
    int frames = 0;
    while (blend.current > 10.01f && frames < 1000) {
        const float now = blend.Step(10.0f, 0.016f);
        EXPECT_LT(now, last);
        EXPECT_LT(last / now, 1.2f);  // a tenth of a second moves it less than a fifth
        last = now;
        ++frames;
    }
    EXPECT_GT(frames, 5);
    EXPECT_LT(frames, 200);
    // Never nearer than the near plane, where nothing is drawn.
    EXPECT_GE(blend.Step(0.0f, 10.0f), 1.0f);
}

// The grass beyond the town follows the eye in whole tiles, so its texture
// stays put on the ground, and always reaches past the far plane around it.
TEST(Landscape, FollowsTheEyeInWholeTilesUnderTheTown) {
    for (const Vec3 eye : {Vec3{0, 10, 0}, Vec3{123.4f, 3, -987.6f}, Vec3{-5.1f, 200, 5.1f}, Vec3{1e6f, 1, -1e6f}}) {
        const Mat4 m = LandscapeModel(eye);
        const float x = m.m[3][0], z = m.m[3][2];
        EXPECT_EQ(m.m[3][1], kLandscapeY);
        EXPECT_LT(kLandscapeY, 0.0f);
        EXPECT_NEAR(std::remainder(x, kLandscapeTile), 0.0f, 1e-3f * std::max(1.0f, std::fabs(x) / kLandscapeTile));
        EXPECT_NEAR(std::remainder(z, kLandscapeTile), 0.0f, 1e-3f * std::max(1.0f, std::fabs(z) / kLandscapeTile));
        EXPECT_LE(std::fabs(eye.x - x), kLandscapeTile);
        EXPECT_LE(std::fabs(eye.z - z), kLandscapeTile);
        EXPECT_GE(kLandscapeHalf - kLandscapeTile, 400.0f);
    }
    // An eye gone astray (not a number) leaves the square at the origin, not nowhere.
    EXPECT_EQ(LandscapeModel({NAN, 0, NAN}).m[3][0], 0.0f);
}

}  // namespace
