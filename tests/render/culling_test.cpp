/*
 * Checks which nodes and objects are drawn: the detail limit by distance, the test of a box
 * against the clip volume, and the selection that joins the two. Hand-made matrices and scenes pin
 * down single rules. The random boxes and the scene tests also run a second implementation from
 * literal_culling.h on the same input and require the same answer.
 */
#include <gtest/gtest.h>

#include <random>

#include "literal_culling.h"
#include "culling/culling.h"
#include "scene/scene_store.h"

namespace {

CCamera WindowCamera() {
    CCamera camera;
    camera.SetProjection(45.0f, 800.0f / 600.0f, 1.0f, 400.0f);
    return camera;
}

// The distance at a step belongs to the farther band: 149.9 gives 7 and 150 gives 5. From 600 on
// the limit is -1, which is below even level 0, so nothing is drawn.
struct LodCase {
    float distance;
    int limit;
};

// GoogleTest finds this by argument-dependent lookup and prints the distance for a failing case;
// without it the struct would show as raw bytes.
void PrintTo(const LodCase& lod, std::ostream* out) { *out << "distance " << lod.distance; }

class LodTable : public ::testing::TestWithParam<LodCase> {};

TEST_P(LodTable, LimitByDistance) { EXPECT_EQ(LodLimit(GetParam().distance), GetParam().limit); }

INSTANTIATE_TEST_SUITE_P(Distances, LodTable,
                         ::testing::Values(LodCase{0.0f, 7}, LodCase{149.9f, 7}, LodCase{150.0f, 5}, LodCase{249.9f, 5},
                                           LodCase{250.0f, 3}, LodCase{300.0f, 2}, LodCase{599.9f, 2},
                                           LodCase{600.0f, -1}, LodCase{5000.0f, -1}));

// A node centred d units from the eye, along the viewing direction.
CSceneNode NodeAt(CCamera& camera, float d) {
    // The view is updated before the eye is read, as in the fixture's SetUp, because the node is
    // placed relative to it.
    camera.UpdateView();
    const Vec3 forward = Normalise(camera.target - camera.eye);
    CSceneNode node;
    node.center = camera.eye + forward * d;
    return node;
}

TEST(NodeLod, DistanceFromTheEyeToTheNodeCentre) {
    CCamera camera = WindowCamera();
    const CullingView frame = MakeCullingView(camera, kCullingNodes);
    // The distances stand a little off the steps at 150 and 600, so that rounding in the computed
    // centre cannot move a node into the neighbouring band.
    EXPECT_EQ(NodeLodLimit(frame, NodeAt(camera, 149.9f)), 7);
    EXPECT_EQ(NodeLodLimit(frame, NodeAt(camera, 150.5f)), 5);
    EXPECT_EQ(NodeLodLimit(frame, NodeAt(camera, 600.5f)), -1);
}

// Clip matrices chosen so that the corners (+-1, +-1, +-1) land where wanted; w is 1.
Mat4 ClipOf(float xFromSum, float zOffset) {
    // The first index is the input component and the second the output, so m[1][0] adds a corner's
    // y to the clip x, and row 3 holds the translation.
    Mat4 m = Mat4::Identity();
    m.m[1][1] = m.m[2][2] = 0.0f;
    // x = x + y + z + xFromSum; y = 0; z = zOffset
    m.m[1][0] = m.m[2][0] = 1.0f;
    m.m[3][0] = xFromSum;
    m.m[3][2] = zOffset;
    return m;
}

// A box is rejected only when one plane has all its corners outside. With -4.5 the largest x is 3
// - 4.5 = -1.5, still below -w = -1, so no corner is left to save it.
TEST(BoxTest, SevenCornersOutsideOnePlaneAndOneInsidePasses) {
    // Corner sums -3, -1, 1, 3 become -5.5 .. 0.5: only (1, 1, 1) has x >= -w.
    EXPECT_TRUE(BoxInClip(ClipOf(-2.5f, 0.0f), {1, 1, 1}));
    // All eight outside the left plane.
    EXPECT_FALSE(BoxInClip(ClipOf(-4.5f, 0.0f), {1, 1, 1}));
}

TEST(BoxTest, AllCornersBeyondTheFarPlaneFails) {
    Mat4 clip = Mat4::Identity();
    clip.m[3][2] = 5.0f;  // z in [4, 6] > w = 1
    EXPECT_FALSE(BoxInClip(clip, {1, 1, 1}));
    clip.m[3][2] = 1.5f;  // z in [0.5, 2.5]: straddles the far plane
    EXPECT_TRUE(BoxInClip(clip, {1, 1, 1}));
}

// Every corner lies outside the volume, yet no single plane excludes all of them: those at x = 50
// are on the inner side of the left plane. A test for corners inside the volume would wrongly drop
// this box.
TEST(BoxTest, BoxAroundTheWholeVolumePasses) { EXPECT_TRUE(BoxInClip(Mat4::Identity(), {50, 50, 50})); }

TEST(BoxTest, AgreesWithTheEightCornerReadingOnRandomCases) {
    // The fixed seed repeats the same cases on each run with a given standard library, so a
    // reported case number can be found again.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-300.0f, 300.0f), size(0.1f, 40.0f), angle(0.0f, 360.0f);
    int visible = 0;
    for (int i = 0; i < 20000; ++i) {
        CCamera camera = WindowCamera();
        camera.target = {position(random), 0.0f, position(random)};
        camera.yaw = angle(random);
        // Maps an angle of 0 to 360 onto a pitch of 5 to 85 degrees; 90 gives 5 + 20 = 25.
        camera.pitch = 5.0f + angle(random) / 360.0f * 80.0f;
        const Mat4 model = PlacementMatrix({position(random), position(random) / 10, position(random)}, angle(random));
        const Vec3 half{size(random), size(random), size(random)};
        const CullingView frame = MakeCullingView(camera, kCullingObjects);
        const bool literal = LiteralBoxVisible(camera, model, half);
        ASSERT_EQ(BoxInClip(frame.projectionView * model, half), literal) << "case " << i;
        visible += literal;
    }
    // Agreement would mean little if nearly all boxes had the same outcome, so more than 100 of
    // the 20000 must be visible and more than 100 hidden.
    EXPECT_GT(visible, 100) << "the cases must cover both outcomes";
    EXPECT_LT(visible, 19900);
}

// Three nodes around the default camera: one at the target, one behind the
// eye, one far ahead beyond the far plane and the distance limits.
struct CullingScene : ::testing::Test {
    void SetUp() override {
        camera = WindowCamera();
        camera.UpdateView();
        // Points from the target to the eye, so adding it to the eye goes behind the camera and
        // subtracting it goes ahead.
        const Vec3 back = Normalise(camera.eye - camera.target);
        AddNode(1, camera.target);
        AddObject(1, 10, camera.target, 0);
        AddObject(1, 11, camera.eye + back * 20.0f, 0);  // behind the eye, in a visible node
        AddObject(1, 12, camera.target, 8);              // level 8 is never drawn
        AddNode(2, camera.eye + back * 50.0f);
        AddObject(2, 20, camera.eye + back * 50.0f, 0);
        AddNode(3, camera.eye - back * 700.0f);
        AddObject(3, 30, camera.eye - back * 700.0f, 0);
    }
    void AddNode(int id, Vec3 center) {
        CSceneNode& node = nodes[id];
        node.id = id;
        node.center = center;
        node.aabbHalf = {10, 10, 10};
    }
    void AddObject(int node, int id, Vec3 at, int lod) {
        CSceneObject object;
        object.id = id;
        object.nodeId = node;
        object.lodLevel = lod;
        object.aabbHalf = {1, 1, 1};
        object.modelMatrix = Mat4::Translation(at);
        // The node has to be added first: indexing the map with an unknown id would create a node
        // without id, centre or box.
        nodes[node].objects[id] = object;
    }
    // Runs both implementations, compares their node counts and list lengths, and returns the ids
    // picked by SelectVisible in the order it gave them.
    std::vector<int> Select(int mode, int& nodesVisible) {
        std::vector<CSceneObject> visible;
        nodesVisible = SelectVisible(nodes, MakeCullingView(camera, mode), visible);
        std::vector<CSceneObject> literal;
        EXPECT_EQ(LiteralSelectVisible(nodes, camera, mode, literal), nodesVisible);
        EXPECT_EQ(literal.size(), visible.size());
        std::vector<int> ids;
        for (const CSceneObject& o : visible) ids.push_back(o.id);
        return ids;
    }
    CCamera camera;
    std::map<std::int32_t, CSceneNode> nodes;
};

// Object 12 falls to its level, 8 against a limit of 7, and object 30 to its node's distance of
// 700. Objects 11 and 20 stay although they are behind the eye.
TEST_F(CullingScene, ModeOffKeepsEveryNodeAndOnlyTheDistanceLimits) {
    int nodesVisible = 0;
    EXPECT_EQ(Select(kCullingOff, nodesVisible), (std::vector<int>{10, 11, 20}));
    EXPECT_EQ(nodesVisible, 3);
}

TEST_F(CullingScene, ObjectModeCountsEveryNodeButDropsObjectsOutOfView) {
    int nodesVisible = 0;
    EXPECT_EQ(Select(kCullingObjects, nodesVisible), (std::vector<int>{10}));
    EXPECT_EQ(nodesVisible, 3);
}

// Object 11 is missing although its node is visible, so this mode tests the objects of visible
// nodes as well.
TEST_F(CullingScene, NodeModeHidesNodesOutOfView) {
    int nodesVisible = 0;
    EXPECT_EQ(Select(kCullingNodes, nodesVisible), (std::vector<int>{10}));
    EXPECT_EQ(nodesVisible, 1);
}

}  // namespace
