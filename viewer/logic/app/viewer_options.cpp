/*
 * Turns the command line into a ViewerOptions or an error text, and writes the matching help. The
 * parser walks the words once from left to right; each branch sets a field, skips a word or ends
 * the parse. Ports, counts and camera numbers pass through one helper that checks text and range
 * together. The same EditionOptionSet should go to the parser and to the help, since it decides
 * both what is accepted and what is listed.
 */
#include "app/viewer_options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// The number must fill the whole text: "27000x", an empty text and a leading space are refused.
// value is written only on success, so a default held there survives bad input.
template <class T>
bool ParseNumber(std::string_view text, T& value, T min, T max) {
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A number too large for T is already caught by ec, before the limits are compared.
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
// Five numbers; each within the limits the camera itself keeps.
bool ParseCameraStart(std::string_view text, CameraStart& start) {
    float values[5] = {};
    // One row per number, in the order X, Z, distance, yaw, pitch. The last three rows match the
    // WheelZoom defaults and the yaw and pitch ranges of UpdateCamera; change them together.
    const float limits[5][2] = {{-1e6f, 1e6f}, {-1e6f, 1e6f}, {3.0f, 200.0f}, {0.0f, 360.0f}, {5.0f, 85.0f}};
    for (int i = 0; i < 5; ++i) {
        // The first four numbers must end at a comma and the fifth takes all that is left. Four
        // numbers fail for want of a comma, and six fail because the fifth text, such as "20,5",
        // is not a number.
        const size_t comma = i < 4 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return false;
        if (!ParseNumber(text.substr(0, comma), values[i], limits[i][0], limits[i][1])) return false;
        // There is no comma after the last number, and removing one character more than the text
        // holds would be undefined.
        text.remove_prefix(i < 4 ? comma + 1 : comma);
    }
    start = {values[0], values[1], values[2], values[3], values[4]};
    return true;
}

// The word after either of these belongs to it, so the caller has to step over both.
bool IsGlutValueOption(std::string_view arg) { return arg == "-display" || arg == "-geometry"; }

}  // namespace

// Fills a local copy that is handed out only when every word was accepted, so a failed parse
// leaves no half-set options. A repeated option overwrites the earlier value, and argv[0] is
// skipped as the program's name.
std::optional<ViewerOptions> ParseViewerOptions(int argc, const char* const* argv, std::string& error,
                                                EditionOptionSet set) {
    ViewerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but stands last matches no branch and falls through to the
        // final error; this test also keeps argv[++i] inside the array.
        const bool hasValue = i + 1 < argc;
        if (IsGlutOption(arg)) {
            continue;
        } else if (IsGlutValueOption(arg) && hasValue) {
            ++i;
        } else if (arg == "--bench") {
            options.bench = true;
        } else if (arg == "--pass-times") {
            options.passTimes = true;
        } else if (arg == "--no-status" && set.statusLine) {
            options.statusLine = false;
        } else if (arg == "--no-dof" && set.depthOfField) {
            options.depthOfField = false;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--server" && hasValue) {
            const std::string_view value = argv[++i];
            // Splitting at the last colon lets the host contain colons itself: "::1:27000" gives
            // host "::1" and port 27000.
            const size_t colon = value.rfind(':');
            // The npos test has to come first: npos + 1 wraps to 0, and a bare "27000" would then
            // be read as the port.
            if (colon == std::string_view::npos || colon == 0 ||
                !ParseNumber(value.substr(colon + 1), options.serverPort, 1, 65535)) {
                error = "--server wants HOST:PORT, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
            options.serverHost = std::string(value.substr(0, colon));
        } else if (arg == "--frames" && hasValue) {
            const std::string_view value = argv[++i];
            // Zero is refused here because in options.frames it means running without an end.
            if (!ParseNumber(value, options.frames, 1LL, 1000000000000LL)) {
                error = "--frames wants a positive count, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
        } else if (arg == "--budget" && set.budget && hasValue) {
            const std::string_view value = argv[++i];
            // An unsigned parse takes no minus sign, so "-1" is refused instead of wrapping to a
            // huge count. The upper limit, 4294967296, needs a size_t wider than 32 bits.
            if (!ParseNumber(value, options.budget, std::size_t(1), std::size_t(1) << 32)) {
                error = "--budget wants a positive count of objects, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
        } else if (arg == "--camera" && hasValue) {
            const std::string_view value = argv[++i];
            CameraStart start;
            if (!ParseCameraStart(value, start)) {
                error =
                    "--camera wants X,Z,DISTANCE,YAW,PITCH (distance 3 to 200, yaw 0 to 360, pitch 5 to 85), got \"" +
                    std::string(value) + "\"";
                return std::nullopt;
            }
            options.camera = start;
        } else if (arg == "--screenshot" && hasValue) {
            options.screenshot = argv[++i];
            // An empty name means no screenshot in ViewerOptions, so without this test the request
            // would be dropped silently.
            if (options.screenshot.empty()) {
                error = "--screenshot wants a file name";
                return std::nullopt;
            }
        } else if (arg == "--sampling" && set.sampling && hasValue) {
            const std::string_view value = argv[++i];
            if (!ParseSamplingRequest(value, options.sampling)) {
                error = "--sampling wants auto, anisotropic or trilinear, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
        } else if (arg == "--scene-scale" && set.sampling && hasValue) {
            const std::string_view value = argv[++i];
            if (!ParseSceneScaleRequest(value, options.sceneScale)) {
                error = "--scene-scale wants auto or a share from 0.25 to 1, got \"" + std::string(value) + "\"";
                return std::nullopt;
            }
        } else {
            // Options that the edition's set switches off also end here. So do --help and
            // --version, which have no branch above: a caller that answers them has to look for
            // them before parsing.
            error = "unknown or incomplete option \"" + std::string(arg) + "\"";
            return std::nullopt;
        }
    }
    // Without an end the frame to save never comes.
    if (!options.screenshot.empty() && options.frames == 0) {
        // Tested after the loop, so --screenshot may stand before or after --frames.
        error = "--screenshot saves the last frame and wants --frames N";
        return std::nullopt;
    }
    return options;
}

std::string ShaderLogName(std::string_view program) { return std::string(program) + "_shaders.log"; }

// The optional parts are built first, each empty when the edition lacks the option, and then
// joined in a fixed order. Default values appear here as plain text, so a changed default in
// ViewerOptions needs the same change here.
std::string ViewerHelpText(std::string_view program, std::string_view summary, EditionOptionSet set) {
    const std::string name(program);
    std::string usageMore;
    // The line break and six spaces, with the space that opens the next part, indent the continued
    // usage by seven columns like the [--verbose] line.
    if (set.sampling) usageMore += " [--sampling auto|anisotropic|trilinear] [--scene-scale auto|SHARE]\n      ";
    if (set.budget) usageMore += " [--budget N]";
    usageMore += " [--camera X,Z,D,YAW,PITCH]";
    if (set.depthOfField) usageMore += " [--no-dof]";
    if (set.statusLine) usageMore += " [--no-status]";
    usageMore += "\n";
    const std::string sampling =
        set.sampling ? "  --sampling CHOICE      town texture filtering: auto (trilinear in the multisampled\n"
                       "                         modes on a software rasterizer), anisotropic or trilinear\n"
                       "  --scene-scale SHARE    the share of the window's size the scene is drawn at, 0.25\n"
                       "                         to 1, or auto (adapts to the frame time on a software\n"
                       "                         rasterizer)\n"
                     : "";
    const std::string noDof =
        set.depthOfField ? "  --no-dof               start with depth of field off (key 4 turns it on and off)\n" : "";
    const std::string noStatus =
        set.statusLine ? "  --no-status            no status line (connecting, loading, lost) in the window\n" : "";
    const std::string budget =
        set.budget ? "  --budget N             the most objects held; the farthest go first (50000)\n" : "";
    return "Usage: " + name +
           " [--server HOST:PORT] [--frames N [--screenshot FILE.png]] [--bench [--pass-times]]\n"
           "       [--verbose]" +
           usageMore + "\n" + std::string(summary) +
           "\n"
           "Reads Resources.xml, SHADERS/, MESHES/ and TEXTURES/ from the working\n"
           "directory (build/town/ after a build).\n"
           "\n"
           "  --server HOST:PORT     the server to stream from (127.0.0.1:27000)\n"
           "  --frames N             end with code 0 after N frames\n"
           "  --screenshot FILE.png  with --frames: save the last frame\n"
           "  --bench                print frame-time figures at the end, with the GPU time of each pass\n"
           "  --pass-times           with --bench: each pass also waited for and timed by the clock\n"
           "                         (a software rasterizer's queries miss work; this slows the frame)\n" +
           sampling + budget +
           "  --camera X,Z,D,YAW,PITCH  start with the target at (X, 0, Z), the eye at distance D,\n"
           "                         yaw and pitch in degrees (0,0,30,111,21)\n" +
           noDof + noStatus +
           "  --verbose              shader texts and compile steps on the console\n"
           "                         instead of in " +
           ShaderLogName(program) +
           "\n"
           "  -display DISPLAY       the X display to open (else $DISPLAY)\n"
           "  -geometry WxH+X+Y      the window's size and place (800x600+300+100)\n"
           "  --help                 show this text and end\n"
           "  --version              show the version and end\n";
}
