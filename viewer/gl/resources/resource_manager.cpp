#include "resources/resource_manager.h"

#include "platform/platform.h"

#include <cstdio>

#include "files/file_text.h"

namespace {
constexpr std::uint64_t kMaxResourcesXmlBytes = std::uint64_t(64) << 20;
}  // namespace

CResourceManager& CResourceManager::Instance() {
    static CResourceManager instance;
    return instance;
}

void LoadResourcesXml(pugi::xml_document& document, const char* path) {
    // Only a regular file of a catalogue's size is opened: a FIFO would block.
    const FileCheck check = CheckFile(path);
    pugi::xml_parse_result result;
    if (check.kind == FileKind::Missing) {
        result.status = pugi::status_file_not_found;
    } else if (check.kind != FileKind::Regular || check.size > kMaxResourcesXmlBytes) {
        result.status = pugi::status_io_error;
    } else {
        result = document.load_file(path);
    }
    std::printf("XML-loading result: %s\n", result.description());
    if (!result) EndProcess(1);
    // Models are looked up in it from now on.
    CResourceManager::Instance().SetDocument(&document);
}
