#pragma once
// The downloaded town as a glTF 2.0 document: one mesh per model, a node per
// spatial node holding a node per object, textures embedded as their PNG files.
#include <array>
#include <map>
#include <string>

#include <tiny_gltf.h>

#include "model_assets.h"
#include "town_download.h"

struct TownExportInfo {
    std::string server;     // "HOST:PORT" as asked
    std::string generator;  // "town-export VERSION"
    std::optional<AroundArea> around;
};

// The rotation about +y by turnDegrees that the viewers' placement matrix
// makes, as a unit quaternion (x, y, z, w).
std::array<double, 4> TurnQuaternion(float turnDegrees);

// "<id> <model>" for an object's node.
std::string ObjectNodeName(const wire::ObjectRecord& object);

// Every model an object of the town names must be in assets.
tinygltf::Model BuildTownGltf(const TownDownload& town, const std::map<std::string, ModelAsset>& assets,
                              const TownExportInfo& info);
