#pragma once
// The viewer's one catalogue of meshes, textures and cube textures.
#include "resources/mesh.h"
#include "resources/resource_catalogue.h"
#include "resources/texture.h"

class CResourceManager : public ResourceCatalogue<CMesh, CTexture, CCubeTexture> {
public:
    static CResourceManager& Instance();

private:
    CResourceManager() = default;
};

// Loads "Resources.xml" into document, prints "XML-loading result: %s\n" and
// has the catalogue look models up in it; a failed load ends the process with
// code 1. The document must outlive every lookup.
void LoadResourcesXml(pugi::xml_document& document, const char* path = "Resources.xml");
