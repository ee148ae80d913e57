/*
 * Tests that OcclusionBuffer calls a box hidden only when solid boxes drawn before it cover it.
 * Each test fills a buffer through AddSolidBox, then asks BoxHidden with the same projection and
 * view. A table covers single situations such as walls, gaps and boxes around the eye. Random
 * scenes then compare the buffer's answers with an exact line-of-sight test, SegmentCrosses, which
 * shares no code with the buffer. The error looked for is one-sided: calling a covered box visible
 * merely costs drawing time, while hiding a visible one would leave a hole in the picture.
 */
#include "culling/occlusion_buffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// The eye at the origin looking down -z, as the buffer's 2:1 shape.
Mat4 ProjectionView() {
    return Perspective(1.2f, 2.0f, 1.0f, 400.0f) * LookAt({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
}

struct Box {
    Vec3 min, max;
};

// A box turned about the vertical through its centre, as a model matrix.
Mat4 Turned(const Box& box, float radians) {
    // The rightmost factor applies first: the centre moves to the origin, the turn happens there,
    // and the centre moves back. Matrices are indexed column first, so the shift ends up in m[3],
    // where SegmentCrosses reads it.
    const Vec3 centre = (box.min + box.max) * 0.5f;
    Mat4 m = Mat4::Identity();
    m.m[0][0] = std::cos(radians), m.m[0][2] = -std::sin(radians);
    m.m[2][0] = std::sin(radians), m.m[2][2] = std::cos(radians);
    return Mat4::Translation(centre) * m * Mat4::Translation(centre * -1.0f);
}

struct OcclusionCase {
    const char* name;
    std::vector<Box> occluders;
    Box object;
    bool hidden;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of OcclusionCase;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const OcclusionCase& c, std::ostream* out) { *out << c.name; }

// The front face reaches 10 sideways at depth 10, so its shadow widens by one unit per unit of
// depth. An object reaching x = 32 at depth 29 sticks out past the edge at 29, although its inner
// side at x = 25 is covered.
const Box kWall{{-10, -10, -11}, {10, 10, -10}};

class OcclusionTable : public ::testing::TestWithParam<OcclusionCase> {};

TEST_P(OcclusionTable, HidesOnlyWhatLiesWhollyBehind) {
    const OcclusionCase& c = GetParam();
    OcclusionBuffer buffer(256, 128);
    const Mat4 pv = ProjectionView();
    for (const Box& occluder : c.occluders) buffer.AddSolidBox(pv, occluder.min, occluder.max);
    EXPECT_EQ(buffer.BoxHidden(pv, c.object.min, c.object.max), c.hidden);
}

// Where the buffer cannot decide, the answer must be false: that holds for objects around or
// beside the eye and for those off the picture. An occluder that reaches the near plane or
// encloses the eye must hide nothing. An object inside a deep block counts as hidden, since the
// block's front face already covers it.
INSTANTIATE_TEST_SUITE_P(
    Boxes, OcclusionTable,
    ::testing::Values(
        OcclusionCase{"far behind the wall", {kWall}, {{-1, -1, -31}, {1, 1, -29}}, true},
        OcclusionCase{"just behind its front face", {kWall}, {{-1, -1, -11.6f}, {1, 1, -11.2f}}, true},
        OcclusionCase{"in front of the wall", {kWall}, {{-1, -1, -6}, {1, 1, -4}}, false},
        OcclusionCase{"reaching through the wall", {kWall}, {{-1, -1, -12}, {1, 1, -9}}, false},
        OcclusionCase{"behind, past the wall's edge", {kWall}, {{25, -1, -31}, {32, 1, -29}}, false},
        OcclusionCase{"behind, its corner past the wall's edge", {kWall}, {{26, 26, -31}, {31, 31, -29}}, false},
        OcclusionCase{"no occluder", {}, {{-1, -1, -31}, {1, 1, -29}}, false},
        OcclusionCase{"a wall far wider than the picture", {{{-1e9f, -1e9f, -11}, {1e9f, 1e9f, -10}}},
                      {{30, -1, -31}, {32, 1, -29}}, true},
        OcclusionCase{"occluder around the eye", {{{-10, -10, -11}, {10, 10, 1}}}, {{-1, -1, -31}, {1, 1, -29}},
                      false},
        OcclusionCase{"occluder through the near plane", {{{-10, -10, -11}, {10, 10, -0.5f}}},
                      {{-1, -1, -31}, {1, 1, -29}}, false},
        OcclusionCase{"object around the eye", {kWall}, {{-1, -1, -1}, {1, 1, 1}}, false},
        OcclusionCase{"object beside the eye", {kWall}, {{-1, -1, -0.5f}, {1, 1, 3}}, false},
        OcclusionCase{"object off the picture", {kWall}, {{500, -1, -31}, {501, 1, -29}}, false},
        OcclusionCase{"behind the gap between two walls",
                      {{{-10, -10, -11}, {-0.5f, 10, -10}}, {{0.5f, -10, -11}, {10, 10, -10}}},
                      {{-0.2f, -1, -31}, {0.2f, 1, -29}}, false},
        OcclusionCase{"behind one of two walls",
                      {{{-10, -10, -11}, {-0.5f, 10, -10}}, {{0.5f, -10, -11}, {10, 10, -10}}},
                      {{-9, -1, -31}, {-4, 1, -29}}, true},
        OcclusionCase{"behind a deep block, beyond its back", {{{-10, -10, -40}, {10, 10, -10}}},
                      {{-1, -1, -61}, {1, 1, -59}}, true},
        OcclusionCase{"inside a deep block", {{{-10, -10, -40}, {10, 10, -10}}}, {{-1, -1, -21}, {1, 1, -19}},
                      true}));

// Whether the segment from the eye (origin) to p passes through a box before p.
bool SegmentCrosses(const Vec3& p, const Box& box, const Mat4& model) {
    // Into the box's own space: model is a turn and a shift, so its inverse is
    // its transpose with the shift undone.
    const Vec3 shift{model.m[3][0], model.m[3][1], model.m[3][2]};
    // The turn's columns are m[0] to m[2], so taking the dot product with each of them multiplies
    // by the transpose. This holds for turns and shifts; a scaled model would need a true inverse.
    const auto local = [&](const Vec3& v) {
        const Vec3 d = v - shift;
        return Vec3{model.m[0][0] * d.x + model.m[0][1] * d.y + model.m[0][2] * d.z,
                    model.m[1][0] * d.x + model.m[1][1] * d.y + model.m[1][2] * d.z,
                    model.m[2][0] * d.x + model.m[2][1] * d.y + model.m[2][2] * d.z};
    };
    const Vec3 a = local({0, 0, 0}), b = local(p);
    // t runs from 0 at the eye to 1 at p. Each axis narrows the stretch of the segment that is
    // inside the box, and an empty stretch means a miss. For p = (0, 0, -20) and the unturned
    // kWall, z gives 0.5 to 0.55, a hit; for p at z = -9 the entry would be at 10/9, beyond 1, a
    // miss.
    float t0 = 0.0f, t1 = 1.0f;
    const float from[3] = {a.x, a.y, a.z}, to[3] = {b.x, b.y, b.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z}, hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int k = 0; k < 3; ++k) {
        const float d = to[k] - from[k];
        // A segment parallel to this pair of faces cannot be divided by d; it either runs between
        // them all the way or misses the box.
        if (std::fabs(d) < 1e-9f) {
            if (from[k] < lo[k] || from[k] > hi[k]) return false;
            continue;
        }
        float e0 = (lo[k] - from[k]) / d, e1 = (hi[k] - from[k]) / d;
        // Travelling towards smaller coordinates meets the upper face first, so the two are put in
        // order.
        if (e0 > e1) std::swap(e0, e1);
        t0 = std::max(t0, e0), t1 = std::min(t1, e1);
        if (t0 > t1) return false;
    }
    // The block has to be entered clearly before p; a box that is merely touched at the point
    // itself does not cover it.
    return t0 < 0.999f;
}

// Random towns of turned blocks: every object said to be hidden has each of
// its sampled points in the picture behind some block along the line of sight.
TEST(OcclusionBuffer, WhatItHidesLiesBehindABlockEverywhere) {
    // The seed is fixed, so a failing town comes back on the next run with the same standard
    // library.
    std::mt19937 random(27);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const Mat4 pv = ProjectionView();
    int hidden = 0, tested = 0;
    for (int town = 0; town < 60; ++town) {
        OcclusionBuffer buffer(256, 128);
        std::vector<std::pair<Box, Mat4>> blocks;
        for (int i = 0; i < 6; ++i) {
            const float x = -40 + 80 * unit(random), z = -4 - 60 * unit(random), y = -6 + 4 * unit(random);
            const Box b{{x, y, z}, {x + 2 + 14 * unit(random), y + 2 + 20 * unit(random), z + 1 + 14 * unit(random)}};
            const Mat4 model = Turned(b, 3.0f * unit(random));
            blocks.emplace_back(b, model);
            // The box is passed in its own space and the turn travels in the matrix. The same
            // model is stored with the block, because the exact test needs it to undo the turn.
            buffer.AddSolidBox(pv * model, b.min, b.max);
        }
        for (int i = 0; i < 200; ++i) {
            const float x = -80 + 160 * unit(random), z = -2 - 150 * unit(random), y = -10 + 20 * unit(random);
            const Box o{{x, y, z}, {x + 0.2f + 4 * unit(random), y + 0.2f + 4 * unit(random), z + 0.2f + 4 * unit(random)}};
            ++tested;
            if (!buffer.BoxHidden(pv, o.min, o.max)) continue;
            ++hidden;
            for (int s = 0; s < 64; ++s) {
                const Vec3 p{o.min.x + (o.max.x - o.min.x) * unit(random), o.min.y + (o.max.y - o.min.y) * unit(random),
                             o.min.z + (o.max.z - o.min.z) * unit(random)};
                const Vec4 clip = pv * Vec4{p.x, p.y, p.z, 1.0f};
                if (std::fabs(clip.x) > clip.w || std::fabs(clip.y) > clip.w) continue;  // out of the picture
                bool behind = false;
                // One block per point is enough, and different points may be covered by different
                // blocks, so an object hidden by several together passes.
                for (const auto& [b, model] : blocks) behind = behind || SegmentCrosses(p, b, model);
                ASSERT_TRUE(behind) << "town " << town << ", object " << i << ": a point in sight was hidden";
            }
        }
    }
    // Without this a buffer that hides nothing would pass: of the 60 x 200 = 12000 objects, more
    // than 600 have to be hidden.
    EXPECT_GT(hidden, tested / 20) << "the blocks hide a fair share of what stands behind them";
}

TEST(OcclusionBuffer, ClearForgetsTheOccluders) {
    OcclusionBuffer buffer(64, 32);
    const Mat4 pv = ProjectionView();
    EXPECT_TRUE(buffer.AddSolidBox(pv, kWall.min, kWall.max));
    EXPECT_TRUE(buffer.BoxHidden(pv, {-1, -1, -31}, {1, 1, -29}));
    buffer.Clear();
    EXPECT_FALSE(buffer.BoxHidden(pv, {-1, -1, -31}, {1, 1, -29}));
    // The wall covered the centre of the picture, so this cell shows that clearing put back the
    // empty value, 0.
    EXPECT_EQ(buffer.At(32, 16), 0.0f);
}

}  // namespace
