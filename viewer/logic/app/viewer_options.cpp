#include "app/viewer_options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

template <class T>
bool ParseNumber(std::string_view text, T& value, T min, T max) {
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
    value = v;
    return true;
}

// GLUT's own, which glutInit takes; they are read here only to be passed over.
bool IsGlutOption(std::string_view arg) {
    for (const char* flag : {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"})
        if (arg == flag) return true;
    return false;
}
bool IsGlutValueOption(std::string_view arg) { return arg == "-display" || arg == "-geometry"; }

}  // namespace

std::optional<ViewerOptions> ParseViewerOptions(int argc, const char* const* argv, std::string& error) {
    ViewerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (IsGlutOption(arg)) {
            continue;
        } else if (IsGlutValueOption(arg) && hasValue) {
            ++i;
        } else if (arg == "--bench") {
            options.bench = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--server" && hasValue) {
            const std::string_view value = argv[++i];
            const size_t colon = value.rfind(':');
            if (colon == std::string_view::npos || colon == 0 ||
                !ParseNumber(value.substr(colon + 1), options.serverPort, 1, 65535)) {
                error = "--server wants HOST:PORT, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            options.serverHost = std::string(value.substr(0, colon));
        } else if (arg == "--frames" && hasValue) {
            const std::string_view value = argv[++i];
            if (!ParseNumber(value, options.frames, 1LL, 1000000000000LL)) {
                error = "--frames wants a positive count, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
        } else if (arg == "--budget" && hasValue) {
            const std::string_view value = argv[++i];
            if (!ParseNumber(value, options.budget, std::size_t(1), std::size_t(1) << 32)) {
                error = "--budget wants a positive count of objects, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
            if (options.screenshot.empty()) {
                error = "--screenshot wants a file name";
                return std::nullopt;
            }
        } else if (arg == "--sampling" && hasValue) {
            const std::string_view value = argv[++i];
            if (!ParseSamplingRequest(value, options.sampling)) {
                error = "--sampling wants auto, anisotropic or trilinear, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown or incomplete option \"" + std::string(arg) + "\"";
            return std::nullopt;
        }
    }
    return options;
}

std::string ShaderLogName(std::string_view program) { return std::string(program) + "_shaders.log"; }

std::string ViewerHelpText(std::string_view program, std::string_view summary) {
    const std::string name(program);
    return "Usage: " + name +
           " [--server HOST:PORT] [--frames N [--screenshot FILE.png]] [--bench] [--verbose]\n"
           "       [--sampling auto|anisotropic|trilinear] [--budget N]\n"
           "\n" +
           std::string(summary) +
           "\n"
           "Reads Resources.xml, SHADERS/, MESHES/ and TEXTURES/ from the working\n"
           "directory (build/town/ after a build).\n"
           "\n"
           "  --server HOST:PORT     the server to stream from (127.0.0.1:27000)\n"
           "  --frames N             end with code 0 after N frames\n"
           "  --screenshot FILE.png  with --frames: save the last frame\n"
           "  --bench                print frame-time figures at the end\n"
           "  --sampling CHOICE      town texture filtering: auto (trilinear in the multisampled\n"
           "                         modes on a software rasterizer), anisotropic or trilinear\n"
           "  --budget N             vexo_9: the most objects held before far nodes are let go (50000)\n"
           "  --verbose              shader texts and compile steps on the console\n"
           "                         instead of in " +
           ShaderLogName(program) +
           "\n"
           "  -display DISPLAY       the X display to open (else $DISPLAY)\n"
           "  -geometry WxH+X+Y      the window's size and place (800x600+300+100)\n"
           "  --help                 show this text and end\n"
           "  --version              show the version and end\n";
}
