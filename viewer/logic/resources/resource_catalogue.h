#pragma once
// Meshes, 2-D textures and cube textures, each loaded at most once per path and
// named by its index in the list of its kind. One path index serves all three
// kinds, so a path asked for as a second kind yields the first kind's index.
#include "resources/model_lookup.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Each resource type T is default-constructible and loads with
// LoadResource(T&, const std::string& path), whose result is not used.
template <class Mesh, class Texture, class CubeTexture>
class ResourceCatalogue {
public:
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<CubeTexture>> cubeTextures;
    std::map<std::string, int> indexByPath;

    int GetMesh(const std::string& path) { return GetOrLoad(meshes, path); }
    int GetTexture(const std::string& path) { return GetOrLoad(textures, path); }
    int GetCubeTexture(const std::string& basePath) { return GetOrLoad(cubeTextures, basePath); }

    // The Resources.xml document the models are looked up in.
    void SetDocument(const pugi::xml_document* document) { document_ = document; }

    // A default Object with the model's mesh, texture and material; a model
    // that is missing gets the resources registered for the empty path.
    template <class Object>
    Object CreateObjectFromModel(const std::string& modelId) {
        static const pugi::xml_document empty;
        const ModelDescription model = LookUpModel(document_ ? *document_ : empty, modelId);
        Object object;
        object.meshIndex = GetMesh(model.meshPath);
        object.textureIndex = GetTexture(model.texturePath);
        object.material = model.material;
        return object;
    }

private:
    template <class T>
    int GetOrLoad(std::vector<std::unique_ptr<T>>& list, const std::string& path) {
        if (const auto found = indexByPath.find(path); found != indexByPath.end()) return found->second;
        const int index = static_cast<int>(list.size());
        auto resource = std::make_unique<T>();
        LoadResource(*resource, path);
        list.push_back(std::move(resource));
        indexByPath.emplace(path, index);
        return index;
    }

    const pugi::xml_document* document_ = nullptr;
};
