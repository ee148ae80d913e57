#pragma once
// What the viewer reads of a model in Resources.xml.
#include "resources/material.h"

#include <pugixml.hpp>
#include <string>

struct ModelDescription {
    std::string meshPath;     // "" when the model or its Mesh is missing
    std::string texturePath;  // "" likewise
    CMaterial material;       // attributes absent or unparsable keep the default
};

// The first child of Resources/Models whose attribute id equals modelId,
// whatever its element name.
ModelDescription LookUpModel(const pugi::xml_document& document, const std::string& modelId);
