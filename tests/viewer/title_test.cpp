#include "app/viewer_modes.h"
#include "title/title_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleNames, HoldTheModeNamesInUtf8) {
    EXPECT_EQ(kTitleNames9[0], "MSAA off");
    // The "х" of the sample counts is the Cyrillic letter.
    EXPECT_EQ(kTitleNames9[3],
              "MSAA\xD1\x85"
              "8");
    EXPECT_EQ(kTitleNames9[4],
              "MSAA\xD1\x85"
              "16");
    EXPECT_EQ(kTitleNames9[5], "\xD0\xBE\xD1\x82\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB0");
    EXPECT_EQ(kTitleNames9[7], "frustum-culling + nodes");
}

TEST(Title, AfterStartUp) {
    TitleState9 state;
    state.msaaMode = 3;
    state.cullingMode = 2;
    EXPECT_EQ(FormatTitle9(state),
              "vexo9: [0 FPS] [MSAAх8][frustum-culling + nodes] [Узлов = 0 / 0] [Объектов = 0 / 0]");
}

TEST(Title, CountsInTheirPlaces) {
    TitleState9 state{57, 0, 0, 3, 12, 40, 900};
    EXPECT_EQ(FormatTitle9(state), "vexo9: [57 FPS] [MSAA off][отключена] [Узлов = 3 / 12] [Объектов = 40 / 900]");
}

TEST(Title, KeyOneCyclesTheSampleCountsWithoutSixteen) {
    TitleState9 state;
    state.msaaMode = 3;
    state.cullingMode = 2;
    const char* expected[] = {"MSAA off", "MSAAх2", "MSAAх4", "MSAAх8"};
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

TEST(Title, LongTitlesAreCutAtACharacterBoundary) {
    TitleState9 state{2000000000, 3, 0, 2000000000, 2000000000, 2000000000, 2000000000};
    const std::string title = FormatTitle9(state);
    EXPECT_LE(title.size(), kMaxTitleBytes);
    EXPECT_EQ(title, CutUtf8(title, kMaxTitleBytes));

    struct Cut {
        std::string text;
        size_t max;
        std::string expected;
    };
    const Cut cuts[] = {
        {"abc", 127, "abc"},
        {"ab\xD0\xBE", 3, "ab"},          // two-byte letter split after its first byte
        {"ab\xD0\xBE", 4, "ab\xD0\xBE"},  // fits exactly
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
        {"", 0, ""},
    };
    for (const Cut& c : cuts) EXPECT_EQ(CutUtf8(c.text, c.max), c.expected) << c.text;
}

TEST(FrameRate, ShowsZeroUntilASecondHasPassed) {
    FrameRateMeter meter;
    const int64_t hz = 1000;
    EXPECT_EQ(meter.OnFrame(0, hz), 0);  // first frame only starts the clock
    for (int i = 1; i < 60; ++i) EXPECT_EQ(meter.OnFrame(i * 16, hz), 0);
    EXPECT_EQ(meter.OnFrame(1000, hz), 60);  // 60 frames since the first
    EXPECT_EQ(meter.OnFrame(1500, hz), 60);
    EXPECT_EQ(meter.OnFrame(2000, hz), 2);
}

TEST(IdleTimer, SkipsTheFirstCall) {
    IdleTimer timer;
    float dt = -1.0f;
    EXPECT_FALSE(timer.Step(5000, 1000, dt));
    EXPECT_TRUE(timer.Step(5250, 1000, dt));
    EXPECT_FLOAT_EQ(dt, 0.25f);
}

}  // namespace
