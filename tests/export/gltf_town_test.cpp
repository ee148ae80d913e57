/*
 * Checks the glTF model built from a downloaded town, in memory and without a server or files.
 * Small helpers make a one-triangle model and object records whose positions follow from their
 * ids; BuildTownGltf joins them, and the tests follow the indices from scene to node to mesh to
 * accessor to buffer. The turn quaternion is tested apart, against the placement matrix the viewer
 * uses, so that an exported town faces the same way as a drawn one.
 */
#include "gltf_town.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/scene_store.h"

namespace {

// Rotates v by the unit quaternion q.
Vec3 Rotate(const std::array<double, 4>& q, const Vec3& v) {
    // The quaternion is stored x, y, z, w, the order glTF uses, and expanded into the usual
    // rotation matrix, whose rows are multiplied by v below.
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                            {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                            {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
    return {float(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z), float(m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z),
            float(m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z)};
}

TEST(TurnQuaternion, TurnsAsTheViewersPlacementDoes) {
    for (float turn : {0.0f, 30.0f, 90.0f, 180.0f, 270.0f, -45.0f, 359.0f}) {
        SCOPED_TRACE(turn);
        const Mat4 placement = PlacementMatrix({0, 0, 0}, turn);
        const auto q = TurnQuaternion(turn);
        // Rotated vectors are compared instead of the quaternions, since q and -q are the same
        // rotation. The two axes show the direction of the turn, and the third vector has a height
        // that must stay as it is.
        for (const Vec3& v : {Vec3{1, 0, 0}, Vec3{0, 0, 1}, Vec3{0.3f, 2, -0.7f}}) {
            const Vec4 viewer = placement * Vec4{v.x, v.y, v.z, 1};
            const Vec3 ours = Rotate(q, v);
            EXPECT_NEAR(ours.x, viewer.x, 1e-5);
            EXPECT_NEAR(ours.y, viewer.y, 1e-5);
            EXPECT_NEAR(ours.z, viewer.z, 1e-5);
        }
    }
}

ModelAsset Triangle(const std::string& texture) {
    ModelAsset a;
    // Normals of length 2 and 0: written as unit normals.
    a.geometry.vertices = {0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Each vertex is 8 floats, position, normal and texture coordinates, so the 24 values make
    // three.
    a.geometry.vertexCount = 3;
    a.texturePath = texture;
    // Only the signature is that of a PNG. The bytes are to be embedded as they are, so nothing
    // may try to decode them.
    if (!texture.empty()) a.png = "\x89PNG\r\n\x1a\n-not-decoded";
    return a;
}

// The position is worked out from the id, so object 11 is expected at (11, 1, -11).
wire::ObjectRecord Object(uint32_t id, const char* model, uint32_t node, float turn) {
    wire::ObjectRecord r;
    r.id = id;
    r.SetModelName(model);
    r.nodeId = node;
    r.position = {float(id), 1, -float(id)};
    r.turn = turn;
    return r;
}

// Three objects use two models, and both models name the same texture path: two meshes and one
// image. Objects 10 and 11 hang under node 4 in download order, which makes the tree the second
// child.
TEST(BuildTownGltf, ModelsOnceObjectsUnderTheirNodes) {
    TownDownload town;
    town.greeting = "hello";
    town.nodes = {{4, {}, {}, 2}, {9, {}, {}, 1}};
    town.objects = {Object(10, "house", 4, 0), Object(11, "tree", 4, 90), Object(12, "house", 9, 180)};
    const std::map<std::string, ModelAsset> assets = {{"house", Triangle("TEXTURES/a.png")},
                                                      {"tree", Triangle("TEXTURES/a.png")}};
    const tinygltf::Model m = BuildTownGltf(town, assets, {"h:1", "town-export test", std::nullopt});

    EXPECT_EQ(m.meshes.size(), 2u);
    EXPECT_EQ(m.images.size(), 1u) << "a texture shared by two models is embedded once";
    ASSERT_EQ(m.scenes.size(), 1u);
    ASSERT_EQ(m.scenes[0].nodes.size(), 2u);
    const tinygltf::Node& first = m.nodes[m.scenes[0].nodes[0]];
    EXPECT_EQ(first.name, "node 4");
    ASSERT_EQ(first.children.size(), 2u);
    const tinygltf::Node& tree = m.nodes[first.children[1]];
    EXPECT_EQ(tree.name, "11 tree");
    EXPECT_EQ(m.meshes[tree.mesh].name, "tree");
    EXPECT_EQ(tree.translation, (std::vector<double>{11, 1, -11}));
    ASSERT_EQ(tree.rotation.size(), 4u);
    // A turn of 90 degrees about the vertical axis has sin(45°), the square root of 0.5, as its y
    // component.
    EXPECT_NEAR(tree.rotation[1], std::sqrt(0.5), 1e-9);
    EXPECT_TRUE(m.nodes[first.children[0]].rotation.empty()) << "no rotation for an unturned object";
    EXPECT_EQ(m.scenes[0].extras.Get("greeting").Get<std::string>(), "hello");
    // Ids and counts are written as JSON integers, not as 4.0.
    ASSERT_TRUE(first.extras.Get("nodeId").IsInt());
    EXPECT_EQ(first.extras.Get("nodeId").Get<int>(), 4);
    ASSERT_TRUE(m.scenes[0].extras.Get("objects").IsInt());
    EXPECT_EQ(m.scenes[0].extras.Get("objects").Get<int>(), 3);
    EXPECT_EQ(m.scenes[0].extras.Get("nodes").Get<int>(), 2);

    // Every normal written is of unit length.
    const tinygltf::Accessor& normals = m.accessors[m.meshes[0].primitives[0].attributes.at("NORMAL")];
    const tinygltf::BufferView& view = m.bufferViews[normals.bufferView];
    for (size_t i = 0; i < normals.count; ++i) {
        float n[3];
        // Vertex data is interleaved, so normal i lies at the view's offset plus the accessor's
        // offset plus i strides. A stride of 0 would read the first normal over and over.
        std::memcpy(n, &m.buffers[0].data[view.byteOffset + normals.byteOffset + i * view.byteStride], sizeof n);
        // Normals of length 0 are the hard case: dividing by the length would give NaN, which
        // fails this comparison too.
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0, 1e-6);
    }
    // The binary chunk of a GLB file must be a multiple of 4 bytes long.
    EXPECT_EQ(m.buffers[0].data.size() % 4, 0u);
}

// glTF does not allow a buffer of zero length, so a town without objects must have none at all.
TEST(BuildTownGltf, EmptyTownHasNoEmptyBuffer) {
    const tinygltf::Model m = BuildTownGltf({}, {}, {"h:1", "t", std::nullopt});
    EXPECT_TRUE(m.buffers.empty());
    EXPECT_TRUE(m.nodes.empty());
}

}  // namespace
