#include "resources/resource_manager.h"

#include "app/viewer_globals.h"
#include "platform/platform.h"

#include <cstdio>

// Models are looked up in the start-up's Resources.xml document.
CResourceManager::CResourceManager() { SetDocument(&resourcesDocument); }

CResourceManager& CResourceManager::Instance() {
    static CResourceManager instance;
    return instance;
}

void LoadResourcesXml(const char* path) {
    const pugi::xml_parse_result result = resourcesDocument.load_file(path);
    std::printf("XML-loading result: %s\n", result.description());
    if (!result) EndProcess(1);
}
