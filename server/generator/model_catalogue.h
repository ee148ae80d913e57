#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "generator/scene_object.h"

namespace town {

// The model catalogue "resources/resources.xml": which models a town can hold,
// their type ids and, read from their meshes once, their half-extents.
class ModelCatalogue {
public:
    static constexpr size_t kMaxModelIdSize = 16;

    ModelCatalogue();

    // Loads <root>/resources/resources.xml and keeps it. On failure logs a
    // warning and keeps no document; building goes on without objects.
    bool Load(const std::filesystem::path& root = ".");

    // A new object of the model, with the next object id, identity transform,
    // the model's type and its shared half-extents. Nothing (and no id taken)
    // without a catalogue, for an id that is unknown or longer than 16 bytes,
    // or for a mesh that cannot be read; each such id is logged once.
    std::unique_ptr<object::SceneObject> CreateObject(std::string_view modelId);

    // Type id of a type name; a name not in the table is entered as 0.
    uint8_t TypeId(std::string_view typeName);
    const std::map<std::string, uint8_t, std::less<>>& modelTypes() const { return modelTypes_; }

    // Every object created takes this id, then it steps; shared by the demo
    // scene and the town, so their ids never collide.
    uint32_t nextObjectId = 0;

private:
    struct Model {
        uint8_t type = 0;
        object::HalfExtents halfExtents{};
    };
    // The model element's data, read on first use; nullptr when it cannot be.
    const Model* FindModel(std::string_view modelId);
    std::unique_ptr<object::SceneObject> Refuse(std::string_view modelId);

    std::filesystem::path root_;
    std::unique_ptr<pugi::xml_document> document_;
    std::map<std::string, uint8_t, std::less<>> modelTypes_;
    // Entries are never removed: objects point at their half-extents.
    std::map<std::string, Model, std::less<>> halfExtentCache_;
    std::set<std::string, std::less<>> refused_;
};

// Half-extents from an OBJ file: per axis the largest coordinate of its "v"
// lines, starting from 0. nullopt when the file cannot be read.
std::optional<object::HalfExtents> ReadMeshHalfExtents(const std::filesystem::path& mesh);

// The process's catalogue, and the operations the town build calls on it.
ModelCatalogue& Catalogue();
void LoadModelCatalogue(const std::filesystem::path& root = ".");
std::unique_ptr<object::SceneObject> CreateObject(std::string_view modelId);

}  // namespace town
