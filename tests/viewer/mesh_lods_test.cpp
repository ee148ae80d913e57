/*
 * Checks how BuildMeshLods turns the written-out corners of an ObjGeometry into welded vertices
 * and a chain of shrinking index ranges, and how ChooseMeshLevel picks one of those ranges. A
 * generated sphere feeds the builder, so the expected counts follow from its ring and segment
 * numbers. The choice of level runs on a hand-written list instead, so that its pixel errors can
 * be worked out by hand.
 */
#include "obj/mesh_lods.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// A smooth sphere of rings x segments quads, as the OBJ parser expands it: every
// triangle's three corners written out (shared corners repeated).
ObjGeometry Sphere(int rings, int segments) {
    ObjGeometry g;
    const auto corner = [&](int ring, int segment) {
        const float theta = 3.14159265f * float(ring) / float(rings);
        // The modulo gives the closing column the very same position as column 0 while its texture
        // coordinate is 1 instead of 0, so the seam stays two vertices wide after welding: 33
        // columns for 32 segments.
        const float phi = 6.28318531f * float(segment % segments) / float(segments);
        const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = std::sin(theta) * std::sin(phi);
        g.vertices.insert(g.vertices.end(),
                          {x, y, z, x, y, z, float(segment) / float(segments), float(ring) / float(rings)});
        ++g.vertexCount;
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Six corners a cell make 24 x 32 x 6 = 4608 for the sphere tested below. In the first
            // row the second triangle has two corners at the pole, and the full level must still
            // count it.
            corner(r, s), corner(r + 1, s), corner(r + 1, s + 1);
            corner(r, s), corner(r + 1, s + 1), corner(r, s + 1);
        }
    return g;
}

TEST(MeshLods, WeldsCornersAndSimplifiesStepByStep) {
    const ObjGeometry sphere = Sphere(24, 32);
    const MeshLods mesh = BuildMeshLods(sphere);
    ASSERT_GE(mesh.levels.size(), 3u);
    ASSERT_LE(int(mesh.levels.size()), kMaxMeshLevels);
    EXPECT_EQ(mesh.levels[0].indexCount, std::uint32_t(sphere.vertexCount)) << "the full mesh keeps every triangle";
    EXPECT_EQ(mesh.levels[0].error, 0.0f);
    // Shared corners become one vertex: (rings + 1) x (segments + 1) at most.
    EXPECT_LE(mesh.vertices.size() / kObjFloatsPerVertex, std::size_t(25 * 33));
    // Sets ignore order and repeats, so the builder may renumber vertices as it likes, provided
    // all eight floats of each corner survive.
    std::set<std::vector<float>> corners, welded;
    for (int i = 0; i < sphere.vertexCount; ++i)
        corners.insert({sphere.vertices.begin() + i * 8, sphere.vertices.begin() + i * 8 + 8});
    for (std::uint32_t i = 0; i < mesh.levels[0].indexCount; ++i) {
        const std::size_t v = mesh.indices[i];
        ASSERT_LT(v * kObjFloatsPerVertex, mesh.vertices.size());
        welded.insert(
            {mesh.vertices.begin() + std::ptrdiff_t(v * 8), mesh.vertices.begin() + std::ptrdiff_t(v * 8 + 8)});
    }
    EXPECT_EQ(welded, corners) << "the full level draws the same corners";
    for (std::size_t level = 1; level < mesh.levels.size(); ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const MeshLevel& l = mesh.levels[level];
        const MeshLevel& before = mesh.levels[level - 1];
        EXPECT_EQ(l.indexCount % 3, 0u);
        EXPECT_LE(float(l.indexCount), 0.8f * float(before.indexCount));
        // The levels lie back to back in one index list, without gaps or overlap.
        EXPECT_EQ(l.firstIndex, before.firstIndex + before.indexCount);
        EXPECT_GE(l.error, before.error);
        EXPECT_GT(l.error, 0.0f);
        EXPECT_LT(l.error, 1.0f) << "a unit sphere departs by less than its radius";
    }
    EXPECT_EQ(mesh.indices.size(), std::size_t(mesh.levels.back().firstIndex + mesh.levels.back().indexCount));
}

TEST(MeshLods, NothingToIndexForAnEmptyOrBrokenGeometry) {
    ObjGeometry broken;
    broken.vertexCount = 3;  // but no vertex data
    for (const ObjGeometry& g : {ObjGeometry{}, broken}) EXPECT_TRUE(BuildMeshLods(g).levels.empty());
}

TEST(MeshLods, DistantObjectsTakeTheSimplestLevelWithinThePixelBound) {
    // The error in pixels is error * pixelsPerUnit / distance: level 1 at distance 5 gives 0.01 *
    // 700 / 5 = 1.4, over the bound of 1, so level 0 stays. At distance 7 it comes to 1.0, and
    // meeting the bound is enough.
    const std::vector<MeshLevel> levels = {{0, 300, 0.0f}, {300, 150, 0.01f}, {450, 60, 0.05f}};
    const struct {
        float distance, pixelsPerUnit;
        int level;
    } cases[] = {
        {0.0f, 700.0f, 0},     // touching the eye
        {-5.0f, 700.0f, 0},    // the eye inside its reach
        {5.0f, 700.0f, 0},     // 1.4 px at level 1
        {7.0f, 700.0f, 1},     // 1.0 px at level 1, 5 px at level 2
        {35.0f, 700.0f, 2},    // 1.0 px at level 2
        {1000.0f, 700.0f, 2},  // no further level
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseMeshLevel(levels, c.distance, c.pixelsPerUnit, 1.0f), c.level) << c.distance;
    EXPECT_EQ(ChooseMeshLevel(levels, 1000.0f, 700.0f, 0.0f), 0) << "a bound of 0 keeps the full mesh";
    EXPECT_EQ(ChooseMeshLevel({{0, 3, 0.0f}}, 1000.0f, 700.0f, 1.0f), 0);
}

}  // namespace
