#pragma once
// The viewers' own command-line options, read before the display is opened.
#include "app/scene_scale.h"
#include "app/texture_sampling.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Where the camera starts instead of its defaults: target on the ground and the orbit.
struct CameraStart {
    float targetX = 0, targetZ = 0;
    float distance = 30, yaw = 111, pitch = 21;
};

struct ViewerOptions {
    std::string serverHost = "127.0.0.1";
    int serverPort = 27000;
    long long frames = 0;    // 0: run until the window is closed
    std::string screenshot;  // empty: none
    bool bench = false;
    bool passTimes = false;  // with bench: every pass finished and timed by the clock
    SamplingRequest sampling = SamplingRequest::Auto;
    SceneScaleRequest sceneScale;
    // vexo_9: the most objects its store holds before it lets far nodes go.
    std::size_t budget = 50000;
    bool verbose = false;               // the shader log on the console instead of in a file
    std::optional<CameraStart> camera;  // none: the camera's defaults
    bool statusLine = true;             // --no-status: no status line in the window
    bool depthOfField = true;           // vexo_9: --no-dof starts with it off (key '4' turns it)
};

// The options only some editions read; an edition that does not read one
// refuses it and leaves it out of its --help.
struct EditionOptionSet {
    bool sampling = true;  // the multisampled editions
    bool budget = true;    // the streaming editions' stores
    bool depthOfField = true;  // the edition with the blur and depth-of-field chain (--no-dof)
    bool statusLine = true;    // the edition that draws a status line (--no-status)
};

// GLUT's options that take a value, and ours: the word after one of them is never an option.
inline constexpr std::string_view kViewerValueOptions[] = {"--server",      "--frames", "--screenshot",
                                                           "--sampling",    "--budget", "--camera",
                                                           "--scene-scale", "-display", "-geometry"};

// Parses --server HOST:PORT, --frames N, --screenshot FILE.png, --bench, --pass-times,
// --sampling auto|anisotropic|trilinear, --scene-scale auto|SHARE (these two
// with set.sampling), --budget N (only where set has it), --camera X,Z,DISTANCE,YAW,PITCH,
// --no-dof and --no-status (where set has them) and --verbose, passing over
// GLUT's own options, so that it can
// run before the display is opened. On a bad or unknown argument, or
// --screenshot without --frames, returns nothing and describes it in error.
std::optional<ViewerOptions> ParseViewerOptions(int argc, const char* const* argv, std::string& error,
                                                EditionOptionSet set = {});

// The answer to --help: usage, what the edition does (summary), every option it reads.
std::string ViewerHelpText(std::string_view program, std::string_view summary, EditionOptionSet set = {});

// The file the shader log goes to without --verbose, in the working directory.
std::string ShaderLogName(std::string_view program);
