// The server as a user runs it, on generator files that refer to themselves,
// contain their own buildings or lie about their contents: each gives its log
// line and the town is still built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "../support/greeting_probe.h"
#include "../support/server_port.h"
#include "../support/temp_folder.h"
#include "child_program.h"
#include "message_framing.h"
#include "wire_client.h"

namespace {

namespace fs = std::filesystem;

// Catalogue and SoundFiles both loop over this list, so a name added here gets its catalogue entry
// and its mesh file together. CatalogueWithoutIds expects a log line that names road_ln_1, so that
// name has to stay in the list.
const char* const kRoadModels[] = {"road_ln_1",  "tile_int_1", "road_ln_2", "road_cor_1", "road_cor_2", "road_int_1",
                                   "road_int_2", "light",      "signal_b",  "signal_s",   "hydrant"};

using Files = std::map<std::string, std::string>;

// Text rather than numbers: Settings pastes both values into the XML as they stand, so a case can
// ask for "-5" or "100000" without any conversion on the test's side.
struct Size {
    std::string width, height;
};

// With withIds false only the id attribute is dropped. The mesh path still carries the name, so
// the mesh files stay where the catalogue points and the missing id is the one thing wrong.
std::string Catalogue(bool withIds) {
    std::string xml = "<Resources><Models>\n";
    auto model = [&](const std::string& id, const char* type) {
        xml += "<Model " + (withIds ? "id=\"" + id + "\" " : std::string()) + "type=\"" + type +
               "\"><Mesh path=\"meshes/" + id + ".obj\"/></Model>\n";
    };
    for (const char* id : kRoadModels) model(id, "surface");
    model("house", "building");
    model("tree", "big_nature");
    return xml + "</Models></Resources>\n";
}

// A small, sound set of generator files; each case changes some of them.
// Replies wait half a second: the server must outlive its start to send one.
Files SoundFiles() {
    // Keys are paths relative to the test's folder, values are whole file texts. A case that names
    // the same path replaces the text entirely; a new path adds a file beside these.
    Files f;
    // HostileTownFiles uses these settings and has to look up the port the server took.
    // HostileStart overwrites the entry with the result of Settings, which has a fixed port and no
    // Ping element.
    f["server_settings.xml"] =
        R"(<Settings><Net><Port value="0"/><Ping min="500" max="500"/></Net><Voln><Size width="12" height="12"/><Seed value="5"/></Voln>)"
        R"(<Probabilities><Roof probability="1"/></Probabilities></Settings>)";
    f["resources/resources.xml"] = Catalogue(true);
    // Two vertices and no faces: opposite corners that span 10 by 0.2 by 10, a flat slab. The
    // house below spans 8 by 6 by 8 in the same way, and the tree 2 by 8 by 2.
    for (const char* id : kRoadModels) f[std::string("resources/meshes/") + id + ".obj"] = "v -5 -0.1 -5\nv 5 0.1 5\n";
    f["resources/meshes/house.obj"] = "v -4 -3 -4\nv 4 3 4\n";
    f["resources/meshes/tree.obj"] = "v -1 -4 -1\nv 1 4 1\n";
    // The id is what "@green" in the area preset below refers to. The self-reference cases replace
    // this file and keep the id, so the preset still leads to their list.
    f["resources/variants_list.xml"] = R"(<VariantsList><L id="green" value="tree"/></VariantsList>)";
    // The house mesh reaches from y -3 to 3, so the y given here is the height of its top.
    f["resources/roofs.xml"] = R"(<Roofs><R building="house" y="3" variants="flat"/></Roofs>)";
    f["resources/roof_presets/flat.xml"] = R"(<Preset><E><Model variants="tree"/></E></Preset>)";
    f["resources/area_presets/block.xml"] =
        R"(<Preset width="2" height="2"><E><Model variants="house"/></E><E><Model variants="@green"/></E></Preset>)";
    f["resources/demo_scene.xml"] = R"(<Preset><E><Model variants="house"/></E></Preset>)";
    return f;
}

// One broken set of files. The name also becomes part of the test's name, and for the missing mesh
// it steers the test body as well.
struct TownFilesCase {
    const char* name;
    // Laid over SoundFiles path by path; files not named here keep their sound text.
    Files changes;
    // A line the server must print; empty when the town just has to be built.
    std::string logLine;
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of a dump of the struct's bytes. It has to stay in the same namespace as the type to be found.
void PrintTo(const TownFilesCase& c, std::ostream* out) { *out << c.name; }

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The bytes are fixed, so a failure repeats from run to run.
std::string RandomMeshBytes() {
    static const char kBytes[] = "v \xff\xfe\0\x01 v v v 1e999 -nan\n\0\0";
    // The length is passed because the text holds zero bytes: built from the pointer alone, the
    // string would end after its first 4 bytes. The minus 1 drops only the terminator the compiler
    // adds, not the two zeros written at the end.
    return std::string(kBytes, sizeof kBytes - 1);
}

// An empty log line means that building and serving are the whole check. The roof case puts ten
// houses on the roof of a house, and those houses match the same roof rule: followed without a
// bound, that is 10, then 100, then 1000 houses.
std::vector<TownFilesCase> TownFilesCases() {
    return {
        {"VariantListsThatReferToThemselves",
         {{"resources/variants_list.xml",
           R"(<VariantsList><L id="green" value="@green @green tree"/><L id="a" value="@b"/><L id="b" value="@a"/>)"
           R"(</VariantsList>)"},
          {"resources/area_presets/block.xml",
           R"(<Preset width="2" height="2"><E><Model variants="@green"/></E><E><Model variants="@a house"/></E></Preset>)"}},
         ""},
        {"RoofPresetThatHoldsItsBuildingTenTimes",
         {{"resources/roofs.xml", R"(<Roofs><R building="house" y="3" variants="nest"/></Roofs>)"},
          {"resources/roof_presets/nest.xml",
           "<Preset>" + Repeat(R"(<E><Model variants="house"/></E>)", 10) + "</Preset>"}},
         ""},
        {"CatalogueWithoutIds",
         {{"resources/resources.xml", Catalogue(false)}},
         "[W] Scene:               could not create an object of the model road_ln_1;\n"},
        {"CatalogueThatIsNotXml",
         {{"resources/resources.xml", "<Resources><Models><Model id="}},
         "[W] Scene:               could not open the models description file;\n"},
        {"MeshOfRandomBytes", {{"resources/meshes/house.obj", RandomMeshBytes() + Repeat("v", 600)}}, ""},
        {"MeshThatIsMissing",
         {{"resources/meshes/house.obj", ""}},  // removed below
         "[W] Scene:               could not create an object of the model house;\n"},
        {"AreaPresetThatIsNotXml",
         {{"resources/area_presets/broken.xml", "<Preset width=\"2\"><E>"}},
         "[W] Scene:               could not open the area preset file;\n"},
        {"AreaPresetOfExtremeSizes",
         {{"resources/area_presets/block.xml",
           R"(<Preset width="2147483647" height="-2147483648"><E><Model variants="house"/></E></Preset>)"},
          {"resources/area_presets/small.xml", R"(<Preset width="0" height="1"/>)"}},
         ""},
        {"EntriesThatDependOnThemselves",
         {{"resources/area_presets/block.xml",
           R"(<Preset width="2" height="2"><E name="a" depend="a"/><E name="b" depend="a" inverse-depend="b">)"
           R"(<Model variants=""/></E><E probability="nan"><Model variants="   "/></E></Preset>)"}},
         ""},
    };
}

class HostileTownFiles : public testing::TestWithParam<TownFilesCase> {};

// The files are written first, then the server is started and must print its town marker, print
// the case's line and answer a greeting. The first two checks do not stop the test, so one run can
// report several failures.
TEST_P(HostileTownFiles, LogsBuildsTheTownAndServesIt) {
    const testing_support::TempFolder scratch;
    const fs::path& folder = scratch.path();
    Files files = SoundFiles();
    // Runs before anything is written, so a changed file reaches the disk only in its changed
    // form.
    for (const auto& [path, text] : GetParam().changes) files[path] = text;
    for (const auto& [path, text] : files) {
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << text;
    }
    // The map can hold an empty text but not an absent file, so this case writes the mesh and then
    // deletes it. The match is by name: if the case is renamed here or in the table alone, the
    // server gets an empty mesh instead of none.
    if (std::string(GetParam().name) == "MeshThatIsMissing") fs::remove(folder / "resources/meshes/house.obj");

    hostile::ChildProgram server({TOWN_SERVER}, folder);
    const std::string out = server.WaitForOutput("[ Voln Information ]", std::chrono::seconds(60));
    EXPECT_NE(out.find("[ Voln Information ]"), std::string::npos) << out.substr(0, 4000);
    // The line is searched for in the text gathered when the wait for the marker returned, so a
    // line that first appears later does not count.
    if (!GetParam().logLine.empty()) {
        EXPECT_NE(out.find(GetParam().logLine), std::string::npos) << out.substr(0, 4000);
    }
    // Built, then serving: the port it took (settings say 0) answers a viewer's greeting.
    const auto port =
        testing_support::WaitForListeningPort(server.Pid(), std::chrono::seconds(60), [&] { return server.Alive(); });
    // Stops the test here, because the next line reads the port out of the optional.
    ASSERT_TRUE(port.has_value()) << "the server does not listen\n" << server.Output().substr(0, 4000);
    EXPECT_TRUE(testing_support::AnswersAGreeting(*port)) << server.Output().substr(0, 4000);
}

// The generator's result becomes part of the test name, so case names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostileTownFiles, testing::ValuesIn(TownFilesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Start-up under hostile conditions: generator files far too large or not
// files at all, a size the memory cannot hold, a port another program has.
// Each ends in its one line, and a built town answers a greeting and an area
// query with objects.
struct StartCase {
    const char* name;
    // Applied after the settings file is made from size and the port, so an entry for
    // server_settings.xml would win over both.
    Files changes;
    std::vector<std::string> fifos;    // made FIFOs in place of their files
    std::vector<std::string> removed;  // folders taken away
    Size size;
    // Run under "ulimit -v" of this many KB; 0: no limit.
    long addressSpaceKb = 0;
    bool portTaken = false;
    // May hold two log lines in one string; they must then appear directly after one another and
    // in this order.
    std::string line;
    // The exit code the server ends with by itself; nothing when it serves.
    std::optional<int> exitCode;
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// Replaces the sound settings as a whole. The seed and the roof probability repeat the values used
// there.
std::string Settings(uint16_t port, const Size& size) {
    return "<Settings><Net><Port value=\"" + std::to_string(port) + "\"/></Net><Voln><Size width=\"" + size.width +
           "\" height=\"" + size.height +
           "\"/><Seed value=\"5\"/></Voln><Probabilities><Roof probability=\"1\"/></Probabilities></Settings>";
}

// A list as long as the file allows that names itself in every entry.
std::string SelfNamingList(size_t bytes) {
    // One "@green " is 7 bytes, so 1 << 20 bytes give 149796 repeats, 1048572 bytes. The elements
    // around the list add 53 more, which puts the file slightly above the size asked for.
    return R"(<VariantsList><L id="green" value=")" + Repeat("@green ", int(bytes / 7)) + R"("/></VariantsList>)";
}

// The values are matched to StartCase by position, so a field added in the middle of the struct
// shifts every row. Empty braces at the end leave the exit code unset, which makes the test expect
// a serving town. SizeBeyondMemory asks for 100000 by 100000 under a limit of 1 << 20 KB, which is
// 1 GB, and its expected line speaks of 4096 by 4096.
std::vector<StartCase> StartCases() {
    // Shared by the three cases whose list names itself. The short one is as dangerous as the long
    // ones: every "@green" becomes two, so 20 rounds of expansion would make over a million.
    const std::string bounded =
        "[W] VolnGenerator:       a variants list refers to itself or grows too long; it is "
        "expanded no further;\n";
    return {
        {"VariantListOfAMegabyteThatNamesItself",
         {{"resources/variants_list.xml", SelfNamingList(1 << 20)}},
         {},
         {},
         {"12", "12"},
         0,
         false,
         bounded,
         {}},
        {"VariantListOfFifteenMegabytesThatNamesItself",
         {{"resources/variants_list.xml", SelfNamingList(15 << 20)}},
         {},
         {},
         {"12", "12"},
         0,
         false,
         bounded,
         {}},
        {"VariantListThatDoublesAtEveryReference",
         {{"resources/variants_list.xml",
           R"(<VariantsList><L id="green" value="@green @green tree"/></VariantsList>)"}},
         {},
         {},
         {"12", "12"},
         0,
         false,
         bounded,
         {}},
        {"AreaPresetOfFifteenMegabytes",
         {{"resources/area_presets/block.xml", R"(<Preset width="2" height="2">)" +
                                                   Repeat(R"(<E><Model variants="house"/></E>)", (15 << 20) / 31) +
                                                   "</Preset>"}},
         {},
         {},
         {"12", "12"},
         0,
         false,
         "[W] Scene:               a preset places more objects than its area holds; the rest is left out;\n",
         {}},
        {"GroundFillerOfFifteenMegabytes",
         {{"resources/ground.xml", R"(<Ground><Filler preset="ground_presets/fill.xml"/></Ground>)"},
          {"resources/ground_presets/fill.xml",
           "<Preset>" + Repeat(R"(<E><Model variants="tree"/></E>)", (15 << 20) / 30) + "</Preset>"}},
         {},
         {},
         {"12", "12"},
         0,
         false,
         "[W] Scene:               a preset places more objects than its area holds; the rest is left out;\n",
         {}},
        {"RotateListOfFifteenMegabytes",
         {{"resources/area_presets/block.xml",
           R"(<Preset width="2" height="2"><E><Model variants="house"/><Transform><Rotate y=")" +
               Repeat("90 ", (15 << 20) / 3) + R"("/></Transform></E></Preset>)"}},
         {},
         {},
         {"12", "12"},
         0,
         false,
         "",
         {}},
        {"GeneratorFilesThatAreFifos",
         {},
         {"resources/variants_list.xml", "resources/area_presets/pipe.xml", "resources/demo_scene.xml"},
         {},
         {"12", "12"},
         0,
         false,
         "[E] VolnGenerator:       could not open the variants list file;\n"
         "[W] Scene:               could not open the area preset file;\n",
         {}},
        {"PresetFoldersMissing",
         {},
         {},
         {"resources/area_presets", "resources/roof_presets"},
         {"12", "12"},
         0,
         false,
         "[W] Scene:               could not find the area presets folder;\n"
         "[W] Scene:               could not find the roof presets folder;\n",
         {}},
        {"NegativeSize",
         {},
         {},
         {},
         {"-5", "-7"},
         0,
         false,
         "[W] VolnGenerator:       a negative field size is taken as 0;\n",
         {}},
        {"SizeBeyondMemory",
         {},
         {},
         {},
         {"100000", "100000"},
         1 << 20,
         false,
         "not enough memory to build a 4096 \u00d7 4096 town\n",
         1},
        // Reported before the build, which would otherwise come first.
        {"PortTakenByAnotherProgram",
         {},
         {},
         {},
         {"12", "12"},
         0,
         true,
         "SocketUtil: error while binding socket to address (98);\n",
         0},
    };
}

// A listening socket on a free loopback port, held for the test.
class TakenPort {
public:
    // The address starts zeroed, so the port asked for is 0 and the system picks a free one.
    // getsockname then reads back which it was.
    TakenPort() {
        // Close-on-exec keeps the descriptor out of programs started while the port is held.
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The calls run in this order and stop at the first that fails; port_ then stays 0.
        if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 1) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~TakenPort() {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same descriptor a second time in its destructor. With copying deleted
    // there is no move either, so the test builds the object in place inside its optional.
    TakenPort(const TakenPort&) = delete;
    TakenPort& operator=(const TakenPort&) = delete;
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// The greeting, then the objects around the origin; nothing when either fails.
std::optional<uint32_t> ObjectsAroundTheOrigin(uint16_t port) {
    auto client = WireClient::Connect(port, 5000);
    // The reply to the greeting has to be read here, or the read after the area request would
    // return it in place of the objects.
    if (!client || !client->Send(wire::FrameMessage(0, 0)) || !client->ReadMessage(10000)) return std::nullopt;
    if (!client->Send(wire::AreaRequest({0, 0, 0, 600}))) return std::nullopt;
    const auto reply = client->ReadMessage(10000);
    // The count is read from bytes 11 to 14, so a reply shorter than 15 bytes cannot hold it.
    if (!reply || reply->size() < 15) return std::nullopt;
    // The count is sent lowest byte first: 2C 01 00 00 is 44 + 256 = 300. The casts come before
    // the shifts so that a high last byte is not shifted into the sign of an int.
    return uint32_t((*reply)[11]) | uint32_t((*reply)[12]) << 8 | uint32_t((*reply)[13]) << 16 |
           uint32_t((*reply)[14]) << 24;
}

class HostileStart : public testing::TestWithParam<StartCase> {};

// Whether the case has an exit code picks the branch: the server must end by itself with its line
// and no town, or print its line once and answer with objects.
TEST_P(HostileStart, EndsInItsLineOrServesTheTown) {
    const StartCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
    // Its shadow memory alone is far larger than any address-space limit.
    if (c.addressSpaceKb > 0) GTEST_SKIP() << "AddressSanitizer cannot run under ulimit -v";
#endif
    const testing_support::TempFolder scratch;
    const fs::path& folder = scratch.path();
    // Lives until the test ends, so the port stays held for as long as the server runs.
    std::optional<TakenPort> taken;
    if (c.portTaken) taken.emplace();
    // A known port rather than 0, since the objects are later asked for on this same number.
    const uint16_t port = taken ? taken->Port() : testing_support::FreeLoopbackPort();
    Files files = SoundFiles();
    files["server_settings.xml"] = Settings(port, c.size);
    for (const auto& [path, text] : c.changes) files[path] = text;
    for (const auto& [path, text] : files) {
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << text;
    }
    for (const std::string& path : c.fifos) {
        fs::create_directories((folder / path).parent_path());
        // mkfifo fails on a path that exists, so the regular file written above goes first. For a
        // path that was not written, such as pipe.xml, the removal does nothing.
        fs::remove(folder / path);
        ASSERT_EQ(mkfifo((folder / path).c_str(), 0600), 0) << path;
    }
    // Comes after the writing, which would otherwise create these folders again.
    for (const std::string& path : c.removed) fs::remove_all(folder / path);

    std::vector<std::string> args{TOWN_SERVER};
    // exec puts the server in the shell's place, so the process watched and its exit code are the
    // server's own while the limit stays in force. With && the server does not start if the limit
    // could not be set.
    if (c.addressSpaceKb)
        args = {"/bin/sh", "-c", "ulimit -v " + std::to_string(c.addressSpaceKb) + " && exec " TOWN_SERVER};
    hostile::ChildProgram server(args, folder);
    if (c.exitCode) {
        // Hang guard only: each of these ends within seconds.
        const std::optional<int> code = server.ExitCode(std::chrono::seconds(120));
        const std::string out = server.Output();
        // A server still running at the time-out has no code, which does not equal the expected
        // one, so a hang fails here.
        EXPECT_EQ(code, c.exitCode) << out.substr(0, 4000);
        EXPECT_NE(out.find(c.line), std::string::npos) << out.substr(0, 4000);
        // The marker of a built town must be missing, which shows that the server gave up before
        // it had one.
        EXPECT_EQ(out.find("[ Voln Information ]"), std::string::npos) << out.substr(0, 4000);
    } else {
        const std::string out = server.WaitForOutput("[ Voln Information ]", std::chrono::seconds(120));
        if (!c.line.empty()) {
            EXPECT_NE(out.find(c.line), std::string::npos) << out.substr(0, 4000);
            // Each bound, missing folder or refused file is said once.
            EXPECT_EQ(out.find(c.line, out.find(c.line) + 1), std::string::npos) << out.substr(0, 4000);
        }
        std::optional<uint32_t> objects;
        // The marker in the output does not prove that the port answers yet, so a failed query is
        // tried again after 100 ms, up to 100 times. A dead server ends the loop early. A reply
        // that counts 0 objects ends it too, since the optional then holds a value, and the last
        // check rejects it.
        for (int attempt = 0; attempt < 100 && !objects && server.Alive(); ++attempt) {
            objects = ObjectsAroundTheOrigin(port);
            if (!objects) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(objects) << server.Output().substr(0, 4000);
        EXPECT_GT(*objects, 0u) << "every object of the town lies in some node";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileStart, testing::ValuesIn(StartCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
