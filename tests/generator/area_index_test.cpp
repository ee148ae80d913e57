#include "area_index.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "area_brute_force.h"
#include "random.h"
#include "scene.h"
#include "scene_objects.h"

namespace {

using object::SceneObject;
using object::ServerScene;

constexpr int32_t kNoCap = std::numeric_limits<int32_t>::max();

using town_testing::Ids;

SceneObject At(uint32_t id, float x, float z, const object::HalfExtents* half) {
    return town_testing::MakeObject(id, x, 0, z, half);
}

// How a case's objects are spread over the ground.
enum class Spread {
    Uniform,
    Clusters,  // a few dense heaps: the first guess of the search is far off
    Lattice,   // whole-number points queried at whole-number points: many equal distances
    Stacked,   // several objects on every ground point: ties at the cap
    Line,      // one thin row: cells stretched along one axis
};

struct Case {
    const char* name;
    Spread spread;
    uint32_t objects;
    float half;       // objects lie in [-half, half] on x and z
    float maxRadius;  // query radii in [0, maxRadius]
    float maxHeight;  // query heights in [0, maxHeight]
    float reach;      // query points in [-reach, reach]
};

TEST(AreaIndex, MatchesBruteForceOnRandomTowns) {
    static const object::HalfExtents kSizes[] = {{0.3f, 0.3f, 0.3f}, {4, 2, 4}, {40, 10, 3}};
    const Case cases[] = {
        {"uniform", Spread::Uniform, 6000, 900, 700, 0, 1100},
        {"uniform, high points", Spread::Uniform, 3000, 600, 400, 300, 700},
        {"clusters", Spread::Clusters, 5000, 1000, 1500, 20, 1200},
        {"lattice", Spread::Lattice, 2500, 25, 30, 0, 25},
        {"stacked", Spread::Stacked, 4000, 300, 250, 5, 350},
        {"line", Spread::Line, 3000, 2000, 600, 0, 2100},
        {"far outside", Spread::Uniform, 2000, 300, 5000, 0, 4000},
        {"tiny radii", Spread::Uniform, 4000, 500, 3, 1, 500},
    };
    const int32_t limits[] = {0, 1, 7, 100, 1000, 3000, kNoCap};
    town::Random rnd;
    rnd.Seed(1405);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(rnd.Next()) / 32767.0f; };
    for (const Case& c : cases) {
        ServerScene scene(60, 60);
        scene.AddNodeGrid(int32_t(c.half / 25) + 2, int32_t(c.half / 25) + 2, 50.0f);
        std::vector<std::array<float, 2>> centres;
        for (int k = 0; k < 6; ++k) centres.push_back({uniform(-c.half, c.half), uniform(-c.half, c.half)});
        for (uint32_t id = 0; id < c.objects; ++id) {
            float x = 0, z = 0;
            switch (c.spread) {
                case Spread::Uniform:
                    x = uniform(-c.half, c.half), z = uniform(-c.half, c.half);
                    break;
                case Spread::Clusters: {
                    const auto& centre = centres[rnd.Next() % centres.size()];
                    x = centre[0] + uniform(-20, 20), z = centre[1] + uniform(-20, 20);
                    break;
                }
                case Spread::Lattice:
                    x = float(int(rnd.Next() % 51) - 25), z = float(int(rnd.Next() % 51) - 25);
                    break;
                case Spread::Stacked:
                    x = float(int(id / 4) % 60) * 10 - 300, z = float(int(id / 240)) * 10 - 80;
                    break;
                case Spread::Line:
                    x = uniform(-c.half, c.half), z = 3;
                    break;
            }
            scene.AddObject(At(id, x, z, &kSizes[rnd.Next() % 3]));
        }
        for (int q = 0; q < 60; ++q) {
            float x = uniform(-c.reach, c.reach), z = uniform(-c.reach, c.reach);
            if (c.spread == Spread::Lattice) x = std::round(x), z = std::round(z);
            const float y = uniform(0, c.maxHeight), r = q % 7 == 0 ? 0.0f : uniform(0, c.maxRadius);
            town_testing::WithEachWeighing([&] {
                for (int32_t limit : limits) {
                    ASSERT_EQ(Ids(scene.FindObjectsAround(x, y, z, r, limit)),
                              Ids(town_testing::BruteForceArea(scene, x, y, z, r, limit)))
                        << c.name << ": query " << q << " at " << x << ", " << y << ", " << z << " radius " << r
                        << " limit " << limit;
                }
            });
            if (HasFatalFailure()) return;
        }
    }
}

// Objects at exactly the radius are in, ties at the cap go by id, and a
// point straight above an object is as far as its height.
TEST(AreaIndex, BoundariesAndTies) {
    ServerScene scene(4, 4);
    scene.AddNodeGrid(8, 8, 50.0f);
    static const object::HalfExtents kSmall{1, 1, 1};
    // Four at distance 5 (3-4-5 triangles), four more at 10, one at the centre.
    const float points[][2] = {{3, 4}, {-4, 3}, {-3, -4}, {4, -3}, {6, 8}, {-8, 6}, {-6, -8}, {8, -6}, {0, 0}};
    uint32_t id = 20;
    for (const auto& p : points) scene.AddObject(At(id--, p[0], p[1], &kSmall));
    const struct {
        float y, radius;
        int32_t limit;
        std::vector<uint32_t> ids;
    } cases[] = {
        {0, 5, kNoCap, {12, 17, 18, 19, 20}},  // the ring at 5 included, id order
        {0, 4.99f, kNoCap, {12}},
        {0, 10, 3, {12, 17, 18}},  // centre, then the ring at 5 by id
        {0, 10, 5, {12, 17, 18, 19, 20}},
        {0, 10, 6, {12, 17, 18, 19, 20, 13}},
        {3, 5, kNoCap, {12}},  // sqrt(3^2 + 5^2) > 5
        {4, 4, kNoCap, {12}},
        {4, 3.99f, kNoCap, {}},
        {0, 0, kNoCap, {12}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(scene.FindObjectsAround(0, c.y, 0, c.radius, c.limit)), c.ids)
            << "y " << c.y << " radius " << c.radius << " limit " << c.limit;
}

// Radii and points far beyond the town, and infinities, answer as the
// definition does and convert no out-of-range number.
TEST(AreaIndex, ExtremeQueriesMatchBruteForce) {
    ServerScene scene(10, 10);
    scene.AddNodeGrid(10, 10, 50.0f);
    static const object::HalfExtents kSmall{1, 1, 1};
    for (uint32_t id = 0; id < 600; ++id)
        scene.AddObject(At(id, float(id % 30) * 8 - 120, float(id / 30) * 8 - 80, &kSmall));
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x, y, z, radius;
    } cases[] = {
        {0, 0, 0, 3e38f},     {1e30f, 0, -1e30f, 2e30f}, {-3e38f, 0, 3e38f, 3e38f}, {0, 3e38f, 0, 3e38f},
        {0, 0, 0, inf},       {inf, 0, 0, inf},          {0, -inf, 0, inf},         {1e30f, 0, 0, 100},
        {0, 0, 1e6f, 999990}, {30, 0, 30, 1e-30f},
    };
    for (const auto& c : cases)
        for (int32_t limit : {1, 100, 599, 600, kNoCap})
            EXPECT_EQ(Ids(scene.FindObjectsAround(c.x, c.y, c.z, c.radius, limit)),
                      Ids(town_testing::BruteForceArea(scene, c.x, c.y, c.z, c.radius, limit)))
                << c.x << ", " << c.y << ", " << c.z << " radius " << c.radius << " limit " << limit;
}

// Capped queries from points and radii no viewer sends, on a small town of
// 144 objects: each answers as the definition does, and in time. The first
// came from the request fuzzer: a radius of 1.8e25 about a point at a few
// denormals from the origin, where a search that grew its disc by steps
// smaller than the rounding of its slack never settled.
TEST(AreaIndex, CappedQueriesFromHostilePointsMatchBruteForce) {
    ServerScene scene(12, 12);
    scene.AddNodeGrid(12, 12, 50.0f);
    static const object::HalfExtents kSmall{1, 1, 1};
    uint32_t id = 2;
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 12; ++col)
            scene.AddObject(At(id++, float(col - 6) * 10.4986f, float(row - 6) * 10.4986f, &kSmall));
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        float x, y, z, radius;
    } cases[] = {
        {"the fuzzer's", std::bit_cast<float>(105u), std::bit_cast<float>(4479u), std::bit_cast<float>(33554432u),
         std::bit_cast<float>(1768515945u)},
        {"huge radius", 0, 0, 0, 1e30f},
        {"largest radius", 3, 0, -4, 3.4e38f},
        {"infinite radius", 3, 0, -4, inf},
        {"denormal radius", 0, 0, 0, 1e-40f},
        {"far outside", -2e6f, 0, 0, 3e6f},
        {"farther outside", 1e30f, 0, -1e30f, 3e30f},
        {"at the float's end", 0, 0, -3e38f, 3.4e38f},
        {"high above", 0, 1e7f, 0, 2e7f},
        {"higher above", 5, 1e15f, 5, 1e16f},
        {"at the top of the floats", 5, 3e38f, 5, 3.4e38f},
        {"on the town's edge", 63.0f, 0, -63.0f, 40},
        {"infinite point", inf, 0, 0, inf},
        {"NaN point", nan, 0, 0, 100},
    };
    town_testing::WithEachWeighing([&] {
        for (const auto& c : cases)
            for (int32_t limit : {1, 7, 100, 143, 144})
                EXPECT_EQ(Ids(scene.FindObjectsAround(c.x, c.y, c.z, c.radius, limit)),
                          Ids(town_testing::BruteForceArea(scene, c.x, c.y, c.z, c.radius, limit)))
                    << c.name << ": " << c.x << ", " << c.y << ", " << c.z << " radius " << c.radius
                    << " limit " << limit;
    });
}

TEST(AreaIndex, ObjectsAddedAfterAQueryAreFound) {
    ServerScene scene(4, 4);
    scene.AddNodeGrid(4, 4, 50.0f);
    static const object::HalfExtents kSmall{1, 1, 1};
    scene.AddObject(At(1, 10, 10, &kSmall));
    EXPECT_EQ(Ids(scene.FindObjectsAround(0, 0, 0, 100, kNoCap)), std::vector<uint32_t>{1});
    scene.AddObject(At(2, -10, 10, &kSmall));
    scene.AddObject(At(1, 500, 500, &kSmall));  // moved out of reach
    EXPECT_EQ(Ids(scene.FindObjectsAround(0, 0, 0, 100, kNoCap)), std::vector<uint32_t>{2});
}

}  // namespace
