#pragma once
// Frame times and culling times of a run, for the --bench report: over the
// whole run, and per pair of anti-aliasing and culling modes once the modes
// have been changed (frames before the first change are the warm-up).
#include <map>
#include <string>
#include <utility>
#include <vector>

class FrameStats {
public:
    struct Series {
        std::vector<float> frameMs;
        double cullingSeconds = 0.0;
        long long cullingRuns = 0;

        double MeanFrameMs() const;
        // The frame time (ms) below which the given fraction of frames lie.
        double Percentile(double fraction) const;
        double MeanCullingMs() const;
        // GPU time of each pass (by its name, in the order first timed): sum in ms and frames.
        using PassSums = std::vector<std::pair<std::string, std::pair<double, long long>>>;
        PassSums passMs;
        // The same waited for and taken on the clock (--pass-times).
        PassSums passWallMs;
        static void AddPass(PassSums& sums, const std::string& name, double ms);
        // What the scene pass drew, summed over its frames.
        long long sceneFrames = 0;
        double sceneObjects = 0.0, sceneDraws = 0.0, sceneTriangles = 0.0;
    };

    // The culling pass of the coming frame took this long.
    void AddCullingTime(double seconds) {
        pendingCulling += seconds;
        ++pendingRuns;
    }
    // A pass of a recent frame took this long on the GPU. Timer results come
    // a few frames late, so the few frames after a mode change count the
    // previous mode's passes; over seconds in one mode that does not show.
    void AddPassTime(const std::string& name, double ms);
    void AddPassWallTime(const std::string& name, double ms);
    // The scene pass of the current frame drew this many objects and
    // triangles in this many draw calls.
    void AddSceneCounts(long long objects, long long draws, long long triangles);
    // At the start of every frame: a clock in seconds and the frame's modes.
    void OnFrameStart(double seconds, int msaaMode, int cullingMode);

    // "Bench: frames %lld, frame time mean %.3f ms, p50 %.3f ms, p99 %.3f ms;
    // BuildVisibleList mean %.3f ms", then one such line a mode pair; each
    // followed, where passes were timed, by "Bench passes[...]: NAME %.3f ms, ..."
    // and, where they were waited for, "Bench pass clock[...]: NAME %.3f ms, ...",
    // and, where the scene was drawn, "Bench scene[...]: objects %.0f, draws %.0f,
    // triangles %.0f a frame".
    std::vector<std::string> Report() const;

    long long Frames() const { return frames; }
    const Series& Whole() const { return whole; }
    const std::map<std::pair<int, int>, Series>& ByMode() const { return byMode; }

private:
    long long frames = 0;
    double lastStart = -1.0;
    std::pair<int, int> lastModes{-1, -1};
    bool modesChanged = false;
    double pendingCulling = 0.0;
    long long pendingRuns = 0;
    Series whole;
    std::map<std::pair<int, int>, Series> byMode;
};
