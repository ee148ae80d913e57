#pragma once
// The viewers' own command-line options.
#include <optional>
#include <string>
#include <string_view>

struct ViewerOptions {
    std::string serverHost = "127.0.0.1";
    int serverPort = 27000;
    long long frames = 0;    // 0: run until the window is closed
    std::string screenshot;  // empty: none
    bool bench = false;
    bool verbose = false;  // the shader log on the console instead of in a file
};

// GLUT's options that take a value, and ours: the word after one of them is never an option.
inline constexpr std::string_view kViewerValueOptions[] = {"--server", "--frames", "--screenshot", "-display",
                                                           "-geometry"};

// Parses --server HOST:PORT, --frames N, --screenshot FILE.png, --bench and
// --verbose, passing over GLUT's own options, so that it can run before the
// display is opened.
// On a bad or unknown argument returns nothing and describes it in error.
std::optional<ViewerOptions> ParseViewerOptions(int argc, const char* const* argv, std::string& error);

// The answer to --help: usage, what the edition does (summary), every option.
std::string ViewerHelpText(std::string_view program, std::string_view summary);

// The file the shader log goes to without --verbose, in the working directory.
std::string ShaderLogName(std::string_view program);
