/*
 * Checks how roads are laid over a small grid of cells, from a hydrant's offset along one stretch,
 * through single rows and columns, up to the full walk with its corners, crossings and junctions.
 * The fixture loads a town and turns a field into a scene; the tests then read model names,
 * positions and turns back from the scene's objects. Random draws decide some models and places,
 * so several tests run over a range of seeds. Objects are read in ascending id order, which makes
 * the order of ids part of what is checked.
 */
#include "roads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "town_fixture.h"
#include "turn.h"

namespace {

using town_testing::NameOf;
using town_testing::WithModel;

// Joins the rows into one row-major list of cells. There must be at least one row, and each must
// be as wide as the first, which alone sets cols.
town::Field MakeField(const std::vector<std::string>& rows) {
    town::Field f;
    f.rows = int32_t(rows.size());
    f.cols = int32_t(rows[0].size());
    for (const std::string& r : rows) f.cells.insert(f.cells.end(), r.begin(), r.end());
    return f;
}

float X(const object::SceneObject& o) { return o.transform[12]; }
float Y(const object::SceneObject& o) { return o.transform[13]; }
float Z(const object::SceneObject& o) { return o.transform[14]; }
// Centre of a column in a field centred on the origin: of 5 columns, column 0 lies at 5.2493 -
// 26.2465 = -20.9972 and column 2 at 0. It serves for rows too where the field is square.
float CellX(int column, int cols) { return (float(column) + 0.5f) * 10.4986f - float(cols) * 5.2493f; }

class Roads : public testing::Test {
protected:
    void SetUp() override {
        testing::internal::CaptureStdout();
        town.Load();
        testing::internal::GetCapturedStdout();
        town.settings.hydrantProbability = -1;  // no hydrants unless a test asks
    }
    // The context is made on each call, so a test must change settings or the seed before calling.
    std::unique_ptr<object::ServerScene> Lay(const town::Field& f) {
        auto scene = std::make_unique<object::ServerScene>(uint32_t(f.cols), uint32_t(f.rows));
        scene->AddNodeGrid(f.rows, f.cols, 50);
        auto ctx = town.Context();
        town::LayRoads(*scene, f, ctx);
        return scene;
    }
    town_testing::Town town;
};

// Nine crossings joined by twelve one-cell stretches, six along the rows and six along the
// columns, around four areas.
const town::Field kThreeByThree = MakeField({"*#*#*", "#P#P#", "*#*#*", "#P#P#", "*#*#*"});

TEST_F(Roads, HydrantOffsetAlongTheStretch) {
    EXPECT_FALSE(town::HydrantOffset(0, town.random).has_value());
    for (int i = 0; i < 300; ++i) {
        const float one = *town::HydrantOffset(1, town.random);
        // A single cell has no inner border, which leaves its quarter points, 10.4986 / 4 =
        // 2.62465 and 7.87395, give or take 1.
        EXPECT_TRUE(std::fabs(one - 2.62465f) <= 1 || std::fabs(one - 7.87395f) <= 1) << one;

        // The border between the two cells, or one of the quarter points of
        // the stretch give or take 1.
        const float two = *town::HydrantOffset(2, town.random);
        if (two != 10.4986f) {
            EXPECT_GE(two, 2.62465f - 1);
            EXPECT_LE(two, 3 * 5.2493f + 2.62465f + 1);
        }
        const float five = *town::HydrantOffset(5, town.random);
        EXPECT_GE(five, 2.62465f - 1);
        EXPECT_LE(five, 5 * 10.4986f);
    }
}

TEST_F(Roads, HydrantOffsetFromKnownDraws) {
    // Draws of each seed: sign (odd: +), jitter / 32767, choice (< 16383: on a
    // cell border), then the place; worked out by hand from those draws.
    const struct {
        // For seed 4 and five cells, 51 is odd and 27159 is no border draw, so the place is a
        // half-cell centre: 386 % 10 = 6 gives 2.62465 + 6 * 5.2493 = 34.12045, and the jitter
        // 17945 / 32767 = 0.54765 brings it to 34.6681. For seed 1 the border of two cells stays
        // exactly 10.4986, while with five cells the border at 20.9972 gets the jitter.
        uint32_t seed;
        float one, two, five;
    } cases[] = {
        {1, 3.18824f, 10.4986f, 21.56079f},   // 41 18467 6334 26500
        {2, 3.51628f, 19.26418f, 29.76278f},  // 45 29216 24198 17795
        {4, 8.4216f, 13.6709f, 34.6681f},     // 51 17945 27159 386
        {6, 7.6703f, 7.6703f, 28.6675f},      // 58 6673 30119 15745
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        for (const auto& [n, expected] : {std::pair{1, c.one}, std::pair{2, c.two}, std::pair{5, c.five}}) {
            // A fresh generator for each length, because a call uses up draws and each expected
            // value rests on the seed's first ones.
            town::Random random;
            random.Seed(c.seed);
            EXPECT_NEAR(*town::HydrantOffset(n, random), expected, 1e-4f) << n;
        }
    }
}

TEST_F(Roads, OneCellStretchesGetOnePieceAndTwoLights) {
    object::ServerScene scene(5, 5);
    scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
    auto ctx = town.Context();
    town::PlaceRoadRow(scene, {10, 0, 20}, 1, town::HydrantSide::Plus, ctx);
    town::PlaceRoadColumn(scene, {-10, 0, 30}, 1, town::HydrantSide::Minus, ctx);
    auto all = scene.GetAllObjects();
    ASSERT_EQ(all.size(), 6u);
    // In id order, each stretch gives its piece first, then the light on the lower side and the
    // one on the higher side, 3.5 from the centre line.
    const struct {
        const char* model;
        float x, y, z, turn;
    } expected[] = {
        {"road_ln_1", 10, 0, 20, 90}, {"light", 10, 1.7395f, 16.5f, 90},    {"light", 10, 1.7395f, 23.5f, -90},
        {"road_ln_1", -10, 0, 30, 0}, {"light", -13.5f, 1.7395f, 30, -180}, {"light", -6.5f, 1.7395f, 30, 0},
    };
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(NameOf(all[i]), expected[i].model) << i;
        EXPECT_FLOAT_EQ(X(all[i]), expected[i].x) << i;
        EXPECT_FLOAT_EQ(Y(all[i]), expected[i].y) << i;
        EXPECT_FLOAT_EQ(Z(all[i]), expected[i].z) << i;
        EXPECT_EQ(object::TurnDegrees(all[i].transform), expected[i].turn) << i;
    }
}

TEST_F(Roads, HydrantsStandOnTheirSide) {
    town.settings.hydrantProbability = 1;
    for (uint32_t seed = 1; seed < 20; ++seed) {
        town.random.Seed(seed);
        object::ServerScene scene(5, 5);
        scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
        auto ctx = town.Context();
        town::PlaceRoadRow(scene, {0, 0, 0}, 2, town::HydrantSide::Plus, ctx);
        town::PlaceRoadColumn(scene, {100, 0, 0}, 1, town::HydrantSide::Minus, ctx);
        town::PlaceRoadRow(scene, {0, 0, 200}, 0, town::HydrantSide::Plus, ctx);  // no cells, no hydrant
        auto hydrants = WithModel(scene, "hydrant");
        ASSERT_EQ(hydrants.size(), 2u);
        EXPECT_FLOAT_EQ(Z(*hydrants[0]), 4);
        EXPECT_FLOAT_EQ(Y(*hydrants[0]), 0.3203f);
        // The position passed in is the centre of the first cell, so the stretch starts 5.2493
        // before it. With offsets from 1.62465 to 19.37255, x lies between -3.62465 and 14.12325.
        EXPECT_GE(X(*hydrants[0]), -5.2493f + 2.62465f - 1);
        EXPECT_LE(X(*hydrants[0]), -5.2493f + 3 * 5.2493f + 2.62465f + 1);
        EXPECT_FLOAT_EQ(X(*hydrants[1]), 96);
        EXPECT_EQ(object::TurnDegrees(hydrants[1]->transform), 0);
    }
}

TEST_F(Roads, WalkLaysEveryStretchOnce) {
    town.settings.hydrantProbability = 1;
    auto scene = Lay(kThreeByThree);
    EXPECT_EQ(scene->crossings.size(), 9u);
    EXPECT_EQ(WithModel(*scene, "road_ln_1").size(), 12u);
    const float top = CellX(0, 5), left = CellX(0, 5), bottom = CellX(4, 5), right = CellX(4, 5);
    // Top row stretches: south side; left column: east; bottom row: north; right column: west.
    for (const object::SceneObject* h : WithModel(*scene, "hydrant")) {
        // Less than 5 from the line picks out this row's own hydrants, which stand 4 off it on
        // either side. Those of the column stretches below start at 5.2493 + 1.62465 = 6.87395
        // away and are passed over.
        if (std::fabs(Z(*h) - top) < 5) {
            EXPECT_FLOAT_EQ(Z(*h) - top, 4);
        }
        if (std::fabs(X(*h) - left) < 5) {
            EXPECT_FLOAT_EQ(X(*h) - left, 4);
        }
        if (std::fabs(Z(*h) - bottom) < 5) {
            EXPECT_FLOAT_EQ(Z(*h) - bottom, -4);
        }
        if (std::fabs(X(*h) - right) < 5) {
            EXPECT_FLOAT_EQ(X(*h) - right, -4);
        }
    }
    EXPECT_EQ(WithModel(*scene, "hydrant").size(), 12u);
}

TEST_F(Roads, CornersAreTurnedToTheirSides) {
    const std::map<std::pair<int, int>, float> corners{{{0, 0}, 0}, {{4, 0}, -90}, {{0, 4}, 90}, {{4, 4}, -180}};
    for (uint32_t seed = 1; seed < 6; ++seed) {
        town.random.Seed(seed);
        auto scene = Lay(kThreeByThree);
        int found = 0;
        for (const object::SceneObject& o : scene->GetAllObjects()) {
            const std::string name = NameOf(o);
            if (name != "road_cor_1" && name != "road_cor_2") continue;
            // Inverse of CellX: x = 20.9972 gives 47.2437 / 10.4986 - 0.5 = 4. Rounding to the
            // nearest absorbs the float error, which a plain cast could turn into 3.
            const int column = int(std::lround((X(o) + 5 * 5.2493f) / 10.4986f - 0.5f));
            const int row = int(std::lround((Z(o) + 5 * 5.2493f) / 10.4986f - 0.5f));
            ASSERT_TRUE(corners.contains({column, row})) << column << "," << row;
            EXPECT_EQ(object::TurnDegrees(o.transform), corners.at({column, row}));
            ++found;
        }
        EXPECT_EQ(found, 4);
    }
}

// Objects of one crossing: those within a cell of its centre, not on a stretch.
std::vector<const object::SceneObject*> AtCrossing(const object::Scene& scene, float x, float z) {
    std::vector<const object::SceneObject*> out;
    // The limit 5.25 is just over half a cell, 5.2493, so signals on the crossing's edge are kept.
    // The result keeps the scene's id order, on which the callers rely, and points into the scene,
    // which must outlive it.
    for (const object::SceneObject& o : scene.GetAllObjects())
        if (std::fabs(X(o) - x) <= 5.25f && std::fabs(Z(o) - z) <= 5.25f &&
            !(NameOf(o) == "light" && (std::fabs(X(o) - x) > 5 || std::fabs(Z(o) - z) > 5)))
            out.push_back(&o);
    return out;
}

TEST_F(Roads, FourWayCrossingHasSignalsOnFourArmsAndNoLight) {
    bool sawB = false, sawS = false;
    for (uint32_t seed = 1; seed < 20; ++seed) {
        town.random.Seed(seed);
        auto scene = Lay(kThreeByThree);
        const float cx = CellX(2, 5), cz = CellX(2, 5);
        std::vector<const object::SceneObject*> signals;
        const object::SceneObject* piece = nullptr;
        for (const object::SceneObject* o : AtCrossing(*scene, cx, cz)) {
            const std::string name = NameOf(*o);
            if (name.rfind("signal_", 0) == 0) signals.push_back(o);
            if (name == "road_int_1" || name == "road_int_2") piece = o;
            EXPECT_NE(name, "light");
        }
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(object::TurnDegrees(piece->transform), 0);
        ASSERT_EQ(signals.size(), 4u);
        const bool b = NameOf(*signals[0]) == "signal_b";
        (b ? sawB : sawS) = true;
        // Both the sideways place and the height depend on the model: on the west arm signal_s
        // stands at dz = 4, signal_b at 4 - 0.55 = 3.45. The arms are listed in id order: west,
        // east, north, south.
        const float g = b ? 0.55f : 0, h = b ? 1.6325f : 1.5299f;
        const struct {
            float dx, dz, turn;
        } arms[] = {{-5.2493f, 4 - g, -90}, {5.2493f, -4 + g, 90}, {-4 + g, -5.2493f, -180}, {4 - g, 5.2493f, 0}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(NameOf(*signals[i]), NameOf(*signals[0]));
            EXPECT_NEAR(X(*signals[i]) - cx, arms[i].dx, 1e-4);
            EXPECT_NEAR(Z(*signals[i]) - cz, arms[i].dz, 1e-4);
            EXPECT_FLOAT_EQ(Y(*signals[i]), h);
            EXPECT_EQ(object::TurnDegrees(signals[i]->transform), arms[i].turn);
            EXPECT_LT(signals[i]->id, piece->id);  // signals first, then the piece
        }
    }
    // Without both models among the seeds, one set of offsets would go unchecked.
    EXPECT_TRUE(sawB);
    EXPECT_TRUE(sawS);
}

TEST_F(Roads, JunctionNextToAnAreaTakesItsIdFirst) {
    // (2, 2) inside the town, with an area south of it.
    const town::Field f = MakeField({"*#*#*", "#P#P#", "*#*##", "#PPP#", "*###*"});
    auto scene = Lay(f);
    const float cx = CellX(2, 5), cz = CellX(2, 5);
    std::vector<const object::SceneObject*> here = AtCrossing(*scene, cx, cz);
    ASSERT_FALSE(here.empty());
    // The piece takes the smallest id, then the light, then the signals.
    const std::string first = NameOf(*here[0]);
    EXPECT_TRUE(first == "tile_int_1" || first == "road_ln_2") << first;
    EXPECT_EQ(NameOf(*here[1]), "light");
    // The light stands on the south side, where the area replaces the fourth arm; at 3.5 from the
    // centre it passes the filter in AtCrossing.
    EXPECT_FLOAT_EQ(Z(*here[1]) - cz, 3.5f);
    EXPECT_EQ(object::TurnDegrees(here[1]->transform), -90);
    for (size_t i = 2; i < here.size(); ++i) EXPECT_EQ(NameOf(*here[i]).rfind("signal_", 0), 0u);
    EXPECT_EQ(here.size(), 2u + 3u);  // west, east and north arms
    // The two possible pieces need different turns to face the same three arms.
    EXPECT_EQ(object::TurnDegrees(here[0]->transform), first == "tile_int_1" ? -180 : 90);
}

}  // namespace
