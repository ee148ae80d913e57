#include "town_build.h"

#include <gtest/gtest.h>

#include "describe.h"
#include "field.h"
#include "town_fixture.h"
#include "../support/settings_restored.h"
#include "../support/temp_folder.h"

namespace {

using town_testing::NameOf;

object::SceneObject Made(uint32_t id, const char* name, uint8_t type, const object::HalfExtents* half, float x, float y,
                         float z) {
    object::SceneObject o;
    o.id = id;
    o.type = type;
    o.aabbHalf = half;
    o.transform[12] = x;
    o.transform[13] = y;
    o.transform[14] = z;
    std::memcpy(o.modelName.data(), name, std::min<size_t>(16, strlen(name)));
    return o;
}

struct WarningTown {
    const object::HalfExtents big{31, 30.5f, 2}, small{1, 1, 1}, tall{1, 30.5f, 1};
    object::ServerScene town{1, 1};
    WarningTown() {
        town.AddObject(Made(3, "far", 2, &small, 1500, 0, -3));
        town.AddObject(Made(1, "tower", 1, &big, 0, 30.5f, 0));
        town.AddObject(Made(2, "south", 2, &small, 5, 1, -2000));
        town.AddObject(Made(4, "abcdefghijklmnopq", 1, &tall, 0, 0, 1000.5f));
    }
    static constexpr const char* kLines[] = {
        "[WARNING] model_name=tower; aabbHalfX=31.000000; aabbHalfY=30.500000; aabbHalfZ=2.000000;\n",
        "[WARNING] model_name=far; x=1500.000000; y=0.000000; z=-3.000000;\n",
        "[WARNING] model_name=abcdefghijklmnop; aabbHalfX=1.000000; aabbHalfY=30.500000; aabbHalfZ=1.000000;\n",
        "[WARNING] model_name=abcdefghijklmnop; x=0.000000; y=0.000000; z=1000.500000;\n"};
};

TEST(TownWarnings, LargeModelsAndFarPositions) {
    WarningTown t;
    testing::internal::CaptureStdout();
    const town::WarningCount count = town::PrintTownWarnings(t.town);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string(t.kLines[0]) + t.kLines[1] + t.kLines[2] + t.kLines[3]);
    EXPECT_EQ(count.fired, 4u);
    EXPECT_EQ(count.printed, 4u);
}

// A limit prints the first lines unchanged and still counts every warning; the
// summary says how many there were and how many were left out.
TEST(TownWarnings, LimitAndSummary) {
    struct Case {
        std::optional<uint64_t> limit;
        size_t printed;
        const char* summary;
    } cases[] = {
        {std::nullopt, 4, "[W] VolnGenerator:       4 object warnings;\n"},
        {9, 4, "[W] VolnGenerator:       4 object warnings;\n"},
        {4, 4, "[W] VolnGenerator:       4 object warnings;\n"},
        {3, 3, "[W] VolnGenerator:       4 object warnings, the first 3 printed;\n"},
        {0, 0, "[W] VolnGenerator:       4 object warnings, the first 0 printed;\n"},
    };
    WarningTown t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        testing::internal::CaptureStdout();
        town::PrintWarningSummary(town::PrintTownWarnings(t.town, c.limit));
        std::string expected;
        for (size_t i = 0; i < c.printed; ++i) expected += t.kLines[i];
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected + c.summary);
    }
    // Without any warning there is no summary either.
    object::ServerScene quiet(1, 1);
    testing::internal::CaptureStdout();
    town::PrintWarningSummary(town::PrintTownWarnings(quiet));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// More lines than one output block: every line arrives whole and in order.
TEST(TownWarnings, ManyLinesCrossBlocksWhole) {
    const object::HalfExtents small{1, 1, 1};
    object::ServerScene town(1, 1);
    constexpr uint32_t kCount = 30000;
    for (uint32_t id = 0; id < kCount; ++id) town.AddObject(Made(id, "far", 2, &small, 1001.0f + float(id), 0, 0));
    testing::internal::CaptureStdout();
    EXPECT_EQ(town::PrintTownWarnings(town).fired, kCount);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GT(out.size(), size_t(1) << 20);
    size_t at = 0;
    for (uint32_t id = 0; id < kCount; ++id) {
        char line[96];
        std::snprintf(line, sizeof line, "[WARNING] model_name=far; x=%f; y=0.000000; z=0.000000;\n",
                      1001.0f + float(id));
        ASSERT_EQ(out.compare(at, strlen(line), line), 0) << id;
        at += strlen(line);
    }
    EXPECT_EQ(at, out.size());
}

TEST(TownStatistics, CountsEveryTypeEvenWhenNone) {
    const object::HalfExtents small{1, 1, 1};
    object::ServerScene town(12, 9);
    const uint8_t types[] = {0, 1, 2, 4, 5, 6, 7};
    for (uint32_t id = 0; id < 480; ++id) town.AddObject(Made(id, "x", types[id % 7], &small, 0, 0, 0));
    testing::internal::CaptureStdout();
    town::PrintTownStatistics(town, "Voln Information");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ Voln Information ]\n"
              "Width:          12\n"
              "Height:         9\n"
              "All objects:    480\n"
              "Objects type-0: 69\n"
              "Objects type-1: 69\n"
              "Objects type-2: 69\n"
              "Objects type-3: 0\n"
              "Objects type-4: 69\n"
              "Objects type-5: 68\n"
              "Objects type-6: 68\n"
              "Objects type-7: 68\n"
              "\n");
}

// Area presets and a demo scene for whole builds.
void WriteTownFiles(const testing_support::TempFolder& folder) {
    folder.Write(
        "resources/variants_list.xml",
        R"(<VariantsList><L id="houses" value="house shed b3"/><L id="green" value="tree @houses"/></VariantsList>)");
    folder.Write("resources/roofs.xml", R"(<Roofs><R building="house" y="6" variants="flat"/></Roofs>)");
    folder.Write("resources/roof_presets/flat.xml", R"(<Preset><E><Model variants="chimney"/></E></Preset>)");
    folder.Write("resources/area_presets/block.xml", R"(<Preset width="3" height="2">
  <E name="h"><Model variants="@houses"/><Transform><Rotate y="0 90 180 270"/></Transform></E>
  <E depend="h" probability="0.5"><Transform><Translate x="8"/></Transform></E>
  <E><Model variants="@green car"/><Transform><Translate x="-8" z="3"/></Transform></E>
</Preset>)");
    folder.Write("resources/area_presets/park.xml", R"(<Preset width="2" height="2">
  <E><Model variants="tree"/><Transform><Translate x="2" z="2"/></Transform></E>
</Preset>)");
    folder.Write("resources/area_presets/tall.xml", R"(<Preset><E><Model variants="tower"/></E></Preset>)");
}

std::string Encoded(const object::ServerScene& scene) {
    std::string bytes;
    wire::ObjectRecord r;
    for (const object::SceneObject& o : scene.GetAllObjects()) {
        object::Describe(o, r);
        auto e = r.Encode();
        bytes.append(reinterpret_cast<const char*>(e.data()), e.size());
    }
    return bytes;
}

TEST(TownBuild, SameSeedGivesTheSameTown) {
    std::string output[2], records[2];
    for (int run = 0; run < 2; ++run) {
        town_testing::Town t(run + 100);  // the seed setting, not this, decides
        WriteTownFiles(t.folder);
        t.settings.seed = 1234;
        t.settings.fieldWidth = 30;
        t.settings.fieldHeight = 24;
        t.settings.showField = true;
        testing::internal::CaptureStdout();
        t.Load();
        auto ctx = t.Context();
        auto town = town::GenerateTown(ctx, 50);
        town::PrintTownStatistics(*town, "Voln Information");
        output[run] = testing::internal::GetCapturedStdout();
        records[run] = Encoded(*town);
        EXPECT_GT(town->GetAllObjects().size(), 200u);
    }
    EXPECT_EQ(output[0], output[1]);
    EXPECT_TRUE(records[0] == records[1]);
    EXPECT_NE(output[0].find("[ Voln Field ]\n*"), std::string::npos);
}

TEST(TownBuild, DemoSceneIsOnePresetInOneNode) {
    town_testing::Town t;
    t.folder.Write("resources/demo_scene.xml", R"(<Preset>
  <E><Model variants="house"/></E><E><Model variants="car"/><Transform><Translate x="900"/></Transform></E>
</Preset>)");
    t.Load();
    auto ctx = t.Context();
    auto demo = town::BuildDemoScene(ctx, t.folder.path());
    ASSERT_EQ(demo->nodes().size(), 1u);
    EXPECT_EQ(demo->nodes()[0].aabbHalf, (object::HalfExtents{1000, 1000, 1000}));
    ASSERT_EQ(demo->GetAllObjects().size(), 2u);
    EXPECT_EQ(demo->GetAllObjects()[0].id, 0u);
    EXPECT_EQ(demo->nodes()[0].ids, (std::vector<uint32_t>{0, 1}));
}

TEST(TownBuild, WithoutFilesTheTownIsStillBuilt) {
    town_testing::Town t;
    t.settings.seed = 5;
    testing::internal::CaptureStdout();
    auto ctx = t.Context();
    auto demo = town::BuildDemoScene(ctx, t.folder.path());
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "[W] Scene:               could not open the demo scene description file;\n");
    EXPECT_TRUE(demo->GetAllObjects().empty());

    // A catalogue but no presets: 1 x 1 empty areas, roads only; ids start at 0.
    t.catalogue.Load(t.folder.path());
    auto town = town::GenerateTown(ctx, 50);
    ASSERT_FALSE(town->GetAllObjects().empty());
    EXPECT_EQ(town->GetAllObjects()[0].id, 0u);
    for (const object::SceneObject& o : town->GetAllObjects()) EXPECT_NE(o.type, 1) << NameOf(o);
    EXPECT_EQ(town->width, 9u);
    EXPECT_EQ(town->height, 9u);
}

TEST(TownBuild, ConsoleShowsLogFieldWarningsThenStatistics) {
    testing_support::TempFolder folder;
    town_testing::WriteCatalogue(folder);
    WriteTownFiles(folder);
    folder.Write("resources/area_presets/broken.xml", "<Preset");
    folder.Write("resources/demo_scene.xml", R"(<Preset><E><Model variants="car"/></E></Preset>)");
    const testing_support::SettingsRestored restored;
    Settings().seed = 77;
    Settings().showField = true;
    Settings().fieldWidth = 20;
    Settings().fieldHeight = 20;
    testing::internal::CaptureStdout();
    const uint32_t seed = town::BuildTown(folder.path());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(seed, 77u);
    const size_t log = out.find("[W] Scene:               could not open the area preset file;\n");
    const size_t field = out.find("[ Voln Field ]\n");
    const size_t warning = out.find("[WARNING] model_name=tower;");
    const size_t summary = out.find(" object warnings;\n[ Voln Information ]\n");
    const size_t stats = out.find("[ Voln Information ]\nWidth:          ");
    ASSERT_NE(summary, std::string::npos) << out;
    ASSERT_NE(log, std::string::npos) << out;
    ASSERT_NE(field, std::string::npos) << out;
    ASSERT_NE(warning, std::string::npos) << out;
    ASSERT_NE(stats, std::string::npos) << out;
    EXPECT_LT(log, field);
    EXPECT_LT(field, warning);
    EXPECT_LT(warning, summary);
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
    // The demo scene was built first and took the first id.
    ASSERT_EQ(town::DemoScene().GetAllObjects().size(), 1u);
    EXPECT_EQ(town::DemoScene().GetAllObjects()[0].id, 0u);
    EXPECT_EQ(town::Town().GetAllObjects()[0].id, 1u);
}

}  // namespace

namespace {

TEST(MissingContentLine, NamesAMissingOrEmptyFolderByItsWholePath) {
    testing_support::TempFolder folder;
    const std::filesystem::path resources = folder.path() / "resources";
    const std::string whole = std::filesystem::absolute(resources).lexically_normal().string();
    EXPECT_EQ(town::MissingContentLine(resources),
              "the folder " + whole + " does not exist: the town has no models, presets or objects");
    std::filesystem::create_directory(resources);
    EXPECT_EQ(town::MissingContentLine(resources),
              "the folder " + whole + " is empty: the town has no models, presets or objects");
    folder.Write("resources/resources.xml", "<Resources/>");
    EXPECT_EQ(town::MissingContentLine(resources), "");
    // A file where the folder should be is no folder either.
    folder.Write("plain", "x");
    EXPECT_NE(town::MissingContentLine(folder.path() / "plain").find("does not exist"), std::string::npos);
}

}  // namespace
