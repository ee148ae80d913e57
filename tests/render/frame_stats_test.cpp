/*
 * Checks the statistics gathered over a run and the text lines made from them. OnFrameStart ends
 * the previous frame and opens one in the given pair of modes; times and counts added after it
 * belong to that frame's mode. The whole run takes in everything, while the series by mode begin
 * only at the first change of mode, which keeps the warm-up out of them.
 */
#include <gtest/gtest.h>

#include "render/frame_stats.h"

namespace {

TEST(FrameStats, WholeRunAndModesAfterTheFirstChange) {
    FrameStats stats;
    double t = 0.0;
    // Warm-up in the start-up modes: 10 ms frames.
    for (int i = 0; i < 5; ++i, t += 0.010) stats.OnFrameStart(t, 3, 2);
    // MSAA off: 100 frames of 1..100 ms, each after a culling pass of 2 ms.
    for (int i = 1; i <= 100; ++i) {
        stats.AddCullingTime(0.002);
        stats.OnFrameStart(t, 0, 2);
        // Time moves on after the start, so frame i lasts i ms and is measured when the next one
        // starts.
        t += 0.001 * i;
    }
    // Ends the 100 ms frame and opens one that nothing ends. That is why 106 starts give 105 times
    // and the series of mode {3, 2} exists but is empty.
    stats.OnFrameStart(t, 3, 2);

    EXPECT_EQ(stats.Frames(), 106);
    EXPECT_EQ(stats.Whole().frameMs.size(), 105u);
    ASSERT_EQ(stats.ByMode().size(), 2u);
    const FrameStats::Series& off = stats.ByMode().at({0, 2});
    ASSERT_EQ(off.frameMs.size(), 100u) << "the warm-up frames are not the mode's";
    EXPECT_NEAR(off.MeanFrameMs(), 50.5, 1e-3);
    // A percentile is one of the measured times, not a blend of two: in the sorted 1 to 100 ms,
    // index 50 holds 51 and index 99 holds 100.
    EXPECT_NEAR(off.Percentile(0.5), 51.0, 1e-3);
    EXPECT_NEAR(off.Percentile(0.99), 100.0, 1e-3);
    EXPECT_NEAR(off.MeanCullingMs(), 2.0, 1e-9);
    EXPECT_TRUE(stats.ByMode().at({3, 2}).frameMs.empty());

    const std::vector<std::string> report = stats.Report();
    ASSERT_EQ(report.size(), 3u);
    // Calling rfind with position 0 matches only at the start of the line, so this compares a
    // prefix.
    EXPECT_EQ(report[0].rfind("Bench: frames 106, frame time mean ", 0), 0u) << report[0];
    EXPECT_EQ(report[1].rfind("Bench [MSAA off][frustum-culling + nodes]: frames 100, frame time mean 50.500 ms, "
                              "p50 51.000 ms, p99 100.000 ms; BuildVisibleList mean 2.000 ms",
                              0),
              0u)
        << report[1];
}

TEST(FrameStats, PassTimesFollowTheirModeAndKeepTheirOrder) {
    FrameStats stats;
    stats.OnFrameStart(0.0, 3, 2);
    stats.AddPassTime("scene", 30.0);  // warm-up: the whole run only
    stats.OnFrameStart(0.1, 0, 2);
    for (double ms : {10.0, 20.0}) {
        stats.AddPassTime("scene", ms);
        stats.AddPassTime("sky", 1.5);
    }
    const std::vector<std::string> report = stats.Report();
    ASSERT_EQ(report.size(), 4u);
    // The whole run averages (30 + 10 + 20) / 3 = 20 ms; the mode's line leaves out the warm-up's
    // 30 and gives 15.
    EXPECT_EQ(report[1], "Bench passes: scene 20.000 ms, sky 1.500 ms");
    EXPECT_EQ(report[3], "Bench passes [MSAA off][frustum-culling + nodes]: scene 15.000 ms, sky 1.500 ms");
}

TEST(FrameStats, SceneCountsAreMeansAFrameOfTheirMode) {
    FrameStats stats;
    stats.OnFrameStart(0.0, 3, 2);
    stats.AddSceneCounts(1000, 100, 90000);  // warm-up: the whole run only
    stats.OnFrameStart(0.1, 0, 2);
    stats.AddSceneCounts(10, 3, 1000);
    stats.OnFrameStart(0.2, 0, 2);
    stats.AddSceneCounts(20, 5, 2000);
    const std::vector<std::string> report = stats.Report();
    ASSERT_EQ(report.size(), 4u);
    // Means are printed as whole numbers: (1000 + 10 + 20) / 3 = 343.3 becomes 343.
    EXPECT_EQ(report[1], "Bench scene: objects 343, draws 36, triangles 31000 a frame");
    EXPECT_EQ(report[3], "Bench scene [MSAA off][frustum-culling + nodes]: objects 15, draws 4, triangles 1500 a frame");
}

// With no frames the means and percentiles print as zero, and there are no lines for passes, scene
// counts or modes.
TEST(FrameStats, EmptyRunReportsZeros) {
    FrameStats stats;
    EXPECT_EQ(stats.Report(), std::vector<std::string>{"Bench: frames 0, frame time mean 0.000 ms, p50 0.000 ms, "
                                                       "p99 0.000 ms; BuildVisibleList mean 0.000 ms"});
}

}  // namespace
