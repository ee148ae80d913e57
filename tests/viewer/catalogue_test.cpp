/*
 * Exercises a resource catalogue through fake mesh, texture and cube types whose loaders just
 * record the path and count the call, so no real asset or GL context is needed. The fixture parses
 * one XML text afresh for each test and hands it to the catalogue, which turns a model id into
 * paths, paths into indices, and the material element into colours. The load counts are shared
 * global state, cleared before each fixture test. The last tests call the lookup and colour
 * parsing functions directly, without a catalogue.
 */
#include "resources/resource_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Keyed by kind and path, for example "mesh a.obj". Reading an absent key with operator[] inserts
// it with 0, so a misspelt key in a test would also raise a later size().
std::map<std::string, int> loads;

struct FakeMesh {
    std::string path;
};
struct FakeTexture {
    std::string path;
};
struct FakeCube {
    std::string path;
};
// The catalogue's header comes before these overloads, so its template can reach them only by
// argument-dependent lookup. They must therefore stay in the same namespace as the fake types.
void LoadResource(FakeMesh& r, const std::string& path) { r.path = path, ++loads["mesh " + path]; }
void LoadResource(FakeTexture& r, const std::string& path) { r.path = path, ++loads["texture " + path]; }
void LoadResource(FakeCube& r, const std::string& path) { r.path = path, ++loads["cube " + path]; }

// The mesh index starts at -1, which is no position in a list, so an index that was never filled
// in cannot pass for the first mesh.
struct Object {
    int meshIndex = -1;
    int textureIndex = 0;
    CMaterial material;
};

using Catalogue = ResourceCatalogue<FakeMesh, FakeTexture, FakeCube>;

// The entries overlap on purpose: house and shed name one mesh, shed has no Phong element, and the
// id kiosk occurs twice under different element names. This is a raw string, so a path has one
// backslash here and two in the ordinary literals of the tests.
const char* kResources = R"(<?xml version="1.0"?>
<Resources>
  <Models>
    <Model id="house" type="building">
      <Mesh path="MESHES\house.obj"/>
      <Material>
        <Texture path="TEXTURES\house.png"/>
        <PhongParameters ambient="0.1 0.2 0.3" diffuse="1 0 0" specular="0.5 0.5 0.5" shininess="32"/>
      </Material>
    </Model>
    <Model id="shed" type="building">
      <Mesh path="MESHES\house.obj"/>
      <Material><Texture path="TEXTURES\shed.png"/></Material>
    </Model>
    <Kiosk-Thing id="kiosk">
      <Mesh path="MESHES\kiosk.obj"/>
      <Material><PhongParameters diffuse="red" ambient="0.5 0.5" specular="" shininess="shiny"/></Material>
    </Kiosk-Thing>
    <Model id="kiosk"><Mesh path="MESHES\second.obj"/></Model>
    <Model id="odd"><Mesh path="TEXTURES\house.png"/></Model>
  </Models>
</Resources>
)";

class CatalogueTest : public testing::Test {
protected:
    void SetUp() override {
        loads.clear();
        // A failed assertion here ends SetUp, and the framework then skips the test body, so no
        // test runs on a document that was not parsed.
        ASSERT_TRUE(document.load_string(kResources));
        catalogue.SetDocument(&document);
    }
    // Declared before the catalogue and so destroyed after it, which keeps the pointer passed in
    // SetUp valid for the catalogue's whole life.
    pugi::xml_document document;
    Catalogue catalogue;
};

TEST_F(CatalogueTest, ModelGetsItsMeshTextureAndMaterial) {
    const Object house = catalogue.CreateObjectFromModel<Object>("house");
    EXPECT_EQ(house.meshIndex, 0);
    EXPECT_EQ(house.textureIndex, 0);
    EXPECT_EQ(catalogue.meshes[0]->path, "MESHES\\house.obj");
    EXPECT_EQ(catalogue.textures[0]->path, "TEXTURES\\house.png");
    // The attribute gives three numbers; the fourth component is filled with 1.
    EXPECT_EQ(house.material.diffuse, (Vec4{1, 0, 0, 1}));
    EXPECT_EQ(house.material.ambient, (Vec4{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(house.material.specular, (Vec4{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(house.material.shininess, 32.0f);
}

TEST_F(CatalogueTest, SameModelTwiceSharesIndicesAndLoadsOnce) {
    const Object a = catalogue.CreateObjectFromModel<Object>("house");
    const Object b = catalogue.CreateObjectFromModel<Object>("house");
    EXPECT_EQ(a.meshIndex, b.meshIndex);
    EXPECT_EQ(a.textureIndex, b.textureIndex);
    EXPECT_EQ(loads["mesh MESHES\\house.obj"], 1);
    EXPECT_EQ(loads["texture TEXTURES\\house.png"], 1);
    EXPECT_EQ(loads.size(), 2u);
}

TEST_F(CatalogueTest, TwoModelsNamingOneMeshShareIt) {
    const Object house = catalogue.CreateObjectFromModel<Object>("house");
    const Object shed = catalogue.CreateObjectFromModel<Object>("shed");
    EXPECT_EQ(house.meshIndex, shed.meshIndex);
    EXPECT_NE(house.textureIndex, shed.textureIndex);
    EXPECT_EQ(catalogue.meshes.size(), 1u);
    EXPECT_EQ(shed.material, CMaterial{});
}

// One path-to-index table serves the three kinds, so the kind asked for first decides what an
// index refers to. Here "b.obj" is mesh 1, and asking for it as a texture gives 1 while the
// texture list stays empty.
TEST_F(CatalogueTest, PathAskedAgainAsAnotherKindReturnsTheFirstIndex) {
    EXPECT_EQ(catalogue.GetMesh("a.obj"), 0);
    EXPECT_EQ(catalogue.GetMesh("b.obj"), 1);
    EXPECT_EQ(catalogue.GetTexture("b.obj"), 1);  // the mesh's index, nothing loaded
    EXPECT_EQ(catalogue.GetCubeTexture("a.obj"), 0);
    EXPECT_TRUE(catalogue.textures.empty());
    EXPECT_TRUE(catalogue.cubeTextures.empty());
    EXPECT_EQ(loads.size(), 2u);
    // Paths compare byte for byte.
    EXPECT_EQ(catalogue.GetMesh("A.obj"), 2);
    // The trailing space makes this a new path, so it gets the next mesh index after 2.
    EXPECT_EQ(catalogue.GetMesh("a.obj "), 3);
}

TEST_F(CatalogueTest, FirstMatchWinsWhateverTheElementName) {
    const Object kiosk = catalogue.CreateObjectFromModel<Object>("kiosk");
    EXPECT_EQ(catalogue.meshes.at(kiosk.meshIndex)->path, "MESHES\\kiosk.obj");
    // Unparsable or incomplete Phong attributes keep the defaults.
    EXPECT_EQ(kiosk.material, CMaterial{});
}

TEST_F(CatalogueTest, UnknownModelGetsTheEmptyPath) {
    const Object unknown = catalogue.CreateObjectFromModel<Object>("no-such-model");
    EXPECT_EQ(catalogue.meshes.at(unknown.meshIndex)->path, "");
    EXPECT_EQ(unknown.material, CMaterial{});
    // A texture asked for under the empty path is the mesh registered for it.
    EXPECT_EQ(unknown.textureIndex, unknown.meshIndex);
    const Object again = catalogue.CreateObjectFromModel<Object>("");
    // The second unknown id resolves to the same path, so the mesh registered for the first is
    // reused and its load count stays at 1.
    EXPECT_EQ(again.meshIndex, unknown.meshIndex);
    EXPECT_EQ(loads["mesh "], 1);
}

TEST(ModelLookup, MissingContainersYieldEmptyPaths) {
    // Each text ends the descent one level deeper: no Resources, no Models, then a Models element
    // without children.
    for (const char* text : {"<Other/>", "<Resources/>", "<Resources><Models/></Resources>"}) {
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(text));
        const ModelDescription model = LookUpModel(document, "house");
        EXPECT_EQ(model.meshPath, "") << text;
        EXPECT_EQ(model.texturePath, "") << text;
    }
}

struct ColourCase {
    const char* text;
    bool parsed;
    Vec4 expected;
};

TEST(Material, ColourParsing) {
    const ColourCase cases[] = {
        {"1 0 0", true, {1, 0, 0, 1}},
        {"  0.25\t0.5\n0.75 ", true, {0.25f, 0.5f, 0.75f, 1}},
        {"0.1 0.2 0.3 0.4", true, {0.1f, 0.2f, 0.3f, 1}},
        {"0.1 0.2", false, {9, 9, 9, 9}},
        {"", false, {9, 9, 9, 9}},
        {"red green blue", false, {9, 9, 9, 9}},
        {"1,0,0", false, {9, 9, 9, 9}},
    };
    for (const ColourCase& c : cases) {
        // The nines are a marker: a failed parse must leave the caller's colour as it was, so the
        // failing rows expect them back. A successful parse overwrites all four, and a fourth
        // number in the text is ignored in favour of 1.
        Vec4 colour{9, 9, 9, 9};
        EXPECT_EQ(ParseColour(c.text, colour), c.parsed) << c.text;
        EXPECT_EQ(colour, c.expected) << c.text;
    }
}

}  // namespace
