#pragma once
// How town textures are filtered. Anisotropic filtering (8 taps) keeps
// slanted streets and walls crisp and is nearly free on graphics hardware; a
// software rasterizer runs it in its fragment code, and under multisampling it
// costs several times the whole frame, and twice the scene pass with one
// sample, so there the viewer filters trilinearly unless told otherwise.
#include <string>
#include <string_view>

enum class SamplingRequest { Auto, Anisotropic, Trilinear };

// "auto", "anisotropic" or "trilinear"; false for anything else.
bool ParseSamplingRequest(std::string_view text, SamplingRequest& request);

// Whether GL_RENDERER names a rasterizer that runs on the processor.
bool IsSoftwareRasterizer(std::string_view glRenderer);

struct SamplingChoice {
    float singleSampleAnisotropy = 8.0f;
    float multisampleAnisotropy = 8.0f;
    // The start-up line that says what was chosen and why.
    std::string line;

    float AnisotropyFor(int samples) const { return samples > 1 ? multisampleAnisotropy : singleSampleAnisotropy; }
};

SamplingChoice ChooseSampling(SamplingRequest request, std::string_view glRenderer);
