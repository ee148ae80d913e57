#include <gtest/gtest.h>

#include <string>

#include "placement.h"
#include "town_fixture.h"

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(HostilePresets, RoofThatHoldsManyOfItsBuildings) {
    town_testing::Town town;
    town.settings.roofProbability = 1;
    town.folder.Write("resources/roofs.xml", R"(<Roofs><Roof building="shed" y="1" variants="nest"/></Roofs>)");
    town.folder.Write("resources/roof_presets/nest.xml",
                      "<Preset>" + Repeat(R"(<E><Model variants="shed"/></E>)", 10) + "</Preset>");
    testing::internal::CaptureStdout();
    town.Load();
    testing::internal::GetCapturedStdout();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<Preset><E><Model variants="shed"/></E></Preset>)"));
    object::ServerScene scene(1, 1);
    scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
    auto ctx = town.Context();
    town::PlacePreset(scene, doc.child("Preset"), town::kIdentity, ctx);
    // Ten to a level would make 10^8 objects by the depth bound alone.
    const size_t placed = scene.GetAllObjects().size();
    EXPECT_GE(placed, town::kMaxRoofObjects);
    EXPECT_LE(placed, 1 + town::kMaxRoofObjects + 10 * town::kMaxRoofDepth);
}

}  // namespace
