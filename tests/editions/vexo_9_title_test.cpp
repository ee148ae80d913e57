/*
 * Checks the window title of vexo_9 as text and the keys that change the modes shown in it.
 * ApplyModeKey9 advances the two mode numbers in place and reports whether the key was one of its
 * own; FormatTitle9 turns those numbers and the counters into the UTF-8 title, cut to
 * kMaxTitleBytes.
 */
#include "title/title_text.h"
#include "vexo_9/modes.h"
#include "vexo_9/title.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Title, AfterStartUp) {
    TitleState9 state;
    state.msaaMode = 3;
    state.cullingMode = 2;
    EXPECT_EQ(FormatTitle9(state),
              "vexo9: [0 FPS] [MSAAх8][frustum-culling + nodes] [Узлов = 0 / 0] [Объектов = 0 / 0]");
}

TEST(Title, CountsInTheirPlaces) {
    // The braces fill the fields in the order they are declared, so a field added or moved in
    // TitleState9 shifts these values. Distinct counts reveal any two that change places.
    TitleState9 state{57, 0, 0, 3, 12, 40, 900};
    EXPECT_EQ(FormatTitle9(state), "vexo9: [57 FPS] [MSAA off][отключена] [Узлов = 3 / 12] [Объектов = 40 / 900]");
}

TEST(Title, KeyOneCyclesTheSampleCountsWithoutSixteen) {
    TitleState9 state;
    state.msaaMode = 3;
    state.cullingMode = 2;
    const char* expected[] = {"MSAA off", "MSAAх2", "MSAAх4", "MSAAх8"};
    // Starting from the last mode, the first press has to wrap: 3, then 0, 1, 2 and back to 3,
    // with the culling mode untouched throughout.
    for (const char* name : expected) {
        EXPECT_TRUE(ApplyModeKey9('1', state.msaaMode, state.cullingMode));
        EXPECT_NE(FormatTitle9(state).find(std::string("[") + name + "]"), std::string::npos) << name;
        EXPECT_EQ(state.cullingMode, 2);
    }
}

TEST(Title, KeyTwoCyclesTheCullingModes) {
    TitleState9 state;
    state.msaaMode = 3;
    state.cullingMode = 2;
    // The brackets are part of the search, otherwise the plain culling name would also be found
    // inside the one with nodes.
    const char* expected[] = {"[отключена]", "[frustum-culling]", "[frustum-culling + nodes]"};
    for (const char* name : expected) {
        EXPECT_TRUE(ApplyModeKey9('2', state.msaaMode, state.cullingMode));
        EXPECT_NE(FormatTitle9(state).find(name), std::string::npos) << name;
        EXPECT_EQ(state.msaaMode, 3);
    }
}

TEST(Title, OtherKeysChangeNothing) {
    int msaa = 3, culling = 2;
    for (unsigned char key : {'0', '3', 'a', ' ', '\x1b'}) EXPECT_FALSE(ApplyModeKey9(key, msaa, culling));
    EXPECT_EQ(msaa, 3);
    EXPECT_EQ(culling, 2);
}

// Ten-digit counters make the title as long as it plausibly gets. Cyrillic letters take two bytes
// in UTF-8, so a cut by bytes could split one; cutting an already cut title again must change
// nothing.
TEST(Title, LongTitlesAreCutAtACharacterBoundary) {
    TitleState9 state{2000000000, 3, 0, 2000000000, 2000000000, 2000000000, 2000000000};
    const std::string title = FormatTitle9(state);
    EXPECT_LE(title.size(), kMaxTitleBytes);
    EXPECT_EQ(title, CutUtf8(title, kMaxTitleBytes));
}

}  // namespace
