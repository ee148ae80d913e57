/*
 * Checks the title's building blocks one by one: mode names byte for byte, CutUtf8 around its byte
 * limit, and two timers that are handed made-up tick counts, so no test waits for real time.
 */
#include "app/frame_timing.h"
#include "title/title_text.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleNames, HoldTheModeNamesInUtf8) {
    EXPECT_EQ(kMsaaModeNames[0], "MSAA off");
    // The "х" of the sample counts is the Cyrillic letter.
    EXPECT_EQ(kMsaaModeNames[3],
              "MSAA\xD1\x85"
              "8");
    EXPECT_EQ(kMsaaModeNames[4],
              "MSAA\xD1\x85"
              "16");
    EXPECT_EQ(kCullingModeNames[0], "\xD0\xBE\xD1\x82\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87\xD0\xB5\xD0\xBD\xD0\xB0");
    EXPECT_EQ(kCullingModeNames[2], "frustum-culling + nodes");
}

TEST(CutUtf8, StopsAtACharacterBoundary) {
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
    // Frames 1 to 59 and this one make 60, and 1000 ticks at 1000 a second complete the first
    // second.
    EXPECT_EQ(meter.OnFrame(1000, hz), 60);  // 60 frames since the first
    EXPECT_EQ(meter.OnFrame(1500, hz), 60);
    // The old rate is held at 1500; the frames at 1500 and 2000 then give the new second's 2.
    EXPECT_EQ(meter.OnFrame(2000, hz), 2);
}

TEST(IdleTimer, SkipsTheFirstCall) {
    IdleTimer timer;
    float dt = -1.0f;
    EXPECT_FALSE(timer.Step(5000, 1000, dt));
    // 250 ticks at 1000 a second are 0.25 s.
    EXPECT_TRUE(timer.Step(5250, 1000, dt));
    EXPECT_FLOAT_EQ(dt, 0.25f);
}

}  // namespace
