/*
 * Turns the words of a command line into an ExportOptions, or into a message saying which option
 * was wrong. ParseExportOptions walks the words from left to right and stops at the first error,
 * leaving addresses to ParseServerAddress and the numbers of --around to ParseFloatWord. Nothing
 * is printed here and no file or server is touched: help and version are only flags for the caller
 * to act on.
 */
#include "export_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

const char* const kExportUsage =
    "Usage: town-export [--server HOST:PORT] [--around X Z R] [--town-dir DIR] [--deadline S] -o FILE.glb\n"
    "Fetches the town a running server serves (the whole town, or the nodes within R\n"
    "units of X, Z) and writes it as one binary glTF 2.0 file.\n"
    "  --server HOST:PORT  the server (default 127.0.0.1:27000)\n"
    "  --around X Z R      only the spatial nodes within R of the point (X, Z)\n"
    "  --town-dir DIR      the run-time folder with Resources.xml, MESHES and TEXTURES\n"
    "                      (default: the working folder, else the one installed with the program)\n"
    "  --deadline S        give up when the download is not done within S seconds\n"
    "                      (default: none; each reply still has 30 s)\n"
    "  -o, --output FILE   the .glb to write; written whole or not at all\n"
    "  --help, --version\n";

namespace {

// Accepts a word only if all of it is one finite number: "3x" stops at the x, "1e39" overflows
// into errno, and "inf" or "nan" fails isfinite. The empty word is refused first, since its end
// would look like a complete parse. value is written only on success.
bool ParseFloatWord(const std::string& text, float& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace

// Takes HOST, HOST:PORT, [HOST] or [HOST]:PORT. Without a port the caller's value stays, which is
// how the default survives; on failure neither output is changed. "[::1]:27000" gives "::1" and
// 27000, while a bare "::1" has more than one colon and is taken whole as the host.
bool ParseServerAddress(const std::string& text, std::string& host, uint16_t& port) {
    std::string h = text, p;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string::npos) return false;
        h = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            p = text.substr(close + 2);
            if (p.empty()) return false;
        }
    } else if (const size_t colon = text.rfind(':'); colon != std::string::npos && text.find(':') == colon) {
        h = text.substr(0, colon);
        p = text.substr(colon + 1);
        if (p.empty()) return false;
    }
    if (h.empty()) return false;
    if (!p.empty()) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(p.c_str(), &end, 10);
        if (errno != 0 || *end != '\0' || v < 1 || v > 65535) return false;
        port = static_cast<uint16_t>(v);
    }
    host = h;
    return true;
}

ParsedExportOptions ParseExportOptions(const std::vector<std::string>& args) {
    ExportOptions o;
    auto fail = [](const std::string& why) { return ParsedExportOptions{std::nullopt, why}; };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Words left after this option. Each branch tests it before reading args[i + 1], and a
        // value is taken even if it starts with a dash, so "--around -5 10 3" works.
        const size_t left = args.size() - i - 1;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--server") {
            if (left < 1 || !ParseServerAddress(args[i + 1], o.host, o.port))
                return fail("--server takes HOST:PORT (a port from 1 to 65535)");
            ++i;
        } else if (a == "--around") {
            AroundArea area;
            if (left < 3 || !ParseFloatWord(args[i + 1], area.x) || !ParseFloatWord(args[i + 2], area.z) ||
                !ParseFloatWord(args[i + 3], area.radius) || area.radius < 0)
                return fail("--around takes three numbers: X Z R, with R not negative");
            o.around = area;
            i += 3;
        } else if (a == "-o" || a == "--output") {
            if (left < 1 || args[i + 1].empty()) return fail(a + " takes the name of the file to write");
            o.output = args[++i];
        } else if (a == "--deadline") {
            char* end = nullptr;
            errno = 0;
            const long v = left < 1 ? 0 : std::strtol(args[i + 1].c_str(), &end, 10);
            // The left < 1 test must come first, as end is still null then. The test against the
            // start of the word catches an empty one, where *end is already the terminator.
            if (left < 1 || errno != 0 || end == args[i + 1].c_str() || *end != '\0' || v < 1 || v > 86400)
                return fail("--deadline takes a whole number of seconds from 1 to 86400");
            o.deadlineSeconds = int(v);
            ++i;
        } else if (a == "--town-dir") {
            if (left < 1 || args[i + 1].empty()) return fail("--town-dir takes a folder");
            o.townDir = args[++i];
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    // Checked after the loop, so --help or --version lifts the need for -o wherever it stands.
    if (!o.help && !o.version && o.output.empty()) return fail("no output file: name one with -o FILE.glb");
    return {o, ""};
}
