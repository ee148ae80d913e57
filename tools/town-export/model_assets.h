#pragma once
// What the export takes of each model from the run-time folder, read with the
// viewers' own catalogue lookup and OBJ reader.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "obj/obj_parser.h"
#include "resources/material.h"

struct ModelAsset {
    ObjGeometry geometry;
    std::string texturePath;  // as Resources.xml names it; empty: no texture
    std::string png;          // the texture file's bytes, as they are
    CMaterial material;
};

// Every named model, or nothing with error naming the first model (and file)
// that cannot be read.
std::optional<std::map<std::string, ModelAsset>> LoadModelAssets(const std::string& townDir,
                                                                 const std::set<std::string>& modelNames,
                                                                 std::string& error);
