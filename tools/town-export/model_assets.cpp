/*
 * Loads geometry, material and texture bytes for a set of model names, using the catalogue
 * Resources.xml in the town folder. Each name is looked up, its mesh is parsed or copied from an
 * earlier model with the same mesh path, and its texture is read whole. The first problem ends the
 * load with an error, so a caller never gets a partial map.
 */
#include "model_assets.h"

#include <pugixml.hpp>
#include <string_view>

#include "files/file_text.h"
#include "resources/model_lookup.h"

namespace {

constexpr size_t kMaxTextureFileBytes = 64u << 20;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

// An empty folder returns the path untouched; otherwise the path is normalised before it is
// joined.
std::string InFolder(const std::string& folder, const std::string& path) {
    return folder.empty() ? path : folder + "/" + NormalisePath(path);
}

}  // namespace

std::optional<std::map<std::string, ModelAsset>> LoadModelAssets(const std::string& townDir,
                                                                 const std::set<std::string>& modelNames,
                                                                 std::string& error) {
    const std::string resourcesPath = InFolder(townDir, "Resources.xml");
    pugi::xml_document document;
    if (!document.load_file(resourcesPath.c_str())) {
        error = "cannot read the model catalogue " + resourcesPath;
        return std::nullopt;
    }
    std::map<std::string, ModelAsset> assets;
    // The pointers aim into assets. Elements of a std::map stay where they are when others are
    // inserted, so the pointers remain valid as the loop goes on.
    std::map<std::string, const ModelAsset*> byMesh;  // shared meshes are read once
    for (const std::string& name : modelNames) {
        const ModelDescription model = LookUpModel(document, name);
        auto fail = [&](const std::string& why) {
            error = "cannot read the model \"" + name + "\": " + why;
            return std::nullopt;
        };
        if (model.meshPath.empty()) return fail("it has no mesh in " + resourcesPath);
        ModelAsset asset;
        asset.material = model.material;
        asset.texturePath = model.texturePath;
        if (const auto seen = byMesh.find(model.meshPath); seen != byMesh.end()) {
            asset.geometry = seen->second->geometry;
        } else {
            const std::string meshFile = InFolder(townDir, model.meshPath);
            const auto text = ReadWholeFile(meshFile, kMaxObjFileBytes);
            if (!text) return fail("the mesh " + meshFile + " cannot be read");
            asset.geometry = ParseObj(*text);
            if (asset.geometry.vertexCount == 0) return fail("the mesh " + meshFile + " has no triangles");
        }
        if (!model.texturePath.empty()) {
            const std::string textureFile = InFolder(townDir, model.texturePath);
            auto png = ReadWholeFile(textureFile, kMaxTextureFileBytes);
            if (!png) return fail("the texture " + textureFile + " cannot be read");
            // The bytes are embedded unchanged and labelled image/png by the glTF builder, so
            // another image format has to be refused here.
            if (!png->starts_with(kPngSignature)) return fail("the texture " + textureFile + " is not a PNG file");
            asset.png = std::move(*png);
        }
        const auto [it, added] = assets.emplace(name, std::move(asset));
        // When the mesh path is already known this does nothing, and the first model that used it
        // remains the source.
        byMesh.emplace(model.meshPath, &it->second);
    }
    return assets;
}
