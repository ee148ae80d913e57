/*
 * Checks the logic behind both editions without opening a window: applying object records to a
 * scene, mode keys, title texts and wheel zoom. In the area tests, encoded records go into a store
 * as pending, an ingest step applies them with the camera and an object factory, and the store's
 * objects are then compared. The factory logs the model names it is asked for, which lets a test
 * tell a newly built object from an updated one. Each test sets up its own state, so their order
 * doesn't matter.
 */
#include <gtest/gtest.h>

#include "scene/object_map.h"
#include "vexo_06/constants.h"
#include "vexo_06/title.h"
#include "vexo_08/area_store.h"
#include "vexo_08/modes.h"
#include "vexo_08/title.h"
#include "object_record.h"

namespace {

// Builds the encoded form the ingest functions take. Turn and half extents are fixed, so the
// expected matrices below use 90 degrees and the boxes (1, 2, 3).
ObjectRecordBytes Record(std::int32_t id, float x, std::uint8_t type = 1, const char* model = "house") {
    wire::ObjectRecord record;
    record.id = std::uint32_t(id);
    record.type = type;
    record.position = {x, 0.0f, 0.0f};
    record.turn = 90.0f;
    record.SetModelName(model);
    record.halfExtents = {1.0f, 2.0f, 3.0f};
    return record.Encode();
}

// Numbers the objects it builds from 1 through meshIndex, so a test can see which build an object
// came from. The factory captures this log by pointer, so the log must outlive it.
struct ObjectFactoryLog {
    std::vector<std::string> models;
    ObjectFactory Factory() {
        return [this](const std::string& model) {
            models.push_back(model);
            CSceneObject object;
            object.meshIndex = int(models.size());
            return object;
        };
    }
};

TEST(AreaIngest, ARecordMovesItsObjectAndAMissingRecordLeavesIt) {
    CAreaSceneStore store;
    ObjectFactoryLog log;
    CCamera camera;
    camera.target = {7.0f, 0.0f, 9.0f};
    ReplacePendingObjects(store, {Record(1, 10.0f), Record(2, 20.0f, 7, "bench")});
    IngestAreaObjects(store, camera, log.Factory());
    ASSERT_EQ(store.sceneObjects.size(), 2u);
    EXPECT_EQ(store.sceneObjects[2].lodLevel, 7);
    EXPECT_EQ(store.sceneObjects[2].aabbHalf, (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(store.sceneObjects[1].modelMatrix, PlacementMatrix({10.0f, 0.0f, 0.0f}, 90.0f));
    EXPECT_EQ(store.networkCamera.target, camera.target);
    // The records stay pending and are applied again: nothing new is built.
    EXPECT_EQ(store.pendingObjects.size(), 2u);
    IngestAreaObjects(store, camera, log.Factory());
    EXPECT_EQ(log.models, (std::vector<std::string>{"house", "bench"}));

    // Leaves out object 2 and gives object 1 another model name: object 2 has to stay where it
    // was, and object 1 has to take the new place and class without a call for "other".
    ReplacePendingObjects(store, {Record(1, 15.0f, 3, "other")});
    IngestAreaObjects(store, camera, log.Factory());
    const CSceneObject& moved = store.sceneObjects[1];
    EXPECT_EQ(moved.modelMatrix, PlacementMatrix({15.0f, 0.0f, 0.0f}, 90.0f));
    EXPECT_EQ(moved.lodLevel, 3);
    EXPECT_EQ(moved.meshIndex, 1) << "a known object keeps its model";
    EXPECT_EQ(store.sceneObjects[2].modelMatrix, PlacementMatrix({20.0f, 0.0f, 0.0f}, 90.0f));
    EXPECT_EQ(log.models.size(), 2u);
}

// vexo_08 holds no more than its budget: the farthest from the camera go,
// and of an answer larger than the budget only the nearest are built.
TEST(AreaIngest, TheBudgetKeepsTheObjectsNearestTheCamera) {
    CAreaSceneStore store;
    store.budgetObjects = 3;
    ObjectFactoryLog log;
    CCamera camera;
    ReplacePendingObjects(store, {Record(1, 10.0f), Record(2, 20.0f), Record(3, 30.0f)});
    IngestAreaObjects(store, camera, log.Factory());
    ASSERT_EQ(store.sceneObjects.size(), 3u);

    // The camera moves on to x = 500: the new answer takes the room of the far ones.
    camera.target = {500.0f, 0.0f, 0.0f};
    // Measured along x from 500, the new records lie 20, 5, 470, 400 and 10 away and the held ones
    // 490, 480 and 470. The nearest three are 5, 8 and 4, so three builds join the earlier three.
    ReplacePendingObjects(store, {Record(4, 480.0f), Record(5, 505.0f), Record(6, 30.0f), Record(7, 900.0f),
                                  Record(8, 510.0f)});
    IngestAreaObjects(store, camera, log.Factory());
    std::vector<std::int32_t> held;
    for (const auto& [id, object] : store.sceneObjects) held.push_back(id);
    EXPECT_EQ(held, (std::vector<std::int32_t>{4, 5, 8}));
    EXPECT_EQ(log.models.size(), 6u) << "the two farthest of the answer were never built";
}

TEST(WholeSceneIngest, SetsPlacementOnly) {
    ObjectMap objects;
    ObjectFactoryLog log;
    // The record carries class 7 and half extents, yet with RecordFields::Placement both keep
    // their defaults in the object.
    ApplyObjectRecord(objects, Record(3, 1.0f, 7), log.Factory(), RecordFields::Placement);
    ApplyObjectRecord(objects, Record(3, 2.0f, 7), log.Factory(), RecordFields::Placement);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[3].id, 3);
    EXPECT_EQ(objects[3].lodLevel, 0);
    EXPECT_EQ(objects[3].aabbHalf, Vec3{});
    EXPECT_EQ(objects[3].modelMatrix, PlacementMatrix({2.0f, 0.0f, 0.0f}, 90.0f));
}

TEST(Keys08, TwoCyclesThePostPassThreeTheCulling) {
    // Post starts at 0, so three presses pass through 1 and 2 and wrap to 0. Culling and msaa
    // start at their last values, so one press wraps each to 0.
    int msaa = 3, post = 0, culling = 2;
    std::vector<std::string> names;
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(ApplyModeKey08('2', msaa, post, culling));
        names.emplace_back(kPostModeNames08[post]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Grey", "Sepia", "Normal"}));
    EXPECT_TRUE(ApplyModeKey08('3', msaa, post, culling));
    EXPECT_EQ(culling, 0);
    EXPECT_TRUE(ApplyModeKey08('1', msaa, post, culling));
    EXPECT_EQ(msaa, 0);
    // An unknown key has to return false and leave the three modes as they were.
    EXPECT_FALSE(ApplyModeKey08('4', msaa, post, culling));
    EXPECT_EQ(std::tie(msaa, post, culling), std::make_tuple(0, 0, 0));
}

TEST(Titles, StartUpTitlesOfBothEditions) {
    TitleState08 state{0, 3, 0, 2, 5, 12};
    EXPECT_EQ(FormatTitle08(state),
              "vexo8: [0 FPS] [MSAAх8] [Normal] [оптимизация: frustum-culling + LoD][Объектов = 5 / 12]");
    state.cullingMode = 0;
    state.postMode = 2;
    EXPECT_EQ(FormatTitle08(state), "vexo8: [0 FPS] [MSAAх8] [Sepia] [оптимизация: отключена][Объектов = 5 / 12]");
    EXPECT_EQ(FormatTitle06(60, 1), "vexo6: [60 FPS][количество обновлений буферов UBO = 1]");
}

TEST(Wheel06, StepsAndLimits) {
    CCamera camera;
    // Ninety steps end just above the limit, and one more has to land on exactly 3 instead of
    // passing it. The 1233 steps outward below test the limit of 400 in the same way.
    for (int step = 0; step < 90; ++step) ApplyWheel(camera, +1, kWheelZoom06);
    EXPECT_NEAR(camera.distance, 3.00003f, 5e-6f);
    EXPECT_GT(camera.distance, 3.0f);
    ApplyWheel(camera, +1, kWheelZoom06);
    EXPECT_EQ(camera.distance, 3.0f);

    CCamera away;
    for (int step = 0; step < 1233; ++step) ApplyWheel(away, -1, kWheelZoom06);
    EXPECT_NEAR(away.distance, 399.896f, 1e-3f);
    EXPECT_LT(away.distance, 400.0f);
    ApplyWheel(away, -1, kWheelZoom06);
    EXPECT_EQ(away.distance, 400.0f);
}

}  // namespace
