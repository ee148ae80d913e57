#include "node_directory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace net {
namespace {

// Two columns along x, two rows along z, cells of 50 around the origin.
std::vector<GridNode> Grid2x2() {
    std::vector<GridNode> g;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) g.push_back({{j * 50.f - 25.f, 0, i * 50.f - 25.f}, {25, 1000, 25}});
    return g;
}

PlacedObject At(uint32_t id, float x, float z, float turn = 0, std::array<float, 3> half = {1, 1, 1}, float y = 1) {
    return {id, {x, y, z}, turn, half};
}

TEST(NodeDirectory, EveryObjectBelongsToTheCellOfItsPositionClampedToTheGrid) {
    std::vector<PlacedObject> objects = {
        At(5, -10, -10), At(2, 10, -10),   At(9, -10, 10),
        At(1, 10, 10),   At(7, -500, 700),  // beyond the grid: clamped into row 1, column 0
        At(3, 0, 0),                        // on the corner of all four: the cell above and right
        At(4, NAN, 10),                     // no position to speak of: column 0
    };
    NodeDirectory d(Grid2x2(), objects);
    auto ids = [&](uint32_t n) {
        auto s = d.ObjectsOf(n);
        return std::vector<uint32_t>(s.begin(), s.end());
    };
    EXPECT_EQ(ids(0), (std::vector<uint32_t>{5}));
    EXPECT_EQ(ids(1), (std::vector<uint32_t>{2}));
    EXPECT_EQ(ids(2), (std::vector<uint32_t>{4, 7, 9}));
    EXPECT_EQ(ids(3), (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(d.ObjectsOf(4).empty());
    EXPECT_EQ(d.NodeAt(2).objectCount, 3u);
}

TEST(NodeDirectory, BoxHoldsTheGroundSquareAndTheTurnedObjects) {
    // A long object turned by 90 degrees reaches far along z, not x.
    std::vector<PlacedObject> objects = {At(1, -20, -20, 90, {30, 4, 2}, 4), At(2, -30, -30, 45, {20, 2, 20}, -5)};
    NodeDirectory d(Grid2x2(), objects);
    const NodeDirectory::Node& n = d.NodeAt(0);
    auto lo = [&](int a) { return double{n.centre[a]} - n.halfExtents[a]; };
    auto hi = [&](int a) { return double{n.centre[a]} + n.halfExtents[a]; };
    double d45 = 20 * std::sqrt(2.0);
    EXPECT_NEAR(lo(0), -30 - d45, 1e-4);
    EXPECT_NEAR(hi(0), 0, 1e-4);
    EXPECT_NEAR(lo(2), -30 - d45, 1e-4);
    EXPECT_NEAR(hi(2), 10, 1e-4);
    EXPECT_NEAR(lo(1), -7, 1e-4);
    EXPECT_NEAR(hi(1), 8, 1e-4);
    // Exactly covering in float arithmetic, as a viewer computes the corners.
    EXPECT_LE(n.centre[0] + n.halfExtents[0], 1e-4f);
    EXPECT_GE(n.centre[0] + n.halfExtents[0], 0.f);
    EXPECT_GE(n.centre[2] + n.halfExtents[2], 10.f);
    // An empty node keeps its flat square.
    EXPECT_EQ(d.NodeAt(3).halfExtents[1], 0.f);
    EXPECT_EQ(d.NodeAt(3).halfExtents[0], 25.f);
}

TEST(NodeDirectory, NodesAroundListsNonEmptyNodesWithinTheRadiusInIdOrder) {
    std::vector<PlacedObject> objects = {At(1, 10, 10), At(2, -10, 10), At(3, 10, -10)};
    NodeDirectory d(Grid2x2(), objects);
    auto ids = [&](float x, float z, float r) {
        std::vector<uint32_t> out;
        for (const auto& n : d.NodesAround(x, z, r)) out.push_back(n.id);
        return out;
    };
    EXPECT_EQ(ids(0, 0, 1), (std::vector<uint32_t>{1, 2, 3}));  // node 0 is empty
    EXPECT_EQ(ids(40, 40, 1), (std::vector<uint32_t>{3}));
    // Horizontal distance to the box: (60, 60) is 10·√2 from node 3's corner.
    EXPECT_TRUE(ids(60, 60, 14.1f).empty());
    EXPECT_EQ(ids(60, 60, 14.2f), (std::vector<uint32_t>{3}));
    EXPECT_EQ(ids(0, 0, INFINITY), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(ids(NAN, 0, 100).empty());
    EXPECT_TRUE(ids(0, 0, NAN).empty());
    EXPECT_TRUE(ids(0, 0, -1).empty());
}

TEST(NodeDirectory, ObjectReachingIntoANeighbourCellWidensTheSearch) {
    // Node 1's object reaches 200 to the left, over node 0 and beyond.
    std::vector<PlacedObject> objects = {At(1, 10, -10, 0, {210, 1, 1})};
    NodeDirectory d(Grid2x2(), objects);
    auto found = d.NodesAround(-190, -10, 5);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 1u);
}

TEST(NodeDirectory, TurnedHalfSizes) {
    struct Case {
        float turn;
        double hx, hz;
    } cases[] = {{0, 3, 1}, {90, 1, 3}, {-180, 3, 1}, {45, 4 / std::sqrt(2.0), 4 / std::sqrt(2.0)}};
    for (const Case& c : cases) {
        auto h = NodeDirectory::TurnedHalfXZ({3, 9, 1}, c.turn);
        EXPECT_NEAR(h[0], c.hx, 1e-9) << c.turn;
        EXPECT_NEAR(h[1], c.hz, 1e-9) << c.turn;
    }
}

}  // namespace
}  // namespace net
