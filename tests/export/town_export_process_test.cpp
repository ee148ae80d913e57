// town-export against a real server on the shipped content.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <tiny_gltf.h>

#include "../support/child_process.h"
#include "../support/temp_folder.h"
#include "gltf_town.h"
#include "town_download.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ChildProcess;
using testing_support::TempFolder;

// exitCode stays -1 when the command could not be started or did not end by a normal exit, which
// no expected code matches.
struct CommandRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};

// The command through a shell, bounded by a hang guard.
CommandRun RunCommand(const std::string& command) {
    // Errors are merged into standard output, so one string holds both. The pipe is read to its
    // end before pclose waits; otherwise a command with much output would block on a full pipe and
    // never finish.
    CommandRun run;
    FILE* pipe = popen(("timeout 120 " + command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A copy of the run-time folder serving a small town of a fixed seed.
class ServedContent {
public:
    explicit ServedContent(int size) : port_(testing_support::FreeLoopbackPort()) {
        // The server gets a copy of its own because the settings are rewritten here and one test
        // deletes a mesh from it.
        fs::copy(TOWN_RUNTIME_DIR, folder_.path(), fs::copy_options::recursive);
        folder_.Write("server_settings.xml",
                      "<Settings><Net><IP value=\"127.0.0.1\"/><Port value=\"" + std::to_string(port_) +
                          "\"/><Ping min=\"0\" max=\"0\"/><ShowClients value=\"0\"/></Net><Voln><Size width=\"" +
                          std::to_string(size) + "\" height=\"" + std::to_string(size) +
                          "\"/><ShowField value=\"0\"/><Seed value=\"20180504\"/></Voln><Command><ObjectsLimit "
                          "value=\"3000\"/></Command></Settings>");
        server_ = std::make_unique<ChildProcess>(TOWN_SERVER_BINARY, folder_.path());
        // Two waits in a row: first for the server's own line about its objects, then for a
        // connection that succeeds. A constructor cannot use ASSERT, so failure is thrown.
        server_->ReadUntil([](const std::string& out) { return out.find("Objects type-7") != std::string::npos; },
                           std::chrono::seconds(60));
        if (!WireClient::Connect(port_, 10000)) throw std::runtime_error("the server did not start");
    }
    uint16_t Port() const { return port_; }
    const fs::path& Folder() const { return folder_.path(); }
    // The pieces go to the shell without quotes, so the paths must not contain blanks or
    // characters special to the shell. A test puts further options and the output path in extra.
    std::string Export(const std::string& extra) const {
        return std::string(TOWN_EXPORT_BINARY) + " --server 127.0.0.1:" + std::to_string(port_) + " --town-dir " +
               folder_.path().string() + " " + extra;
    }
    // The town as the server serves it, fetched here with the same requests.
    TownDownload Fetch(const std::optional<AroundArea>& around = std::nullopt) const {
        // Every call opens a connection of its own. Without an area the whole town is fetched.
        auto client = WireClient::Connect(port_);
        std::string error;
        auto town = DownloadTown(*client, around, nullptr, error);
        if (!town) throw std::runtime_error(error);
        return *town;
    }

private:
    // Members are destroyed in reverse order: the server process goes first and its folder last,
    // so the folder is not removed while the server still runs in it.
    TempFolder folder_;
    uint16_t port_;
    std::unique_ptr<ChildProcess> server_;
};

tinygltf::Model Load(const fs::path& file) {
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failed load
    // the caller's own checks run on what was read.
    EXPECT_TRUE(loader.LoadBinaryFromFile(&model, &err, &warn, file.string())) << err;
    return model;
}

// Nodes with a mesh are objects; the grouping nodes have mesh -1 and are left out. The map points
// into m.nodes, so the model must outlive any use of the pointers. Of two nodes with the same name
// only the first is kept, and the map then comes out smaller than the number of objects, which the
// callers check.
std::map<std::string, const tinygltf::Node*> ObjectNodes(const tinygltf::Model& m) {
    std::map<std::string, const tinygltf::Node*> byName;
    for (const tinygltf::Node& n : m.nodes)
        if (n.mesh >= 0) byName.emplace(n.name, &n);
    return byName;
}

TEST(TownExportProcess, WholeTownValidatesAndMatchesWhatTheServerSent) {
    ServedContent served(8);
    TempFolder out;
    const fs::path file = out.path() / "town.glb";
    const CommandRun run = RunCommand(served.Export("-o " + file.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("wrote " + file.string()), std::string::npos) << run.output;

    // A missing validator counts as a failure, not a skip, but the comparison with the server's
    // data below still runs.
    if (!fs::is_directory(GLTF_VALIDATOR_MODULES "/gltf-validator")) {
        ADD_FAILURE() << "gltf-validator is not installed: scripts/setup installs it";
    } else {
        const CommandRun check =
            RunCommand("env NODE_PATH=" GLTF_VALIDATOR_MODULES " node " GLTF_VALIDATE_SCRIPT " " + file.string());
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_NE(check.output.find("errors 0 "), std::string::npos) << check.output;
        // The check can fail: a file with its JSON length one byte off is refused.
        std::string bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // 20 bytes are the 12 of the GLB header and the 8 of the first chunk's header. Byte 12 is
        // the lowest byte of that chunk's length; as lengths are multiples of 4, adding 1 cannot
        // overflow it.
        ASSERT_GT(bytes.size(), 20u);
        bytes[12] = static_cast<char>(bytes[12] + 1);
        out.Write("broken.glb", bytes);
        const CommandRun broken = RunCommand("env NODE_PATH=" GLTF_VALIDATOR_MODULES " node " GLTF_VALIDATE_SCRIPT " " +
                                             (out.path() / "broken.glb").string());
        EXPECT_NE(broken.exitCode, 0) << broken.output;
    }

    // Fetched separately from the same running server, so the file is compared with what was
    // served and not with the exporter's own account of it.
    const TownDownload sent = served.Fetch();
    ASSERT_FALSE(sent.objects.empty());
    const tinygltf::Model m = Load(file);
    const auto nodes = ObjectNodes(m);
    // Equal sizes together with the lookup by name below mean that no object is missing, doubled
    // or invented.
    ASSERT_EQ(nodes.size(), sent.objects.size());
    EXPECT_EQ(m.scenes.at(0).nodes.size(), sent.nodes.size());
    std::set<std::string> models;
    for (const wire::ObjectRecord& o : sent.objects) {
        models.emplace(o.ModelName());
        const auto found = nodes.find(ObjectNodeName(o));
        ASSERT_NE(found, nodes.end()) << ObjectNodeName(o);
        const tinygltf::Node& n = *found->second;
        EXPECT_EQ(m.meshes.at(n.mesh).name, o.ModelName());
        ASSERT_EQ(n.translation.size(), 3u);
        // Exact comparison is right here: the positions are floats, and widening them to double
        // loses nothing.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(n.translation[k], o.position[k]);
        const auto q = TurnQuaternion(o.turn);
        if (o.turn == 0.0f) {
            EXPECT_TRUE(n.rotation.empty());
        } else {
            ASSERT_EQ(n.rotation.size(), 4u);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(n.rotation[k], q[k], 1e-12);
        }
    }
    // The set holds each model name once, so this demands one mesh per model in use, however many
    // objects share it.
    EXPECT_EQ(m.meshes.size(), models.size());
}

TEST(TownExportProcess, AroundTakesTheNodesWithinTheRadius) {
    ServedContent served(8);
    TempFolder out;
    const fs::path file = out.path() / "part.glb";
    const CommandRun run = RunCommand(served.Export("--around 40 40 30 -o " + file.string()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const TownDownload part = served.Fetch(AroundArea{40, 40, 30});
    const TownDownload whole = served.Fetch();
    // The area must select some objects but not all, or the count in the file would prove nothing
    // about the selection.
    ASSERT_FALSE(part.objects.empty());
    EXPECT_LT(part.objects.size(), whole.objects.size());
    EXPECT_EQ(ObjectNodes(Load(file)).size(), part.objects.size());
}

// A failed export names what failed, exits 1 and leaves an existing file as it was.
TEST(TownExportProcess, FailuresLeaveNoHalfFile) {
    ServedContent served(6);
    TempFolder out;
    const fs::path file = out.path() / "keep.glb";
    out.Write("keep.glb", "earlier export");

    // Runs one failing export and checks the exit code, that the output begins with the given
    // line, and the folder: keep.glb with its old text and no second entry. This also holds for
    // the case that writes elsewhere.
    auto expectFailure = [&](const std::string& command, const std::string& line) {
        const CommandRun run = RunCommand(command);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        // rfind from position 0 can match only at the very start, so nothing may be printed before
        // the error.
        EXPECT_EQ(run.output.rfind(line, 0), 0u) << run.output;
        std::ifstream kept(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier export");
        size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(out.path())) ++files;
        EXPECT_EQ(files, 1u) << "a temporary file was left behind";
    };
    const std::string closedPort = std::to_string(testing_support::FreeLoopbackPort());
    {
        SCOPED_TRACE("no server");
        expectFailure(std::string(TOWN_EXPORT_BINARY) + " --server 127.0.0.1:" + closedPort + " -o " + file.string(),
                      "town-export: cannot reach the server at 127.0.0.1:" + closedPort);
    }
    {
        SCOPED_TRACE("no such folder for the output");
        expectFailure(served.Export("-o " + (out.path() / "none" / "x.glb").string()), "town-export: cannot write");
    }

    // A model whose mesh cannot be read: the first model the town uses.
    const TownDownload sent = served.Fetch();
    ASSERT_FALSE(sent.objects.empty());
    const std::string model(sent.objects.front().ModelName());
    pugi::xml_document resources;
    ASSERT_TRUE(resources.load_file((served.Folder() / "Resources.xml").c_str()));
    const std::string mesh = resources.child("Resources")
                                 .child("Models")
                                 .find_child_by_attribute("id", model.c_str())
                                 .child("Mesh")
                                 .attribute("path")
                                 .value();
    // pugixml returns an empty string if any element on the way is absent. Without this stop an
    // empty path would point the removal at the folder itself.
    ASSERT_FALSE(mesh.empty());
    fs::remove(served.Folder() / mesh);
    {
        SCOPED_TRACE("unreadable model");
        expectFailure(served.Export("-o " + file.string()), "town-export: cannot read the model \"" + model + "\"");
    }
}

// None of these commands gets a server, a town folder or an output file. An unknown option exits
// with 2, apart from the 1 of an export that was tried and failed.
TEST(TownExportProcess, HelpAndVersionNeedNothingElse) {
    const CommandRun help = RunCommand(std::string(TOWN_EXPORT_BINARY) + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: town-export"), std::string::npos);
    const CommandRun version = RunCommand(std::string(TOWN_EXPORT_BINARY) + " --version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output.rfind("town-export ", 0), 0u);
    const CommandRun wrong = RunCommand(std::string(TOWN_EXPORT_BINARY) + " --nonsense");
    EXPECT_EQ(wrong.exitCode, 2);
}

}  // namespace
