/*
 * Pins down what ParseObj accepts and what it drops, by feeding it OBJ text built in memory and
 * looking at the expanded vertices. Valid faces are checked for count, component order and values;
 * a table of odd or broken inputs then checks the vertex count alone. A refused face adds no
 * vertices and does not stop the parse, so the count tells which faces got through. A last run on
 * pseudo-random text checks that count and data still agree.
 */
#include "obj/obj_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A unit cube: 8 positions, 14 texture coordinates, 6 normals, 12 triangles.
std::string CubeObj() {
    std::string text = "# cube\no cube\n";
    // The three low bits of i choose the signs of x, y and z, which gives the eight corners: i = 5
    // is binary 101, hence 1 -1 1.
    for (int i = 0; i < 8; ++i)
        text += "v " + std::to_string(i & 1 ? 1 : -1) + " " + std::to_string(i & 2 ? 1 : -1) + " " +
                std::to_string(i & 4 ? 1 : -1) + "\n";
    for (int i = 0; i < 14; ++i) text += "vt " + std::to_string(i / 14.0) + " 0.5\n";
    text += "vn 1 0 0\nvn -1 0 0\nvn 0 1 0\nvn 0 -1 0\nvn 0 0 1\nvn 0 0 -1\n";
    text += "usemtl none\ns off\n";
    // The faces do not trace a real cube; they just keep each index in range. The last one, f =
    // 11, uses positions 4, 5, 6, texture coordinates 12, 13, 14 and normal 6, so the ends of the
    // last two lists are reached.
    for (int f = 0; f < 12; ++f) {
        const int a = f % 8 + 1, b = (f + 1) % 8 + 1, c = (f + 2) % 8 + 1;
        text += "f " + std::to_string(a) + "/" + std::to_string(f + 1) + "/" + std::to_string(f / 2 + 1) + " " +
                std::to_string(b) + "/" + std::to_string(f + 2) + "/" + std::to_string(f / 2 + 1) + " " +
                std::to_string(c) + "/" + std::to_string(f + 3) + "/" + std::to_string(f / 2 + 1) + "\n";
    }
    return text;
}

// Copies the eight floats of one expanded vertex. The index is not checked, so callers assert
// vertexCount first.
std::vector<float> Vertex(const ObjGeometry& g, int index) {
    return {g.vertices.begin() + index * kObjFloatsPerVertex, g.vertices.begin() + (index + 1) * kObjFloatsPerVertex};
}

// Nearly all entries differ and the three lists have different lengths (4, 5 and 7), so an index
// applied to the wrong list shows up in the values.
const std::string kTriangleLists =
    "v 1 2 3\nv 4 5 6\nv 7 8 9\nv 10 11 12\n"
    "vt 0.1 0.2\nvt 0.3 0.4\nvt 0.5 0.6\nvt 0.7 0.8\nvt 0.9 1.0\n"
    "vn 1 0 0\nvn 0 1 0\nvn 0 0 1\nvn -1 0 0\nvn 0 -1 0\nvn 0 0 -1\nvn 0.5 0.5 0.5\n";

TEST(ObjParser, CubeExpandsIntoThirtySixVertices) {
    const ObjGeometry g = ParseObj(CubeObj());
    EXPECT_EQ(g.vertexCount, 36);
    // 36 vertices x 8 floats x 4 bytes = 1152.
    EXPECT_EQ(g.vertices.size() * sizeof(float), 1152u);
}

TEST(ObjParser, CornerTakesPositionNormalAndTextureCoordinateInThatOrder) {
    const ObjGeometry g = ParseObj(kTriangleLists + "f 2/5/7 1/1/1 3/3/3\n");
    ASSERT_EQ(g.vertexCount, 3);
    // The corner 2/5/7 is written position/texture/normal, but the normal comes before the texture
    // coordinate in the output.
    EXPECT_EQ(Vertex(g, 0), (std::vector<float>{4, 5, 6, 0.5f, 0.5f, 0.5f, 0.9f, 1.0f}));
    EXPECT_EQ(Vertex(g, 1), (std::vector<float>{1, 2, 3, 1, 0, 0, 0.1f, 0.2f}));
    EXPECT_EQ(Vertex(g, 2), (std::vector<float>{7, 8, 9, 0, 0, 1, 0.5f, 0.6f}));
}

TEST(ObjParser, QuadGivesTheTriangleOfItsFirstThreeCorners) {
    const ObjGeometry g = ParseObj(kTriangleLists + "f 1/1/1 2/2/2 3/3/3 4/4/4\n");
    ASSERT_EQ(g.vertexCount, 3);
    EXPECT_EQ(Vertex(g, 2)[0], 7.0f);
}

struct Case {
    const char* name;
    std::string text;
    int vertexCount;
};

// The case name goes into the failure message and not into the test's own name, so it may hold
// spaces and punctuation.
class ObjCases : public testing::TestWithParam<Case> {};

TEST_P(ObjCases, VertexCount) {
    EXPECT_EQ(ParseObj(GetParam().text).vertexCount, GetParam().vertexCount) << GetParam().name;
}

// One texture coordinate and one normal: a corner ending in /1/1 is then valid except perhaps for
// its position, and each case can break a single thing.
const std::string kOne = "vt 0 0\nvn 0 0 1\n";

// Indices count from 1 and must point at entries already read, so zero, negative and later ones
// cost the whole face. The case with the capital V loses a position that way: two remain, and
// index 3 is out of range. In the long-line case the # and 255 spaces fill 256 characters, after
// which the f starts a face again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjCases,
    testing::Values(
        Case{"empty file", "", 0}, Case{"only blank lines and comments", "\n\n   \n# f 1/1/1 1/1/1 1/1/1\n\t\n", 0},
        Case{"comment after a position", "v 1 2 3 # first\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1/1 2/1/1 3/1/1\n", 3},
        Case{"position only corners", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1 2 3\n", 0},
        Case{"position and normal corners", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1//1 2//1 3//1\n", 0},
        Case{"position and texture corners", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1 2/1 3/1\n", 0},
        Case{"position index beyond the list", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1/1 2/1/1 4/1/1\n", 0},
        Case{"normal index beyond the list", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1/1 2/1/2 3/1/1\n", 0},
        Case{"index zero", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 0/1/1 2/1/1 3/1/1\n", 0},
        Case{"negative index", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f -1/1/1 2/1/1 3/1/1\n", 0},
        Case{"huge index", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 99999999999999999999/1/1 2/1/1 3/1/1\n", 0},
        Case{"index to a position read later", kOne + "v 1 2 3\nv 4 5 6\nf 1/1/1 2/1/1 3/1/1\nv 7 8 9\n", 0},
        Case{"bad face between good ones",
             "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1/1 2/1/1 3/1/1\nf 1 2 3\nf 3/1/1 2/1/1 1/1/1\n", 6},
        Case{"no final newline", "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1/1 2/1/1 3/1/1", 3},
        Case{"windows line ends", "v 1 2 3\r\nv 4 5 6\r\nv 7 8 9\r\nvt 0 0\r\nvn 0 0 1\r\nf 1/1/1 2/1/1 3/1/1\r\n", 3},
        Case{"words are case-sensitive", "V 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1/1 2/1/1 3/1/1\n", 0},
        Case{"word over 255 characters is skipped",
             "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + std::string(300, 'f') + " 1/1/1 2/1/1 3/1/1\n", 0},
        Case{"a line longer than 255 characters goes on as words",
             "v 1 2 3\nv 4 5 6\nv 7 8 9\n" + kOne + "#" + std::string(255, ' ') + "f 1/1/1 2/1/1 3/1/1\n", 3},
        // The third number of a short position is looked for on the next line,
        // whose rest is then discarded: three positions, not four.
        Case{"short position line", "v 1 2\nv 4 5 6\nv 7 8 9\nv 1 1 1\n" + kOne + "f 1/1/1 2/1/1 3/1/1\n", 3},
        Case{"short position line hides the next",
             "v 1 2\nv 4 5 6\nv 7 8 9\nv 1 1 1\n" + kOne + "f 4/1/1 2/1/1 3/1/1\n", 0}));

// The x stops the reading of numbers on its own line, so y and z stay 0 and the following line is
// left intact; a swallowed position would have made index 3 invalid and the count 0.
TEST(ObjParser, MissingComponentsOfAPositionAreZero) {
    const ObjGeometry g = ParseObj("v 1 x\nv 4 5 6\nv 7 8 9\n" + kOne + "f 1/1/1 2/1/1 3/1/1\n");
    ASSERT_EQ(g.vertexCount, 3);
    EXPECT_EQ(Vertex(g, 0)[0], 1.0f);
    EXPECT_EQ(Vertex(g, 0)[1], 0.0f);
    EXPECT_EQ(Vertex(g, 0)[2], 0.0f);
}

TEST(ObjParser, GarbageNeverReadsOutsideTheLists) {
    std::string text;
    // A fixed seed makes the same 20000 characters on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    const char alphabet[] = "vtnf/ 0123456789-.e#\n";
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // The high half of the state is used because the low bits of such a generator repeat after
        // short periods; the - 1 keeps the string's closing NUL out of the text.
        text += alphabet[(seed >> 16) % (sizeof alphabet - 1)];
    }
    const ObjGeometry g = ParseObj(text);
    EXPECT_EQ(g.vertices.size(), static_cast<size_t>(g.vertexCount) * kObjFloatsPerVertex);
}

}  // namespace
