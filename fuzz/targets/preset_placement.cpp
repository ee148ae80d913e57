// The preset interpreter with ExpandVariants and SplitList, over one XML text
// holding everything a placement reads:
//   <Fuzz roof="probability">
//     <VariantsList>(entries with id, value)</VariantsList>
//     <Roofs>(entries with building, y, variants)</Roofs>
//     <RoofPresets><R name="flat.xml"><Preset>...</Preset></R>...</RoofPresets>
//     <Preset>...</Preset>
//   </Fuzz>
// The catalogue is a fixed one on disk, written once.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <pugixml.hpp>

#include "build_context.h"
#include "placement.h"

namespace {

town::ModelCatalogue* catalogue = nullptr;

void WriteCatalogue(const std::filesystem::path& root) {
    const struct {
        const char* id;
        const char* type;
        const char* mesh;
    } models[] = {{"house", "building", "v -4 -3 -4\nv 4 3 4\n"},  {"shed", "building", "v -2 -1 -2\nv 2 1 2\n"},
                  {"tree", "big_nature", "v -1 -4 -1\nv 1 4 1\n"}, {"car", "vehicle", "v -1 -0.5 -2\nv 1 0.5 2\n"},
                  {"odd", "unknown_type", "v nan inf -inf\n"},     {"nomesh", "building", nullptr}};
    std::filesystem::create_directories(root / "resources" / "meshes");
    std::ofstream xml(root / "resources" / "resources.xml");
    xml << "<Resources><Models>";
    for (const auto& m : models) {
        xml << "<M id=\"" << m.id << "\" type=\"" << m.type << "\"><Mesh path=\"meshes/" << m.id << ".obj\"/></M>";
        if (m.mesh) std::ofstream(root / "resources" / "meshes" / (std::string(m.id) + ".obj")) << m.mesh;
    }
    xml << "<M type=\"building\"><Mesh path=\"meshes/house.obj\"/></M></Models></Resources>";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The generator log would drown the fuzzer's own lines (on stderr).
    std::freopen("/dev/null", "w", stdout);
    const auto root = std::filesystem::temp_directory_path() / ("preset-fuzz-" + std::to_string(getpid()));
    WriteCatalogue(root);
    static town::ModelCatalogue loaded;
    if (!loaded.Load(root)) std::abort();
    catalogue = &loaded;
    // Each mesh is read on the model's first use and kept; read them all now so
    // that the folder can go.
    for (const char* id : {"house", "shed", "tree", "car", "odd", "nomesh"}) loaded.CreateObject(id);
    std::filesystem::remove_all(root);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    const pugi::xml_node fuzz = doc.child("Fuzz");

    town::GeneratorFiles files;
    for (pugi::xml_node e : fuzz.child("VariantsList").children())
        files.variantLists[e.attribute("id").value()] = e.attribute("value").value();
    for (pugi::xml_node e : fuzz.child("Roofs").children()) files.roofs[e.attribute("building").value()] = e;
    for (pugi::xml_node e : fuzz.child("RoofPresets").children())
        files.roofPresets[e.attribute("name").value()] = e.child("Preset");

    ServerSettings settings;
    settings.roofProbability = fuzz.attribute("roof").as_float(1.0f);
    town::Random random;
    random.Seed(static_cast<uint32_t>(size));
    town::BuildContext ctx{*catalogue, files, settings, random};

    object::ServerScene scene(1, 1);
    scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
    town::PlacePreset(scene, fuzz.child("Preset"), town::kIdentity, ctx);

    for (pugi::xml_node e : fuzz.child("VariantsList").children())
        if (town::SplitList(town::ExpandVariants(e.attribute("value").value(), files.variantLists)).empty())
            std::abort();  // never empty: an empty text is one empty token
    return 0;
}
