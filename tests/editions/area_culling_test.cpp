#include <gtest/gtest.h>

#include "vexo_08/area_culling.h"

namespace {

// Eye at (30, 0, 0) looking down -x at the origin: every distance along x is exact.
// Eye, target and objects on one line along x, high enough above the ground
// that the eye is never raised to keep the near plane out of it.
constexpr float kAxisHeight = 10.0f;

CCamera AxisCamera() {
    CCamera camera;
    camera.target = {0.0f, kAxisHeight, 0.0f};
    camera.yaw = 0.0f;
    camera.pitch = 0.0f;
    camera.SetProjection(45.0f, 800.0f / 600.0f, 1.0f, 400.0f);
    camera.UpdateView();
    return camera;
}

CSceneObject ObjectAt(std::int32_t id, float x, std::int32_t lodLevel, Vec3 half = {0.5f, 0.5f, 0.5f}) {
    CSceneObject object;
    object.id = id;
    object.lodLevel = lodLevel;
    object.aabbHalf = half;
    object.modelMatrix = Mat4::Translation({x, kAxisHeight, 0.0f});
    return object;
}

std::vector<std::int32_t> VisibleIds(const ObjectMap& objects, CCamera& camera, int cullingMode) {
    std::vector<CSceneObject> visible;
    SelectVisibleObjects(objects, MakeCullingView(camera, cullingMode), visible);
    std::vector<std::int32_t> ids;
    for (const CSceneObject& object : visible) ids.push_back(object.id);
    return ids;
}

struct LodCase {
    float distance;
    std::int32_t lodLevel;
    bool kept;
};

void PrintTo(const LodCase& c, std::ostream* out) { *out << "class " << c.lodLevel << " at " << c.distance; }

class LodByClass : public ::testing::TestWithParam<LodCase> {};

TEST_P(LodByClass, LimitMeasuredToTheObject) {
    EXPECT_EQ(LodKeeps(GetParam().distance, GetParam().lodLevel), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Limits, LodByClass,
                         ::testing::Values(LodCase{599.9f, 0, true}, LodCase{600.0f, 1, true},
                                           LodCase{600.5f, 2, false}, LodCase{300.0f, 3, true},
                                           LodCase{300.5f, 3, false}, LodCase{250.0f, 4, true},
                                           LodCase{250.5f, 5, false}, LodCase{150.0f, 6, true},
                                           LodCase{150.0f, 7, true}, LodCase{150.5f, 7, false},
                                           LodCase{599.0f, 8, true}, LodCase{601.0f, 200, false},
                                           LodCase{10.0f, -1, true}));

TEST(AreaCulling, SmallPropKeptAt150AndDroppedAt150Point5) {
    CCamera camera = AxisCamera();
    ObjectMap objects;
    objects[1] = ObjectAt(1, 30.0f - 150.0f, 7);
    objects[2] = ObjectAt(2, 30.0f - 150.5f, 7);
    EXPECT_FLOAT_EQ(EyeDistance(camera.UpdateView(), objects[1].modelMatrix), 150.0f);
    EXPECT_EQ(VisibleIds(objects, camera, 2), std::vector<std::int32_t>{1});
    // Without the distance limits both are in view.
    EXPECT_EQ(VisibleIds(objects, camera, 1), (std::vector<std::int32_t>{1, 2}));
}

TEST(AreaCulling, NothingBeyond600InModeTwoWhateverItsClass) {
    CCamera camera = AxisCamera();
    ObjectMap objects;
    // Boxes large enough to reach into the view volume from far away.
    const Vec3 huge{500.0f, 500.0f, 500.0f};
    objects[1] = ObjectAt(1, 30.0f - 600.5f, 0, huge);
    objects[2] = ObjectAt(2, 30.0f - 700.0f, 1, huge);
    objects[3] = ObjectAt(3, 30.0f - 600.0f, 0, huge);
    EXPECT_EQ(VisibleIds(objects, camera, 2), std::vector<std::int32_t>{3});
    EXPECT_EQ(VisibleIds(objects, camera, 1), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST(AreaCulling, ModeZeroKeepsEveryObject) {
    CCamera camera = AxisCamera();
    ObjectMap objects;
    objects[4] = ObjectAt(4, 30.0f + 50.0f, 7);    // behind the eye
    objects[5] = ObjectAt(5, 30.0f - 5000.0f, 7);  // far beyond every limit
    objects[6] = ObjectAt(6, 0.0f, 0);
    EXPECT_EQ(VisibleIds(objects, camera, 0), (std::vector<std::int32_t>{4, 5, 6}));
    EXPECT_EQ(VisibleIds(objects, camera, 1), std::vector<std::int32_t>{6});
}

// The eight corners divided by w, the way that drops boxes around the eye.
bool DividedCornersVisible(CCamera& camera, const CSceneObject& object) {
    const Mat4 clip = camera.GetProjection() * camera.UpdateView() * object.modelMatrix;
    int outside[6] = {};
    const Vec3& h = object.aabbHalf;
    for (int corner = 0; corner < 8; ++corner) {
        Vec4 c = clip * Vec4{corner & 1 ? h.x : -h.x, corner & 2 ? h.y : -h.y, corner & 4 ? h.z : -h.z, 1.0f};
        const float w = c.w;
        c = {c.x / w, c.y / w, c.z / w, 1.0f};
        outside[0] += c.x < -1;
        outside[1] += c.x > 1;
        outside[2] += c.y < -1;
        outside[3] += c.y > 1;
        outside[4] += c.z < -1;
        outside[5] += c.z > 1;
    }
    for (int count : outside)
        if (count == 8) return false;
    return true;
}

TEST(AreaCulling, BoxAroundTheEyeIsKept) {
    CCamera camera = AxisCamera();
    ObjectMap objects;
    // A long box along the view axis from 100 behind the eye to 500 ahead: in
    // view, yet divided by w its corners all land beyond the far plane.
    objects[9] = ObjectAt(9, 30.0f - 200.0f, 0, {300.0f, 0.5f, 0.5f});
    ASSERT_FALSE(DividedCornersVisible(camera, objects[9]));
    EXPECT_EQ(VisibleIds(objects, camera, 1), std::vector<std::int32_t>{9});
    EXPECT_EQ(VisibleIds(objects, camera, 2), std::vector<std::int32_t>{9});
}

}  // namespace
