/*
 * Checks the test that decides whether a box, once projected, misses every sample point of the
 * pixel grid. A matrix built to map x and y straight to window pixels lets the cases be written as
 * pixel positions, and a pattern supplies the viewport, the sample points and the snap precision.
 * The cases cover boxes near samples, projections that give no usable position, coarser snapping
 * and a full pattern. A miss may be reported only when it is certain.
 */
#include <gtest/gtest.h>

#include "culling/sample_coverage.h"

#include <cmath>
#include <string>

namespace {

// Clip space is window space here: a 100 x 100 viewport whose clip x and y
// map straight to pixels, x_window = 50 * (x_clip + 1).
Mat4 ClipFromPixels(float w = 1.0f) {
    // The first index is the column, so m[3] is the translation. Clip x is w * (x / 50 - 1), and
    // dividing by w gives x / 50 - 1, which the viewport turns back into x. The 50 is half the 100
    // pixel viewport in Pattern, so the two must change together.
    Mat4 m;
    m.m[0][0] = w / 50.0f;
    m.m[1][1] = w / 50.0f;
    m.m[2][2] = 1.0f;
    m.m[3][0] = -w;
    m.m[3][1] = -w;
    m.m[3][3] = w;
    return m;
}

SamplePattern Pattern(bool fourSamples, int subpixelBits = 8) {
    SamplePattern p = SamplePattern::Centre(0, 0, 100, 100, subpixelBits);
    if (fourSamples)
        for (auto [x, y] : {std::pair{0.375f, 0.125f}, {0.875f, 0.375f}, {0.125f, 0.625f}, {0.625f, 0.875f}})
            p.AddPoint(x, y);
    return p;
}

TEST(SampleCoverage, OnlyABoxWithNoSamplePointInsideItsSnappedExtentMisses) {
    struct Case {
        const char* what;
        Vec3 min, max;
        bool fourSamples;
        bool misses;
    };
    // Centres lie at .5, and with 8 bits a snap step is 1/256 pixel. An edge at 10.499 is 0.001
    // short of 10.5, less than a step, so it may reach the centre; one at 10.48 is about five
    // steps short and cannot. Samples must be hit in x and y at once: crossing a centre's column
    // alone is still a miss.
    const Case cases[] = {
        {"a speck between the centres", {10.1f, 10.1f, 0}, {10.2f, 10.2f, 0}, false, true},
        {"a speck over a centre", {10.45f, 10.45f, 0}, {10.55f, 10.55f, 0}, false, false},
        {"a speck ending just short of a centre, within the snap",
         {10.4f, 10.4f, 0},
         {10.499f, 10.499f, 0},
         false,
         false},
        {"a speck a few snaps short of a centre", {10.4f, 10.4f, 0}, {10.48f, 10.48f, 0}, false, true},
        {"a point exactly on a centre", {10.5f, 10.5f, 0}, {10.5f, 10.5f, 0}, false, false},
        {"a sliver across a centre's column but not its row", {10.1f, 10.6f, 0}, {10.9f, 10.7f, 0}, false, true},
        {"a speck between the centres, on a sample of four", {10.1f, 10.6f, 0}, {10.15f, 10.65f, 0}, true, false},
        {"a speck between the four samples", {10.2f, 10.2f, 0}, {10.3f, 10.3f, 0}, true, true},
        {"a box wider and taller than a pixel", {10.6f, 10.6f, 0}, {11.61f, 11.61f, 0}, false, false},
        {"a box wider than a pixel that holds no centre row", {10.6f, 10.6f, 0}, {11.61f, 10.61f, 0}, false, true},
        {"a box taller than a pixel that holds no centre row", {10.6f, 10.1f, 0}, {10.7f, 11.3f, 0}, false, true},
        {"a speck on the next pixel's centre", {11.45f, 12.45f, 0}, {11.55f, 12.55f, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BoxMissesEverySample(ClipFromPixels(), c.min, c.max, Pattern(c.fourSamples)), c.misses);
        // The same in homogeneous coordinates with w = 3: a perspective divide changes nothing.
        EXPECT_EQ(BoxMissesEverySample(ClipFromPixels(3.0f), c.min, c.max, Pattern(c.fourSamples)), c.misses);
    }
}

TEST(SampleCoverage, BoxesTheProjectionCannotPlaceAreNeverSaidToMiss) {
    // Every clip coordinate changes sign along with w, so the divide gives the same pixels as in
    // front of the eye; only the sign of w tells them apart.
    Mat4 behind = ClipFromPixels(-1.0f);
    Mat4 onTheEyePlane = ClipFromPixels();
    onTheEyePlane.m[3][3] = 0.0f;
    Mat4 notANumber = ClipFromPixels();
    // Only clip x becomes NaN while w stays 1, so checking w alone would not catch this case.
    notANumber.m[0][0] = NAN;
    Mat4 straddling = ClipFromPixels();
    straddling.m[2][3] = 1.0f;  // w = 1 + z: the corners at z = -1 sit on the eye's plane
    struct Case {
        const char* what;
        Mat4 clip;
        float zMin, zMax;
    };
    const Case cases[] = {
        {"behind the eye", behind, 0, 0},
        {"on the eye's plane", onTheEyePlane, 0, 0},
        {"not a number", notANumber, 0, 0},
        {"reaching the eye's plane", straddling, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With the plain matrix this box lies between the centres and does miss, so a false here
        // can come only from the projection.
        EXPECT_FALSE(BoxMissesEverySample(c.clip, {10.1f, 10.1f, c.zMin}, {10.2f, 10.2f, c.zMax}, Pattern(false)));
    }
}

TEST(SampleCoverage, ACoarserSnapWidensTheBox) {
    // The edge at 10.45 is 0.05 short of the centre: nearly 13 steps of 1/256 pixel, but less than
    // one step of 1/16.
    const Vec3 min{10.4f, 10.4f, 0}, max{10.45f, 10.45f, 0};
    EXPECT_TRUE(BoxMissesEverySample(ClipFromPixels(), min, max, Pattern(false, 8)));
    EXPECT_FALSE(BoxMissesEverySample(ClipFromPixels(), min, max, Pattern(false, 4)))
        << "4 bits: a vertex may move by 1/32 pixel";
    EXPECT_FALSE(BoxMissesEverySample(ClipFromPixels(), min, max, Pattern(false, 0)))
        << "fewer bits than GL allows are taken as 4";
}

TEST(SampleCoverage, APatternKeepsNoMorePointsThanItHolds) {
    SamplePattern p = SamplePattern::Centre(0, 0, 10, 10, 8);
    // Adding twice the capacity overfills the pattern whatever it starts with; equal points are
    // not merged, so each takes a slot until it is full.
    for (std::size_t i = 0; i < 2 * SamplePattern::kMaxPoints; ++i) p.AddPoint(0.25f, 0.25f);
    EXPECT_EQ(p.count, SamplePattern::kMaxPoints);
}

}  // namespace
