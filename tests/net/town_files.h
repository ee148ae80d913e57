/*
 * Writes a small, fixed set of XML resources into a temporary folder: variant lists, roofs, two
 * area presets and a demo scene. The files refer to each other by name, so an id or file name
 * changed in one has to be changed in the others.
 */
#pragma once
// The generator files of the towns the network tests serve.
#include "../support/temp_folder.h"

namespace net_testing {

inline void WriteTownFiles(const testing_support::TempFolder& folder) {
    // The area preset block.xml names this list as @houses, and roofs.xml below has an entry for
    // its first value, house.
    folder.Write("resources/variants_list.xml",
                 R"(<VariantsList><L id="houses" value="house shed b3"/></VariantsList>)");
    folder.Write("resources/roofs.xml", R"(<Roofs><R building="house" y="6" variants="flat"/></Roofs>)");
    folder.Write("resources/roof_presets/flat.xml", R"(<Preset><E><Model variants="chimney"/></E></Preset>)");
    folder.Write("resources/area_presets/block.xml", R"(<Preset width="3" height="2">
  <E name="h"><Model variants="@houses"/><Transform><Rotate y="0 90 180 270"/></Transform></E>
  <E><Model variants="tree car"/><Transform><Translate x="-8" z="3"/><Rotate y="30 45"/></Transform></E>
</Preset>)");
    folder.Write("resources/area_presets/park.xml", R"(<Preset width="2" height="2">
  <E><Model variants="tree"/><Transform><Translate x="2" z="2"/></Transform></E>
</Preset>)");
    folder.Write("resources/demo_scene.xml", R"(<Preset>
  <E><Model variants="house"/></E>
  <E><Model variants="car"/><Transform><Translate x="10"/><Rotate y="90"/></Transform></E>
  <E><Model variants="tree"/><Transform><Translate z="-12"/></Transform></E>
</Preset>)");
}

}  // namespace net_testing
