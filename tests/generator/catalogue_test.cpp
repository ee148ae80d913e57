/*
 * Checks how the model catalogue turns an XML description and mesh files into scene objects:
 * lookup by id, type numbers, half extents, object ids, names and the warnings for models it
 * refuses. The fixture writes a small resources tree into a temporary folder and loads it, and the
 * tests then create objects by model id. gtest builds a new fixture for each test, so the id
 * counter and the record of logged models start afresh, which the tests that expect id 0 depend
 * on. Load has to succeed before creation, since a catalogue without a document creates nothing.
 */
#include "model_catalogue.h"

#include <string>

#include <gtest/gtest.h>

#include "../support/temp_folder.h"

namespace {

using testing_support::TempFolder;

// The entries double as test cases: box appears twice to show which one wins, car sits in an
// element not called Model, nomesh has no mesh element, and the last two ids are 16 and 17
// characters long, on either side of the longest name accepted.
constexpr const char* kCatalogue = R"(<Resources>
  <Models>
    <Model id="box" type="building"><Mesh path="meshes/box.obj"/></Model>
    <Model id="box" type="vehicle"><Mesh path="meshes/other.obj"/></Model>
    <Thing type="vehicle"><Mesh path="meshes/box.obj"/></Thing>
    <Car id="car" type="vehicle"><Mesh path="meshes\car.obj"/></Car>
    <Model id="odd" type="spaceship"><Mesh path="meshes/box.obj"/></Model>
    <Model id="untyped"><Mesh path="meshes/box.obj"/></Model>
    <Model id="west" type="small_prop"><Mesh path="meshes/west.obj"/></Model>
    <Model id="four" type="small_prop"><Mesh path="meshes/four.obj"/></Model>
    <Model id="lines" type="small_prop"><Mesh path="meshes/lines.obj"/></Model>
    <Model id="nomesh" type="small_prop"/>
    <Model id="missing" type="small_prop"><Mesh path="meshes/missing.obj"/></Model>
    <Model id="abcdefghijklmnop" type="big_prop"><Mesh path="meshes/box.obj"/></Model>
    <Model id="abcdefghijklmnopq" type="big_prop"><Mesh path="meshes/box.obj"/></Model>
  </Models>
</Resources>
)";

class CatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        folder.Write("resources/resources.xml", kCatalogue);
        // Gives half extents of 1, 2, 3. The vn line would raise them to 9 if it were taken for a
        // vertex.
        folder.Write("resources/meshes/box.obj", "v -1 -2 -3\nv 1 2 3\nvn 9 9 9\nf 1 2 1\n");
        folder.Write("resources/meshes/other.obj", "v 7 7 7\n");
        folder.Write("resources/meshes/car.obj", "v 2 1 4\n");
        folder.Write("resources/meshes/west.obj", "v -5 1 1\nv -0.5 2 -1\n");
        // The fourth number is read as the next token: not "v", so the rest of
        // its line goes, and nothing else is lost.
        folder.Write("resources/meshes/four.obj", "v 1 2 3 1.0\nv 4 5 6 1.0\n");
        folder.Write("resources/meshes/lines.obj",
                     "# v 100 100 100\n"
                     "vt 50 50 50\n"
                     "vn 60 60 60\n"
                     "f 70 70 70\n"
                     "vx 80 80 80\n"
                     "  v   0.5\t0.25 0.125\n"
                     "o v 90 90 90\n");
        // Succeeds although missing.obj was never written: a mesh that can't be found counts only
        // against its own model.
        ASSERT_TRUE(catalogue.Load(folder.path()));
    }

    std::unique_ptr<object::SceneObject> Create(const std::string& id) { return catalogue.CreateObject(id); }

    // Declared before the catalogue, so it is destroyed after it.
    TempFolder folder;
    town::ModelCatalogue catalogue;
};

// The second box is a vehicle, type 2, with a mesh reaching 7, 7, 7, so both checks would fail if
// the later entry won.
TEST_F(CatalogueTest, FirstMatchInDocumentOrder) {
    auto obj = Create("box");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->type, 1);
    EXPECT_EQ(*obj->aabbHalf, (object::HalfExtents{1, 2, 3}));
}

TEST_F(CatalogueTest, TypeIds) {
    struct Case {
        const char* model;
        uint8_t type;
    } cases[] = {{"car", 2}, {"odd", 0}, {"untyped", 0}, {"west", 7}, {"abcdefghijklmnop", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        auto obj = Create(c.model);
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->type, c.type);
    }
    // The unknown name is entered and behaves as surface from then on.
    ASSERT_TRUE(catalogue.modelTypes().contains("spaceship"));
    EXPECT_EQ(catalogue.modelTypes().at("spaceship"), 0);
    EXPECT_EQ(catalogue.modelTypes().size(), 8u + 2u);  // and "" for the untyped model
}

TEST_F(CatalogueTest, KnownTypeTable) {
    // A name's position in this list is the id it must have, from surface at 0 to small_prop at 7.
    const char* names[] = {"surface",    "building", "vehicle",      "high_object",
                           "big_nature", "big_prop", "small_nature", "small_prop"};
    for (uint8_t id = 0; id < 8; ++id) EXPECT_EQ(catalogue.TypeId(names[id]), id) << names[id];
}

// A half extent is the largest coordinate on its axis but not less than 0, and absolute values are
// not taken. For west, x is -5 and -0.5, which gives 0 rather than 5; y is 1 and 2, which gives 2;
// z is 1 and -1, which gives 1.
TEST_F(CatalogueTest, HalfExtentsAreTheLargestCoordinatesFromZero) {
    struct Case {
        const char* model;
        object::HalfExtents half;
    } cases[] = {
        {"west", {0, 2, 1}},               // every x negative
        {"four", {4, 5, 6}},               // a fourth number on the v lines
        {"lines", {0.5f, 0.25f, 0.125f}},  // only lines whose first token is exactly "v"
        {"car", {2, 1, 4}},                // a mesh path written with a backslash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        auto obj = Create(c.model);
        ASSERT_TRUE(obj);
        EXPECT_EQ(*obj->aabbHalf, c.half);
    }
}

TEST_F(CatalogueTest, OneMeshReadPerModelAndTheTripleIsShared) {
    auto first = Create("box");
    ASSERT_TRUE(first);
    // With the file gone a second read would fail, so the next creation can only work from what
    // the catalogue kept.
    std::filesystem::remove(folder.path() / "resources/meshes/box.obj");
    auto second = Create("box");
    ASSERT_TRUE(second);
    // Compares pointers: both objects refer to the same triple, not to equal copies.
    EXPECT_EQ(first->aabbHalf, second->aabbHalf);
    EXPECT_EQ(*second->aabbHalf, (object::HalfExtents{1, 2, 3}));
}

TEST_F(CatalogueTest, ObjectsTakeConsecutiveIdsAndAZeroPaddedName) {
    auto a = Create("car");
    auto b = Create("abcdefghijklmnop");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, 0u);
    EXPECT_EQ(b->id, 1u);
    EXPECT_EQ(catalogue.nextObjectId, 2u);
    EXPECT_EQ(std::string(a->modelName.data(), 16), std::string("car") + std::string(13, '\0'));
    // The name fills all 16 bytes and no zero ends it, so the length has to be given when it is
    // read.
    EXPECT_EQ(std::string(b->modelName.data(), 16), "abcdefghijklmnop");
    const object::SceneObject identity;
    EXPECT_EQ(a->transform, identity.transform);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.get()) % 16, 0u);
}

TEST_F(CatalogueTest, RefusedModelsTakeNoIdAndAreLoggedOnce) {
    // 70 characters, of which the warning keeps the first 64.
    const std::string longId = std::string(70, 'x');
    struct Case {
        std::string model;
        std::string line;
    } cases[] = {
        {"nowhere", "[W] Scene:               could not create an object of the model nowhere;\n"},
        {"missing", "[W] Scene:               could not create an object of the model missing;\n"},
        {"nomesh", "[W] Scene:               could not create an object of the model nomesh;\n"},
        {"abcdefghijklmnopq", "[W] Scene:               could not create an object of the model abcdefghijklmnopq;\n"},
        {longId, "[W] Scene:               could not create an object of the model " + std::string(64, 'x') + ";\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Create(c.model));
        // The second refusal must add nothing to the output. The next model in the loop still gets
        // its own line, so "once" counts per model and not per catalogue.
        EXPECT_FALSE(Create(c.model));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
    // Ten refused attempts, two for each of five models, have not moved the counter, so the next
    // good object gets id 0.
    EXPECT_EQ(catalogue.nextObjectId, 0u);
    auto obj = Create("box");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->id, 0u);
}

TEST(Catalogue, WithoutADocumentNothingIsCreated) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file at all
    } cases[] = {{"missing", nullptr}, {"malformed", "<Resources><Models>"}, {"empty", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        if (c.content) folder.Write("resources/resources.xml", c.content);
        town::ModelCatalogue catalogue;
        // The capture spans both calls, so the single expected line also shows that creating from
        // an unloaded catalogue adds no warning for the model.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(catalogue.Load(folder.path()));
        EXPECT_FALSE(catalogue.CreateObject("box"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "[W] Scene:               could not open the models description file;\n");
        EXPECT_EQ(catalogue.nextObjectId, 0u);
    }
}

}  // namespace
