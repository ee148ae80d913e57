/*
 * Checks which loaded scene nodes are chosen to be dropped when a store exceeds its object or node
 * budget, or when incoming nodes need room. A table of named cases feeds one parameterised test,
 * which compares the chosen ids including their order. Two smaller tests cover how a budget is
 * sized and how the distance that ranks the nodes is measured.
 */
#include "scene/eviction.h"
#include "scene/node_range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<EvictionCandidate> nodes;  // id, distance, lastNeeded, objects
    std::size_t budgetObjects;
    std::size_t budgetNodes;
    std::vector<std::int32_t> evicted;
    // The default lets rows without arrivals leave this out. With 20 objects loaded and a budget
    // of 30, arrivals at 450 (10 objects) and 10 (20 objects) are served nearest first: the node
    // at 400 goes for the second, and the one at 200 is too near to go for the first.
    std::vector<IncomingNode> incoming = {};  // distance, objects, isNew
};

// Found by the test framework through the type's namespace; without it a failing case would be
// printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Radius 600; the budget's margin is 100.
constexpr float kRadius = 600.0f;

std::size_t Objects(const std::vector<EvictionCandidate>& nodes) {
    std::size_t n = 0;
    for (const auto& c : nodes) n += c.objects;
    return n;
}

// Beyond 700 (radius plus margin) the order is oldest need first, then farthest; from there down
// to the radius only distance counts. In the margin case 40 objects must fit 25: node 4 at 701
// goes first although needed last, then node 1 at 700, leaving 20.
const Case kCases[] = {
    {"WithinBudgetNothingGoes", {{1, 900, 1, 10}, {2, 100, 5, 10}}, 20, 10, {}},
    {"OverBudgetTheLeastRecentlyNeededGoesFirst",
     {{1, 900, 3, 10}, {2, 800, 1, 10}, {3, 100, 9, 10}, {4, 1000, 2, 10}},
     30,
     10,
     {2}},
    {"AsManyAsItTakesToFit", {{1, 900, 3, 10}, {2, 800, 1, 10}, {3, 100, 9, 10}, {4, 1000, 2, 10}}, 15, 10, {2, 4, 1}},
    {"AmongEquallyOldTheFarthestGoesFirst", {{1, 750, 4, 10}, {2, 1200, 4, 10}, {3, 0, 9, 10}}, 25, 10, {2}},
    {"TheMarginGoesOnlyAfterAllBeyondIt",
     {{1, 700, 1, 10}, {2, 650, 1, 10}, {3, 0, 1, 10}, {4, 701, 9, 10}},
     25,
     10,
     {4, 1}},
    {"WithinTheMarginTheFarthestFirst", {{1, 620, 1, 10}, {2, 690, 9, 10}, {3, 0, 1, 10}}, 20, 10, {2}},
    {"NodesWithinTheRadiusStayEvenOverBudget", {{1, 600, 1, 50}, {2, 300, 1, 50}, {3, 650, 1, 5}}, 10, 10, {3}},
    {"TooManyNodesEvenWhenObjectsFit", {{1, 900, 1, 0}, {2, 950, 2, 0}, {3, 10, 3, 0}}, 100, 1, {1, 2}},
    // Room for incoming nodes: the nearest incoming first.
    {"ANearerIncomingNodePushesOutTheFarthestWithinTheRadius",
     {{1, 500, 1, 10}, {2, 100, 1, 10}, {3, 300, 1, 10}},
     30,
     10,
     {1, 3},
     {{50, 15, false}}},
    {"AFartherIncomingNodeIsRefusedAndPushesOutNothingNearer",
     {{1, 500, 1, 10}, {2, 100, 1, 10}},
     20,
     10,
     {},
     {{550, 10, false}}},
    {"BeyondTheRadiusGoesForAnyIncomingNode", {{1, 650, 1, 10}, {2, 100, 1, 10}}, 20, 10, {1}, {{590, 10, true}}},
    {"IncomingNodesAreServedNearestFirst",
     {{1, 400, 1, 10}, {2, 200, 1, 10}},
     30,
     10,
     {1},
     {{450, 10, false}, {10, 20, false}}},
    {"AnUnplacedIncomingNodePushesOutNothingWithinTheRadius",
     {{1, 599, 1, 10}},
     10,
     10,
     {},
     {{INFINITY, 5, true}}},
    {"ANewIncomingNodeNeedsANodeOfTheBudget", {{1, 300, 1, 0}, {2, 10, 1, 0}}, 100, 2, {1}, {{20, 1, true}}},
};

class Eviction : public testing::TestWithParam<Case> {};

TEST_P(Eviction, ChoosesTheNodesToLetGo) {
    const Case& c = GetParam();
    StoreBudget budget{c.budgetObjects, c.budgetNodes};
    EXPECT_EQ(ChooseEvictions(c.nodes, c.incoming, Objects(c.nodes), c.nodes.size(), budget, kRadius), c.evicted);
}

// The framework requires these names to be unique and free of spaces and punctuation, so the case
// names are written as single words.
INSTANTIATE_TEST_SUITE_P(Cases, Eviction, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A quarter of 50000 is 12500; a quarter of 100 would be 25 and is raised to 64.
TEST(StoreBudgetSize, NodesAreAQuarterOfTheObjectsWithAFloor) {
    EXPECT_EQ(StoreBudget::ForObjects(50000).nodes, 12500u);
    EXPECT_EQ(StoreBudget::ForObjects(100).nodes, 64u);
    EXPECT_EQ(StoreBudget{}.objects, 50000u);
    EXPECT_FLOAT_EQ(StoreBudget::ForObjects(10).margin, 100.0f);
}

// The box covers 75 to 125 in x and z, and height is ignored. The point (155, 165) lies 30 and 40
// outside, hence 50. A NaN in the point or the box counts as infinitely far.
TEST(GroundDistance, FromThePointToTheNearestSideOverTheGround) {
    CSceneNode node;
    node.center = {100, 50, 100};
    node.aabbHalf = {25, 50, 25};
    const struct {
        Vec3 point;
        float distance;
    } cases[] = {
        {{100, 0, 100}, 0}, {{125, 900, 75}, 0}, {{135, 0, 100}, 10},
        {{100, 0, 40}, 35}, {{155, 0, 165}, 50}, {{NAN, 0, 0}, INFINITY},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(GroundDistance(node, c.point), c.distance) << c.point.x;
    node.aabbHalf.x = NAN;
    EXPECT_EQ(GroundDistance(node, {0, 0, 0}), INFINITY);
}

}  // namespace
