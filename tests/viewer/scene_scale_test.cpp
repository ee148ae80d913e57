#include "app/scene_scale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr const char* kSoftware = "llvmpipe (LLVM 15.0.6, 256 bits)";

TEST(SceneScale, RequestsAndTheStartUpLine) {
    const struct {
        const char* text;
        bool valid, adaptive;
        float fixed;
    } requests[] = {{"auto", true, true, 1.0f},   {"0.5", true, false, 0.5f},  {"1", true, false, 1.0f},
                    {"0.25", true, false, 0.25f}, {"0.2", false, true, 1.0f},  {"1.5", false, true, 1.0f},
                    {"", false, true, 1.0f},      {"0.5x", false, true, 1.0f}, {"nan", false, true, 1.0f}};
    for (const auto& r : requests) {
        SceneScaleRequest request;
        EXPECT_EQ(ParseSceneScaleRequest(r.text, request), r.valid) << r.text;
        EXPECT_EQ(request.adaptive, r.adaptive) << r.text;
        EXPECT_EQ(request.fixed, r.fixed) << r.text;
    }
    const SceneScale software(SceneScaleRequest{}, kSoftware);
    EXPECT_TRUE(software.Adaptive());
    EXPECT_NE(software.Line().find("software rasterizer"), std::string::npos) << software.Line();
    EXPECT_NE(software.Line().find("--scene-scale 1"), std::string::npos) << software.Line();
    const SceneScale hardware(SceneScaleRequest{}, "AMD Radeon RX 6600");
    EXPECT_FALSE(hardware.Adaptive());
    EXPECT_EQ(hardware.Scale(), 1.0f);
    const SceneScale forced(SceneScaleRequest{false, 0.6f}, kSoftware);
    EXPECT_FALSE(forced.Adaptive());
    EXPECT_EQ(forced.Scale(), 0.6f);
    EXPECT_EQ(forced.Line(), "Scene resolution: 60 % of the window (forced by --scene-scale)");
}

// Windows of frames at one time each; the scale after each window.
std::vector<float> Windows(SceneScale& scale, const std::vector<float>& windowMs) {
    std::vector<float> after;
    for (float ms : windowMs) {
        for (int i = 0; i < SceneScale::kWindow; ++i) scale.OnFrame(ms);
        after.push_back(scale.Scale());
    }
    return after;
}

TEST(SceneScale, FallsAtOnceRisesStepByStepAndStaysWithinItsBounds) {
    SceneScale scale(SceneScaleRequest{}, kSoftware);
    // 100 ms: the pixels' share says 0.57 of the size; the next window settles.
    EXPECT_EQ(Windows(scale, {100.0f, 100.0f}), (std::vector<float>{0.55f, 0.55f}));
    // Still 100 ms: 0.32 asked for, the smallest given.
    EXPECT_EQ(Windows(scale, {100.0f, 100.0f}), (std::vector<float>{0.4f, 0.4f}));
    EXPECT_EQ(Windows(scale, {100.0f}), std::vector<float>{0.4f}) << "never below the smallest";
    // Within the band: no change; well below it: up a step, a window to settle, the next.
    const std::vector<float> rising = Windows(scale, {30.0f, 10.0f, 10.0f, 10.0f});
    EXPECT_EQ(rising[0], 0.4f);
    EXPECT_NEAR(rising[1], 0.45f, 1e-6f);
    EXPECT_NEAR(rising[2], 0.45f, 1e-6f);
    EXPECT_NEAR(rising[3], 0.5f, 1e-6f);
    const std::vector<float> up = Windows(scale, std::vector<float>(21, 10.0f));
    EXPECT_NEAR(up.back(), 1.0f, 1e-6f) << "never above the window's size";
    // Slightly over the budget: one step down (once the fast aim has given up,
    // as the next test's table shows).
    EXPECT_NEAR(Windows(scale, {40.0f, 40.0f, 25.0f, 25.0f, 40.0f, 40.0f, 36.0f}).back(), 0.95f, 1e-6f);
    // A single slow frame among quick ones does not move the median.
    SceneScale steady(SceneScaleRequest{}, kSoftware);
    for (int i = 0; i < SceneScale::kWindow * 4; ++i) EXPECT_FALSE(steady.OnFrame(i % 12 == 0 ? 500.0f : 15.0f));
    EXPECT_EQ(steady.Scale(), 1.0f);
}

// Which frame time the scale aims at: sixty frames a second while that
// leaves at least kFastSmallest of the window, else thirty.
TEST(SceneScale, AimsAtSixtyWhileTheShareAllowsElseAtThirty) {
    const struct {
        const char* what;
        std::vector<float> windowMs, scales;
        float aimMs;
    } cases[] = {
        {"two cores: the fast aim would need less than its share, so thirty at once (as before)",
         {100.0f, 100.0f, 100.0f}, {0.55f, 0.55f, 0.4f}, 33.0f},
        {"five cores: sixty reached above the fast aim's share", {30.0f, 30.0f, 16.5f}, {0.7f, 0.7f, 0.7f}, 16.7f},
        {"down to the share, still slow there: back to the scale it came from, then thirty's steps",
         {40.0f, 40.0f, 25.0f, 25.0f, 40.0f, 40.0f, 36.0f}, {0.6f, 0.6f, 0.45f, 0.45f, 1.0f, 1.0f, 0.95f}, 33.0f},
        {"under thirty's aim, a frame that fits sixty at a large share takes the fast aim again",
         {100.0f, 100.0f, 12.0f, 12.0f, 10.0f}, {0.55f, 0.55f, 0.55f, 0.55f, 0.6f}, 16.7f},
        {"under thirty's aim below the share, quick frames only step up", {100.0f, 100.0f, 100.0f, 100.0f, 10.0f},
         {0.55f, 0.55f, 0.4f, 0.4f, 0.45f}, 33.0f},
        {"the fast aim within its band keeps the scale", {16.0f, 13.0f}, {1.0f, 1.0f}, 16.7f},
        {"a median just over thirty's aim brings the scale down, so it settles within the budget",
         {100.0f, 100.0f, 30.0f, 34.0f}, {0.55f, 0.55f, 0.55f, 0.5f}, 33.0f},
        {"under the fast aim, quick frames step up one at a time", {30.0f, 30.0f, 5.0f, 5.0f, 5.0f},
         {0.7f, 0.7f, 0.75f, 0.75f, 0.8f}, 16.7f},
    };
    for (const auto& c : cases) {
        SceneScale scale(SceneScaleRequest{}, kSoftware);
        const std::vector<float> after = Windows(scale, c.windowMs);
        ASSERT_EQ(after.size(), c.scales.size()) << c.what;
        for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], c.scales[i], 1e-5f) << c.what << ", window " << i;
        EXPECT_EQ(scale.AimMs(), c.aimMs) << c.what;
    }
    const SceneScale software(SceneScaleRequest{}, kSoftware);
    EXPECT_NE(software.Line().find("within 16.7 ms while that leaves at least 45 % of it, else within 33 ms"),
              std::string::npos)
        << software.Line();
}

// Machines as frame time = fixed part + pixels' part x scale^2, after a slow
// spell of 60 ms frames (the town streaming in) that makes the fast aim give
// up: where the cores allow sixty at a large share it is tried again and
// holds; where they do not, the tries grow rare and the picture ends where
// the thirty-a-second aim puts it.
TEST(SceneScale, TriesTheFastAimAgainAfterASlowSpellLessOftenEachTime) {
    const struct {
        const char* what;
        float fixedMs, pixelsMs;
        float aimMs, scale;  // where it settles
    } machines[] = {
        {"five cores: 12 + 12 s^2 ms", 12.0f, 12.0f, 16.7f, 0.6f},
        {"five cores, half the window just over sixty's aim: 3 + 56 s^2 ms", 3.0f, 56.0f, 16.7f, 0.45f},
        {"two cores: 16 + 60 s^2 ms", 16.0f, 60.0f, 33.0f, 0.5f},
        {"in between: 20 + 12 s^2 ms, thirty where the slow spell left it", 20.0f, 12.0f, 33.0f, 0.7f},
    };
    for (const auto& m : machines) {
        SceneScale scale(SceneScaleRequest{}, kSoftware);
        for (int window = 0; window < 5; ++window)
            for (int i = 0; i < SceneScale::kWindow; ++i) scale.OnFrame(60.0f);
        int changes = 0, settled = 0;
        for (int window = 0; window < 2000; ++window) {
            const float s = scale.Scale();
            bool changed = false;
            for (int i = 0; i < SceneScale::kWindow; ++i) changed |= scale.OnFrame(m.fixedMs + m.pixelsMs * s * s);
            if (window < 1000) continue;
            changes += changed;
            settled += scale.AimMs() == m.aimMs && std::fabs(scale.Scale() - m.scale) < 1e-5f;
        }
        EXPECT_GE(settled, 980) << m.what << ": windows of the last thousand at the aim and scale expected";
        EXPECT_LE(changes, 8) << m.what << ": in the last thousand windows the tries are rare";
    }
}

TEST(SceneScale, AFixedScaleNeverMoves) {
    SceneScale fixed(SceneScaleRequest{false, 0.75f}, kSoftware);
    EXPECT_EQ(Windows(fixed, {200.0f, 5.0f}), (std::vector<float>{0.75f, 0.75f}));
    EXPECT_EQ(ScaledSize(800, 0.75f), 600);
    EXPECT_EQ(ScaledSize(1, 0.25f), 1) << "at least a pixel";
}

}  // namespace
