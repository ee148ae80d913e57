/*
 * Collects the intervals between frame starts and the culling times of a run, and condenses them
 * into one report line. Each start closes the frame before it, so n starts store n - 1 intervals.
 */
#include "render/FrameStats.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

void FrameStats::OnFrameStart(double seconds)
{
    ++frames;
    if (lastStart >= 0.0)
        frameMs.push_back(float((seconds - lastStart) * 1000.0));
    lastStart = seconds;
}

double FrameStats::Percentile(double fraction) const
{
    if (frameMs.empty())
        return 0.0;
    std::vector<float> sorted = frameMs;
    // The clamp keeps a fraction of 1 from indexing past the end: with 4 times, 0.5 picks index 2,
    // 0.99 picks 3 and 1.0 also picks 3.
    const std::size_t rank = std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(rank), sorted.end());
    return sorted[rank];
}

double FrameStats::MeanFrameMs() const
{
    if (frameMs.empty())
        return 0.0;
    return std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / double(frameMs.size());
}

std::string FrameStats::Report() const
{
    char line[200];
    const double cullingMs = cullingRuns ? cullingSeconds * 1000.0 / double(cullingRuns) : 0.0;
    std::snprintf(line, sizeof line,
                  "Bench: frames %lld, frame time mean %.3f ms, p50 %.3f ms, p99 %.3f ms; BuildVisibleList mean %.3f ms",
                  frames, MeanFrameMs(), Percentile(0.5), Percentile(0.99), cullingMs);
    return line;
}
