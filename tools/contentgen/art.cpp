/*
 * Enters meshes and textures by name, centring each mesh first, and throws on a repeated name,
 * where emplace would silently drop the second.
 */
#include "art.h"

#include <stdexcept>

namespace contentgen {

void Art::AddMesh(const std::string& name, Mesh mesh) {
    if (meshes.count(name)) throw std::logic_error("mesh written twice: " + name);
    mesh.Center();
    meshes.emplace(name, std::move(mesh));
}

void Art::AddTexture(const std::string& name, Image image) {
    if (textures.count(name)) throw std::logic_error("texture written twice: " + name);
    textures.emplace(name, std::move(image));
}

}  // namespace contentgen
