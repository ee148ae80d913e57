/*
 * Checks how variant texts become lists of model names, and how presets become objects in a scene.
 * The first tests call the text functions on their own. The others use a fixture that loads a
 * small town from files, places a preset given as XML text, and compares the models, positions and
 * turns of the resulting objects. The fixture's town holds the settings and the random sequence: a
 * test changes settings before it places anything, and the sequence runs on from one placement to
 * the next, so repeated placements can differ.
 */
#include "placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

#include "town_fixture.h"
#include "turn.h"

namespace {

using town_testing::NameOf;
using town_testing::WithModel;

// "green" reaches "trees" through a second reference. "self" names itself, and "ping" and "pong"
// name each other, so expanding any of these three always leaves another reference to follow.
const std::map<std::string, std::string> kLists{
    {"trees", "oak pine"}, {"green", "@trees fir"}, {"self", "a @self"}, {"ping", "@pong"}, {"pong", "@ping b"}};

// A set leaves out the order and the number of blanks between tokens, which the expansion does not
// promise: "fir @trees" comes out with two blanks after "fir".
std::set<std::string> TokenSet(const std::string& text) {
    auto tokens = town::SplitList(text);
    return {tokens.begin(), tokens.end()};
}

// A run of blanks makes one cut. Blanks in front leave an empty first token, so " a" gives "" and
// "a", while blanks at the end add nothing. Empty or blank text still gives one empty token, not
// an empty list.
TEST(Variants, SplitListCutsAtRunsOfBlanks) {
    const struct {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a  b", {"a", "b"}},         {" a", {"", "a"}}, {"a ", {"a"}}, {"", {""}}, {"solo", {"solo"}}, {"   ", {""}},
        {"x y   z", {"x", "y", "z"}},
    };
    for (const auto& c : cases) EXPECT_EQ(town::SplitList(c.text), c.tokens) << '"' << c.text << '"';
}

TEST(Variants, ExpandVariantsReplacesReferences) {
    EXPECT_EQ(TokenSet(town::ExpandVariants("fir @trees", kLists)), (std::set<std::string>{"fir", "oak", "pine"}));
    // This needs two rounds: @green becomes "@trees fir", and then @trees becomes "oak pine".
    EXPECT_EQ(TokenSet(town::ExpandVariants("@green car", kLists)),
              (std::set<std::string>{"car", "fir", "oak", "pine"}));
    // An unknown list expands to nothing, which SplitList turns into one empty token.
    EXPECT_EQ(town::SplitList(town::ExpandVariants("@nowhere", kLists)), std::vector<std::string>{""});
    EXPECT_EQ(town::ExpandVariants("plain list", kLists), "plain list");
}

TEST(Variants, ReferenceCyclesStopAfterTheBound) {
    // Without a bound these never finish.
    for (const char* text : {"@self", "@ping", "x @self @ping"}) {
        const std::string s = town::ExpandVariants(text, kLists);
        // The limit is deliberately loose. Each round of "a @self" adds only two characters, so
        // the text is still short when the bound on references ends it.
        EXPECT_LT(s.size(), 1000u) << text;
    }
}

// A list that names itself twice doubles at every pass: the length bound
// stops it long before the reference bound would.
TEST(Variants, ExpansionStopsAtEachBound) {
    const std::map<std::string, std::string> lists{
        {"twice", "@twice @twice"}, {"self", "a @self"}, {"trees", "oak pine"}, {"big", std::string(4000, 'b')}};
    struct Case {
        const char* name;
        std::string text;
        // Limits how many bytes may be copied in by references; SIZE_MAX leaves it out of play.
        // "big" holds 4000 bytes, so with 1000 the reference @big stays as it is and the result is
        // marked bounded, while exactly 4000 is enough.
        size_t work;
        bool bounded;
        std::string expanded;  // checked when not empty
    } cases[] = {
        {"doubling", "@twice", SIZE_MAX, true, ""},
        {"reference cycle", "@self", SIZE_MAX, true, ""},
        {"plain references", "fir @trees", SIZE_MAX, false, "fir  oak pine"},
        {"no reference", std::string(3 << 20, 'x'), SIZE_MAX, false, ""},
        {"work used up", "@big", 1000, true, "@big"},
        {"work just enough", "@big", 4000, false, std::string(4000, 'b')},
    };
    for (const Case& c : cases) {
        size_t work = c.work;
        const town::VariantExpansion e = town::ExpandVariants(c.text, lists, work);
        EXPECT_EQ(e.bounded, c.bounded) << c.name;
        if (!c.expanded.empty()) {
            EXPECT_EQ(e.text, c.expanded) << c.name;
        }
        // A text without references is returned as it came, however long. The result may therefore
        // pass kMaxVariantTextBytes only where the input did already, and the larger of the two is
        // the limit.
        EXPECT_LE(e.text.size(), std::max(c.text.size(), town::kMaxVariantTextBytes)) << c.name;
    }
}

// Both texts run into a bound, yet one VariantChoices prints the warning once, not once for each
// text.
TEST(Variants, ChoicesExpandEachTextOnceAndSayOnceThatABoundWasHit) {
    const std::map<std::string, std::string> lists{{"twice", "@twice @twice"}, {"self", "a @self"}};
    town::VariantChoices choices;
    testing::internal::CaptureStdout();
    const auto& first = choices.Tokens("@twice", lists);
    const auto& again = choices.Tokens("@twice", lists);
    choices.Tokens("@self", lists);
    const std::string log = testing::internal::GetCapturedStdout();
    // Equal addresses show that the second call returned the stored tokens and did not expand the
    // text again. The reference taken first is also still in use after the later calls.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(log,
              "[W] VolnGenerator:       a variants list refers to itself or grows too long; it is expanded no "
              "further;\n");
}

// Every test gets a new town, loaded in SetUp, so changed settings and a reseeded random sequence
// do not reach the next test.
class Placement : public testing::Test {
protected:
    void SetUp() override {
        // Without roofs the number of objects follows from the preset alone. Tests about roofs set
        // this to 1 before they place anything.
        town.settings.roofProbability = 0;
        town.folder.Write("resources/variants_list.xml",
                          R"(<VariantsList><L id="five" value="house shed b3 b4 b5"/></VariantsList>)");
        // The roof of "house" is the flat preset, one chimney moved by x = 1. The roof of "shed"
        // is a preset that holds another shed, which can get a roof in turn; the depth test below
        // relies on that loop.
        town.folder.Write("resources/roofs.xml", R"(<Roofs>
  <Roof building="house" y="6" variants="flat"/>
  <Roof building="shed" variants="tower_roof"/>
</Roofs>)");
        town.folder.Write(
            "resources/roof_presets/flat.xml",
            R"(<Preset><E><Model variants="chimney"/><Transform><Translate x="1"/></Transform></E></Preset>)");
        town.folder.Write("resources/roof_presets/tower_roof.xml",
                          R"(<Preset><E><Model variants="shed"/></E></Preset>)");
        testing::internal::CaptureStdout();
        // The files above must be written before this call, as it reads them. What it prints is
        // dropped, being no concern of these tests.
        town.Load();
        testing::internal::GetCapturedStdout();
    }

    // Places a preset given as text and returns the scene.
    std::unique_ptr<object::ServerScene> Place(const std::string& preset,
                                               const town::Matrix4& parent = town::kIdentity) {
        // The parsed text lives only until Place returns; the tests read the scene when it is
        // gone.
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(preset.c_str()));
        auto scene = std::make_unique<object::ServerScene>(1, 1);
        // One large node at the origin, wide enough for the small offsets used in these tests.
        scene->AddNode({0, 0, 0}, {1000, 1000, 1000});
        // A new context for each call sees the settings as the test has just left them, while the
        // draws continue in town.random.
        auto ctx = town.Context();
        town::PlacePreset(*scene, doc.child("Preset"), parent, ctx);
        return scene;
    }

    town_testing::Town town;
};

// The cap counts roofs too, and the first entry that finds it used up ends
// the placement with one line, however many entries follow.
TEST_F(Placement, PresetPlacesNoMoreThanItsCap) {
    town.settings.roofProbability = 1;
    pugi::xml_document doc;
    std::string preset = "<Preset>";
    // Each entry gives a house and its chimney, so one call that is not cut short places 100
    // objects.
    for (int i = 0; i < 50; ++i) preset += R"(<E><Model variants="house"/></E>)";
    ASSERT_TRUE(doc.load_string((preset + "</Preset>").c_str()));
    // A cap of 5 ends in the middle of a pair: two houses with chimneys, then a third house
    // without one. A cap of 100 is just enough, so nothing is left out and nothing is printed.
    for (size_t cap : {size_t(0), size_t(1), size_t(5), size_t(100)}) {
        object::ServerScene scene(1, 1);
        scene.AddNode({0, 0, 0}, {1000, 1000, 1000});
        auto ctx = town.Context();
        testing::internal::CaptureStdout();
        town::PlacePreset(scene, doc.child("Preset"), town::kIdentity, ctx, 0, cap);
        // The second call has the full cap again, which is why the count below is doubled, but it
        // must not repeat the warning. The scene and the context are new for each cap, so the
        // warning is expected once for each cap that is too small.
        town::PlacePreset(scene, doc.child("Preset"), town::kIdentity, ctx, 0, cap);
        const std::string log = testing::internal::GetCapturedStdout();
        // Each house with its flat roof's chimney: two objects.
        EXPECT_EQ(scene.GetAllObjects().size(), 2 * std::min<size_t>(cap, 100)) << cap;
        EXPECT_EQ(log, cap < 100 ? "[W] Scene:               a preset places more objects than its area holds; the "
                                   "rest is left out;\n"
                                 : "")
            << cap;
    }
}

// A Translate gives the height of an object's underside, and placement adds half its height to get
// the centre. The house at y = 0 ends at 3, and the car at y = 2 ends at 2.5 because its half
// height is 0.5. Elements 12, 13 and 14 of the matrix are x, y and z.
TEST_F(Placement, ObjectsAreLiftedByTheirHalfExtentY) {
    auto scene = Place(R"(<Preset>
  <E><Model variants="house"/></E>
  <E><Model variants="car"/><Transform><Translate x="1" y="2" z="-3"/></Transform></E>
</Preset>)");
    auto all = scene->GetAllObjects();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].transform[12], 0);
    EXPECT_EQ(all[0].transform[13], 3);
    EXPECT_EQ(all[1].transform[12], 1);
    EXPECT_EQ(all[1].transform[13], 2.5f);
    EXPECT_EQ(all[1].transform[14], -3);
}

// The parent's quarter turn carries the offset x = 1 over to z = -1. So z goes from -26.2465 to
// -27.2465 while x stays at -31.4958, and y is only the car's half height.
TEST_F(Placement, ParentTransformTurnsTheOffsets) {
    town::Matrix4 parent = town::kIdentity;
    town::Translate(parent, -31.4958f, 0, -26.2465f);
    // RotateY takes radians, and the factor converts from degrees. Turning after the move leaves
    // the parent's own position where it was.
    town::RotateY(parent, 90 * 0.017453292f);
    auto scene =
        Place(R"(<Preset><E><Model variants="car"/><Transform><Translate x="1"/></Transform></E></Preset>)", parent);
    const auto& t = scene->GetAllObjects()[0].transform;
    EXPECT_NEAR(t[12], -31.4958f, 1e-4);
    EXPECT_NEAR(t[13], 0.5f, 1e-6);
    EXPECT_NEAR(t[14], -27.2465f, 1e-4);
    EXPECT_EQ(object::TurnDegrees(t), 90);
}

TEST_F(Placement, RotateChoosesOneOfTheAngles) {
    std::set<float> turns;
    // With four equally likely angles, 60 draws miss one of them about once in eight million runs,
    // so a failure here points at the choice and not at chance.
    for (int i = 0; i < 60; ++i) {
        auto scene = Place(
            R"(<Preset><E><Model variants="car"/><Transform><Rotate y="0 90 180 270"/></Transform></E></Preset>)");
        turns.insert(object::TurnDegrees(scene->GetAllObjects()[0].transform));
    }
    // TurnDegrees reports 180 as -180 and 270 as -90.
    EXPECT_EQ(turns, (std::set<float>{0, 90, -180, -90}));
}

// An entry with depend and no Model takes the model chosen for the named entry. It takes the turn
// as well unless it has a Rotate of its own, as the third entry does with 45 degrees.
TEST_F(Placement, DependentEntryCopiesModelAndTurn) {
    // Model and angle are drawn at random, so a single match could be luck; thirty rounds make
    // that very unlikely.
    for (int i = 0; i < 30; ++i) {
        auto scene = Place(R"(<Preset>
  <E name="house"><Model variants="@five"/><Transform><Rotate y="0 90 180 270"/></Transform></E>
  <E depend="house"><Transform><Translate x="20"/></Transform></E>
  <E depend="house"><Transform><Rotate y="45"/></Transform></E>
</Preset>)");
        auto all = scene->GetAllObjects();
        ASSERT_EQ(all.size(), 3u);
        EXPECT_EQ(NameOf(all[1]), NameOf(all[0]));
        EXPECT_EQ(NameOf(all[2]), NameOf(all[0]));
        EXPECT_EQ(object::TurnDegrees(all[1].transform), object::TurnDegrees(all[0].transform));
        EXPECT_EQ(object::TurnDegrees(all[2].transform), 45);
        EXPECT_EQ(all[1].transform[12], 20);  // turned after it was moved
    }
}

// Entries are handled in document order, and a condition sees only those placed before it. That is
// why inverse-depend blocks the car after the house but not ahead of it. A depend on an unknown
// name does not block an entry that has its own Model.
TEST_F(Placement, EntryConditions) {
    const struct {
        const char* what;
        const char* preset;
        std::vector<std::string> placed;
    } cases[] = {
        {"inverse-depend after the named entry",
         R"(<Preset><E name="house"><Model variants="house"/></E><E inverse-depend="house"><Model variants="car"/></E></Preset>)",
         {"house"}},
        {"inverse-depend before the named entry",
         R"(<Preset><E inverse-depend="house"><Model variants="car"/></E><E name="house"><Model variants="house"/></E></Preset>)",
         {"car", "house"}},
        {"depend on an unknown name without a model",
         R"(<Preset><E depend="nobody"/><E depend="nobody"><Model variants="tree"/></E></Preset>)",
         {"tree"}},
        {"no model, no depend", R"(<Preset><E/><E><Transform/></E></Preset>)", {}},
        {"unknown model", R"(<Preset><E><Model variants="spaceship"/></E></Preset>)", {}},
        {"probability 1", R"(<Preset><E probability="1"><Model variants="car"/></E></Preset>)", {"car"}},
        {"unreadable probability counts as 1",
         R"(<Preset><E probability="often"><Model variants="car"/></E></Preset>)",
         {"car"}},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        auto scene = Place(c.preset);
        testing::internal::GetCapturedStdout();
        std::vector<std::string> names;
        for (const auto& o : scene->GetAllObjects()) names.push_back(NameOf(o));
        // The order counts as well as the names: objects must appear in the order of their
        // entries.
        EXPECT_EQ(names, c.placed) << c.what;
    }
}

TEST_F(Placement, ProbabilityComparesOneDraw) {
    // Seeds whose first draw is known (0, 1, 8191, 8192, 32767 of 32767): an
    // entry is placed when draw / 32767 is not above its probability.
    const struct {
        uint32_t seed;
        int draw;
        float probability;
        bool placed;
    } cases[] = {
        {20057, 0, 0.0f, true},     {10023, 1, 0.0f, false},    {12531, 8191, 0.25f, true},
        {2497, 8192, 0.25f, false}, {30091, 32767, 1.0f, true}, {30091, 32767, 0.9999f, false},
    };
    // 8191 / 32767 is about 0.24998 and passes 0.25, while 8192 / 32767 is about 0.25001 and does
    // not. A draw of 0 passes even a probability of 0, and the highest draw gives exactly 1, which
    // fails at 0.9999.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        town.random.Seed(c.seed);
        // The check draws from a copy. Drawing from town.random itself would use up the value that
        // the placement is meant to compare.
        town::Random check = town.random;
        ASSERT_EQ(check.Next(), c.draw);
        auto scene = Place("<Preset><E probability=\"" + std::to_string(c.probability) +
                           "\"><Model variants=\"car\"/></E></Preset>");
        EXPECT_EQ(scene->GetAllObjects().size(), c.placed ? 1u : 0u) << c.probability;
    }
}

TEST_F(Placement, BuildingsGetRoofsAboveThemselves) {
    town.settings.roofProbability = 1;
    auto scene = Place(
        R"(<Preset><E><Model variants="house"/><Transform><Translate x="10"/><Rotate y="90"/></Transform></E></Preset>)");
    auto chimneys = WithModel(*scene, "chimney");
    ASSERT_EQ(chimneys.size(), 1u);
    // Roof frame: the house's transform raised by y = 6; the chimney's x = 1 is turned with the house.
    const auto& t = chimneys[0]->transform;
    EXPECT_NEAR(t[12], 10, 1e-5);
    // The sum is the house's half height, the y of its Roof entry and the chimney's own half
    // height.
    EXPECT_NEAR(t[13], 3 + 6 + 1, 1e-5);
    EXPECT_NEAR(t[14], -1, 1e-5);

    town.settings.roofProbability = 0;
    EXPECT_TRUE(WithModel(*Place(R"(<Preset><E><Model variants="house"/></E></Preset>)"), "chimney").empty());
}

// With the probability at 1 each shed gets a roof that is again a shed, which would go on without
// end. The bound leaves the first shed and kMaxRoofDepth more above it.
TEST_F(Placement, RoofsOnRoofsStopAtTheDepthBound) {
    town.settings.roofProbability = 1;
    auto scene = Place(R"(<Preset><E><Model variants="shed"/></E></Preset>)");
    EXPECT_EQ(scene->GetAllObjects().size(), size_t(1 + town::kMaxRoofDepth));
}

TEST_F(Placement, AreaCentresFollowTheTurnedSize) {
    town.folder.Write("resources/area_presets/block.xml",
                      R"(<Preset width="3" height="2"><E><Model variants="car"/></E></Preset>)");
    // SetUp loaded the town before block.xml existed, so the area presets have to be read again.
    town.files.LoadAreaPresets(town.folder.path());
    ASSERT_EQ(town::AreaCandidates(town.files).size(), 1u);
    EXPECT_EQ(town::AreaCandidates(town.files)[0].width, 3);
    object::ServerScene scene(10, 10);
    scene.AddNodeGrid(10, 10, 50);
    auto ctx = town.Context();
    // The 3 x 2 preset is turned by 90 degrees, so its area is given as 2 x 3 cells. No preset is
    // loaded under "missing.xml", and that area must add nothing, which leaves one object in the
    // scene.
    town::PlaceAreas(scene, {{"block.xml", 1, 1, 2, 3, 90 * 0.017453292f}, {"missing.xml", 5, 5, 1, 1, 0}}, 10, 10,
                     ctx);
    ASSERT_EQ(scene.GetAllObjects().size(), 1u);
    const auto& t = scene.GetAllObjects()[0].transform;
    // The centre is the area's first cell plus half its turned size: 1 + 2 / 2 = 2 cells in x and
    // 1 + 3 / 2 = 2.5 in z. Subtracting 52.493, half of ten cells of 10.4986, puts the origin in
    // the middle of the field. Using the unturned size would swap the two results.
    EXPECT_NEAR(t[12], 2 * 10.4986f - 52.493f, 1e-4);
    EXPECT_NEAR(t[14], 2.5f * 10.4986f - 52.493f, 1e-4);
}

}  // namespace
