/*
 * Loads the content files, builds the demo scene and the town from one build context, and reports
 * on the result. BuildTown drives the sequence and leaves both scenes in function-local slots,
 * which DemoScene and Town read. Both builders seed the random sequence themselves before drawing
 * from it, and both add their nodes before placing objects, since objects enter only nodes that
 * already exist.
 */
#include "town_build.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>

#include "console_line.h"
#include "describe.h"
#include "field.h"
#include "ground_filler.h"
#include "logger.h"
#include "placement.h"
#include "progress.h"
#include "roads.h"
#include "xml_file.h"

namespace town {
namespace {

// Returns the slot by reference so that BuildTown can fill it; the static inside is created on
// first use.
std::unique_ptr<object::ServerScene>& DemoSceneSlot() {
    static std::unique_ptr<object::ServerScene> scene;
    return scene;
}

std::unique_ptr<object::ServerScene>& TownSlot() {
    static std::unique_ptr<object::ServerScene> scene;
    return scene;
}

// Gives readers a 1 x 1 scene without nodes or objects while the slot is still null, so the
// accessors never dereference a null pointer.
const object::ServerScene& OrEmpty(const std::unique_ptr<object::ServerScene>& scene) {
    static const object::ServerScene empty(1, 1);
    return scene ? *scene : empty;
}

}  // namespace

const object::ServerScene& DemoScene() { return OrEmpty(DemoSceneSlot()); }
const object::ServerScene& Town() { return OrEmpty(TownSlot()); }

// A configured seed is converted to 32 bits before use, and that converted value is what gets
// returned. Calling this again with a configured seed restarts the same sequence, so the town's
// draws do not depend on how many the demo scene made.
uint32_t SeedTownRandom(BuildContext& ctx) {
    const uint32_t seed = ctx.settings.seed ? uint32_t(*ctx.settings.seed) : uint32_t(std::time(nullptr));
    ctx.random.Seed(seed);
    return seed;
}

std::unique_ptr<object::ServerScene> BuildDemoScene(BuildContext& ctx, const std::filesystem::path& root) {
    SeedTownRandom(ctx);
    auto scene = std::make_unique<object::ServerScene>(1, 1);
    // Added before the preset, and kept even when the file cannot be loaded: the caller then gets
    // a scene with one node and no objects.
    scene->AddNode({0, 0, 0}, {1000, 1000, 1000});
    pugi::xml_document doc;  // released once placed
    if (LoadXmlFile(doc, root / "resources" / "demo_scene.xml").status != pugi::status_ok) {
        Logger::Instance().Write('W', "Scene", "could not open the demo scene description file");
        return scene;
    }
    PlacePreset(*scene, doc.child("Preset"), kIdentity, ctx);
    return scene;
}

// The steps share ctx.random, so changing their order changes the town that a given seed produces.
// The field comes first because the scene's size and the later placement are taken from it.
std::unique_ptr<object::ServerScene> GenerateTown(BuildContext& ctx, float nodeSize, uint32_t* seedUsed) {
    const uint32_t seed = SeedTownRandom(ctx);
    if (seedUsed) *seedUsed = seed;
    GeneratedField g =
        GenerateField(ctx.settings.fieldWidth, ctx.settings.fieldHeight, AreaCandidates(ctx.files), ctx.random);
    if (ctx.settings.showField) PrintField(g.field);
    auto town = std::make_unique<object::ServerScene>(uint32_t(g.field.cols), uint32_t(g.field.rows));
    // The grid is sized by the settings, whereas the scene's width and height come from the
    // generated field's columns and rows. It must precede PlaceAreas, the first step that is
    // handed the town to fill.
    town->AddNodeGrid(ctx.settings.fieldWidth, ctx.settings.fieldHeight, nodeSize);
    PlaceAreas(*town, g.areas, g.field.cols, g.field.rows, ctx);
    LayRoads(*town, g.field, ctx);
    // Last, so that every object before it keeps its id and its draws.
    LayGround(*town, ctx.files.fillerPreset, ctx, seed);
    return town;
}

WarningCount PrintTownWarnings(const object::ServerScene& town, std::optional<uint64_t> limit) {
    // Large towns warn about millions of objects: the lines are put together
    // with to_chars and leave in large blocks, not one write per line.
    constexpr size_t kBlock = size_t(1) << 20;
    std::string out;
    // The extra room lets a line that crosses the block size fit without reallocation, as long as
    // it stays within 256 bytes.
    out.reserve(kBlock + 256);
    auto flush = [&out] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    auto number = [&out](const char* label, float v) {
        // The longest finite float takes a sign, 39 digits, a point and 6 decimals, 47 characters
        // in all, so 64 are enough.
        char digits[64];
        const auto end = std::to_chars(digits, digits + sizeof digits, double(v), std::chars_format::fixed, 6).ptr;
        out += label;
        out.append(digits, end);
        out += ';';
    };
    WarningCount count;
    // Builds one line such as "[WARNING] model_name=tree; aabbHalfX=31.500000;" followed by the
    // other two values.
    auto line = [&](std::string_view name, const char* a, const char* b, const char* c, const std::array<float, 3>& v) {
        ++count.fired;
        // Counted before this test, so with a limit of 2 and five warnings fired is 5 and printed
        // is 2. A limit of 0 prints nothing but still counts.
        if (limit && count.printed >= *limit) return;
        ++count.printed;
        out += "[WARNING] model_name=";
        out += name;
        out += ';';
        number(a, v[0]);
        number(b, v[1]);
        number(c, v[2]);
        out += '\n';
        if (out.size() >= kBlock) flush();
    };
    const std::span<const object::SceneObject> objects = town.GetAllObjects();
    Progress progress("writing the warnings", objects.size(), objects.size() > kProgressCells);
    wire::ObjectRecord r;
    for (size_t i = 0; i < objects.size(); ++i) {
        const object::SceneObject& obj = objects[i];
        if (i % 4096 == 0) progress.Update(i);
        object::Describe(obj, r);
        const auto& h = r.halfExtents;
        const auto& p = r.position;
        const std::string_view name = r.ModelName();
        // The comparisons are strict, so exactly 30 gives no line. An object that meets both this
        // condition and the next gives two lines and counts twice.
        if (h[0] > 30 || h[1] > 30 || h[2] > 30) line(name, " aabbHalfX=", " aabbHalfY=", " aabbHalfZ=", h);
        if (p[0] > 1000 || p[1] > 1000 || p[2] > 1000) line(name, " x=", " y=", " z=", p);
    }
    // Writes the last, partly filled block.
    flush();
    std::fflush(stdout);
    progress.Finish();
    return count;
}

void PrintWarningSummary(const WarningCount& count) {
    if (count.fired == 0) return;
    std::string message = std::to_string(count.fired) + " object warnings";
    // Five warnings with two printed read "5 object warnings, the first 2 printed"; the second
    // part is dropped when all were printed.
    if (count.printed < count.fired) message += ", the first " + std::to_string(count.printed) + " printed";
    Logger::Instance().Write('W', "VolnGenerator", message);
}

void PrintTownStatistics(const object::ServerScene& town, std::string_view title) {
    std::array<size_t, 8> perType{};
    // Types of 8 and above are skipped to stay inside the array, yet they count in the total, so
    // the per-type figures can add up to less.
    for (const object::SceneObject& obj : town.GetAllObjects())
        if (obj.type < perType.size()) ++perType[obj.type];
    // A string_view need not end in a zero, so its length is passed as the precision.
    net::PrintLine("[ %.*s ]\n", int(title.size()), title.data());
    net::PrintLine("Width:          %u\n", town.width);
    net::PrintLine("Height:         %u\n", town.height);
    net::PrintLine("All objects:    %zu\n", town.GetAllObjects().size());
    for (size_t t = 0; t < perType.size(); ++t) net::PrintLine("Objects type-%zu: %zu\n", t, perType[t]);
    net::PrintLine("\n");
}

std::string MissingContentLine(const std::filesystem::path& resources) {
    // The error_code overloads report failures here instead of throwing.
    std::error_code ec;
    const std::string folder = std::filesystem::absolute(resources, ec).lexically_normal().string();
    if (!std::filesystem::is_directory(resources, ec))
        return "the folder " + folder + " does not exist: the town has no models, presets or objects";
    // On an error the iterator constructor yields the end iterator, so a folder that cannot be
    // opened is also reported as empty.
    if (std::filesystem::directory_iterator(resources, ec) == std::filesystem::directory_iterator())
        return "the folder " + folder + " is empty: the town has no models, presets or objects";
    return "";
}

uint32_t BuildTown(const std::filesystem::path& root) {
    LoadModelCatalogue(root);
    LoadVariantLists(root);
    LoadRoofs(root);
    LoadAreaPresets(root);
    LoadRoofPresets(root);
    LoadGround(root);
    // After the loaders' line for each file: where they all were looked for.
    if (const std::string line = MissingContentLine(root / "resources"); !line.empty())
        Logger::Instance().Write('E', "Scene", line);
    BuildContext ctx = GlobalBuildContext();
    DemoSceneSlot() = BuildDemoScene(ctx, root);
    uint32_t seed = 0;
    // Assigning the slot destroys any town it held before, so references obtained from Town() must
    // not be kept across another call.
    TownSlot() = GenerateTown(ctx, 50.0f, &seed);
    PrintWarningSummary(PrintTownWarnings(*TownSlot(), ctx.settings.warningsLimit));
    PrintTownStatistics(*TownSlot(), "Voln Information");
    return seed;
}

}  // namespace town
