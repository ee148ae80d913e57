/*
 * Reads the generator's XML files into lookup tables. The loaders go through LoadDocument, and a
 * file that fails to load is logged and adds nothing. Variant lists are copied out as strings, so
 * their document can go; roofs, presets and the filler are stored as nodes, so their documents
 * move into keptDocuments_. The free functions at the end forward to the single instance that
 * Files() returns.
 */
#include "generator_files.h"

#include <algorithm>
#include <system_error>

#include "logger.h"
#include "xml_file.h"

namespace town {

namespace {

bool LoadDocument(pugi::xml_document& doc, const std::filesystem::path& file) {
    // Any other status is a failure; the callers log it without its cause.
    return LoadXmlFile(doc, file).status == pugi::status_ok;
}

// The element children of a node; text between them is no entry.
template <typename Visit>
void ForEachElement(pugi::xml_node parent, Visit visit) {
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element) visit(child);
}

// The size test comes first because size() - 4 would wrap around for shorter names. The match is
// case-sensitive: "a.XML" is passed over.
bool EndsWithXml(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0; }

}  // namespace

void GeneratorFiles::LoadVariantLists(const std::filesystem::path& root) {
    pugi::xml_document doc;  // released once read
    if (!LoadDocument(doc, root / "resources" / "variants_list.xml")) {
        Logger::Instance().Write('E', "VolnGenerator", "could not open the variants list file");
        return;
    }
    // A different root element gives a null node without children, so the table stays as it was
    // and nothing is logged.
    ForEachElement(doc.child("VariantsList"), [&](pugi::xml_node entry) {
        // When an id occurs twice, the later entry wins.
        variantLists[entry.attribute("id").value()] = entry.attribute("value").value();
    });
}

void GeneratorFiles::LoadRoofs(const std::filesystem::path& root) {
    auto doc = std::make_unique<pugi::xml_document>();
    if (!LoadDocument(*doc, root / "resources" / "roofs.xml")) {
        Logger::Instance().Write('E', "VolnGenerator", "could not open the roofs file");
        return;
    }
    ForEachElement(doc->child("Roofs"),
                   [&](pugi::xml_node entry) { roofs[entry.attribute("building").value()] = entry; });
    // Moving the pointer leaves the document at its heap address, so the nodes just stored stay
    // valid.
    keptDocuments_.push_back(std::move(doc));
}

void GeneratorFiles::LoadPresetFolder(const std::filesystem::path& folder, const char* missing, const char* failure,
                                      std::map<std::string, pugi::xml_node>& table) {
    std::vector<std::string> names;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        // A folder left out is a mistake worth a line; an empty one is a choice.
        Logger::Instance().Write('W', "Scene", missing);
        return;
    }
    // The error_code overloads keep a listing error from throwing: the loop ends and the names
    // found so far are still loaded.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (EndsWithXml(name)) names.push_back(std::move(name));
    }
    // A stable order for the log lines; the table is ordered by name anyway.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        auto doc = std::make_unique<pugi::xml_document>();
        if (!LoadDocument(*doc, folder / name)) {
            Logger::Instance().Write('W', "Scene", failure);
            continue;
        }
        // Loading a folder again replaces the entries, but the earlier documents are kept, so
        // nodes already taken from the table stay valid.
        table[name] = doc->child("Preset");
        keptDocuments_.push_back(std::move(doc));
    }
}

void GeneratorFiles::LoadAreaPresets(const std::filesystem::path& root) {
    LoadPresetFolder(root / "resources" / "area_presets", "could not find the area presets folder",
                     "could not open the area preset file", areaPresets);
}

void GeneratorFiles::LoadRoofPresets(const std::filesystem::path& root) {
    LoadPresetFolder(root / "resources" / "roof_presets", "could not find the roof presets folder",
                     "could not open the roof preset file", roofPresets);
}

void GeneratorFiles::LoadGround(const std::filesystem::path& root) {
    const std::filesystem::path file = root / "resources" / "ground.xml";
    std::error_code ec;
    // An error while checking also returns false and so counts as no file.
    if (!std::filesystem::exists(file, ec)) return;
    pugi::xml_document ground;  // released once read
    if (!LoadDocument(ground, file)) {
        Logger::Instance().Write('W', "Scene", "could not open the ground file");
        return;
    }
    // In pugixml a lookup on a null node gives another null node, and a null attribute has the
    // value "". One empty test thus covers a missing Ground, Filler or preset.
    const std::string preset = ground.child("Ground").child("Filler").attribute("preset").value();
    if (preset.empty()) return;
    auto doc = std::make_unique<pugi::xml_document>();
    // Written with "\\" or "/" alike.
    std::string path = preset;
    // Outside Windows a backslash is an ordinary file name character, so "a\b.xml" would be looked
    // up as one name instead of b.xml in folder a.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!LoadDocument(*doc, root / "resources" / path)) {
        Logger::Instance().Write('W', "Scene", "could not open the filler preset file");
        return;
    }
    fillerPreset = doc->child("Preset");
    keptDocuments_.push_back(std::move(doc));
}

// Created on the first call. The loaders take no lock, so they must finish before other threads
// read the tables.
GeneratorFiles& Files() {
    static GeneratorFiles files;
    return files;
}

void LoadVariantLists(const std::filesystem::path& root) { Files().LoadVariantLists(root); }
void LoadRoofs(const std::filesystem::path& root) { Files().LoadRoofs(root); }
void LoadAreaPresets(const std::filesystem::path& root) { Files().LoadAreaPresets(root); }
void LoadRoofPresets(const std::filesystem::path& root) { Files().LoadRoofPresets(root); }
void LoadGround(const std::filesystem::path& root) { Files().LoadGround(root); }

}  // namespace town
