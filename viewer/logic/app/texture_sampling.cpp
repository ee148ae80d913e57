/*
 * Picks the texture anisotropy for single-sample and multisample modes, with a line of text that
 * explains the choice. A forced request wins; with auto the GL renderer string decides, and a
 * software rasterizer gets trilinear sampling.
 */
#include "app/texture_sampling.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

constexpr float kAnisotropic = 8.0f;
constexpr float kTrilinear = 1.0f;

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Taken as unsigned char because std::tolower is undefined for negative values other than EOF.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

}  // namespace

// Matches exact, lower-case words; on anything else it returns false and leaves request as it was.
bool ParseSamplingRequest(std::string_view text, SamplingRequest& request) {
    if (text == "auto") {
        request = SamplingRequest::Auto;
    } else if (text == "anisotropic") {
        request = SamplingRequest::Anisotropic;
    } else if (text == "trilinear") {
        request = SamplingRequest::Trilinear;
    } else {
        return false;
    }
    return true;
}

// Looks for the names anywhere in the string, ignoring case, so "Mesa LLVMpipe" matches through
// "llvmpipe".
bool IsSoftwareRasterizer(std::string_view glRenderer) {
    static constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast", "software"};
    const std::string lower = Lower(glRenderer);
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&lower](std::string_view name) { return lower.find(name) != std::string::npos; });
}

SamplingChoice ChooseSampling(SamplingRequest request, std::string_view glRenderer) {
    SamplingChoice choice;
    const std::string renderer = glRenderer.empty() ? std::string("unknown renderer") : std::string(glRenderer);
    switch (request) {
        case SamplingRequest::Anisotropic:
            // Sets no anisotropy itself: both values stay as SamplingChoice initialises them.
            choice.line = "Texture sampling: anisotropic x8 in every mode (forced by --sampling anisotropic)";
            break;
        case SamplingRequest::Trilinear:
            choice.singleSampleAnisotropy = choice.multisampleAnisotropy = kTrilinear;
            choice.line = "Texture sampling: trilinear in every mode (forced by --sampling trilinear)";
            break;
        case SamplingRequest::Auto:
            if (IsSoftwareRasterizer(glRenderer)) {
                choice.singleSampleAnisotropy = choice.multisampleAnisotropy = kTrilinear;
                choice.line = "Texture sampling: trilinear in every mode: " + renderer +
                              " is a software rasterizer, on which anisotropy costs several times the frame with "
                              "MSAA and twice the scene without (--sampling anisotropic to keep it)";
            } else {
                choice.multisampleAnisotropy = kAnisotropic;
                choice.line = "Texture sampling: anisotropic x8 in every mode on " + renderer;
            }
            break;
    }
    return choice;
}
