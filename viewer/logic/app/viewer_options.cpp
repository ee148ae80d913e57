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

}  // namespace

std::optional<ViewerOptions> ParseViewerOptions(int argc, const char* const* argv, std::string& error) {
    ViewerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--bench") {
            options.bench = true;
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
