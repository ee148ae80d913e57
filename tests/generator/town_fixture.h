#pragma once
// A tiny catalogue and generator files written into a temp folder, with the
// build context the generator tests run in.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../support/temp_folder.h"
#include "build_context.h"
#include "scene.h"

namespace town_testing {

inline std::string Mesh(float x, float y, float z) {
    return "v " + std::to_string(-x) + " " + std::to_string(-y) + " " + std::to_string(-z) + "\nv " +
           std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
}

struct ModelSpec {
    const char* id;
    const char* type;
    float x, y, z;
};

inline const std::vector<ModelSpec>& FixtureModels() {
    static const std::vector<ModelSpec> models = {
        {"house", "building", 4, 3, 5},
        {"shed", "building", 2, 1.5f, 2},
        {"b3", "building", 3, 2, 3},
        {"b4", "building", 3, 4, 3},
        {"b5", "building", 3, 5, 3},
        {"tree", "big_nature", 1, 4, 1},
        {"car", "vehicle", 1, 0.5f, 2},
        {"chimney", "small_prop", 0.5f, 1, 0.5f},
        {"road_ln_1", "surface", 5.2f, 0.05f, 5.2f},
        {"road_ln_2", "surface", 5.2f, 0.05f, 5.2f},
        {"tile_int_1", "surface", 5.2f, 0.05f, 5.2f},
        {"road_cor_1", "surface", 5.2f, 0.05f, 5.2f},
        {"road_cor_2", "surface", 5.2f, 0.05f, 5.2f},
        {"road_int_1", "surface", 5.2f, 0.05f, 5.2f},
        {"road_int_2", "surface", 5.2f, 0.05f, 5.2f},
        {"light", "high_object", 0.3f, 1.7395f, 0.3f},
        {"signal_b", "high_object", 0.3f, 1.6325f, 0.3f},
        {"signal_s", "high_object", 0.3f, 1.5299f, 0.3f},
        {"hydrant", "small_prop", 0.2f, 0.3203f, 0.2f},
        {"tower", "building", 31, 30.5f, 2},
    };
    return models;
}

// Writes resources/resources.xml and one mesh per model.
inline void WriteCatalogue(const testing_support::TempFolder& folder) {
    std::string xml = "<Resources>\n  <Models>\n";
    for (const ModelSpec& m : FixtureModels()) {
        xml += std::string("    <Model id=\"") + m.id + "\" type=\"" + m.type + "\"><Mesh path=\"meshes/" + m.id +
               ".obj\"/></Model>\n";
        folder.Write(std::string("resources/meshes/") + m.id + ".obj", Mesh(m.x, m.y, m.z));
    }
    xml += "  </Models>\n</Resources>\n";
    folder.Write("resources/resources.xml", xml);
}

// A catalogue, files and settings of the test's own, with the random sequence
// seeded.
struct Town {
    testing_support::TempFolder folder;
    town::ModelCatalogue catalogue;
    town::GeneratorFiles files;
    ServerSettings settings;
    town::Random random;

    explicit Town(uint32_t seed = 1) {
        WriteCatalogue(folder);
        random.Seed(seed);
    }
    // Loads what the test wrote into the folder.
    void Load() {
        catalogue.Load(folder.path());
        files.LoadVariantLists(folder.path());
        files.LoadRoofs(folder.path());
        files.LoadAreaPresets(folder.path());
        files.LoadRoofPresets(folder.path());
        files.LoadGround(folder.path());
    }
    town::BuildContext Context() { return {catalogue, files, settings, random}; }
};

inline std::string NameOf(const object::SceneObject& o) {
    return std::string(o.modelName.data(), strnlen(o.modelName.data(), o.modelName.size()));
}

inline std::vector<const object::SceneObject*> WithModel(const object::Scene& scene, const std::string& model) {
    std::vector<const object::SceneObject*> out;
    for (const object::SceneObject& o : scene.GetAllObjects())
        if (NameOf(o) == model) out.push_back(&o);
    return out;
}

}  // namespace town_testing
