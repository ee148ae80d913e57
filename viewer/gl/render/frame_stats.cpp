/*
 * Gathers frame, culling, pass and scene figures into one series for the whole run and, after the
 * first mode change, also into one series per mode pair. OnFrameStart sets the rhythm: it closes
 * the previous interval, takes in the pending culling time and fixes the modes under which later
 * pass times and scene counts are filed. Culling time therefore has to be added before the frame
 * start it belongs to, and scene counts after it.
 */
#include "render/frame_stats.h"

#include "title/title_text.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

double FrameStats::Series::MeanFrameMs() const {
    if (frameMs.empty()) return 0.0;
    return std::accumulate(frameMs.begin(), frameMs.end(), 0.0) / double(frameMs.size());
}

double FrameStats::Series::Percentile(double fraction) const {
    if (frameMs.empty()) return 0.0;
    std::vector<float> sorted = frameMs;
    // nth_element reorders its range, hence the copy. Of 10 times, 0.5 picks rank 5 and 0.99 rank
    // 9; a fraction of 1 would give 10 and is clamped to 9.
    const std::size_t rank = std::min(sorted.size() - 1, std::size_t(fraction * double(sorted.size())));
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(rank), sorted.end());
    return sorted[rank];
}

double FrameStats::Series::MeanCullingMs() const {
    return cullingRuns ? cullingSeconds * 1000.0 / double(cullingRuns) : 0.0;
}

void FrameStats::Series::AddPass(PassSums& sums, const std::string& name, double ms) {
    // The linear search keeps the passes in the order they were first timed, which the report
    // follows; a map would sort them by name.
    auto found = std::find_if(sums.begin(), sums.end(), [&](const auto& pass) { return pass.first == name; });
    if (found == sums.end()) found = sums.insert(sums.end(), {name, {0.0, 0}});
    found->second.first += ms;
    ++found->second.second;
}

void FrameStats::AddPassTime(const std::string& name, double ms) {
    Series::AddPass(whole.passMs, name, ms);
    if (modesChanged) Series::AddPass(byMode[lastModes].passMs, name, ms);
}

void FrameStats::AddPassWallTime(const std::string& name, double ms) {
    Series::AddPass(whole.passWallMs, name, ms);
    if (modesChanged) Series::AddPass(byMode[lastModes].passWallMs, name, ms);
}

void FrameStats::AddSceneCounts(long long objects, long long draws, long long triangles) {
    auto add = [&](Series& series) {
        ++series.sceneFrames;
        series.sceneObjects += double(objects);
        series.sceneDraws += double(draws);
        series.sceneTriangles += double(triangles);
    };
    add(whole);
    if (modesChanged) add(byMode[lastModes]);
}

void FrameStats::OnFrameStart(double seconds, int msaaMode, int cullingMode) {
    ++frames;
    const std::pair<int, int> modes{msaaMode, cullingMode};
    // The interval ending here belongs to the previous frame, so it goes to lastModes. It is filed
    // before modesChanged can turn true, which leaves the interval that ends at the first change
    // in the warm-up.
    if (lastStart >= 0.0) {
        const auto ms = float((seconds - lastStart) * 1000.0);
        whole.frameMs.push_back(ms);
        if (modesChanged) byMode[lastModes].frameMs.push_back(ms);
        if (modes != lastModes) modesChanged = true;
    }
    whole.cullingSeconds += pendingCulling;
    whole.cullingRuns += pendingRuns;
    if (modesChanged) {
        // Culling ran ahead of this start for the frame now beginning, hence modes and not
        // lastModes. The entry exists from here on, so a pair whose first frame never ends is
        // reported with 0 frames.
        Series& series = byMode[modes];
        series.cullingSeconds += pendingCulling;
        series.cullingRuns += pendingRuns;
    }
    pendingCulling = 0.0;
    pendingRuns = 0;
    lastModes = modes;
    lastStart = seconds;
}

namespace {

std::string Line(const std::string& label, long long frames, const FrameStats::Series& s) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "%s: frames %lld, frame time mean %.3f ms, p50 %.3f ms, p99 %.3f ms; BuildVisibleList mean %.3f ms",
                  label.c_str(), frames, s.MeanFrameMs(), s.Percentile(0.5), s.Percentile(0.99), s.MeanCullingMs());
    return line;
}

void AddPassLine(std::vector<std::string>& lines, const std::string& prefix, const std::string& label,
                 const FrameStats::Series::PassSums& sums) {
    if (sums.empty()) return;
    std::string line = prefix + label + ":";
    // AddPass counts a time as soon as it creates an entry, so sum.second is at least 1 and the
    // division is defined.
    for (const auto& [name, sum] : sums) {
        char part[96];
        std::snprintf(part, sizeof part, "%s %s %.3f ms", line.back() == ':' ? "" : ",", name.c_str(),
                      sum.first / double(sum.second));
        line += part;
    }
    lines.push_back(line);
}

void AddPassLines(std::vector<std::string>& lines, const std::string& label, const FrameStats::Series& s) {
    AddPassLine(lines, "Bench passes", label, s.passMs);
    AddPassLine(lines, "Bench pass clock", label, s.passWallMs);
    if (s.sceneFrames == 0) return;
    char line[192];
    const double frames = double(s.sceneFrames);
    std::snprintf(line, sizeof line, "Bench scene%s: objects %.0f, draws %.0f, triangles %.0f a frame", label.c_str(),
                  s.sceneObjects / frames, s.sceneDraws / frames, s.sceneTriangles / frames);
    lines.push_back(line);
}

}  // namespace

std::vector<std::string> FrameStats::Report() const {
    std::vector<std::string> lines = {Line("Bench", frames, whole)};
    AddPassLines(lines, "", whole);
    for (const auto& [modes, series] : byMode) {
        const std::string label =
            "Bench [" + std::string(TitleName(kMsaaModeNames.data(), kMsaaModeNames.size(), modes.first)) + "][" +
            std::string(TitleName(kCullingModeNames.data(), kCullingModeNames.size(), modes.second)) + "]";
        // The count here is of finished intervals, while the whole run's line counts frame starts,
        // one more than its intervals.
        lines.push_back(Line(label, (long long)series.frameMs.size(), series));
        // Dropping the 5 letters of "Bench" leaves " [...][...]", which AddPassLine puts behind
        // its own prefix.
        AddPassLines(lines, label.substr(5), series);
    }
    return lines;
}
