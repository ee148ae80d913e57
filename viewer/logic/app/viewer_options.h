#pragma once
// The viewers' own command-line options (GLUT has taken its own before).
#include "app/texture_sampling.h"

#include <optional>
#include <string>

struct ViewerOptions {
    std::string serverHost = "127.0.0.1";
    int serverPort = 27000;
    long long frames = 0;    // 0: run until the window is closed
    std::string screenshot;  // empty: none
    bool bench = false;
    SamplingRequest sampling = SamplingRequest::Auto;
};

// Parses --server HOST:PORT, --frames N, --screenshot FILE.png, --bench and
// --sampling auto|anisotropic|trilinear.
// On a bad or unknown argument returns nothing and describes it in error.
std::optional<ViewerOptions> ParseViewerOptions(int argc, const char* const* argv, std::string& error);
