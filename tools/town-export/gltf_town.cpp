/*
 * Turns a downloaded town and its loaded model assets into one in-memory glTF document whose
 * binary data all sits in buffer 0. BuildTownGltf first makes that buffer and the shared sampler,
 * then a material and a mesh for each asset, and then the nodes that refer to those meshes by
 * index. The Add helpers append to the model's arrays and return the new element's index, which is
 * how the parts are linked. Vertex and image bytes both pass through AddBufferView, so the
 * alignment of the buffer is kept in one place.
 */
#include "gltf_town.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <unordered_map>

namespace {

constexpr int kArrayBuffer = 34962;
constexpr int kFloat = 5126;
constexpr int kVertexStride = kObjVertexBytes;

// Offsets of float data must be multiples of 4.
void Align4(std::vector<unsigned char>& data) { data.resize((data.size() + 3) & ~size_t{3}, 0); }

// Buffer 0 must already exist. The padding goes in before the offset is taken: with 10 bytes held,
// Align4 grows the data to 12 and the view starts at 12. byteLength is the unpadded size, so
// padding never counts as content.
int AddBufferView(tinygltf::Model& m, const void* bytes, size_t size, int stride, int target) {
    std::vector<unsigned char>& data = m.buffers[0].data;
    Align4(data);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = size;
    view.byteStride = static_cast<size_t>(stride);
    view.target = target;
    const auto* begin = static_cast<const unsigned char*>(bytes);
    data.insert(data.end(), begin, begin + size);
    m.bufferViews.push_back(view);
    return static_cast<int>(m.bufferViews.size() - 1);
}

// The offset is relative to the start of the view, not of the buffer, so several accessors can
// read different attributes out of the same interleaved vertices.
int AddAccessor(tinygltf::Model& m, int view, size_t offset, int type, size_t count) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.byteOffset = offset;
    a.componentType = kFloat;
    a.type = type;
    a.count = count;
    m.accessors.push_back(a);
    return static_cast<int>(m.accessors.size() - 1);
}

// The OBJ vertices with unit normals: files carry normals that are only
// nearly unit, and readers of the format reject the others.
std::vector<float> ExportVertices(const ObjGeometry& g, std::array<double, 3>& lo, std::array<double, 3>& hi) {
    std::vector<float> v = g.vertices;
    // The bounds start inverted so that the first vertex replaces both. With no vertices they
    // would stay inverted, but LoadModelAssets refuses a mesh whose vertex count is zero.
    lo.fill(std::numeric_limits<double>::max());
    hi.fill(std::numeric_limits<double>::lowest());
    for (size_t i = 0; i + kObjFloatsPerVertex <= v.size(); i += kObjFloatsPerVertex) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], double{v[i + k]});
            hi[k] = std::max(hi[k], double{v[i + k]});
        }
        float* n = &v[i + 3];
        // The squares are summed in double, where large float components cannot overflow. A normal
        // of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
        const double length = std::sqrt(double{n[0]} * n[0] + double{n[1]} * n[1] + double{n[2]} * n[2]);
        if (length > 1e-12 && std::isfinite(length)) {
            for (int k = 0; k < 3; ++k) n[k] = static_cast<float>(n[k] / length);
        } else {
            // A zero, NaN or infinite normal has no usable direction, so it is replaced by
            // straight up, which is at least of unit length.
            n[0] = 0, n[1] = 1, n[2] = 0;
        }
    }
    return v;
}

int AddMesh(tinygltf::Model& m, const std::string& name, const ModelAsset& asset, int material) {
    std::array<double, 3> lo, hi;
    const std::vector<float> vertices = ExportVertices(asset.geometry, lo, hi);
    const int view = AddBufferView(m, vertices.data(), vertices.size() * sizeof(float), kVertexStride, kArrayBuffer);
    const size_t count = static_cast<size_t>(asset.geometry.vertexCount);
    tinygltf::Primitive p;
    // There is no index accessor, so each run of three consecutive vertices is one triangle.
    p.mode = TINYGLTF_MODE_TRIANGLES;
    p.material = material;
    p.attributes["POSITION"] = AddAccessor(m, view, 0, TINYGLTF_TYPE_VEC3, count);
    // The format requires bounds on the position accessor. They go on accessors.back(), so this
    // has to happen before the normal accessor is added.
    m.accessors.back().minValues.assign(lo.begin(), lo.end());
    m.accessors.back().maxValues.assign(hi.begin(), hi.end());
    // The byte offsets follow the vertex layout that ExportVertices walks: three position floats,
    // then the normal from byte 12, then the texture coordinates from byte 24. A change of that
    // layout must be made here too.
    p.attributes["NORMAL"] = AddAccessor(m, view, 12, TINYGLTF_TYPE_VEC3, count);
    p.attributes["TEXCOORD_0"] = AddAccessor(m, view, 24, TINYGLTF_TYPE_VEC2, count);
    tinygltf::Mesh mesh;
    mesh.name = name;
    mesh.primitives.push_back(p);
    m.meshes.push_back(mesh);
    return static_cast<int>(m.meshes.size() - 1);
}

// One texture per PNG file, however many models share it.
int TextureOf(tinygltf::Model& m, const ModelAsset& asset, std::map<std::string, int>& byPath) {
    // A result of -1 tells AddMaterial to use the diffuse colour instead.
    if (asset.texturePath.empty()) return -1;
    if (const auto found = byPath.find(asset.texturePath); found != byPath.end()) return found->second;
    tinygltf::Image image;
    image.name = asset.texturePath;
    image.mimeType = "image/png";
    // Stride and target are 0 because image bytes are not vertex data.
    image.bufferView = AddBufferView(m, asset.png.data(), asset.png.size(), 0, 0);
    m.images.push_back(image);
    tinygltf::Texture texture;
    // Sampler 0 is the one BuildTownGltf adds before it handles any asset.
    texture.sampler = 0;
    texture.source = static_cast<int>(m.images.size() - 1);
    m.textures.push_back(texture);
    const int index = static_cast<int>(m.textures.size() - 1);
    byPath.emplace(asset.texturePath, index);
    return index;
}

int AddMaterial(tinygltf::Model& m, const std::string& name, const ModelAsset& asset, int texture) {
    tinygltf::Material material;
    material.name = name;
    auto& pbr = material.pbrMetallicRoughness;
    // A texture takes the place of the diffuse colour: the base colour factor then keeps its
    // default, which leaves the texture untinted. Without a texture the colour is written fully
    // opaque.
    if (texture >= 0) {
        pbr.baseColorTexture.index = texture;
    } else {
        const Vec4& d = asset.material.diffuse;
        pbr.baseColorFactor = {d.x, d.y, d.z, 1.0};
    }
    pbr.metallicFactor = 0.0;
    // A rough match of the Phong exponent: higher shininess, smoother surface.
    const double shininess = std::max(0.0f, asset.material.shininess);
    // Shininess 0 gives sqrt(2/2) = 1, fully rough; shininess 30 gives sqrt(2/32) = 0.25. Negative
    // values were raised to 0 above, so the divisor is at least 2.
    pbr.roughnessFactor = std::clamp(std::sqrt(2.0 / (shininess + 2.0)), 0.0, 1.0);
    m.materials.push_back(material);
    return static_cast<int>(m.materials.size() - 1);
}

tinygltf::Value Number(double v) { return tinygltf::Value(v); }
// Readers expect ids and counts as JSON integers; the library holds only int,
// so one beyond its range stays a (still exact) double.
tinygltf::Value Integer(uint64_t v) {
    return v <= uint64_t(std::numeric_limits<int>::max()) ? tinygltf::Value(int(v)) : tinygltf::Value(double(v));
}
tinygltf::Value Text(const std::string& s) { return tinygltf::Value(s); }

}  // namespace

std::array<double, 4> TurnQuaternion(float turnDegrees) {
    // A quaternion takes half the angle, so dividing by 360 both halves it and converts degrees to
    // radians. A turn of 90 gives about (0, 0.7071, 0, 0.7071).
    const double half = double{turnDegrees} * std::numbers::pi / 360.0;
    return {0.0, std::sin(half), 0.0, std::cos(half)};
}

std::string ObjectNodeName(const wire::ObjectRecord& object) {
    return std::to_string(object.id) + " " + std::string(object.ModelName());
}

tinygltf::Model BuildTownGltf(const TownDownload& town, const std::map<std::string, ModelAsset>& assets,
                              const TownExportInfo& info) {
    tinygltf::Model m;
    m.asset.version = "2.0";
    m.asset.generator = info.generator;
    // AddBufferView writes into buffers[0], so it has to exist before the first texture or mesh is
    // added.
    m.buffers.emplace_back();
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    sampler.wrapS = sampler.wrapT = TINYGLTF_TEXTURE_WRAP_REPEAT;
    m.samplers.push_back(sampler);

    std::map<std::string, int> meshOf;
    std::map<std::string, int> textureOf;
    for (const auto& [name, asset] : assets) {
        const int material = AddMaterial(m, name, asset, TextureOf(m, asset, textureOf));
        meshOf.emplace(name, AddMesh(m, name, asset, material));
    }

    tinygltf::Scene scene;
    scene.name = "town";
    std::unordered_map<uint32_t, int> groupOf;
    for (const ServedNode& n : town.nodes) {
        tinygltf::Node group;
        group.name = "node " + std::to_string(n.id);
        tinygltf::Value::Object extras;
        extras["nodeId"] = Integer(n.id);
        extras["centre"] =
            tinygltf::Value(tinygltf::Value::Array{Number(n.centre[0]), Number(n.centre[1]), Number(n.centre[2])});
        extras["halfExtents"] = tinygltf::Value(
            tinygltf::Value::Array{Number(n.halfExtents[0]), Number(n.halfExtents[1]), Number(n.halfExtents[2])});
        group.extras = tinygltf::Value(extras);
        m.nodes.push_back(group);
        // Objects find their group through this index. If two served nodes shared an id, both
        // would be written but objects would go to the first.
        groupOf.emplace(n.id, static_cast<int>(m.nodes.size() - 1));
        scene.nodes.push_back(static_cast<int>(m.nodes.size() - 1));
    }
    for (const wire::ObjectRecord& o : town.objects) {
        tinygltf::Node node;
        node.name = ObjectNodeName(o);
        // at() throws when a model is absent from assets, so the caller must have loaded each name
        // the objects use.
        node.mesh = meshOf.at(std::string(o.ModelName()));
        // Group nodes carry no transform of their own, so an object's position stays in town
        // coordinates whether it hangs under a group or directly under the scene.
        node.translation = {o.position[0], o.position[1], o.position[2]};
        if (o.turn != 0.0f) {
            const auto q = TurnQuaternion(o.turn);
            node.rotation.assign(q.begin(), q.end());
        }
        const int index = static_cast<int>(m.nodes.size());
        m.nodes.push_back(node);
        if (const auto group = groupOf.find(o.nodeId); group != groupOf.end()) {
            // The group is reached by index because push_back may have moved the nodes; a
            // reference kept from the first loop could dangle.
            m.nodes[group->second].children.push_back(index);
        } else {
            // An object whose node is not in the list still has to be reachable from the scene, so
            // it becomes a root.
            scene.nodes.push_back(index);
        }
    }

    tinygltf::Value::Object extras;
    extras["greeting"] = Text(town.greeting);
    extras["server"] = Text(info.server);
    extras["objects"] = Integer(town.objects.size());
    extras["nodes"] = Integer(town.nodes.size());
    if (info.around) {
        extras["around"] = tinygltf::Value(
            tinygltf::Value::Array{Number(info.around->x), Number(info.around->z), Number(info.around->radius)});
    }
    scene.extras = tinygltf::Value(extras);
    m.scenes.push_back(scene);
    m.defaultScene = 0;
    Align4(m.buffers[0].data);
    // A buffer must not be empty: a town without objects has none.
    if (m.buffers[0].data.empty()) m.buffers.clear();
    return m;
}
