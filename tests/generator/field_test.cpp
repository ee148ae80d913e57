/*
 * Tests the generator that packs rectangular areas and the roads between them into a character
 * grid, where P marks area cells, # and * mark roads and a dot is a cell not in use. GenerateField
 * draws on the shared generator behind TownRandom, so the tests seed it first to get repeatable
 * fields. FrameIsFree, TrimField and PrintField are also tested alone on grids written as strings,
 * which MakeField turns into a Field and Rows turns back.
 */
#include "field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "random.h"

namespace {

using town::AreaCandidate;
using town::Field;
using town::GenerateField;

// Cells are stored row after row and the width comes from the first string, so the list must not
// be empty and the strings must be equally long, or later rows would shift.
Field MakeField(const std::vector<std::string>& rows) {
    Field f;
    f.rows = int32_t(rows.size());
    f.cols = int32_t(rows[0].size());
    for (const std::string& r : rows) f.cells.insert(f.cells.end(), r.begin(), r.end());
    return f;
}

std::vector<std::string> Rows(const Field& f) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < f.rows; ++r) out.push_back(f.Row(r));
    return out;
}

// A cell along an area's side can be the corner of a neighbour's frame and so hold * instead of #;
// checks along a side accept both.
bool IsRoad(char c) { return c == '#' || c == '*'; }

TEST(FieldSize, SettingsBelowFourGiveAFourByFourField) {
    for (auto [rows, cols] : {std::pair{1, 0}, {-5, -7}, {3, 2}, {4, 4}}) {
        town::TownRandom().Seed(7);
        auto g = GenerateField(rows, cols, {{"square", 2, 2}});
        // The smallest field is one 2 x 2 area inside a ring of road. A square looks the same at
        // each quarter turn, so the angle drawn doesn't show.
        EXPECT_EQ(Rows(g.field), (std::vector<std::string>{"*##*", "#PP#", "#PP#", "*##*"})) << rows << "x" << cols;
    }
}

TEST(FieldSize, RowsComeFromTheWidthSettingAndColumnsFromTheHeight) {
    town::TownRandom().Seed(3);
    // Only 1 x 1 areas: nothing is trimmed along a side that holds areas up to its end.
    auto g = GenerateField(6, 20, {});
    // Swapped settings would leave at most 6 columns and fail here.
    EXPECT_GE(g.field.cols, 15);
    EXPECT_LE(g.field.rows, 6);
}

TEST(FieldPacking, WithoutPresetsEveryAreaIsOneEmptyCell) {
    town::TownRandom().Seed(11);
    auto g = GenerateField(10, 10, {});
    ASSERT_FALSE(g.areas.empty());
    for (const town::PlacedArea& a : g.areas) {
        EXPECT_EQ(a.presetName, "");
        EXPECT_EQ(a.width, 1);
        EXPECT_EQ(a.height, 1);
        EXPECT_EQ(g.field.At(a.column, a.row), 'P');
    }
    // The first row of areas fills every other cell of row 1.
    EXPECT_EQ(g.field.Row(1).substr(0, 9), "#P#P#P#P#");
}

TEST(FieldPacking, TurnedThreeByTwoPresetOccupiesTwoColumnsAndThreeRows) {
    bool sawTurned = false, sawStraight = false;
    // One seed might show a single orientation; over 39 seeds both must turn up, which the two
    // flags confirm at the end.
    for (uint32_t seed = 1; seed < 40; ++seed) {
        town::TownRandom().Seed(seed);
        auto g = GenerateField(12, 12, {{"block", 3, 2}});
        for (const town::PlacedArea& a : g.areas) {
            // Recovers the number of quarter turns. An angle of 4.712 divided by 1.5707963 rounds
            // to 3, which is odd, so the 3 x 2 block lies as 2 x 3.
            const int quarter = int(std::lround(a.angle / 1.5707963f));
            const bool turned = quarter % 2 == 1;
            EXPECT_NEAR(a.angle, quarter * 90 * 0.017453292f, 1e-6);
            EXPECT_EQ(a.width, turned ? 2 : 3);
            EXPECT_EQ(a.height, turned ? 3 : 2);
            (turned ? sawTurned : sawStraight) = true;
            // Trimming can cut off the road to the right or below, and the loops would then ask
            // for cells outside the field.
            if (a.column + a.width >= g.field.cols || a.row + a.height >= g.field.rows) continue;
            // Runs one row and one column past the area to take in its road. A 2 x 3 area at (1,
            // 1) has its own cells in columns 1 to 2 and rows 1 to 3, and its road in column 3 and
            // row 4.
            for (int64_t r = a.row; r <= a.row + a.height; ++r)
                for (int64_t c = a.column; c <= a.column + a.width; ++c) {
                    const bool frame = r == a.row + a.height || c == a.column + a.width;
                    const char cell = g.field.At(c, r);
                    EXPECT_TRUE(frame ? IsRoad(cell) : cell == 'P') << "seed " << seed << " cell " << c << "," << r;
                }
        }
    }
    EXPECT_TRUE(sawTurned);
    EXPECT_TRUE(sawStraight);
}

TEST(FieldPacking, TenByTenFieldIsFramedByRoads) {
    town::TownRandom().Seed(5);
    auto g = GenerateField(10, 10, {{"a", 2, 2}, {"b", 3, 2}, {"c", 1, 1}});
    ASSERT_FALSE(g.areas.empty());
    EXPECT_EQ(g.areas[0].column, 1);
    EXPECT_EQ(g.areas[0].row, 1);
    for (int32_t c = 0; c < g.field.cols; ++c) EXPECT_TRUE(IsRoad(g.field.At(c, 0)));
    for (int32_t r = 0; r < g.field.rows; ++r) EXPECT_TRUE(IsRoad(g.field.At(0, r)));
    for (const town::PlacedArea& a : g.areas) {
        const int64_t xe = a.column + a.width, ye = a.row + a.height;
        if (xe >= g.field.cols || ye >= g.field.rows) continue;
        // For a 3 x 2 area at (1, 1), xe is 4 and ye is 3, so the corners checked are (4, 3) and
        // (0, 0).
        EXPECT_EQ(g.field.At(xe, ye), '*');
        EXPECT_EQ(g.field.At(a.column - 1, a.row - 1), '*');
        for (int64_t c = a.column; c <= xe; ++c) EXPECT_TRUE(IsRoad(g.field.At(c, ye)));
        for (int64_t r = a.row; r <= ye; ++r) EXPECT_TRUE(IsRoad(g.field.At(xe, r)));
    }
}

TEST(FieldPacking, SameSeedGivesTheSameField) {
    const std::vector<AreaCandidate> presets{{"a", 2, 2}, {"b", 3, 2}, {"c", 4, 3}};
    town::TownRandom().Seed(99);
    auto first = GenerateField(40, 30, presets);
    // Seeding again is needed because the first call moved the shared generator on.
    town::TownRandom().Seed(99);
    auto second = GenerateField(40, 30, presets);
    EXPECT_EQ(first.field.cells, second.field.cells);
    ASSERT_EQ(first.areas.size(), second.areas.size());
    for (size_t i = 0; i < first.areas.size(); ++i) {
        // The cells show only P for an area, so its preset and angle have to be compared
        // separately.
        EXPECT_EQ(first.areas[i].presetName, second.areas[i].presetName);
        EXPECT_EQ(first.areas[i].column, second.areas[i].column);
        EXPECT_EQ(first.areas[i].row, second.areas[i].row);
        EXPECT_EQ(first.areas[i].angle, second.areas[i].angle);
    }
}

// A position that can never be filled must not end the process: run the packing
// in a child that reports its own exit code.
TEST(FieldLoopGuard, HundredByHundredFieldCompletes) {
    EXPECT_EXIT(
        {
            for (uint32_t seed = 1; seed <= 5; ++seed) {
                town::TownRandom().Seed(seed);
                GenerateField(100, 100, {{"block", 3, 2}});
            }
            std::exit(42);
        },
        testing::ExitedWithCode(42), "");
}

TEST(FieldLoopGuard, PackingGoesOnPastUnfillableGaps) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        town::TownRandom().Seed(seed);
        testing::internal::CaptureStdout();
        auto g = GenerateField(100, 100, {{"block", 3, 2}});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // Areas reach the bottom of the field, so packing did not stop at a gap.
        EXPECT_GE(g.field.rows, 95);
        EXPECT_GE(g.field.cols, 95);
        int64_t lowest = 0;
        // Trimming goes by row 1 and column 1 alone, so the field's size says little about the
        // other columns; this looks for the lowest area in all of them.
        for (const town::PlacedArea& a : g.areas) lowest = std::max(lowest, a.row);
        EXPECT_GE(lowest, 90);
    }
}

TEST(FieldBounds, SizesBelowOneCountAsOne) {
    town::TownRandom().Seed(2);
    auto g = GenerateField(8, 8, {{"flat", 0, -5}});
    ASSERT_FALSE(g.areas.empty());
    for (const town::PlacedArea& a : g.areas) {
        EXPECT_EQ(a.width, 1);
        EXPECT_EQ(a.height, 1);
        EXPECT_EQ(g.field.At(a.column, a.row), 'P');
    }
}

TEST(FieldBounds, PresetLargerThanTheFieldNeverFits) {
    town::TownRandom().Seed(2);
    // Even at column 1 the far edge would be 1 + 2147483647, more than a 32-bit int holds, and a
    // sum that wrapped round could seem to fit.
    auto g = GenerateField(10, 10, {{"huge", 2147483647, 2147483647}});
    EXPECT_TRUE(g.areas.empty());
    // With no area placed, nothing in row 1 or column 1 is in use beyond the border, and trimming
    // leaves the single corner cell.
    EXPECT_EQ(Rows(g.field), std::vector<std::string>{"#"});
}

struct FrameCase {
    const char* what;
    std::vector<std::string> rows;
    bool free;
};

// The area's top row and left column must be unused, and even a road there refuses it. The frame
// may already be road but must not run over a P. The inner cell (2, 2) isn't looked at, so a P
// there goes unnoticed.
TEST(FieldFrameCheck, LooksAtTopRowLeftColumnAndTheRoadFrame) {
    // The area is 2 x 2 at (1, 1); its road frame is column 3 and row 3.
    const FrameCase cases[] = {
        {"empty", {"#####", "#....", "#....", "#....", "#...."}, true},
        {"road already on the frame", {"#####", "#..#.", "#..#.", "####.", "#...."}, true},
        {"inside not looked at", {"#####", "#....", "#.P..", "#....", "#...."}, true},
        {"top row taken", {"#####", "#.#..", "#....", "#....", "#...."}, false},
        {"left column taken", {"#####", "#....", "##...", "#....", "#...."}, false},
        {"frame corner inside an area", {"#####", "#....", "#....", "#..P.", "#...."}, false},
        {"right column inside an area", {"#####", "#..P.", "#....", "#....", "#...."}, false},
        {"bottom row inside an area", {"#####", "#....", "#....", "#P...", "#...."}, false},
    };
    for (const FrameCase& c : cases) EXPECT_EQ(town::FrameIsFree(MakeField(c.rows), 1, 1, 2, 2), c.free) << c.what;
}

// Row 1 decides the width and column 1 the height. In f, row 1 is unused after column 2 and column
// 1 after row 2, so 3 x 3 cells remain and the P at column 4, row 2 is lost. In full, both are
// used to the end and nothing goes, though row 1 ends in a P with no road after it.
TEST(FieldTrimming, LooksAtRowOneAndColumnOneOnly) {
    Field f = MakeField({"######",  //
                         "#P#...",  //
                         "###.P.",  //
                         "#..##.",  //
                         "#....."});
    EXPECT_EQ(Rows(town::TrimField(f)), (std::vector<std::string>{"###", "#P#", "###"}));
    Field full = MakeField({"####", "#P#P", "####"});
    EXPECT_EQ(Rows(town::TrimField(full)), Rows(full));
}

// The output is compared whole, so the line breaks and the closing empty line count too.
TEST(FieldPrinting, PrintsTitleRowsAndAnEmptyLine) {
    testing::internal::CaptureStdout();
    town::PrintField(MakeField({"*##*", "#PP#", "*##*"}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ Voln Field ]\n*##*\n#PP#\n*##*\n\n");
}

}  // namespace
