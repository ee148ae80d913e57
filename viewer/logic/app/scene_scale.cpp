#include "app/scene_scale.h"

#include "app/texture_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

bool ParseSceneScaleRequest(std::string_view text, SceneScaleRequest& request) {
    if (text == "auto") {
        request = SceneScaleRequest{};
        return true;
    }
    const std::string value(text);
    char* end = nullptr;
    const float share = std::strtof(value.c_str(), &end);
    if (value.empty() || end != value.c_str() + value.size() || !(share >= 0.25f && share <= 1.0f)) return false;
    request.adaptive = false;
    request.fixed = share;
    return true;
}

SceneScale::SceneScale(SceneScaleRequest request, std::string_view glRenderer) {
    char percent[16];
    if (!request.adaptive) {
        scale = request.fixed;
        std::snprintf(percent, sizeof percent, "%.0f %%", double(scale) * 100.0);
        line = std::string("Scene resolution: ") + percent + " of the window (forced by --scene-scale)";
        return;
    }
    const std::string renderer = glRenderer.empty() ? std::string("unknown renderer") : std::string(glRenderer);
    if (!IsSoftwareRasterizer(glRenderer)) {
        line = "Scene resolution: the window's on " + renderer;
        return;
    }
    adaptive = true;
    std::snprintf(percent, sizeof percent, "%.0f %%", double(kSmallest) * 100.0);
    char fastPercent[16];
    std::snprintf(fastPercent, sizeof fastPercent, "%.0f %%", double(kFastSmallest) * 100.0);
    char aims[160];
    std::snprintf(aims, sizeof aims, "as keeps a frame within %.1f ms while that leaves at least %s of it, else within %.0f ms",
                  double(kFastBudgetMs), fastPercent, double(kBudgetMs));
    line = "Scene resolution: from " + std::string(percent) + " to all of the window, " + aims + ": " + renderer +
           " is a software rasterizer, which shades every pixel on the processor (--scene-scale 1 keeps the "
           "window's size)";
}

namespace {

// Down at once by as much as the pixels' share of the time asks (as if it
// were all of it), up one step at a time; the bounds lie apart by more
// than a step's worth, so that the scale does not swing between two. Down
// as soon as the median passes the aim: a margin above it would let the
// median frame settle over the budget.
float Adapted(float scale, float medianMs, float aimMs) {
    if (medianMs > aimMs)
        return std::floor(scale * std::sqrt(aimMs / medianMs) / SceneScale::kStep + 1e-3f) * SceneScale::kStep;
    if (medianMs < aimMs * 0.7f) return std::min(1.0f, std::round((scale + SceneScale::kStep) / SceneScale::kStep) * SceneScale::kStep);
    return scale;
}

}  // namespace

bool SceneScale::OnFrame(float frameMs) {
    if (!adaptive) return false;
    recent.push_back(frameMs);
    if (int(recent.size()) < kWindow) return false;
    std::nth_element(recent.begin(), recent.begin() + kWindow / 2, recent.end());
    const float median = recent[kWindow / 2];
    lastMedian = median;
    recent.clear();
    if (settling) {
        settling = false;
        return false;
    }
    float next = scale;
    if (fast) {
        next = Adapted(scale, median, kFastBudgetMs);
        if (next < kFastSmallest - 1e-3f) {
            fast = false;
            steadyWindows = 0;
            if (retrying) retryWindows = std::min(retryWindows * 2, kMostRetryWindows);
            retrying = false;
            // Back to the sharper scale the fast aim came down from, to
            // start from there; or, already there, the slower aim's own step.
            next = fallback > scale ? fallback : std::max(kSmallest, Adapted(scale, median, kBudgetMs));
        } else {
            fallback = std::max(fallback, next);
        }
    } else if (median <= kFastBudgetMs && scale >= kFastSmallest - 1e-3f) {
        // The frame already fits the fast aim at a share it allows.
        fast = true;
        retrying = false;
        retryWindows = kRetryWindows;
        fallback = scale;
        next = Adapted(scale, median, kFastBudgetMs);
    } else if (++steadyWindows >= retryWindows) {
        fast = true;
        retrying = true;
        fallback = scale;
        next = std::max(kFastSmallest, Adapted(scale, median, kFastBudgetMs));
    } else {
        next = std::max(kSmallest, Adapted(scale, median, kBudgetMs));
    }
    if (next == scale) return false;
    scale = next;
    settling = true;
    return true;
}

int ScaledSize(int size, float scale) { return std::max(1, int(std::lround(float(size) * scale))); }
