/*
 * Writes small XML files into a temporary folder, runs the loaders of town::GeneratorFiles on it,
 * and checks both what they stored in its public members and the exact text they printed. The
 * loaders return nothing, so printed lines and empty members are the signs of failure seen here.
 * That fixes the order in the tests that check output: write the files, start capturing, load,
 * read the capture, then look at the members. Each test, or each row of a table, has a folder and
 * a GeneratorFiles of its own, so no state carries over.
 */
#include "generator_files.h"

#include <string>

#include <gtest/gtest.h>

#include "../support/temp_folder.h"

namespace {

using testing_support::TempFolder;

// Entries are keyed by id whatever the element is called, so Other counts as much as List. "trees"
// is first stored as "tree_1 tree_2" and then replaced by "tree_3", not joined with it. An entry
// without an id goes under the empty key. The reference @trees stays as plain text, since loading
// does not expand it.
TEST(GeneratorFiles, VariantListsLaterEntryWins) {
    TempFolder folder;
    folder.Write("resources/variants_list.xml", R"(<VariantsList>
  <List id="trees" value="tree_1 tree_2"/>
  <Other id="cars" value="car_1 @trees"/>
  loose text is no entry
  <List id="trees" value="tree_3"/>
  <List value="nameless"/>
</VariantsList>)");
    town::GeneratorFiles files;
    testing::internal::CaptureStdout();
    files.LoadVariantLists(folder.path());
    // Neither the loose text, the repeated id nor the missing id may cause a printed line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::map<std::string, std::string> expected{{"", "nameless"}, {"cars", "car_1 @trees"}, {"trees", "tree_3"}};
    EXPECT_EQ(files.variantLists, expected);
}

// The map holds pugixml nodes, which are handles into a parsed document and not copies of its
// text. GeneratorFiles therefore has to own that document; with one local to LoadRoofs the reads
// below would go through dangling handles.
TEST(GeneratorFiles, RoofsKeepTheirElementsLoaded) {
    TempFolder folder;
    folder.Write("resources/roofs.xml", R"(<Roofs>
  <Roof building="house_1" y="3.5" variants="roof_a roof_b"/>
  <Roof building="house_2" variants="roof_c"/>
  <Roof building="house_1" y="4.25" variants="roof_d"/>
</Roofs>)");
    town::GeneratorFiles files;
    files.LoadRoofs(folder.path());
    // Three Roof elements make two entries, because "house_1" occurs twice and the later one takes
    // its place: y ends as 4.25 and not 3.5.
    ASSERT_EQ(files.roofs.size(), 2u);
    // The document outlives the load: the attributes are read much later.
    EXPECT_STREQ(files.roofs.at("house_1").attribute("y").value(), "4.25");
    EXPECT_STREQ(files.roofs.at("house_1").attribute("variants").value(), "roof_d");
    EXPECT_STREQ(files.roofs.at("house_2").attribute("variants").value(), "roof_c");
}

// Keys are file names with their extension, without the folder. Of the six area files three become
// entries: broken.xml fails to parse, while upper.XML and notes.txt are passed over because only a
// lower-case .xml ending counts.
TEST(GeneratorFiles, PresetFolders) {
    TempFolder folder;
    folder.Write("resources/area_presets/park.xml", R"(<Preset width="2" height="3"><Tree/></Preset>)");
    folder.Write("resources/area_presets/plain.xml", R"(<Preset/>)");
    folder.Write("resources/area_presets/wrong_root.xml", R"(<Scene width="2"/>)");
    folder.Write("resources/area_presets/broken.xml", R"(<Preset><Entry></Preset>)");
    folder.Write("resources/area_presets/upper.XML", R"(<Preset/>)");
    folder.Write("resources/area_presets/notes.txt", R"(<Preset/>)");
    folder.Write("resources/roof_presets/Roof_A.xml", R"(<Preset><Tile/></Preset>)");
    // pugixml treats a text without any document element as a load error, so this empty file gives
    // the roof warning and no entry.
    folder.Write("resources/roof_presets/roof_b.xml", "");
    town::GeneratorFiles files;
    testing::internal::CaptureStdout();
    files.LoadAreaPresets(folder.path());
    files.LoadRoofPresets(folder.path());
    // The first line comes from broken.xml and the second from roof_b.xml. Comparing the whole
    // output also shows that the files passed over and the one with the wrong root are not
    // reported.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[W] Scene:               could not open the area preset file;\n"
              "[W] Scene:               could not open the roof preset file;\n");

    ASSERT_EQ(files.areaPresets.size(), 3u);
    EXPECT_EQ(files.areaPresets.at("park.xml").attribute("width").as_int(), 2);
    EXPECT_TRUE(files.areaPresets.at("park.xml").child("Tree"));
    EXPECT_TRUE(files.areaPresets.at("plain.xml"));
    EXPECT_FALSE(files.areaPresets.at("wrong_root.xml"));  // loads, but names no element
    EXPECT_FALSE(files.areaPresets.contains("upper.XML"));

    ASSERT_EQ(files.roofPresets.size(), 1u);
    EXPECT_TRUE(files.roofPresets.at("Roof_A.xml").child("Tile"));
    EXPECT_FALSE(files.roofPresets.contains("roof_a.xml"));  // case-sensitive keys
}

// For the variants list and the roofs, a missing file and a malformed one give the same line. The
// preset loaders tell a missing folder from a file that does not parse, and each has its own
// wording for areas and roofs.
TEST(GeneratorFiles, EveryLoaderFailureLine) {
    struct Case {
        const char* name;
        // One table can drive all four loaders only while they share this signature; a loader with
        // another parameter or return type needs a test of its own.
        void (town::GeneratorFiles::*load)(const std::filesystem::path&);
        const char* file;  // written malformed; nullptr: nothing written
        std::string line;
    } cases[] = {
        {"variants missing", &town::GeneratorFiles::LoadVariantLists, nullptr,
         "[E] VolnGenerator:       could not open the variants list file;\n"},
        {"variants malformed", &town::GeneratorFiles::LoadVariantLists, "resources/variants_list.xml",
         "[E] VolnGenerator:       could not open the variants list file;\n"},
        {"roofs missing", &town::GeneratorFiles::LoadRoofs, nullptr,
         "[E] VolnGenerator:       could not open the roofs file;\n"},
        {"roofs malformed", &town::GeneratorFiles::LoadRoofs, "resources/roofs.xml",
         "[E] VolnGenerator:       could not open the roofs file;\n"},
        {"area preset malformed", &town::GeneratorFiles::LoadAreaPresets, "resources/area_presets/a.xml",
         "[W] Scene:               could not open the area preset file;\n"},
        {"roof preset malformed", &town::GeneratorFiles::LoadRoofPresets, "resources/roof_presets/a.xml",
         "[W] Scene:               could not open the roof preset file;\n"},
        {"area folder missing", &town::GeneratorFiles::LoadAreaPresets, nullptr,
         "[W] Scene:               could not find the area presets folder;\n"},
        {"roof folder missing", &town::GeneratorFiles::LoadRoofPresets, nullptr,
         "[W] Scene:               could not find the roof presets folder;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The same text serves every loader: </Roofs> closes while Unclosed is still open, so
        // parsing fails before the name of the root can matter.
        if (c.file) folder.Write(c.file, "<Roofs><Unclosed></Roofs>");
        town::GeneratorFiles files;
        // Googletest allows one capture of stdout at a time, so each start must be matched by a
        // GetCapturedStdout before the next row begins.
        testing::internal::CaptureStdout();
        (files.*c.load)(folder.path());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // All four maps are checked for each row, so a failed load that leaves entries behind in
        // any of them is noticed.
        EXPECT_TRUE(files.variantLists.empty() && files.roofs.empty() && files.areaPresets.empty() &&
                    files.roofPresets.empty());
    }
}

// An existing folder without files is a normal state, unlike a missing folder, which prints a line
// in the test above.
TEST(GeneratorFiles, EmptyPresetFolderIsSilent) {
    TempFolder folder;
    // Made by hand, as no file is written into it here.
    std::filesystem::create_directories(folder.path() / "resources/area_presets");
    town::GeneratorFiles files;
    testing::internal::CaptureStdout();
    files.LoadAreaPresets(folder.path());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(files.areaPresets.empty());
}

// The filler is optional: no ground file is no filler and no line; a file
// that names a preset it cannot load says so and leaves the cells bare.
TEST(GeneratorFiles, GroundFile) {
    // The preset path is taken relative to the resources folder: "ground_presets/lawn.xml" is
    // found at resources/ground_presets/lawn.xml. The row with a backslash must reach that same
    // file, so the separator has to be converted where the platform does not accept it.
    struct Case {
        const char* name;
        const char* ground;  // nullptr: no ground.xml
        // presetFile and presetText go together: a row sets both or leaves both null, since only
        // presetFile is tested before the write.
        const char* presetFile;
        const char* presetText;
        bool filler;
        std::string line;
    } cases[] = {
        {"no ground file", nullptr, nullptr, nullptr, false, ""},
        {"no Filler", "<Ground/>", nullptr, nullptr, false, ""},
        {"filler found", R"(<Ground><Filler preset="ground_presets/lawn.xml"/></Ground>)",
         "resources/ground_presets/lawn.xml", R"(<Preset><E><Model variants="grass"/></E></Preset>)", true, ""},
        {"backslash path", R"(<Ground><Filler preset="ground_presets\lawn.xml"/></Ground>)",
         "resources/ground_presets/lawn.xml", R"(<Preset><E><Model variants="grass"/></E></Preset>)", true, ""},
        {"preset missing", R"(<Ground><Filler preset="ground_presets/none.xml"/></Ground>)", nullptr, nullptr, false,
         "[W] Scene:               could not open the filler preset file;\n"},
        {"preset malformed", R"(<Ground><Filler preset="lawn.xml"/></Ground>)", "resources/lawn.xml", "<Preset>", false,
         "[W] Scene:               could not open the filler preset file;\n"},
        {"ground malformed", "<Ground><Filler", nullptr, nullptr, false,
         "[W] Scene:               could not open the ground file;\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.ground) folder.Write("resources/ground.xml", c.ground);
        if (c.presetFile) folder.Write(c.presetFile, c.presetText);
        town::GeneratorFiles files;
        testing::internal::CaptureStdout();
        files.LoadGround(folder.path());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        // fillerPreset is a node handle that converts to false while it refers to nothing, which
        // is how a caller can tell that there is no filler.
        EXPECT_EQ(bool(files.fillerPreset), c.filler);
        if (c.filler) {
            // The handle stands on the Preset element itself, so its first child is E. Reading it
            // after LoadGround has returned also needs the document to be still alive.
            EXPECT_STREQ(files.fillerPreset.first_child().name(), "E");
        }
    }
}

}  // namespace
