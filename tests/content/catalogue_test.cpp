// The two catalogues: one model list, seen from the server's folder and from
// the viewers'; every model complete, every mesh stored once.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "content_files.h"

using namespace content_test;

namespace {

const std::set<std::string> kTypes = {"surface",    "building", "vehicle",      "high_object",
                                      "big_nature", "big_prop", "small_nature", "small_prop"};

std::vector<Model> Viewer() { return ReadCatalogue(RuntimeDir() / "Resources.xml"); }
std::vector<Model> Server() { return ReadCatalogue(RuntimeDir() / "resources" / "resources.xml"); }

// The final %c catches whatever follows the third number, blanks aside: "1 2 3" gives 3
// conversions, "1 2 3 4" gives 4 and "1 2" gives 2, so only exactly three numbers pass.
bool ThreeFloats(const std::string& s) {
    float a, b, c;
    char tail;
    return std::sscanf(s.c_str(), "%f %f %f %c", &a, &b, &c, &tail) == 3;
}

TEST(Catalogues, ServerAndViewersListTheSameModels) {
    auto viewer = Viewer(), server = Server();
    // ReadCatalogue gives an empty list for a file it cannot parse, and two empty lists would
    // otherwise agree. The size check has to stop the test as well, because the loop indexes both
    // lists with the same i.
    ASSERT_FALSE(viewer.empty());
    ASSERT_EQ(viewer.size(), server.size());
    for (size_t i = 0; i < viewer.size(); ++i) {
        SCOPED_TRACE(viewer[i].id);
        EXPECT_EQ(viewer[i].id, server[i].id);
        EXPECT_EQ(viewer[i].type, server[i].type);
        // Each reaches the same file from its own folder.
        EXPECT_EQ(DataPath(RuntimeDir(), viewer[i].mesh), DataPath(RuntimeDir() / "resources", server[i].mesh));
        EXPECT_EQ(DataPath(RuntimeDir(), viewer[i].texture), DataPath(RuntimeDir() / "resources", server[i].texture));
        // Material values are compared as text, so "0.5" and "0.50" count as different.
        EXPECT_EQ(viewer[i].diffuse, server[i].diffuse);
        EXPECT_EQ(viewer[i].ambient, server[i].ambient);
        EXPECT_EQ(viewer[i].specular, server[i].specular);
        EXPECT_EQ(viewer[i].shininess, server[i].shininess);
    }
}

// Only the viewers' list is read here; the comparison above ties the server's list to it.
TEST(Catalogues, EveryModelHasAnIdATypeAMeshATextureAndAMaterial) {
    std::set<std::string> ids;
    for (auto& m : Viewer()) {
        SCOPED_TRACE(m.id);
        EXPECT_FALSE(m.id.empty());
        EXPECT_LE(m.id.size(), 16u) << "the object record holds 16 bytes of model id";
        EXPECT_TRUE(ids.insert(m.id).second) << "listed twice";
        EXPECT_TRUE(kTypes.count(m.type)) << m.type;
        EXPECT_TRUE(std::filesystem::is_regular_file(DataPath(RuntimeDir(), m.mesh))) << m.mesh;
        EXPECT_TRUE(std::filesystem::is_regular_file(DataPath(RuntimeDir(), m.texture))) << m.texture;
        EXPECT_TRUE(ThreeFloats(m.diffuse) && ThreeFloats(m.ambient) && ThreeFloats(m.specular));
        float shininess;
        EXPECT_EQ(std::sscanf(m.shininess.c_str(), "%f", &shininess), 1);
    }
    // Runs after the loop has collected all the ids, so the order of the models does not matter.
    for (auto& id : RoadBuilderIds()) EXPECT_TRUE(ids.count(id)) << "the road builder needs " << id;
}

TEST(Catalogues, EveryMeshIsStoredOnceAndEveryFileIsUsed) {
    // insert tells whether a path was already in the set. That is an error for meshes, while
    // several models may share a texture.
    std::set<std::filesystem::path> meshes, textures;
    for (auto& m : Viewer()) {
        EXPECT_TRUE(meshes.insert(DataPath(RuntimeDir(), m.mesh)).second) << m.mesh << " named twice";
        textures.insert(DataPath(RuntimeDir(), m.texture));
    }
    for (auto& t : textures) EXPECT_FALSE(meshes.count(t)) << "one path both mesh and texture: " << t;
    // The sky's box and faces are the viewers' own; everything else belongs to a model.
    for (auto& e : std::filesystem::directory_iterator(RuntimeDir() / "MESHES"))
        if (e.path().filename() != "box.obj") {
            // DataPath returns normalized paths, so the listed path has to be normalized too, or
            // the same file could fail to match.
            EXPECT_TRUE(meshes.count(e.path().lexically_normal())) << e.path() << " unused";
        }
    // The iterator stays in this one folder, and any subfolder it meets is skipped.
    for (auto& e : std::filesystem::directory_iterator(RuntimeDir() / "TEXTURES"))
        if (e.is_regular_file()) {
            EXPECT_TRUE(textures.count(e.path().lexically_normal())) << e.path() << " unused";
        }
}

}  // namespace
