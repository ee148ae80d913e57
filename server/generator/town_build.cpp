#include "town_build.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>

#include "console_line.h"
#include "describe.h"
#include "field.h"
#include "logger.h"
#include "placement.h"
#include "roads.h"
#include "xml_file.h"

namespace town {
namespace {

std::unique_ptr<object::ServerScene>& DemoSceneSlot() {
    static std::unique_ptr<object::ServerScene> scene;
    return scene;
}

std::unique_ptr<object::ServerScene>& TownSlot() {
    static std::unique_ptr<object::ServerScene> scene;
    return scene;
}

const object::ServerScene& OrEmpty(const std::unique_ptr<object::ServerScene>& scene) {
    static const object::ServerScene empty(1, 1);
    return scene ? *scene : empty;
}

}  // namespace

const object::ServerScene& DemoScene() { return OrEmpty(DemoSceneSlot()); }
const object::ServerScene& Town() { return OrEmpty(TownSlot()); }

void SeedTownRandom(BuildContext& ctx) {
    ctx.random.Seed(ctx.settings.seed ? uint32_t(*ctx.settings.seed) : uint32_t(std::time(nullptr)));
}

std::unique_ptr<object::ServerScene> BuildDemoScene(BuildContext& ctx, const std::filesystem::path& root) {
    SeedTownRandom(ctx);
    auto scene = std::make_unique<object::ServerScene>(1, 1);
    scene->AddNode({0, 0, 0}, {1000, 1000, 1000});
    pugi::xml_document doc;  // released once placed
    if (LoadXmlFile(doc, root / "resources" / "demo_scene.xml").status != pugi::status_ok) {
        Logger::Instance().Write('W', "Scene", "could not open the demo scene description file");
        return scene;
    }
    PlacePreset(*scene, doc.child("Preset"), kIdentity, ctx);
    return scene;
}

std::unique_ptr<object::ServerScene> GenerateTown(BuildContext& ctx, float nodeSize) {
    SeedTownRandom(ctx);
    GeneratedField g =
        GenerateField(ctx.settings.fieldWidth, ctx.settings.fieldHeight, AreaCandidates(ctx.files), ctx.random);
    if (ctx.settings.showField) PrintField(g.field);
    auto town = std::make_unique<object::ServerScene>(uint32_t(g.field.cols), uint32_t(g.field.rows));
    town->AddNodeGrid(ctx.settings.fieldWidth, ctx.settings.fieldHeight, nodeSize);
    PlaceAreas(*town, g.areas, g.field.cols, g.field.rows, ctx);
    LayRoads(*town, g.field, ctx);
    return town;
}

void PrintTownWarnings(const object::ServerScene& town) {
    // Large towns warn about millions of positions: the lines are put together
    // with to_chars, which writes "%f" digits without printf's cost.
    std::string line;
    auto number = [&line](const char* label, float v) {
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof digits, double(v), std::chars_format::fixed, 6).ptr;
        line += label;
        line.append(digits, end);
        line += ';';
    };
    auto emit = [&line] {
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    };
    wire::ObjectRecord r;
    for (const object::SceneObject& obj : town.GetAllObjects()) {
        object::Describe(obj, r);
        const auto& h = r.halfExtents;
        const auto& p = r.position;
        const std::string_view name = r.ModelName();
        if (h[0] > 30 || h[1] > 30 || h[2] > 30) {
            line = "[WARNING] model_name=";
            line += name;
            line += ';';
            number(" aabbHalfX=", h[0]);
            number(" aabbHalfY=", h[1]);
            number(" aabbHalfZ=", h[2]);
            emit();
        }
        if (p[0] > 1000 || p[1] > 1000 || p[2] > 1000) {
            line = "[WARNING] model_name=";
            line += name;
            line += ';';
            number(" x=", p[0]);
            number(" y=", p[1]);
            number(" z=", p[2]);
            emit();
        }
    }
}

void PrintTownStatistics(const object::ServerScene& town, std::string_view title) {
    std::array<size_t, 8> perType{};
    for (const object::SceneObject& obj : town.GetAllObjects())
        if (obj.type < perType.size()) ++perType[obj.type];
    net::PrintLine("[ %.*s ]\n", int(title.size()), title.data());
    net::PrintLine("Width:          %u\n", town.width);
    net::PrintLine("Height:         %u\n", town.height);
    net::PrintLine("All objects:    %zu\n", town.GetAllObjects().size());
    for (size_t t = 0; t < perType.size(); ++t) net::PrintLine("Objects type-%zu: %zu\n", t, perType[t]);
    net::PrintLine("\n");
}

void BuildTown(const std::filesystem::path& root) {
    LoadModelCatalogue(root);
    LoadVariantLists(root);
    LoadRoofs(root);
    LoadAreaPresets(root);
    LoadRoofPresets(root);
    BuildContext ctx = GlobalBuildContext();
    DemoSceneSlot() = BuildDemoScene(ctx, root);
    TownSlot() = GenerateTown(ctx, 50.0f);
    PrintTownWarnings(*TownSlot());
    PrintTownStatistics(*TownSlot(), "Voln Information");
}

}  // namespace town
