/*
 * Turns model ids into scene objects, reading the models' data from XML and OBJ files on demand.
 * Load has to succeed first; CreateObject then resolves an id through FindModel, which reads the
 * model's element and mesh on first use and answers from halfExtentCache_ afterwards. Ids that
 * failed go into refused_, which is asked before the lookup, so no id has its mesh read twice. The
 * free functions at the end work on one catalogue shared by the whole process.
 */
#include "model_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "logger.h"
#include "xml_file.h"

namespace town {

namespace {

// Copied into modelTypes_ by the constructor. The 1 of building is also what PlaceEntries tests
// before it puts a roof on an object, so the two must change together.
constexpr std::pair<const char*, uint8_t> kKnownTypes[] = {
    {"surface", 0},    {"building", 1}, {"vehicle", 2},      {"high_object", 3},
    {"big_nature", 4}, {"big_prop", 5}, {"small_nature", 6}, {"small_prop", 7},
};

// Paths in data files may be written with "\\".
std::string NormalisedPath(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<object::HalfExtents> ReadMeshHalfExtents(const std::filesystem::path& mesh) {
    std::error_code ec;
    // A folder opens but is no mesh (a model without a Mesh path names "resources/").
    if (!std::filesystem::is_regular_file(mesh, ec)) return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(mesh.c_str(), "r"));
    if (!file) return std::nullopt;
    std::FILE* f = file.get();

    object::HalfExtents max{0, 0, 0};
    char token[255];
    while (std::fscanf(f, "%254s", token) == 1) {
        if (std::strcmp(token, "v") == 0) {
            // What follows the three numbers is read as the next token.
            float v[3];
            const int n = std::fscanf(f, "%f %f %f", &v[0], &v[1], &v[2]);
            // n is below 3 after a malformed line and negative at the end of the file, so only
            // numbers really read count. Negative coordinates lose against the starting 0: y
            // values of -1 and 2 give 2.
            for (int i = 0; i < n; ++i) max[i] = std::max(max[i], v[i]);
        } else {
            char rest[255];
            // Skips the rest of a line that is no vertex. When the token ended its line this takes
            // just the newline, so the following line is not lost.
            if (!std::fgets(rest, sizeof rest, f)) break;
        }
    }
    // Without this a read error part way through would pass off the maximum so far as the mesh's
    // size.
    if (std::ferror(f)) return std::nullopt;
    return max;
}

ModelCatalogue::ModelCatalogue() {
    for (const auto& [name, id] : kKnownTypes) modelTypes_.emplace(name, id);
}

bool ModelCatalogue::Load(const std::filesystem::path& root) {
    root_ = root;
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result result = LoadXmlFile(*doc, root / "resources" / "resources.xml");
    if (result.status != pugi::status_ok) {
        // With no document CreateObject returns at its first test, so a failed load does not add a
        // log line per id.
        document_.reset();
        Logger::Instance().Write('W', "Scene", "could not open the models description file");
        return false;
    }
    document_ = std::move(doc);
    return true;
}

uint8_t ModelCatalogue::TypeId(std::string_view typeName) {
    auto it = modelTypes_.find(typeName);
    if (it == modelTypes_.end()) it = modelTypes_.emplace(std::string(typeName), 0).first;
    return it->second;
}

const ModelCatalogue::Model* ModelCatalogue::FindModel(std::string_view modelId) {
    if (auto it = halfExtentCache_.find(modelId); it != halfExtentCache_.end()) return &it->second;

    // First child of Models, in document order, whose id matches byte for byte.
    pugi::xml_node element;
    for (pugi::xml_node child : document_->child("Resources").child("Models").children()) {
        const pugi::xml_attribute id = child.attribute("id");
        if (id && modelId == id.value()) {
            element = child;
            break;
        }
    }
    if (!element) return nullptr;

    const std::string meshPath = "resources/" + NormalisedPath(element.child("Mesh").attribute("path").value());
    const uint8_t type = TypeId(element.attribute("type").value());
    const std::optional<object::HalfExtents> half = ReadMeshHalfExtents(root_ / meshPath);
    if (!half) return nullptr;
    // Map nodes stay in place when others are added, so this pointer, and the aabbHalf pointers
    // taken from it, hold as long as the catalogue lives.
    return &halfExtentCache_.emplace(std::string(modelId), Model{type, *half}).first->second;
}

std::unique_ptr<object::SceneObject> ModelCatalogue::Refuse(std::string_view modelId) {
    // The insertion succeeds only the first time, which gives one log line per id.
    if (refused_.emplace(modelId).second) {
        std::string message = "could not create an object of the model ";
        message += modelId.substr(0, 64);
        Logger::Instance().Write('W', "Scene", message);
    }
    return nullptr;
}

std::unique_ptr<object::SceneObject> ModelCatalogue::CreateObject(std::string_view modelId) {
    if (!document_) return nullptr;
    if (refused_.contains(modelId)) return nullptr;
    if (modelId.size() > kMaxModelIdSize) return Refuse(modelId);
    const Model* model = FindModel(modelId);
    if (!model) return Refuse(modelId);

    auto obj = std::make_unique<object::SceneObject>();
    obj->id = nextObjectId++;
    obj->type = model->type;
    obj->aabbHalf = &model->halfExtents;
    // The copy has no bound of its own; the size test above limits it to kMaxModelIdSize bytes.
    std::copy(modelId.begin(), modelId.end(), obj->modelName.begin());
    return obj;
}

ModelCatalogue& Catalogue() {
    static ModelCatalogue catalogue;
    return catalogue;
}

void LoadModelCatalogue(const std::filesystem::path& root) { Catalogue().Load(root); }

std::unique_ptr<object::SceneObject> CreateObject(std::string_view modelId) {
    return Catalogue().CreateObject(modelId);
}

}  // namespace town
