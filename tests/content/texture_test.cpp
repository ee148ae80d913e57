// Textures: readable 8-bit RGB or RGBA PNGs of power-of-two sizes; the six
// sky faces, whose edges meet without a seam under OpenGL's cube-face table.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>

#include "content_files.h"

using namespace content_test;

namespace {

// v & (v - 1) clears the lowest set bit: 512 & 511 is 0, but 96 & 95 leaves 64. Zero has no bit to
// clear and needs the test of its own.
bool PowerOfTwo(uint32_t v) { return v && !(v & (v - 1)); }

const std::string kSky = "TEXTURES/SkyBox/CloudyCrown_01_Midday/CloudyCrown_Midday";
// The order is shared with the cases of FaceCoordinates and with axisFace in the edge test, so the
// three must change together.
const char* kFaces[6] = {"_Right", "_Left", "_Up", "_Down", "_Back", "_Front"};  // +x -x +y -y +z -z

TEST(Textures, EveryTextureIsAnEightBitColourPngOfPowerOfTwoSize) {
    // Counted so that an empty or nearly empty folder can't pass by having nothing to check.
    int count = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(RuntimeDir() / "TEXTURES")) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().string());
        ASSERT_EQ(e.path().extension(), ".png");
        PngFile png;
        auto error = ReadPng(e.path(), png);
        ASSERT_FALSE(error) << *error;
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_TRUE(png.colourType == PNG_COLOR_TYPE_RGB || png.colourType == PNG_COLOR_TYPE_RGBA)
            << "colour type " << png.colourType;
        EXPECT_TRUE(PowerOfTwo(png.width) && PowerOfTwo(png.height)) << png.width << " x " << png.height;
        ++count;
    }
    EXPECT_GT(count, 50);
}

struct Face {
    PngFile png;
    std::array<int, 3> At(double s, double t) const {
        // The clamp matters at the far edge: s = 1 on a 512 wide face gives 512, one past the last
        // column, and becomes 511. The edge test looks up just such coordinates.
        int x = std::clamp(static_cast<int>(s * png.width), 0, static_cast<int>(png.width) - 1);
        int y = std::clamp(static_cast<int>(t * png.height), 0, static_cast<int>(png.height) - 1);  // row 0 is t = 0
        // Stepping by the channel count lets RGB and RGBA images share this code; a fourth channel
        // is left out of the result.
        const uint8_t* p = &png.pixels[(static_cast<size_t>(y) * png.width + x) * png.channels];
        return {p[0], p[1], p[2]};
    }
};

// OpenGL's cube-face selection: for a face and a direction, the (s, t) the
// direction reaches on that face's plane.
std::pair<double, double> FaceCoordinates(int face, double rx, double ry, double rz) {
    double sc, tc, ma;
    switch (face) {
        case 0:
            sc = -rz, tc = -ry, ma = rx;
            break;
        case 1:
            sc = rz, tc = -ry, ma = rx;
            break;
        case 2:
            sc = rx, tc = rz, ma = ry;
            break;
        case 3:
            sc = rx, tc = -rz, ma = ry;
            break;
        case 4:
            sc = rx, tc = -ry, ma = rz;
            break;
        default:
            sc = -rx, tc = -ry, ma = rz;
            break;
    }
    // The sign of the main axis is already settled by the choice of face, so the size alone
    // divides. The caller must pick a face whose axis is not 0 in the direction. Face 0 with (1,
    // 0.5, 0) gives sc = 0 and tc = -0.5, hence (0.5, 0.25).
    ma = std::fabs(ma);
    return {(sc / ma + 1) / 2, (tc / ma + 1) / 2};
}

TEST(SkyBox, SixFacesOf512WhoseEdgesMeet) {
    std::array<Face, 6> faces;
    for (int f = 0; f < 6; ++f) {
        auto error = ReadPng(RuntimeDir() / (kSky + kFaces[f] + ".png"), faces[f].png);
        ASSERT_FALSE(error) << *error;
        ASSERT_EQ(faces[f].png.width, 512u);
        ASSERT_EQ(faces[f].png.height, 512u);
        ASSERT_FALSE(faces[f].png.pixels.empty());
    }
    // Directions on each of the twelve cube edges are looked up on both faces
    // that share the edge; the two texels must show nearly the same sky.
    const int axisFace[3][2] = {{0, 1}, {2, 3}, {4, 5}};
    // Three pairs of axes times four sign combinations give the twelve edges.
    int edges = 0;
    for (int a = 0; a < 3; ++a)
        for (int b = a + 1; b < 3; ++b)
            for (int sa : {1, -1})
                for (int sb : {1, -1}) {
                    // The axis the edge runs along: the three indices add up to 3, so a = 0 and b
                    // = 2 leave 1.
                    int c = 3 - a - b;
                    double total = 0, worst = 0;
                    const int samples = 400;
                    for (int k = 0; k < samples; ++k) {
                        double r[3];
                        // Two coordinates stay at full length, which puts the direction on the
                        // edge, and the third runs from about -0.9875 to 0.9875, short of the
                        // corners where three faces meet.
                        r[a] = sa, r[b] = sb, r[c] = -0.99 + 1.98 * (k + 0.5) / samples;
                        int fa = axisFace[a][sa > 0 ? 0 : 1], fb = axisFace[b][sb > 0 ? 0 : 1];
                        auto [s1, t1] = FaceCoordinates(fa, r[0], r[1], r[2]);
                        auto [s2, t2] = FaceCoordinates(fb, r[0], r[1], r[2]);
                        auto p = faces[fa].At(s1, t1), q = faces[fb].At(s2, t2);
                        // Mean difference over the three channels: 6, 3 and 0 give 3.0. The
                        // average limit below catches a seam along the edge, the looser worst
                        // limit a single bad spot.
                        double d = (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2])) / 3.0;
                        total += d;
                        worst = std::max(worst, d);
                    }
                    SCOPED_TRACE(std::string(kFaces[axisFace[a][sa > 0 ? 0 : 1]]) + "/" +
                                 kFaces[axisFace[b][sb > 0 ? 0 : 1]]);
                    EXPECT_LT(total / samples, 3.0);
                    EXPECT_LT(worst, 24.0);
                    ++edges;
                }
    EXPECT_EQ(edges, 12);
}

TEST(SkyBox, TheUpperHalfIsSkyAndTheLowerHalfGround) {
    Face up, down;
    ASSERT_FALSE(ReadPng(RuntimeDir() / (kSky + "_Up.png"), up.png));
    ASSERT_FALSE(ReadPng(RuntimeDir() / (kSky + "_Down.png"), down.png));
    // The centre of the upper face is straight up and that of the lower face straight down.
    auto zenith = up.At(0.5, 0.5), nadir = down.At(0.5, 0.5);
    EXPECT_GT(zenith[2], zenith[0] + 40) << "the zenith is blue";
    EXPECT_LT(nadir[2], nadir[0] + 30) << "below the horizon is no blue sky";
}

}  // namespace
