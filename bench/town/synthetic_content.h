/*
 * Writes a small, complete set of content files under a given root, so that a town can be
 * generated without the project's own resources. One table of models drives both the catalogue and
 * the mesh files; the variant lists, roofs and presets written after it refer to those models by
 * id, and to each other by list or file name. A renamed model or preset therefore has to be
 * changed wherever it is mentioned. The result depends only on the root, so calling it again
 * writes the same files over the old ones.
 */
#pragma once
// A stand-in for the project's content when the run-time folder has none: the
// road builder's models with their real sizes, a few buildings, plants, cars and
// props, area presets of several sizes with roofs.
#include <filesystem>
#include <fstream>
#include <string>

namespace town_bench {

// Creates missing parent folders first, since opening a stream does not. Binary mode keeps line
// ends the same on each platform, and the temporary stream is closed at the end of the statement,
// so the file is complete on return.
inline void WriteText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

inline void WriteSyntheticContent(const std::filesystem::path& root) {
    // The sizes are half extents: the mesh reaches from minus to plus each value, so house_1 with
    // 4, 4, 4 is a cube 8 units wide.
    struct Model {
        const char* id;
        const char* type;
        float x, y, z;
    };
    const Model models[] = {
        {"road_ln_1", "surface", 5.2493f, 0.05f, 5.2493f},
        {"road_ln_2", "surface", 5.2493f, 0.05f, 5.2493f},
        {"tile_int_1", "surface", 5.2493f, 0.05f, 5.2493f},
        {"road_cor_1", "surface", 5.2493f, 0.05f, 5.2493f},
        {"road_cor_2", "surface", 5.2493f, 0.05f, 5.2493f},
        {"road_int_1", "surface", 5.2493f, 0.05f, 5.2493f},
        {"road_int_2", "surface", 5.2493f, 0.05f, 5.2493f},
        {"light", "high_object", 0.4f, 1.7395f, 1.2f},
        {"signal_b", "high_object", 0.3f, 1.6325f, 0.3f},
        {"signal_s", "high_object", 0.3f, 1.5299f, 0.3f},
        {"hydrant", "small_prop", 0.2f, 0.3203f, 0.2f},
        {"house_1", "building", 4, 4, 4},
        {"house_2", "building", 4, 6, 3.5f},
        {"tower_1", "building", 8, 14, 8},
        {"shop_1", "building", 9, 3, 4},
        {"roof_1", "surface", 4, 1, 4},
        {"chimney", "small_prop", 0.4f, 0.8f, 0.4f},
        {"car_1", "vehicle", 1, 0.7f, 2.2f},
        {"car_2", "vehicle", 1, 0.8f, 2.4f},
        {"tree_1", "big_nature", 2, 4, 2},
        {"tree_2", "big_nature", 2.5f, 5, 2.5f},
        {"bush", "small_nature", 0.8f, 0.6f, 0.8f},
        {"bench", "small_prop", 0.8f, 0.4f, 0.3f},
        {"kiosk", "big_prop", 1.5f, 1.4f, 1.5f},
        {"grass", "surface", 5.2493f, 0.02f, 5.2493f},
    };
    std::string catalogue = "<Resources>\n  <Models>\n";
    // One pass writes a model's catalogue entry and its mesh, so the path in the entry and the
    // file on disk cannot drift apart.
    for (const Model& m : models) {
        catalogue += std::string("    <Model id=\"") + m.id + "\" type=\"" + m.type + "\"><Mesh path=\"meshes/" + m.id +
                     ".obj\"/></Model>\n";
        // Two vertices at opposite corners and no faces: enough to give the model's bounds, with
        // nothing to draw. For hydrant the first line is "v -0.200000 -0.320300 -0.200000".
        WriteText(root / "resources/meshes" / (std::string(m.id) + ".obj"),
                  "v " + std::to_string(-m.x) + " " + std::to_string(-m.y) + " " + std::to_string(-m.z) + "\nv " +
                      std::to_string(m.x) + " " + std::to_string(m.y) + " " + std::to_string(m.z) + "\n");
    }
    catalogue += "  </Models>\n</Resources>\n";
    WriteText(root / "resources/resources.xml", catalogue);
    // The green list takes in the trees list through @trees and adds bush; the presets below use
    // the same @ form to name a list.
    WriteText(root / "resources/variants_list.xml", R"(<VariantsList>
  <List id="houses" value="house_1 house_2"/>
  <List id="cars" value="car_1 car_2"/>
  <List id="trees" value="tree_1 tree_2"/>
  <List id="green" value="@trees bush"/>
</VariantsList>
)");
    // Each y equals the building's half height in the table, 4 for house_1 and 6 for house_2, so
    // change them together. The variants are the names of the files in roof_presets, without the
    // extension.
    WriteText(root / "resources/roofs.xml", R"(<Roofs>
  <Roof building="house_1" y="4" variants="gable chimneyed"/>
  <Roof building="house_2" y="6" variants="gable"/>
</Roofs>
)");
    WriteText(root / "resources/roof_presets/gable.xml", R"(<Preset><E><Model variants="roof_1"/></E></Preset>)");
    // The same roof with a chimney added 2 units to the side and 1 up, which is roof_1's half
    // height.
    WriteText(
        root / "resources/roof_presets/chimneyed.xml",
        R"(<Preset><E><Model variants="roof_1"/></E><E><Model variants="chimney"/><Transform><Translate x="2" y="1"/></Transform></E></Preset>)");
    // The grass has a half height of 0.02, so lowering it by 0.02 puts its top at 0, level with
    // the ground.
    const std::string lawn = R"(<E><Model variants="grass"/><Transform><Translate y="-0.02"/></Transform></E>)";
    // The presets cover 2x2, 3x2, 2x3 and 1x1, so differently shaped areas have something to fill
    // them. This one also brings in named, dependent and random elements: two elements refer to
    // "h", the name given to the first.
    WriteText(root / "resources/area_presets/houses.xml", R"(<Preset width="2" height="2">
  <E name="h"><Model variants="@houses"/><Transform><Translate x="-5" z="-5"/><Rotate y="0 90 180 270"/></Transform></E>
  <E depend="h"><Transform><Translate x="5" z="-5"/></Transform></E>
  <E depend="h" probability="0.7"><Transform><Translate x="-5" z="5"/></Transform></E>
  <E inverse-depend="nothing"><Model variants="@green"/><Transform><Translate x="5" z="5"/></Transform></E>
  <E probability="0.5"><Model variants="@cars"/><Transform><Translate x="8" z="0"/><Rotate y="0 180"/></Transform></E>
</Preset>
)");
    WriteText(root / "resources/area_presets/tower.xml", R"(<Preset width="3" height="2">
  <E><Model variants="tower_1"/><Transform><Translate x="-4"/></Transform></E>
  <E><Model variants="shop_1"/><Transform><Translate x="9" z="3"/><Rotate y="0 180"/></Transform></E>
  <E><Model variants="@cars"/><Transform><Translate x="10" z="-6"/><Rotate y="90 270"/></Transform></E>
  <E><Model variants="@cars"/><Transform><Translate x="13" z="-6"/><Rotate y="90 270"/></Transform></E>
</Preset>
)");
    WriteText(root / "resources/area_presets/park.xml", std::string(R"(<Preset width="2" height="3">)") + lawn + R"(
  <E><Model variants="@trees"/><Transform><Translate x="-4" z="-8"/></Transform></E>
  <E><Model variants="@trees"/><Transform><Translate x="4" z="0"/></Transform></E>
  <E><Model variants="@green"/><Transform><Translate x="-3" z="8"/></Transform></E>
  <E><Model variants="bench"/><Transform><Translate x="0" z="2"/><Rotate y="0 90"/></Transform></E>
  <E probability="0.3"><Model variants="kiosk"/><Transform><Translate x="3" z="-4"/></Transform></E>
</Preset>
)");
    WriteText(root / "resources/area_presets/corner.xml", R"(<Preset width="1" height="1">
  <E><Model variants="@houses"/><Transform><Rotate y="0 90 180 270"/></Transform></E>
</Preset>
)");
    // The tree stands 12 units along x from the house; with half widths of 2 and 4 that leaves a
    // gap of 6.
    WriteText(root / "resources/demo_scene.xml", R"(<Preset>
  <E><Model variants="house_1"/></E>
  <E><Model variants="tree_1"/><Transform><Translate x="12"/></Transform></E>
</Preset>
)");
}

}  // namespace town_bench
