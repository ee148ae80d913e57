// The viewer as a user runs it, against a server that breaks the protocol or
// a run-time folder whose files lie: it gives the connection up with one line
// and keeps drawing, or draws placeholders and keeps going.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <sys/stat.h>

#include "fake_server.h"
#include "child_program.h"
#include "object_record.h"

namespace {

namespace fs = std::filesystem;
using Action = ScriptStep::Action;

Bytes Record(std::int32_t id, std::int32_t nodeId, const char* model) {
    wire::ObjectRecord record;
    record.id = std::uint32_t(id);
    record.type = std::uint8_t(id % 8);
    record.position = {float(id) * 3, 1, 0};
    record.SetModelName(model);
    record.halfExtents = {1, 1, 1};
    record.nodeId = std::uint32_t(nodeId);
    const auto bytes = record.Encode();
    return Bytes(bytes.begin(), bytes.end());
}

Bytes WithCount(std::uint8_t type, std::uint32_t count, const Bytes& records) {
    Bytes payload;
    PutU32(payload, count);
    payload.insert(payload.end(), records.begin(), records.end());
    return Message(type, payload);
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A run-time folder of the test's own: the shaders and the given Resources.xml.
class RunFolder {
public:
    explicit RunFolder(const std::string& resources) {
        path_ = fs::temp_directory_path() / ("hostile-viewer-" + std::to_string(getpid()) + "-" +
                                             std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(path_ / "SHADERS");
        for (const auto& shader : fs::directory_iterator(TOWN_SHADER_DIR))
            fs::copy_file(shader.path(), path_ / "SHADERS" / shader.path().filename());
        Write(path_ / "Resources.xml", resources);
    }
    ~RunFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

const char* const kLost = "Server connection lost (";
const char* const kEmptyCatalogue = "<Resources><Models/></Resources>";

struct Edition {
    const char* name;
    const char* program;
};
void PrintTo(const Edition& e, std::ostream* out) { *out << e.name; }
const Edition kEditions[] = {{"vexo_9", TOWN_VEXO_9}, {"vexo_08", TOWN_VEXO_08}, {"vexo_06", TOWN_VEXO_06}};

hostile::ChildProgram StartViewer(const Edition& edition, const RunFolder& folder, const FakeServer& server, int frames,
                                  const hostile::VirtualDisplay& display) {
    EXPECT_FALSE(display.Name().empty()) << "Xvfb did not start";
    return hostile::ChildProgram(
        {edition.program, "--server", "127.0.0.1:" + std::to_string(server.Port()), "--frames", std::to_string(frames)},
        folder.Path(), 0, display.Name());
}

// Asks the running viewer to close its window, as the window manager's close
// button does: a viewer whose loop still runs ends with code 0.
testing::AssertionResult EndsWhenItsWindowCloses(hostile::ChildProgram& viewer,
                                                 const hostile::VirtualDisplay& display) {
    const std::string find = "DISPLAY=" + display.Name() + " timeout 60 xdotool search --sync --pid " +
                             std::to_string(viewer.Pid()) + " 2>/dev/null | head -n 1";
    std::string window;
    if (FILE* out = popen(find.c_str(), "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, out)) window = line;
        pclose(out);
    }
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    if (window.empty()) return testing::AssertionFailure() << "no window of the viewer found";
    const std::string close = "DISPLAY=" + display.Name() + " " TOWN_CLOSE_WINDOW " " + window;
    if (std::system(close.c_str()) != 0) return testing::AssertionFailure() << "close_window failed";
    const auto code = viewer.ExitCode(std::chrono::seconds(60));
    if (!code) return testing::AssertionFailure() << "still running (or killed) after its window was closed";
    if (*code != 0) return testing::AssertionFailure() << "ended with code " << *code;
    return testing::AssertionSuccess();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct HostileServerCase {
    const char* name;
    // What the server does after its greeting (or in place of it).
    std::vector<ScriptStep> script;
    // The reason in the viewer's line; empty when any reason will do.
    std::string reason;
};

void PrintTo(const HostileServerCase& c, std::ostream* out) { *out << c.name; }

Bytes Garbage(size_t size) {
    std::mt19937 random(99);
    Bytes out(size);
    for (auto& b : out) b = std::uint8_t(random());
    return out;
}

std::vector<std::int32_t> Ids(int count) {
    std::vector<std::int32_t> ids;
    for (int i = 1; i <= count; ++i) ids.push_back(i);
    return ids;
}

std::vector<HostileServerCase> HostileServerCases() {
    const ScriptStep greeting{Action::Reply, GreetingReply()};
    Bytes truncated = NodeList({1, 2});
    truncated.resize(truncated.size() - 10);
    return {
        {"SilentAfterTheGreeting", {greeting, {Action::Silent, {}}}, "no reply in time"},
        {"ClosesAfterTheGreeting", {greeting, {Action::Close, {}}}, "closed by the server"},
        {"TruncatedNodeList", {greeting, {Action::Reply, truncated}}, "no reply in time"},
        {"NodeCountFarLargerThanItsData",
         {greeting, {Action::Reply, WithCount(3, 0xFFFFFFFFu, {})}},
         "reply too large"},
        {"ObjectCountLargerThanItsData",
         {greeting, {Action::Reply, NodeList({1})}, {Action::Reply, WithCount(4, 1000, Record(1, 1, "house"))}},
         "no reply in time"},
        {"GarbageForNodes", {greeting, {Action::Reply, Garbage(5000)}}, ""},
        {"GarbageForTheGreeting", {{Action::Reply, Garbage(300)}}, ""},
        {"SilentFromTheStart", {}, "no reply in time"},
    };
}

// Every edition reads its own reply (node list, area or whole-scene object
// list); a broken one of either shape ends its link the same way.
class HostileServer : public testing::TestWithParam<std::tuple<Edition, HostileServerCase>> {};

TEST_P(HostileServer, ViewerGivesUpWithOneLineAndKeepsRunning) {
    const auto& [edition, hostileCase] = GetParam();
    FakeServer server(hostileCase.script);
    RunFolder folder(kEmptyCatalogue);
    const hostile::VirtualDisplay display;
    hostile::ChildProgram viewer = StartViewer(edition, folder, server, 1000000, display);
    // The link's time-out is 10 s; the rest is start-up under a loaded machine.
    const std::string out = viewer.WaitForOutput(kLost, std::chrono::seconds(40));
    ASSERT_EQ(Count(out, kLost), 1u) << out;
    // Every edition goes on to reconnect, so none says streaming stopped.
    if (!hostileCase.reason.empty()) {
        EXPECT_NE(out.find(kLost + hostileCase.reason + ")\n"), std::string::npos) << out;
    }
    // Still running its loop: it answers the close of its window.
    EXPECT_TRUE(EndsWhenItsWindowCloses(viewer, display)) << viewer.Output();
    EXPECT_EQ(Count(viewer.Output(), kLost), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileServer,
                         testing::Combine(testing::ValuesIn(kEditions), testing::ValuesIn(HostileServerCases())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// vexo_06 talks to the server on its window's thread: while a reply drips in
// it goes on drawing, and its frames are done long before the reply's time
// is up.
TEST(HostileServerSlow, Vexo06KeepsDrawingWhileAReplyDripsIn) {
    FakeServer server({{Action::Reply, GreetingReply()}, {Action::Drip, NodeList(Ids(100))}});
    RunFolder folder(kEmptyCatalogue);
    const hostile::VirtualDisplay display;
    hostile::ChildProgram viewer = StartViewer(kEditions[2], folder, server, 8, display);
    const auto code = viewer.ExitCode(std::chrono::seconds(60));
    EXPECT_EQ(code, 0) << viewer.Output();
    EXPECT_EQ(Count(viewer.Output(), kLost), 0u) << viewer.Output();
}

// The streaming editions connect and greet on their network thread: a server
// that never finishes its greeting does not keep the window from drawing, so
// the frames are done before the link's deadline could even pass.
TEST(HostileServerSlow, AGreetingThatNeverComesDoesNotHoldTheWindow) {
    for (const Edition& edition : {kEditions[0], kEditions[1]}) {
        FakeServer server({{Action::Silent, {}}});
        RunFolder folder(kEmptyCatalogue);
        const hostile::VirtualDisplay display;
        hostile::ChildProgram viewer = StartViewer(edition, folder, server, 8, display);
        const auto code = viewer.ExitCode(std::chrono::seconds(60));
        EXPECT_EQ(code, 0) << edition.name << "\n" << viewer.Output();
        EXPECT_EQ(Count(viewer.Output(), kLost), 0u) << edition.name << "\n" << viewer.Output();
    }
}

// vexo_06 says why its greeting did not come: the error of the failed call
// (none when the server closed), or the time-out as its own reason.
TEST(HostileServerGreeting, Vexo06NamesTheReasonItGotNoGreeting) {
    struct Case {
        const char* name;
        std::vector<ScriptStep> script;
        const char* line;
    } cases[] = {
        {"silent", {{Action::Silent, {}}}, "Data was not received: time-out.\n"},
        {"closes", {{Action::Close, {}}}, "Data was not received: 0.\n"},
    };
    for (const Case& c : cases) {
        FakeServer server(c.script);
        RunFolder folder(kEmptyCatalogue);
        const hostile::VirtualDisplay display;
        hostile::ChildProgram viewer = StartViewer(kEditions[2], folder, server, 1000000, display);
        const std::string out = viewer.WaitForOutput("Data was not received", std::chrono::seconds(40));
        EXPECT_NE(out.find(c.line), std::string::npos) << c.name << "\n" << out;
    }
}

// Meshes with indices outside their lists, images that are not images, a model
// without an id, a mesh that is not there: placeholders, and the viewer goes on.
class HostileFiles : public testing::TestWithParam<Edition> {};

TEST_P(HostileFiles, ViewerDrawsWhatItCanAndEndsNormally) {
    RunFolder folder(R"(<?xml version="1.0"?>
<Resources><Models>
  <Model type="building"><Mesh path="MESHES\good.obj"/></Model>
  <Model id="badmesh"><Mesh path="MESHES\bad.obj"/><Material><Texture path="TEXTURES\good.png"/></Material></Model>
  <Model id="badtex"><Mesh path="MESHES\good.obj"/><Material><Texture path="TEXTURES\text.png"/>
    <PhongParameters diffuse="x y z" ambient="" specular="1e40 -1e40 nan" shininess="inf"/></Material></Model>
  <Model id="halfpng"><Mesh path="MESHES\good.obj"/><Material><Texture path="TEXTURES\half.png"/></Material></Model>
  <Model id="nomesh"><Mesh path="MESHES\missing.obj"/><Material><Texture path="TEXTURES\missing.png"/></Material></Model>
  <Model id="nopath"><Mesh/><Material><Texture/></Material></Model>
</Models></Resources>
)");
    Write(folder.Path() / "MESHES/good.obj", "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n");
    Write(folder.Path() / "MESHES/bad.obj",
          "v 0 0 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/2/2 99/1/1\nf -1/-1/-1 1/1/1 1/1/1\nf 0/0/0 1/1/1 1/1/1\n"
          "f 4294967297/1/1 1/1/1 1/1/1\nf 1/1 1//1 1\n" +
              std::string(1000, 'x') + "\nf 1/1/1 1/1/1 1/1/1\n");
    Write(folder.Path() / "TEXTURES/text.png", "this is not an image\n");
    static const char kHalfPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x10\0\0\0\x10\0";
    Write(folder.Path() / "TEXTURES/half.png", std::string(kHalfPng, sizeof kHalfPng - 1));
    Bytes records;
    const char* models[] = {"noid", "badmesh", "badtex", "halfpng", "nomesh", "nopath", "unknown", ""};
    for (int i = 0; i < 8; ++i) {
        const Bytes r = Record(i + 1, 1, models[i]);
        records.insert(records.end(), r.begin(), r.end());
    }
    // vexo_9 asks for nodes, then their objects; the others read the first
    // reply after the greeting as their object list.
    const bool nodes = std::string(GetParam().name) == "vexo_9";
    std::vector<ScriptStep> script{{Action::Reply, GreetingReply()}};
    if (nodes) script.push_back({Action::Reply, NodeList({1})});
    script.push_back({Action::Reply, WithCount(nodes ? 4 : 2, 8, records)});
    FakeServer server(script);
    const hostile::VirtualDisplay display;
    hostile::ChildProgram viewer = StartViewer(GetParam(), folder, server, 30, display);
    const auto code = viewer.ExitCode(std::chrono::seconds(90));
    ASSERT_TRUE(code.has_value()) << viewer.Output();
    EXPECT_EQ(*code, 0) << viewer.Output();
    // The objects did reach the viewer: it asked for them.
    EXPECT_GE(server.Requests().size(), script.size());
}

INSTANTIATE_TEST_SUITE_P(Editions, HostileFiles, testing::ValuesIn(kEditions),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO where a file should be would block the viewer's open for ever: each
// is refused as a file that is not there, and the viewer goes on (or, for its
// catalogue, ends with the loading line).
TEST(HostileViewerFiles, FifoInPlaceOfAFileIsNotOpened) {
    struct Case {
        const char* fifo;
        int exitCode;
        const char* line;
    } cases[] = {
        {"Resources.xml", 1, "XML-loading result: Error reading from file/stream\n"},
        {"MESHES/good.obj", 0, ""},
        {"TEXTURES/good.png", 0, ""},
        {"SHADERS/DirectLight.fsh", 0, "file SHADERS/DirectLight.fsh can't be found\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        RunFolder folder(R"(<Resources><Models><Model id="house"><Mesh path="MESHES\good.obj"/>)"
                         R"(<Material><Texture path="TEXTURES\good.png"/></Material></Model></Models></Resources>)");
        Write(folder.Path() / "MESHES/good.obj", "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n");
        Write(folder.Path() / "TEXTURES/good.png", "");
        fs::remove(folder.Path() / c.fifo);
        ASSERT_EQ(mkfifo((folder.Path() / c.fifo).c_str(), 0600), 0);
        std::vector<ScriptStep> script{{Action::Reply, GreetingReply()}};
        for (int i = 0; i < 60; ++i) script.push_back({Action::Reply, WithCount(1, 1, Record(1, 1, "house"))});
        FakeServer server(script);
        const hostile::VirtualDisplay display;
        hostile::ChildProgram viewer = StartViewer(kEditions[2], folder, server, 30, display);
        // Hang guard: an open of the FIFO would wait here for ever.
        const auto code = viewer.ExitCode(std::chrono::seconds(60));
        EXPECT_EQ(code, c.exitCode) << viewer.Output();
        EXPECT_NE(viewer.Output().find(c.line), std::string::npos) << viewer.Output();
    }
}

}  // namespace
