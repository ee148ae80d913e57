#pragma once
// The viewer's one catalogue of meshes, textures and cube textures.
#include "resources/mesh.h"
#include "resources/resource_catalogue.h"
#include "resources/texture.h"

class CResourceManager : public ResourceCatalogue<CMesh, CTexture, CCubeTexture> {
public:
    static CResourceManager& Instance();

private:
    CResourceManager();
};

// Loads "Resources.xml" into resourcesDocument and prints
// "XML-loading result: %s\n"; a failed load ends the process with code 1.
void LoadResourcesXml(const char* path = "Resources.xml");
