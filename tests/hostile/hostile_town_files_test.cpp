// The server as a user runs it, on generator files that refer to themselves,
// contain their own buildings or lie about their contents: each gives its log
// line and the town is still built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "../support/greeting_probe.h"
#include "../support/server_port.h"
#include "../support/temp_folder.h"
#include "child_program.h"

namespace {

namespace fs = std::filesystem;

const char* const kRoadModels[] = {"road_ln_1",  "tile_int_1", "road_ln_2", "road_cor_1", "road_cor_2", "road_int_1",
                                   "road_int_2", "light",      "signal_b",  "signal_s",   "hydrant"};

using Files = std::map<std::string, std::string>;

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
    Files f;
    f["server_settings.xml"] =
        R"(<Settings><Net><Port value="0"/><Ping min="500" max="500"/></Net><Voln><Size width="12" height="12"/><Seed value="5"/></Voln>)"
        R"(<Probabilities><Roof probability="1"/></Probabilities></Settings>)";
    f["resources/resources.xml"] = Catalogue(true);
    for (const char* id : kRoadModels) f[std::string("resources/meshes/") + id + ".obj"] = "v -5 -0.1 -5\nv 5 0.1 5\n";
    f["resources/meshes/house.obj"] = "v -4 -3 -4\nv 4 3 4\n";
    f["resources/meshes/tree.obj"] = "v -1 -4 -1\nv 1 4 1\n";
    f["resources/variants_list.xml"] = R"(<VariantsList><L id="green" value="tree"/></VariantsList>)";
    f["resources/roofs.xml"] = R"(<Roofs><R building="house" y="3" variants="flat"/></Roofs>)";
    f["resources/roof_presets/flat.xml"] = R"(<Preset><E><Model variants="tree"/></E></Preset>)";
    f["resources/area_presets/block.xml"] =
        R"(<Preset width="2" height="2"><E><Model variants="house"/></E><E><Model variants="@green"/></E></Preset>)";
    f["resources/demo_scene.xml"] = R"(<Preset><E><Model variants="house"/></E></Preset>)";
    return f;
}

struct TownFilesCase {
    const char* name;
    Files changes;
    // A line the server must print; empty when the town just has to be built.
    std::string logLine;
};

void PrintTo(const TownFilesCase& c, std::ostream* out) { *out << c.name; }

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string RandomMeshBytes() {
    static const char kBytes[] = "v \xff\xfe\0\x01 v v v 1e999 -nan\n\0\0";
    return std::string(kBytes, sizeof kBytes - 1);
}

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

TEST_P(HostileTownFiles, LogsBuildsTheTownAndServesIt) {
    const testing_support::TempFolder scratch;
    const fs::path& folder = scratch.path();
    Files files = SoundFiles();
    for (const auto& [path, text] : GetParam().changes) files[path] = text;
    for (const auto& [path, text] : files) {
        fs::create_directories((folder / path).parent_path());
        std::ofstream(folder / path, std::ios::binary) << text;
    }
    if (std::string(GetParam().name) == "MeshThatIsMissing") fs::remove(folder / "resources/meshes/house.obj");

    hostile::ChildProgram server({TOWN_SERVER}, folder);
    const std::string out = server.WaitForOutput("[ Voln Information ]", std::chrono::seconds(60));
    EXPECT_NE(out.find("[ Voln Information ]"), std::string::npos) << out.substr(0, 4000);
    if (!GetParam().logLine.empty()) {
        EXPECT_NE(out.find(GetParam().logLine), std::string::npos) << out.substr(0, 4000);
    }
    // Built, then serving: the port it took (settings say 0) answers a viewer's greeting.
    const auto port =
        testing_support::WaitForListeningPort(server.Pid(), std::chrono::seconds(60), [&] { return server.Alive(); });
    ASSERT_TRUE(port.has_value()) << "the server does not listen\n" << server.Output().substr(0, 4000);
    EXPECT_TRUE(testing_support::AnswersAGreeting(*port)) << server.Output().substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTownFiles, testing::ValuesIn(TownFilesCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
