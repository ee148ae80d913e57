#include "ground_filler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "matrix.h"
#include "town_build.h"
#include "town_fixture.h"

namespace {

constexpr float kCell = 10.4986f;

struct Piece {
    uint8_t type;
    object::HalfExtents half;
    float x, y, z;
    float turnDegrees;
};

object::SceneObject Made(uint32_t id, const Piece& p, const object::HalfExtents* half) {
    object::SceneObject o;
    o.id = id;
    o.type = p.type;
    o.aabbHalf = half;
    town::Matrix4 m = town::kIdentity;
    town::Translate(m, p.x, p.y, p.z);
    town::RotateY(m, p.turnDegrees * 0.017453292f);
    o.transform = m;
    return o;
}

// Which cells of a 3 x 2 field (x from -15.75 to 15.75, z from -10.5 to 10.5)
// the pieces leave bare. Cell (c, r) has its centre at ((c - 1) * kCell, 0,
// (r - 0.5) * kCell).
TEST(BareCells, PiecesCoverWholeCellsOrLeaveThemBare) {
    const float h = kCell / 2, z0 = -kCell / 2, z1 = kCell / 2;
    struct Case {
        const char* name;
        std::vector<Piece> pieces;
        std::vector<town::Cell> bare;
    } cases[] = {
        {"nothing", {}, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"one slab per cell",
         {{0, {h, 0.05f, h}, -kCell, 0.05f, z0, 0},
          {0, {h, 0.05f, h}, 0, 0.05f, z0, 0},
          {0, {h, 0.05f, h}, kCell, 0.05f, z0, 0},
          {0, {h, 0.05f, h}, -kCell, 0.05f, z1, 0},
          {0, {h, 0.05f, h}, 0, 0.05f, z1, 0},
          {0, {h, 0.05f, h}, kCell, 0.05f, z1, 0}},
         {}},
        // A 2 x 1 slab turned a quarter covers a column of two cells.
        {"turned two-cell slab", {{0, {kCell, 0.05f, h}, kCell, 0.05f, 0, 90}}, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        // Unturned it would lie across the first row of cells 1 and 2.
        {"unturned two-cell slab", {{0, {kCell, 0.05f, h}, kCell / 2, 0.05f, z0, 0}}, {{0, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"whole field in one", {{0, {3 * h, 0.05f, 2 * h}, 0, 0.05f, 0, 0}}, {}},
        {"turned 180", {{0, {3 * h, 0.05f, 2 * h}, 0, 0.05f, 0, 180}}, {}},
        // A cell only part covered is bare; so is one under a slab turned 45.
        {"half a cell",
         {{0, {h / 2, 0.05f, h}, -kCell - h / 2, 0.05f, z0, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        {"45 degrees",
         {{0, {h * 1.2f, 0.05f, h * 1.2f}, 0, 0.05f, z0, 45}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        // Only slabs on the ground count: no building, no raised or thick surface.
        {"not ground",
         {{1, {3 * h, 0.05f, 2 * h}, 0, 0.05f, 0, 0},
          {0, {3 * h, 0.05f, 2 * h}, 0, 6, 0, 0},
          {0, {3 * h, 3, 2 * h}, 0, 3, 0, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
        // Far outside the field, or not a number: ignored, nothing read out of bounds.
        {"outside",
         {{0, {h, 0.05f, h}, 1e6f, 0.05f, 1e6f, 0},
          {0, {h, 0.05f, h}, -1e30f, 0.05f, 0, 0},
          {0, {h, 0.05f, h}, std::nanf(""), 0.05f, 0, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object::ServerScene scene(3, 2);
        for (size_t i = 0; i < c.pieces.size(); ++i) scene.AddObject(Made(uint32_t(i), c.pieces[i], &c.pieces[i].half));
        EXPECT_EQ(town::BareCells(scene, 3, 2), c.bare);
    }
    object::ServerScene empty(1, 1);
    EXPECT_TRUE(town::BareCells(empty, 0, 5).empty());
}

// The town of the fixture files, built with or without a filler preset; the
// catalogue that its objects' extents point into stays with it.
struct BuiltTown {
    std::unique_ptr<town_testing::Town> files = std::make_unique<town_testing::Town>();
    std::unique_ptr<object::ServerScene> scene;
    const object::ServerScene* operator->() const { return scene.get(); }
    const object::ServerScene& operator*() const { return *scene; }
};

BuiltTown BuildTown(bool filler, int size, int32_t seed) {
    BuiltTown built;
    town_testing::Town& t = *built.files;
    t.folder.Write("resources/area_presets/block.xml", R"(<Preset width="3" height="2">
  <G><Model variants="road_ln_1"/><Transform><Translate x="-10.4986" z="-5.2493"/></Transform></G>
  <E name="h"><Model variants="house shed b3"/><Transform><Rotate y="0 90 180 270"/></Transform></E>
  <E probability="0.5"><Model variants="car tree"/><Transform><Translate x="8"/></Transform></E>
</Preset>)");
    t.folder.Write("resources/area_presets/park.xml", R"(<Preset width="2" height="1">
  <E><Model variants="tree"/></E>
</Preset>)");
    if (filler) {
        t.folder.Write("resources/ground.xml", R"(<Ground><Filler preset="fill.xml"/></Ground>)");
        t.folder.Write("resources/fill.xml", R"(<Preset>
  <G><Model variants="road_ln_1 road_ln_2"/><Transform><Translate y="-0.07"/></Transform></G>
</Preset>)");
    }
    t.settings.seed = seed;
    t.settings.fieldWidth = size;
    t.settings.fieldHeight = size;
    testing::internal::CaptureStdout();
    t.Load();
    auto ctx = t.Context();
    built.scene = town::GenerateTown(ctx, 50);
    testing::internal::GetCapturedStdout();
    return built;
}

bool SameObject(const object::SceneObject& a, const object::SceneObject& b) {
    return a.id == b.id && a.type == b.type && a.modelName == b.modelName && a.transform == b.transform && a.aabbHalf &&
           b.aabbHalf && *a.aabbHalf == *b.aabbHalf;
}

// The filler only adds: every object of the town without it is there, the same
// object for object, and what follows is filler ground on the cells left bare,
// after which no cell is bare.
TEST(LayGround, AddsGroundOnlyWhereNothingElseLies) {
    struct Case {
        int size;
        int32_t seed;
    } cases[] = {{12, 3}, {25, 77}, {40, 20180504}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " seed " + std::to_string(c.seed));
        const BuiltTown plain = BuildTown(false, c.size, c.seed);
        const BuiltTown filled = BuildTown(true, c.size, c.seed);
        const auto before = plain->GetAllObjects(), after = filled->GetAllObjects();
        ASSERT_EQ(plain->width, filled->width);
        ASSERT_EQ(plain->height, filled->height);
        const auto bare = town::BareCells(*plain, int32_t(plain->width), int32_t(plain->height));
        ASSERT_FALSE(bare.empty()) << "the fixture should leave cells bare";
        ASSERT_EQ(after.size(), before.size() + bare.size());
        for (size_t i = 0; i < before.size(); ++i) ASSERT_TRUE(SameObject(before[i], after[i])) << i;
        for (size_t i = 0; i < bare.size(); ++i) {
            const object::SceneObject& o = after[before.size() + i];
            const std::string name = town_testing::NameOf(o);
            EXPECT_TRUE(name == "road_ln_1" || name == "road_ln_2") << name;
            EXPECT_FLOAT_EQ(o.transform[12], (float(bare[i].column) + 0.5f) * kCell - float(plain->width) * kCell / 2);
            EXPECT_FLOAT_EQ(o.transform[14], (float(bare[i].row) + 0.5f) * kCell - float(plain->height) * kCell / 2);
            EXPECT_FLOAT_EQ(o.transform[13], 0.05f - 0.07f);
        }
        EXPECT_TRUE(town::BareCells(*filled, int32_t(filled->width), int32_t(filled->height)).empty());
    }
}

// The filler draws from a sequence of its own: the draws after the build (the
// server's reply delays) are the same with or without it.
TEST(LayGround, LeavesTheTownSequenceAsItWas) {
    int next[2];
    for (int filler = 0; filler < 2; ++filler) {
        town_testing::Town t;
        t.folder.Write("resources/area_presets/park.xml", R"(<Preset width="2" height="1"/>)");
        if (filler) {
            t.folder.Write("resources/ground.xml", R"(<Ground><Filler preset="fill.xml"/></Ground>)");
            t.folder.Write("resources/fill.xml", R"(<Preset>
  <G probability="0.9"><Model variants="road_ln_1 road_ln_2"/><Transform><Rotate y="0 90"/></Transform></G>
</Preset>)");
        }
        t.settings.seed = 5;
        t.settings.fieldWidth = 20;
        t.settings.fieldHeight = 20;
        testing::internal::CaptureStdout();
        t.Load();
        auto ctx = t.Context();
        auto town = town::GenerateTown(ctx, 50);
        testing::internal::GetCapturedStdout();
        next[filler] = t.random.Next();
    }
    EXPECT_EQ(next[0], next[1]);
}

}  // namespace
