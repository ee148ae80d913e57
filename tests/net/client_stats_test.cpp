#include "client_stats.h"

#include <gtest/gtest.h>

namespace net {
namespace {

ClientStats AcceptedAt(int32_t ms) {
    ClientStats s;
    s.startMs = s.lastMs = ms;
    return s;
}

TEST(AddBytes, SameSecondAddsToOneSlot) {
    ClientStats s = AcceptedAt(1000);
    AddBytes(s, 1024, 1100);
    AddBytes(s, 2048, 1900);
    EXPECT_DOUBLE_EQ(s.totalKb, 3.0);
    EXPECT_DOUBLE_EQ(s.secondKb[0], 3.0);
    EXPECT_EQ(s.lastMs, 1900);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(s.secondKb[i], 0.0) << i;
}

TEST(AddBytes, ClearsTheSecondsSkippedSinceTheLastCount) {
    ClientStats s = AcceptedAt(0);
    for (int second = 0; second < 10; ++second) AddBytes(s, 1024, second * 1000 + 500);
    // Seconds 10, 11 and 12 reuse slots 0, 1 and 2; slots 0 and 1 held
    // seconds 0 and 1 and are cleared, slot 2 takes the new count.
    AddBytes(s, 4096, 12500);
    EXPECT_EQ(s.secondKb[0], 0.0);
    EXPECT_EQ(s.secondKb[1], 0.0);
    EXPECT_DOUBLE_EQ(s.secondKb[2], 4.0);
    for (int i = 3; i < 10; ++i) EXPECT_DOUBLE_EQ(s.secondKb[i], 1.0) << i;
    EXPECT_DOUBLE_EQ(s.totalKb, 14.0);
}

TEST(AddBytes, PauseOfTenSecondsClearsEverySlot) {
    ClientStats s = AcceptedAt(0);
    for (int second = 0; second < 5; ++second) AddBytes(s, 1024, second * 1000 + 100);
    AddBytes(s, 1024, 4100 + 10000);
    for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(s.secondKb[i], i == 4 ? 1.0 : 0.0) << i;
    EXPECT_DOUBLE_EQ(s.totalKb, 6.0);
}

TEST(AddBytes, JustUnderTenSecondsLandingOnTheSameSlotClearsNothing) {
    // From second 3.9 to 13.5 the slot is the same and the pause is short of
    // 10 s, so the old count stays and the new one adds to it.
    ClientStats s = AcceptedAt(0);
    AddBytes(s, 1024, 3900);
    AddBytes(s, 1024, 13500);
    EXPECT_DOUBLE_EQ(s.secondKb[3], 2.0);
}

TEST(Speed, SteadyTenKibEverySecondGivesEightPointOne) {
    ClientStats s = AcceptedAt(0);
    for (int second = 0; second < 10; ++second) AddBytes(s, 10 * 1024, second * 1000 + 500);
    EXPECT_NEAR(Speed(s, 9600), 8.1, 1e-9);
}

TEST(Speed, LeavesOutTheCurrentSecondAndWeighsTheOldestLeast) {
    ClientStats s = AcceptedAt(0);
    AddBytes(s, 100 * 1024, 500);  // second 0
    EXPECT_EQ(Speed(s, 900), 0.0);
    EXPECT_NEAR(Speed(s, 1100), 100 * 0.17, 1e-9);
    EXPECT_NEAR(Speed(s, 9100), 100 * 0.01, 1e-9);
    EXPECT_EQ(Speed(s, 10100), 0.0);
}

TEST(Speed, DoesNotChangeTheRecord) {
    ClientStats s = AcceptedAt(0);
    AddBytes(s, 1024, 500);
    Speed(s, 5000);
    EXPECT_EQ(s.lastMs, 500);
    EXPECT_DOUBLE_EQ(s.secondKb[0], 1.0);
}

TEST(Speed, NewClientShowsZero) { EXPECT_EQ(Speed(AcceptedAt(777), 777), 0.0); }

}  // namespace
}  // namespace net
