/*
 * Checks that numbers are read from the start of a text as C does: leading blanks are skipped,
 * whatever follows the number is ignored, and a text that starts with no number gives nullopt.
 */
#include "number_text.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The prefix picks the base: 027000 is 2 * 4096 + 7 * 512 = 11776. 92536 must come back whole, not
// cut to 16 bits, which would give 27000.
TEST(NumberText, ScanInt) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"27000", 27000},
        {"0x6978", 27000},
        {"0X6978", 27000},
        {"027000", 11776},  // leading zero: octal
        {"089", 0},         // octal stops at the 8
        {"-12", -12},
        {"+7", 7},
        {"  42 and more", 42},
        {"12abc", 12},
        {"0", 0},
        {"4294967295", -1},  // keeps the low 32 bits
        {"92536", 92536},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"x12", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ScanInt(nullptr), std::nullopt);
}

TEST(NumberText, ScanFloat) {
    struct Case {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"0.3", 0.3f},         {"1", 1.0f},        {"-2.5e1", -25.0f},   {" .5x", 0.5f},
        {"abc", std::nullopt}, {"", std::nullopt}, {",5", std::nullopt},
    };
    // The comparison is exact, so 0.3 must round to the very float the literal gives.
    for (const Case& c : cases) EXPECT_EQ(ScanFloat(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
