#pragma once
// Frame times and culling times of a run, for the --bench report.
#include <cstdint>
#include <string>
#include <vector>

class FrameStats {
public:
    // Called at the start of every frame with a clock in seconds.
    void OnFrameStart(double seconds);
    void AddCullingTime(double seconds) { cullingSeconds += seconds; ++cullingRuns; }

    // "Bench: frames %lld, frame time mean %.3f ms, p50 %.3f ms, p99 %.3f ms;
    // BuildVisibleList mean %.3f ms"
    std::string Report() const;

    long long Frames() const { return frames; }
    // The frame time (ms) below which a fraction of the frames lie.
    double Percentile(double fraction) const;
    double MeanFrameMs() const;

private:
    long long frames = 0;
    double lastStart = -1.0;
    std::vector<float> frameMs;
    double cullingSeconds = 0.0;
    long long cullingRuns = 0;
};
