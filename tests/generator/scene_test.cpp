#include "scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "area_brute_force.h"
#include "random.h"
#include "scene_objects.h"

namespace {

using object::SceneObject;
using object::ServerScene;

using town_testing::Ids;
using town_testing::MakeObject;

std::vector<uint32_t> BruteForce(const object::Scene& scene, float x, float y, float z, float r, int32_t limit) {
    return Ids(town_testing::BruteForceArea(scene, x, y, z, r, limit));
}

constexpr object::HalfExtents kSmall{1, 1, 1};
constexpr int32_t kNoCap = std::numeric_limits<int32_t>::max();

TEST(SceneNodes, GridNodesAreLaidOutRowByRow) {
    ServerScene town(12, 9);
    town.AddNodeGrid(5, 3, 50.0f);  // nz = 3 rows along z, nx = 2 along x
    ASSERT_EQ(town.nodes().size(), 6u);
    const float expected[6][2] = {{-25, -50}, {25, -50}, {-25, 0}, {25, 0}, {-25, 50}, {25, 50}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(town.nodes()[i].CentreX(), expected[i][0]) << i;
        EXPECT_EQ(town.nodes()[i].CentreY(), 0) << i;
        EXPECT_EQ(town.nodes()[i].CentreZ(), expected[i][1]) << i;
        EXPECT_EQ(town.nodes()[i].aabbHalf, (object::HalfExtents{25, 1000, 25}));
    }
}

TEST(SceneNodes, ObjectOverTwoNodesIsInBothAndReturnedOnce) {
    ServerScene town(4, 4);
    town.AddNodeGrid(2, 2, 50.0f);                         // centres at x, z = -25 and 25
    town.AddObject(MakeObject(7, 0.5f, 1, -25, &kSmall));  // straddles x = 0
    EXPECT_EQ(town.nodes()[0].ids, std::vector<uint32_t>{7});
    EXPECT_EQ(town.nodes()[1].ids, std::vector<uint32_t>{7});
    EXPECT_TRUE(town.nodes()[2].ids.empty());
    EXPECT_EQ(Ids(town.FindObjectsAround(0, 0, 0, 500, kNoCap)), std::vector<uint32_t>{7});
}

TEST(SceneNodes, ObjectOutsideEveryNodeIsStoredButNeverFound) {
    ServerScene town(4, 4);
    town.AddNodeGrid(2, 2, 50.0f);
    town.AddObject(MakeObject(1, 10, 0, 10, &kSmall));
    town.AddObject(MakeObject(2, 5000, 0, 5000, &kSmall));
    ASSERT_EQ(town.GetAllObjects().size(), 2u);
    EXPECT_EQ(Ids(town.FindObjectsAround(5000, 0, 5000, 100, kNoCap)), std::vector<uint32_t>{});
    EXPECT_EQ(Ids(town.FindObjectsAround(0, 0, 0, 1e9f, kNoCap)), std::vector<uint32_t>{1});
}

TEST(SceneObjects, KeptInAscendingIdOrderAndReplacedBySameId) {
    ServerScene scene(1, 1);
    scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
    for (uint32_t id : {5u, 2u, 9u, 3u}) scene.AddObject(MakeObject(id, float(id), 0, 0, &kSmall));
    scene.AddObject(MakeObject(2, 77, 0, 0, &kSmall));
    std::vector<uint32_t> ids;
    for (const SceneObject& o : scene.GetAllObjects()) ids.push_back(o.id);
    EXPECT_EQ(ids, (std::vector<uint32_t>{2, 3, 5, 9}));
    EXPECT_EQ(scene.FindObject(2)->transform[12], 77);
    EXPECT_EQ(scene.FindObject(4), nullptr);
    EXPECT_EQ(scene.nodes()[0].ids, (std::vector<uint32_t>{2, 3, 5, 9}));
}

// Ids entered in any order (the road walk enters a crossing piece after the
// lights that took later ids) are found, whether they leave gaps or not.
TEST(SceneObjects, FoundByIdInWhateverOrderEntered) {
    struct Case {
        std::vector<uint32_t> entered;
        std::vector<uint32_t> absent;
    } cases[] = {
        {{10, 12, 13, 11, 14}, {9, 15, 0, 4000000000u}},
        {{3, 4, 5}, {2, 6}},
        {{7, 5, 9}, {6, 8, 10}},
        {{1, 2, 4, 3, 6}, {0, 5, 7}},
        {{4000000000u, 3999999999u}, {0, 3999999998u}},
    };
    for (const Case& c : cases) {
        ServerScene scene(1, 1);
        scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
        for (uint32_t id : c.entered) scene.AddObject(MakeObject(id, float(id % 1000), 0, 0, &kSmall));
        for (uint32_t id : c.entered) {
            ASSERT_NE(scene.FindObject(id), nullptr) << id;
            EXPECT_EQ(scene.FindObject(id)->id, id);
        }
        for (uint32_t id : c.absent) EXPECT_EQ(scene.FindObject(id), nullptr) << id;
    }
    EXPECT_EQ(ServerScene(1, 1).FindObject(0), nullptr);
}

TEST(SceneObjects, ReplacedObjectIsFoundWhereItNowStands) {
    ServerScene town(4, 4);
    town.AddNodeGrid(4, 4, 50.0f);  // 3 x 3 nodes, centres at -50, 0, 50
    const object::HalfExtents wide{30, 1, 30};
    town.AddObject(MakeObject(1, -50, 0, -50, &kSmall));
    town.AddObject(MakeObject(1, 40, 0, 40, &wide));  // same id, elsewhere
    // The first node keeps the id although the object now stands 127 away from it.
    EXPECT_EQ(town.nodes()[0].ids, std::vector<uint32_t>{1});
    for (float r : {1.0f, 20.0f, 80.0f}) {
        EXPECT_EQ(Ids(town.FindObjectsAround(40, 0, 40, r, kNoCap)), std::vector<uint32_t>{1}) << r;
        EXPECT_EQ(Ids(town.FindObjectsAround(-50, 0, -50, r, kNoCap)), BruteForce(town, -50, 0, -50, r, kNoCap));
    }
}

TEST(SceneQuery, BelowTheCapAnswersInIdOrder) {
    ServerScene scene(1, 1);
    scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
    // Ids ascending while distances fall.
    for (uint32_t id = 0; id < 20; ++id) scene.AddObject(MakeObject(id, 100.0f - float(id), 0, 0, &kSmall));
    std::vector<uint32_t> expected(20);
    for (uint32_t i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(Ids(scene.FindObjectsAround(0, 0, 0, 200, 100)), expected);
}

TEST(SceneQuery, AboveTheCapAnswersTheNearestFirst) {
    ServerScene scene(1, 1);
    scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
    town::TownRandom().Seed(4);
    for (uint32_t id = 0; id < 150; ++id)
        scene.AddObject(MakeObject(id, float(town::TownRandom().Next() % 800) - 400.0f, 0,
                                   float(town::TownRandom().Next() % 800) - 400.0f, &kSmall));
    auto found = scene.FindObjectsAround(10, 0, -20, 1000, 100);
    ASSERT_EQ(found.size(), 100u);
    double last = 0;
    for (const SceneObject* o : found) {
        const double d = object::QueryDistance(*o, 10, 0, -20);
        EXPECT_GE(d, last);
        last = d;
    }
    EXPECT_EQ(Ids(found), BruteForce(scene, 10, 0, -20, 1000, 100));
}

// Distances a float step apart share their leading bits, and exact ties
// (mirrored points) come in pairs: where the cap cuts such a cluster, the
// nearest must still be chosen by the exact distance, then the id. A cluster
// small enough to be selected and one long enough to be sorted by radix.
TEST(SceneQuery, NearTiesWhereTheCapCutsAreOrderedExactly) {
    for (uint32_t cluster : {40u, 800u}) {
        ServerScene scene(1, 1);
        scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
        town::TownRandom().Seed(9);
        uint32_t id = 0;
        // Nearer objects, then the cluster about distance 100, ids shuffled against distance.
        for (; id < 30; ++id) scene.AddObject(MakeObject(id, float(id % 7), 0, float(id % 5), &kSmall));
        std::vector<uint32_t> order(cluster);
        for (uint32_t k = 0; k < cluster; ++k) order[k] = k;
        for (uint32_t k = cluster - 1; k > 0; --k) std::swap(order[k], order[town::TownRandom().Next() % (k + 1)]);
        for (uint32_t k = 0; k < cluster; ++k) {
            float x = 100.0f;
            for (uint32_t step = 0; step < order[k] / 2; ++step) x = std::nextafter(x, 200.0f);
            scene.AddObject(MakeObject(id++, order[k] % 2 ? -x : x, 0, 0, &kSmall));
        }
        for (int32_t limit : {31, 30 + int32_t(cluster) / 3, 30 + int32_t(cluster) / 2 + 1})
            EXPECT_EQ(Ids(scene.FindObjectsAround(0, 0, 0, 1000, limit)), BruteForce(scene, 0, 0, 0, 1000, limit))
                << "cluster " << cluster << " limit " << limit;
    }
}

// Mirrored points are as far, but their squares, summed in another order, can
// differ in the last bit and still give one distance: then the id decides, not
// the square. Each case's first object has the larger square and the smaller id.
TEST(SceneQuery, SquaresThatRoundToOneDistanceGoById) {
    // Object 10 at (x10, z10) is the farther by its square, 11 at (x11, z11)
    // the nearer; their distances are one double.
    const struct {
        float x10, z10, x11, z11, y;
        uint32_t crowd;  // objects farther off on a lattice, all weighed by the capped query
    } cases[] = {
        {37.6544303894043f, 15.272820472717285f, 15.272820472717285f, 37.6544303894043f, 1.3137775659561157f, 0},
        {6.310387134552002f, 49.86396408081055f, 49.86396408081055f, 6.310387134552002f, 4.971798419952393f, 0},
        // High above, where the two squares lie far apart in the capped
        // query's ordering of the disc: among few objects, and among
        // thousands (a long visit orders by finer keys).
        {4.449999809265137f, 0, 4.445000171661377f, 0, 1e7f, 0},
        {4.449999809265137f, 0, 4.445000171661377f, 0, 1e7f, 2500},
    };
    for (const auto& c : cases) {
        ServerScene scene(1, 1);
        scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
        for (uint32_t id = 0; id < 8; ++id) scene.AddObject(MakeObject(id, 200 + float(id), 0, 0, &kSmall));
        for (uint32_t k = 0; k < c.crowd; ++k)
            scene.AddObject(MakeObject(100 + k, 6 + float(k % 50) * 0.2f, 0, float(k / 50) * 0.2f - 5, &kSmall));
        const double yy = double(c.y) * c.y;
        const double first = (double(c.x10) * c.x10 + yy) + double(c.z10) * c.z10;
        const double second = (double(c.x11) * c.x11 + yy) + double(c.z11) * c.z11;
        ASSERT_GT(first, second);
        ASSERT_EQ(std::sqrt(first), std::sqrt(second));
        scene.AddObject(MakeObject(10, c.x10, 0, c.z10, &kSmall));
        scene.AddObject(MakeObject(11, c.x11, 0, c.z11, &kSmall));
        const float radius = std::max(1000.0f, 2 * c.y);
        town_testing::WithEachWeighing([&] {
            EXPECT_EQ(Ids(scene.FindObjectsAround(0, c.y, 0, radius, 1)), std::vector<uint32_t>{10}) << c.x10;
            EXPECT_EQ(Ids(scene.FindObjectsAround(0, c.y, 0, radius, 2)), (std::vector<uint32_t>{10, 11}))
                << c.x10;
        });
    }
}

TEST(SceneQuery, QueryHeightCountsInFull) {
    ServerScene scene(1, 1);
    scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
    scene.AddObject(MakeObject(1, 50, 30, 0, &kSmall));  // distance sqrt(50^2 + 100^2) = 111.8
    EXPECT_EQ(scene.FindObjectsAround(0, 100, 0, 111, kNoCap).size(), 0u);
    EXPECT_EQ(scene.FindObjectsAround(0, 100, 0, 112, kNoCap).size(), 1u);
}

// An object entered into a node can lie farther from the node's centre than
// sqrt(k.x^2 + 2); the pre-filter must neither miss it nor return it beyond R.
TEST(SceneQuery, ReachCoversObjectsFarFromTheNodeCentre) {
    ServerScene scene(1, 1);
    scene.AddNode({0, 0, 0}, {25, 1000, 25});
    const object::HalfExtents wide{40, 5, 40};
    scene.AddObject(MakeObject(1, 60, 5, 0, &wide));
    ASSERT_EQ(scene.nodes()[0].ids, std::vector<uint32_t>{1});
    EXPECT_EQ(Ids(scene.FindObjectsAround(60, 0, 0, 1, kNoCap)), std::vector<uint32_t>{1});
    EXPECT_EQ(Ids(scene.FindObjectsAround(0, 0, 0, 26, kNoCap)), std::vector<uint32_t>{});
    EXPECT_EQ(Ids(scene.FindObjectsAround(0, 0, 0, 60, kNoCap)), std::vector<uint32_t>{1});
}

TEST(SceneQuery, ObjectStandingBeyondTheGridIsFoundThroughTheNodeItReaches) {
    ServerScene town(4, 4);
    town.AddNodeGrid(4, 4, 50.0f);  // 3 x 3 nodes, cells from -75 to 75
    const object::HalfExtents long_{110, 1, 5};
    // Its ground point lies two cells past the edge; only the edge node holds it.
    town.AddObject(MakeObject(1, 180, 0, 0, &long_));
    for (float r : {1.0f, 30.0f}) {
        EXPECT_EQ(Ids(town.FindObjectsAround(180, 0, 0, r, kNoCap)), std::vector<uint32_t>{1}) << r;
        EXPECT_EQ(Ids(town.FindObjectsAround(180, 0, 0, r, 5)), std::vector<uint32_t>{1}) << r;
    }
    EXPECT_EQ(Ids(town.FindObjectsAround(300, 0, 0, 100, kNoCap)), std::vector<uint32_t>{});
}

TEST(SceneQuery, MatchesTheDefinitionOnRandomTowns) {
    town::Random rnd;
    rnd.Seed(2024);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rnd.Next()) / 32767.0f; };
    static const object::HalfExtents kinds[] = {{0.3f, 0.3f, 0.3f}, {5, 2, 5}, {30, 12, 18}, {60, 40, 3}};
    for (int town = 0; town < 4; ++town) {
        ServerScene scene(40, 40);
        scene.AddNodeGrid(40 + town * 10, 30, 50.0f);
        if (town == 3) scene.AddNode({100, 0, -80}, {70, 1000, 70});
        for (uint32_t id = 0; id < 3000u + 1500u * uint32_t(town); ++id)
            scene.AddObject(MakeObject(id, uniform(-600, 600), 0, uniform(-700, 700), &kinds[rnd.Next() % 4]));
        for (int q = 0; q < 40; ++q) {
            const float x = uniform(-800, 800), y = q % 3 == 0 ? uniform(0, 150) : 0, z = uniform(-800, 800);
            const float r = q % 5 == 0 ? uniform(0, 5) : uniform(0, 700);
            for (int32_t limit : {0, 1, 100, 2000, 5000, kNoCap}) {
                EXPECT_EQ(Ids(scene.FindObjectsAround(x, y, z, r, limit)), BruteForce(scene, x, y, z, r, limit))
                    << "town " << town << " query " << q << " at " << x << "," << y << "," << z << " r " << r;
            }
        }
    }
}

TEST(SceneQuery, HostileQueriesAreBounded) {
    ServerScene scene(10, 10);
    scene.AddNodeGrid(10, 10, 50.0f);
    for (uint32_t id = 0; id < 300; ++id)
        scene.AddObject(MakeObject(id, float(id % 20) * 10 - 100, 0, float(id / 20) * 10 - 70, &kSmall));
    // Objects at extreme places enter no node and break nothing.
    scene.AddObject(MakeObject(300, 3e38f, 0, -3e38f, &kSmall));
    scene.AddObject(MakeObject(301, std::nanf(""), 0, 0, &kSmall));
    scene.AddObject(MakeObject(302, std::numeric_limits<float>::infinity(), 0, 0, &kSmall));
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(scene.FindObjectsAround(nan, 0, 0, 100, kNoCap).empty());
    EXPECT_TRUE(scene.FindObjectsAround(0, nan, 0, 100, kNoCap).empty());
    EXPECT_TRUE(scene.FindObjectsAround(0, 0, 0, nan, kNoCap).empty());
    EXPECT_EQ(scene.FindObjectsAround(0, 0, 0, inf, kNoCap).size(), 300u);
    EXPECT_EQ(scene.FindObjectsAround(0, 0, 0, inf, 100).size(), 100u);
    EXPECT_EQ(scene.FindObjectsAround(1e30f, 0, -1e30f, 2e30f, 100).size(), 100u);
    EXPECT_TRUE(scene.FindObjectsAround(inf, 0, 0, 100, kNoCap).empty());
    EXPECT_TRUE(scene.FindObjectsAround(0, 0, 0, -5, kNoCap).empty());
    EXPECT_TRUE(scene.FindObjectsAround(0, 0, 0, 1000, 0).empty());
    EXPECT_TRUE(scene.FindObjectsAround(0, 0, 0, 1000, -3).empty());
}

TEST(SceneQuery, ObjectsAroundComeFromTheNodesThatHoldNearObjects) {
    ServerScene town(4, 4);
    town.AddNodeGrid(2, 2, 50.0f);
    town.AddObject(MakeObject(1, -25, 0, -25, &kSmall));
    town.AddObject(MakeObject(2, 25, 0, 25, &kSmall));
    EXPECT_EQ(Ids(town.FindObjectsAround(-25, 0, -25, 10, kNoCap)), std::vector<uint32_t>{1});
    EXPECT_EQ(Ids(town.FindObjectsAround(0, 0, 0, 100, kNoCap)), (std::vector<uint32_t>{1, 2}));
}

}  // namespace
