#pragma once
// GPU time of each pass of a frame, by GL_TIME_ELAPSED queries, for --bench.
// Results are read a few frames later, once the driver has them, so timing
// never waits for the GPU. Off (no query at all) unless enabled.
// llvmpipe's queries see only some of its work (a pass drawn into the same
// framebuffer as the next is rasterized later, at the flush), so "finish"
// also waits for each pass to end and takes its time on the clock.
#include <GL/glew.h>

#include <array>
#include <cstddef>

class FrameStats;

class PassTimer {
public:
    enum Pass {
        Sky,
        Scene,
        Resolve,
        HorizontalBlur,
        VerticalBlur,
        DepthOfField,
        Stretch,
        SinglePost,
        Present,
        PassCount
    };
    static constexpr std::array<const char*, PassCount> kNames = {
        "sky",     "scene",     "resolve", "horizontal blur", "vertical blur", "depth of field",
        "stretch", "post pass", "present"};

    bool enabled = false;
    bool finish = false;

    // Brackets one pass; passes never nest (one elapsed-time query at a time).
    void Begin(Pass pass);
    void End(FrameStats& stats);
    // After the frame's last pass: hands the results that have arrived to stats.
    void EndFrame(FrameStats& stats);

private:
    // Frames in flight before a query object is used again.
    static constexpr std::size_t kFrames = 4;
    std::array<std::array<GLuint, PassCount>, kFrames> queries{};
    std::array<std::array<bool, PassCount>, kFrames> pending{};
    std::size_t frame = 0;
    bool open = false;
    Pass openPass = Sky;
    double openSeconds = 0.0;
};

// Times the passes of one scope.
class PassScope {
public:
    PassScope(PassTimer& timer, FrameStats& stats, PassTimer::Pass pass) : timer(timer), stats(stats) {
        timer.Begin(pass);
    }
    ~PassScope() { timer.End(stats); }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    PassTimer& timer;
    FrameStats& stats;
};
