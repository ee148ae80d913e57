/*
 * Checks that the search for a solid box in a triangle mesh accepts a closed box facing out and
 * answers with empty bounds for a spoiled one. AddBox writes six quads into a Mesh, spoiling them
 * as the Flaw asks, and the tests hand the vertices and indices to SolidBoxOf. Later tests cover
 * several boxes in one mesh, a large mesh, bad indices, and meshes with levels of detail, where
 * SolidBoxOfEveryLevel must find the box in each level.
 */
#include "obj/solid_box.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

struct Mesh {
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;

    // Corners are not shared: each call appends a vertex of its own, so a whole box has 36
    // vertices and its triangles meet by position, not by index. The index is taken before the
    // insert, while the vertex count still equals the new vertex's number.
    void Corner(const Vec3& p) {
        indices.push_back(std::uint32_t(vertices.size() / kObjFloatsPerVertex));
        vertices.insert(vertices.end(), {p.x, p.y, p.z, 0, 0, 0, 0, 0});
    }
    // A quad a b c d counter-clockwise seen from where it faces, as two
    // triangles split along a-c (or b-d when split is set).
    void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, bool split = false) {
        if (split) {
            for (const Vec3& p : {b, c, d, b, d, a}) Corner(p);
        } else {
            for (const Vec3& p : {a, b, c, a, c, d}) Corner(p);
        }
    }
};

enum Flaw { kWhole, kInward, kFaceMissing, kHalvesOverlap, kSplitOtherWay, kTopInTwo };

// A box made as the town's content makes it: six quads facing out.
void AddBox(Mesh& mesh, const Vec3& lo, const Vec3& hi, Flaw flaw = kWhole) {
    std::vector<std::array<Vec3, 4>> faces = {
        {{{hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}}},  // +x
        {{{lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}}},  // -x
        {{{lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}}},  // +y
        {{{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}}},  // -y
        {{{lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}}},  // +z
        {{{lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}}},  // -z
    };
    for (std::size_t f = 0; f < faces.size(); ++f) {
        auto [a, b, c, d] = faces[f];
        if (f == 4 && flaw == kFaceMissing) continue;
        if (f == 4 && flaw == kHalvesOverlap) {
            // Both halves stand on the edge a-b, so they overlap near it and leave a gap towards
            // c-d. Their areas still add up to the whole face, so a check of area alone would
            // accept them.
            for (const Vec3& p : {a, b, c, a, b, d}) mesh.Corner(p);
            continue;
        }
        if (f == 2 && flaw == kTopInTwo) {
            // The two points halve the edges a-d and b-c; for x from -3.5 to 3.5 both lie at x =
            // 0. The two quads cover the top exactly, but with corners that are not the box's.
            const Vec3 ab{(a.x + d.x) / 2, a.y, a.z}, cd{(a.x + d.x) / 2, a.y, b.z};
            mesh.Quad(a, b, cd, ab);
            mesh.Quad(ab, cd, c, d);
            continue;
        }
        // Going round a d c b instead reverses the winding, which turns the face inwards.
        if (flaw == kInward) std::swap(b, d);
        mesh.Quad(a, b, c, d, flaw == kSplitOtherWay && f % 2 == 0);
    }
}

struct SolidCase {
    const char* name;
    Flaw flaw;
    bool found;
};

void PrintTo(const SolidCase& c, std::ostream* out) { *out << c.name; }

class SolidBoxTable : public ::testing::TestWithParam<SolidCase> {};

TEST_P(SolidBoxTable, FindsOnlyAClosedBoxFacingOut) {
    Mesh mesh;
    AddBox(mesh, {-3.5f, 0, -4}, {3.5f, 5.8f, 4}, GetParam().flaw);
    const ObjBounds box = SolidBoxOf(mesh.vertices, mesh.indices.data(), mesh.indices.size());
    ASSERT_EQ(!box.empty, GetParam().found);
    if (!GetParam().found) return;
    EXPECT_EQ(box.min, (Vec3{-3.5f, 0, -4}));
    EXPECT_EQ(box.max, (Vec3{3.5f, 5.8f, 4}));
}

INSTANTIATE_TEST_SUITE_P(Boxes, SolidBoxTable,
                         ::testing::Values(SolidCase{"whole", kWhole, true},
                                           SolidCase{"split along the other diagonal", kSplitOtherWay, true},
                                           SolidCase{"faces turned inwards", kInward, false},
                                           SolidCase{"a face missing", kFaceMissing, false},
                                           SolidCase{"a face's halves overlapping", kHalvesOverlap, false},
                                           SolidCase{"a face in two rectangles", kTopInTwo, false}));

TEST(SolidBox, TakesTheLargestOfSeveralBoxes) {
    Mesh mesh;
    AddBox(mesh, {-8, 0, -5}, {8, 18, 5});          // the block
    // The parapet shares two corner positions with the block at y = 18, yet the box found must end
    // at 18, not 18.6.
    AddBox(mesh, {-8, 18, -5}, {8, 18.6f, -4.75f});  // a parapet on it
    AddBox(mesh, {-9, 0, 5}, {9, 30, 6}, kFaceMissing);  // larger, but open
    const ObjBounds box = SolidBoxOf(mesh.vertices, mesh.indices.data(), mesh.indices.size());
    ASSERT_FALSE(box.empty);
    EXPECT_EQ(box.min, (Vec3{-8, 0, -5}));
    EXPECT_EQ(box.max, (Vec3{8, 18, 5}));
}

// A mesh of many boxes (a quarter of a million triangles) is read in one
// pass of sorting, not by comparing every pair: the suite's time-out would
// catch the latter.
TEST(SolidBox, ManyBoxesAreSortedNotPaired) {
    Mesh mesh;
    for (int i = 0; i < 20000; ++i) {
        // Rows of 200 boxes, each 1 wide at a spacing of 2, so none touch: i = 201 gives x = 2, z
        // = 2.
        const float x = float(i % 200) * 2.0f, z = float(i / 200) * 2.0f;
        AddBox(mesh, {x, 0, z}, {x + 1, 1, z + 1});
    }
    AddBox(mesh, {-9, 0, -9}, {-1, 4, -1});
    const ObjBounds box = SolidBoxOf(mesh.vertices, mesh.indices.data(), mesh.indices.size());
    ASSERT_FALSE(box.empty);
    EXPECT_EQ(box.min, (Vec3{-9, 0, -9}));
}

TEST(SolidBox, IgnoresCornersOutsideTheVertices) {
    Mesh mesh;
    AddBox(mesh, {0, 0, 0}, {1, 1, 1});
    // The box has vertices 0 to 35, so 1000 is out of range: that triangle must be passed over
    // without losing the box.
    mesh.indices.insert(mesh.indices.end(), {0, 1, 1000});
    EXPECT_FALSE(SolidBoxOf(mesh.vertices, mesh.indices.data(), mesh.indices.size()).empty);
    EXPECT_TRUE(SolidBoxOf(mesh.vertices, nullptr, 3).empty);
    mesh.indices = {0, 1, 1000};
    EXPECT_TRUE(SolidBoxOf(mesh.vertices, mesh.indices.data(), mesh.indices.size()).empty);
}

TEST(SolidBox, EveryLevelMustDrawTheBox) {
    Mesh whole, open;
    AddBox(whole, {-2, 0, -2}, {2, 6, 2});
    AddBox(open, {-2, 0, -2}, {2, 6, 2}, kFaceMissing);
    const auto lods = [](const Mesh& first, const Mesh& second) {
        MeshLods lods;
        lods.vertices = first.vertices;
        // The second mesh's vertices go behind the first's, so its indices are shifted by the
        // first's vertex count, here 36.
        const auto offset = std::uint32_t(lods.vertices.size() / kObjFloatsPerVertex);
        lods.vertices.insert(lods.vertices.end(), second.vertices.begin(), second.vertices.end());
        lods.indices = first.indices;
        for (std::uint32_t i : second.indices) lods.indices.push_back(i + offset);
        lods.levels = {{0, std::uint32_t(first.indices.size()), 0.0f},
                       {std::uint32_t(first.indices.size()), std::uint32_t(second.indices.size()), 0.5f}};
        return lods;
    };
    const ObjBounds both = SolidBoxOfEveryLevel(lods(whole, whole));
    ASSERT_FALSE(both.empty);
    EXPECT_EQ(both.max, (Vec3{2, 6, 2}));
    EXPECT_TRUE(SolidBoxOfEveryLevel(lods(whole, open)).empty) << "the simpler level lost a face";
    MeshLods broken = lods(whole, whole);
    // Level 1 starts at index 36 and now claims 39, reaching 75 where only 72 exist.
    broken.levels[1].indexCount += 3;
    EXPECT_TRUE(SolidBoxOfEveryLevel(broken).empty) << "a level reaching past the indices";
}

}  // namespace
