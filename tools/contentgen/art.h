#pragma once
#include <map>
#include <string>
#include <vector>

#include "image.h"
#include "mesh.h"

namespace contentgen {

// Everything the tool writes: meshes under MESHES/, textures under TEXTURES/,
// keyed by their file name without the ending. A texture shared by several
// meshes (the ground surfaces of one kind) is entered once.
struct Art {
    std::map<std::string, Mesh> meshes;
    std::map<std::string, Image> textures;

    // Centres the mesh (every mesh is symmetric in its bounds) and enters it.
    void AddMesh(const std::string& name, Mesh mesh);
    void AddTexture(const std::string& name, Image image);
};

// Each family of models adds its meshes and textures.
void AddRoadPieces(Art& art);
void AddStreetFurniture(Art& art);
void AddBuildings(Art& art);
void AddRoofObjects(Art& art);
void AddVehicles(Art& art);
void AddNature(Art& art);
void AddProps(Art& art);
void AddSurfaces(Art& art);
void AddSkyBox(Art& art);

}  // namespace contentgen
