/*
 * Tests the timing rules of the link with made-up durations, so nothing sleeps and the results
 * don't depend on the machine. One part covers how silence adds up to a limit, the other how the
 * size of the next batch follows from the last reply.
 */
#include "link/batch_pace.h"
#include "link/silence_clock.h"

#include <gtest/gtest.h>

namespace {

using ms = std::chrono::milliseconds;

TEST(SilenceClock, CountsOnlyTheWaitsItAskedFor) {
    const struct {
        const char* name;
        std::vector<std::pair<int, int>> waits;  // asked, took
        int silent;
        bool expired;
    } cases[] = {
        {"waits add up", {{250, 250}, {250, 251}}, 500, false},
        {"the limit is reached", {{250, 250}, {250, 250}, {250, 250}, {250, 250}}, 1000, true},
        // Stopped for 15 s inside one wait: only its slice counts.
        {"a stall of our own", {{250, 15000}}, 250, false},
        {"a wait cut short", {{250, 40}}, 40, false},
    };
    for (const auto& c : cases) {
        SilenceClock clock(ms(1000), ms(250));
        // Each wait adds the smaller of asked and took: 250 of 251, 250 of 15000, 40 of 40.
        for (const auto& [asked, took] : c.waits) clock.Waited(ms(asked), ms(took));
        EXPECT_EQ(clock.Silent(), ms(c.silent)) << c.name;
        EXPECT_EQ(clock.Expired(), c.expired) << c.name;
    }
}

TEST(SilenceClock, AByteStartsTheCountAgainAndWaitsNeverPassTheLimit) {
    SilenceClock clock(ms(600), ms(250));
    EXPECT_EQ(clock.NextWait(), ms(250));
    clock.Waited(ms(250), ms(250));
    clock.Waited(ms(250), ms(250));
    // 500 of the 600 ms are used up, so the next wait is cut from 250 to the 100 left.
    EXPECT_EQ(clock.NextWait(), ms(100));
    clock.Heard();
    EXPECT_EQ(clock.Silent(), ms(0));
    EXPECT_EQ(clock.NextWait(), ms(250));
}

TEST(BatchPace, FollowsHowTheLastReplyCame) {
    const struct {
        const char* name;
        std::size_t current;
        int took;
        // Overrides the time: the lost row took 0 ms, which would otherwise count as quick and
        // double the batch.
        bool lost;
        std::size_t next;
    } cases[] = {
        {"quick: doubles", 64, 100, false, 128},
        {"quick: never past the most", 4096, 10, false, 4096},
        {"neither quick nor slow: stays", 256, 1500, false, 256},
        {"slow: halves", 256, 2500, false, 128},
        {"lost: halves", 256, 0, true, 128},
        {"never below the fewest", 4, 9000, false, kFewestNodesPerRequest},
        {"a stray size comes back within bounds", 0, 100, false, kFewestNodesPerRequest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextBatchNodes(c.current, 4096, ms(c.took), c.lost), c.next) << c.name;
}

}  // namespace
