#include "culling/hidden_objects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Mat4 ProjectionView() {
    return Perspective(1.0f, 4.0f / 3.0f, 1.0f, 400.0f) * LookAt({0, 2, 0}, {0, 2, -1}, {0, 1, 0});
}

CSceneObject At(std::int32_t id, std::int32_t mesh, const Vec3& where) {
    CSceneObject object;
    object.id = id;
    object.meshIndex = mesh;
    object.modelMatrix = Mat4::Translation(where);
    return object;
}

std::vector<std::int32_t> Ids(const std::vector<CSceneObject>& objects) {
    std::vector<std::int32_t> ids;
    for (const CSceneObject& o : objects) ids.push_back(o.id);
    return ids;
}

// Mesh 0: a building whose walls are its solid box; 1: a bench without one.
std::vector<MeshBoxes> Meshes() {
    MeshBoxes building, bench;
    building.bounds = {{-10.5f, 0, -1.5f}, {10.5f, 21, 1.5f}, false};
    building.solid = {{-10, 0, -1}, {10, 20, 1}, false};
    bench.bounds = {{-1, 0, -0.5f}, {1, 1, 0.5f}, false};
    return {building, bench};
}

TEST(LeaveOutHidden, DropsWhatTheBuildingsHideAndKeepsTheOrder) {
    std::vector<CSceneObject> visible = {At(1, 1, {0, 0, -40}),  At(2, 0, {0, 0, -12}), At(3, 1, {0, 0, -6}),
                                         At(4, 1, {45, 0, -40}), At(5, 7, {0, 0, -40}), At(6, 0, {0, 0, -60}),
                                         At(7, 1, {-4, 0, -25})};
    OcclusionBuffer buffer(256, 128);
    EXPECT_EQ(LeaveOutHidden(visible, ProjectionView(), Meshes(), buffer), 3u);
    // 1, 6, 7 behind the building; 3 before it, 4 beside it, 5 of an unknown mesh.
    EXPECT_EQ(Ids(visible), (std::vector<std::int32_t>{2, 3, 4, 5}));
}

TEST(LeaveOutHidden, NothingGoesWithoutAnOccluder) {
    std::vector<MeshBoxes> meshes = Meshes();
    meshes[0].solid = {};
    std::vector<CSceneObject> visible = {At(1, 1, {0, 0, -40}), At(2, 0, {0, 0, -12})};
    OcclusionBuffer buffer(256, 128);
    EXPECT_EQ(LeaveOutHidden(visible, ProjectionView(), meshes, buffer), 0u);
    EXPECT_EQ(visible.size(), 2u);
    // A building behind the eye hides nothing before it.
    visible = {At(1, 1, {0, 0, -40}), At(2, 0, {0, 0, 12})};
    EXPECT_EQ(LeaveOutHidden(visible, ProjectionView(), Meshes(), buffer), 0u);
    // Nor does a mirrored one: its walls facing the eye are culled as back faces.
    visible = {At(1, 1, {0, 0, -40}), At(2, 0, {0, 0, -12})};
    visible[1].modelMatrix.m[0][0] = -1.0f;
    EXPECT_EQ(LeaveOutHidden(visible, ProjectionView(), Meshes(), buffer), 0u);
    visible[1].modelMatrix.m[2][2] = -1.0f;  // turned half round instead
    EXPECT_EQ(LeaveOutHidden(visible, ProjectionView(), Meshes(), buffer), 1u);
}

}  // namespace
