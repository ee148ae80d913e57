#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace town {

// The generator's tables, read once from the files under "resources" after the
// catalogue. The roof and preset tables point into their documents, which are
// kept as long as the tables.
struct GeneratorFiles {
    // List name to list text ("model ids and @references separated by blanks").
    std::map<std::string, std::string> variantLists;
    // Building model id to its element of roofs.xml (attributes y, variants).
    std::map<std::string, pugi::xml_node> roofs;
    // File name with ".xml" to its Preset element; a null node when the file's
    // root is not Preset.
    std::map<std::string, pugi::xml_node> areaPresets;
    std::map<std::string, pugi::xml_node> roofPresets;
    // The Preset element laid on every cell of the town that nothing else
    // covers with ground; a null node when resources/ground.xml names none.
    pugi::xml_node fillerPreset;

    // Each reads from <root>/resources, logs what it cannot load and goes on.
    void LoadVariantLists(const std::filesystem::path& root = ".");
    void LoadRoofs(const std::filesystem::path& root = ".");
    void LoadAreaPresets(const std::filesystem::path& root = ".");
    void LoadRoofPresets(const std::filesystem::path& root = ".");
    // resources/ground.xml: <Ground><Filler preset="file under resources"/></Ground>.
    // Without the file the town keeps its bare cells, silently.
    void LoadGround(const std::filesystem::path& root = ".");

private:
    // missing: the warning for a folder that is not there; failure: for a file
    // that does not load.
    void LoadPresetFolder(const std::filesystem::path& folder, const char* missing, const char* failure,
                          std::map<std::string, pugi::xml_node>& table);

    std::vector<std::unique_ptr<pugi::xml_document>> keptDocuments_;
};

// The process's tables, and the loaders the town build calls on them.
GeneratorFiles& Files();
void LoadVariantLists(const std::filesystem::path& root = ".");
void LoadRoofs(const std::filesystem::path& root = ".");
void LoadAreaPresets(const std::filesystem::path& root = ".");
void LoadRoofPresets(const std::filesystem::path& root = ".");
void LoadGround(const std::filesystem::path& root = ".");

}  // namespace town
