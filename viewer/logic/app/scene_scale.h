#pragma once
// The share of the window's width and height the scene and the post chain
// are drawn at. On a software rasterizer every pixel is shaded by the
// processor: there the scale adapts to the frame times, so that a frame fits
// its budget on a small machine, and the last pass stretches the picture over
// the window. On graphics hardware the picture keeps the window's size.
#include <string>
#include <string_view>
#include <vector>

// "auto", or a fixed share from 0.25 to 1 ("1" keeps the window's size).
struct SceneScaleRequest {
    bool adaptive = true;
    float fixed = 1.0f;
};
bool ParseSceneScaleRequest(std::string_view text, SceneScaleRequest& request);

// The scale first aims at a frame of kFastBudgetMs (sixty a second) as long as
// that leaves at least kFastSmallest of the window's size; where it cannot, it
// aims at kBudgetMs, so that a small machine keeps the sharper picture of
// thirty frames a second rather than a blurred one at sixty.
class SceneScale {
public:
    static constexpr float kBudgetMs = 33.0f;
    static constexpr float kFastBudgetMs = 16.7f;
    // Five cores' llvmpipe took 17-18 ms at half the size at the heavier
    // start views, just over the aim; 45 % holds it there.
    static constexpr float kFastSmallest = 0.45f;
    // Windows the thirty-a-second aim holds before the fast aim is tried
    // again (a slow spell, such as the town streaming in, may have made it
    // give up); doubled after each try that fails, up to kMostRetryWindows.
    static constexpr int kRetryWindows = 10;
    static constexpr int kMostRetryWindows = 640;
    // Two fifths: at half the size, the pixels of two cores' llvmpipe were
    // still over the budget at the heavier start views and on a walk.
    static constexpr float kSmallest = 0.4f;
    // Fine enough that the frame settles near its aim: a step costs a fifth
    // to a quarter more pixels at the small shares.
    static constexpr float kStep = 0.05f;
    // Frames a decision takes: their median frame time is what counts.
    static constexpr int kWindow = 12;

    // Adapts on a software rasterizer unless a fixed share is asked for.
    SceneScale(SceneScaleRequest request, std::string_view glRenderer);

    float Scale() const { return scale; }
    bool Adaptive() const { return adaptive; }
    // The frame time the scale aims at now.
    float AimMs() const { return fast ? kFastBudgetMs : kBudgetMs; }
    // The start-up line: what was chosen and why.
    const std::string& Line() const { return line; }
    // A frame took this long; true when the scale changed with it. After a
    // change the next window is let pass (the buffers are new, the modes may
    // have changed) before the next decision.
    bool OnFrame(float frameMs);
    // The median of the last window decided on (0 before the first).
    float LastMedianMs() const { return lastMedian; }

private:
    float scale = 1.0f;
    bool adaptive = false;
    bool settling = false;
    bool fast = true;
    // Where the thirty-a-second aim takes over when the fast aim gives up:
    // the largest scale the fast aim held.
    float fallback = 1.0f;
    bool retrying = false;
    int steadyWindows = 0;
    int retryWindows = kRetryWindows;
    std::vector<float> recent;
    float lastMedian = 0.0f;
    std::string line;
};

// A size scaled by the share, at least 1 pixel.
int ScaledSize(int size, float scale);
