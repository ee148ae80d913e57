// town-export: the town a server serves, written as one binary glTF file.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <new>
#include <set>

#include "export_options.h"
#include "glb_file.h"
#include "gltf_town.h"
#include "model_assets.h"
#include "town_download.h"

namespace {

// Returns the exit code 1 so that callers can report and leave in one statement; a wrong command
// line ends with 2 instead.
int Fail(const std::string& line) {
    std::fprintf(stderr, "town-export: %s\n", line.c_str());
    return 1;
}

// Runs as a signal handler, so it keeps to unlink and _exit, which may be called there. The status
// follows the shell convention: SIGINT, signal 2, gives 130.
void RemovePendingAndExit(int signal) {
    if (const char* pending = PendingTemporaryFile(); pending[0] != '\0') unlink(pending);
    _exit(128 + signal);
}

// The working folder when it is a run-time folder, else the one beside the
// program (build/bin -> build/town) or installed with it (bin -> share/town).
std::string FindTownDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file("Resources.xml", ec)) return ".";
    // The link names the running executable even when argv[0] is a bare command found through
    // PATH; argv[0] is the fallback where the link cannot be read.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = argv0;
    // For a program in /opt/x/bin the candidates are /opt/x/town and then /opt/x/share/town, once
    // the dots are folded away.
    for (const fs::path& candidate : {self.parent_path() / ".." / "town", self.parent_path() / ".." / "share" / "town"})
        if (fs::is_regular_file(candidate / "Resources.xml", ec)) return candidate.lexically_normal().string();
    // Nothing was found, so the load of Resources.xml from the working folder fails later and
    // names the file.
    return ".";
}

// A line that only rises, rewritten in place; only on a terminal.
class ProgressLine {
public:
    ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}
    void Show(size_t done, size_t expected) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        // Redraws at most every 100 ms, but a call that reaches the expected count is let through
        // so that the final figure is shown.
        if (done < expected && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        std::fprintf(stderr, "\rdownloading objects: %zu of %zu", done, expected);
        drawn_ = true;
    }
    // A phase without a count, on a line of its own.
    void Say(const char* text) {
        if (shown_) std::fprintf(stderr, "%s\n", text);
    }
    // Moves off the rewritten line so that later output starts on a fresh one. It does nothing if
    // no progress was drawn, and a second call is harmless.
    void End() {
        if (drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    bool shown_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int Export(int argc, char** argv) {
    const ParsedExportOptions parsed = ParseExportOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "town-export: %s\n%s", parsed.error.c_str(), kExportUsage);
        return 2;
    }
    const ExportOptions& o = *parsed.options;
    if (o.help) {
        std::fputs(kExportUsage, stdout);
        return 0;
    }
    if (o.version) {
        std::printf("town-export (town) %s\n", TOWN_VERSION);
        return 0;
    }
    // Refused before any download, rather than after it.
    const std::filesystem::path outputFolder = std::filesystem::path(o.output).parent_path();
    std::error_code ec;
    // A bare file name has an empty parent and means the working folder, so there is nothing to
    // check.
    if (!outputFolder.empty() && !std::filesystem::is_directory(outputFolder, ec))
        return Fail("cannot write " + o.output + ": no folder " + outputFolder.string());
    // The handlers are in place before WriteGlbAtomically can create its temporary file, so an
    // interrupted write does not leave one behind.
    signal(SIGINT, RemovePendingAndExit);
    signal(SIGTERM, RemovePendingAndExit);

    // An IPv6 address has colons of its own and needs brackets to keep the port apart: ::1 with
    // port 27000 becomes [::1]:27000.
    const std::string server =
        (o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host) + ":" + std::to_string(o.port);
    std::string error;
    auto client = WireClient::ConnectTo(o.host, o.port, 5000, error);
    if (!client) return Fail("cannot reach the server at " + server + " (" + error + ")");

    ProgressLine progress;
    auto town = DownloadTown(
        *client, o.around, [&](size_t done, size_t expected) { progress.Show(done, expected); }, error, 30000,
        o.deadlineSeconds * 1000);
    // Has to come before the error check, or the message would continue on the progress line.
    progress.End();
    if (!town) return Fail("the server at " + server + " did not serve the town: " + error);
    client->Close();

    std::set<std::string> models;
    // The set reduces the objects to distinct model names, so each model is loaded once however
    // often it is placed.
    for (const wire::ObjectRecord& r : town->objects) models.emplace(r.ModelName());
    const std::string townDir = o.townDir.empty() ? FindTownDir(argv[0]) : o.townDir;
    auto assets = LoadModelAssets(townDir, models, error);
    if (!assets) return Fail(error);

    progress.Say("writing the glTF file");
    const TownExportInfo info{server, std::string("town-export ") + TOWN_VERSION, o.around};
    const tinygltf::Model gltf = BuildTownGltf(*town, *assets, info);
    if (!WriteGlbAtomically(gltf, o.output, error)) return Fail(error);
    const auto bytes = std::filesystem::file_size(o.output, ec);
    std::printf("wrote %s: %zu objects in %zu nodes, %zu models, %llu bytes\n", o.output.c_str(), town->objects.size(),
                town->nodes.size(), assets->size(), static_cast<unsigned long long>(bytes));
    return 0;
}

int main(int argc, char** argv) {
    try {
        return Export(argc, argv);
    } catch (const std::bad_alloc&) {
        // The exception may come from the middle of a write, so a temporary file still on record
        // is removed before reporting.
        if (const char* pending = PendingTemporaryFile(); pending[0] != '\0') unlink(pending);
        return Fail("not enough memory for the glTF document of this town; export a part of it with --around");
    }
}
