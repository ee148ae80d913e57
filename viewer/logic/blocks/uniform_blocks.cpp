/*
 * Packs camera, light and material values into the blocks the shaders read. Both overloads taking
 * a camera call UpdateView, which rewrites its eye and view, hence the non-const reference.
 */
#include "blocks/uniform_blocks.h"

PerSceneBlock MakePerSceneBlock(CCamera& camera, const CLight& light) {
    PerSceneBlock block;
    block.projection = camera.GetProjection();
    block.lightAmbient = light.ambient;
    block.lightDiffuse = light.diffuse;
    block.lightSpecular = light.specular;
    // With w = 0 the view turns the direction but does not translate it.
    const Vec4 direction{light.direction.x, light.direction.y, light.direction.z, 0.0f};
    block.lightDirection = camera.UpdateView() * direction;
    return block;
}

PerObjectBlock MakePerObjectBlock(CCamera& camera, const Mat4& modelMatrix, const CMaterial& material) {
    return MakePerObjectBlock(camera.UpdateView(), modelMatrix, material);
}

// Material colours carry three components; the fourth is filled with 1.
PerObjectBlock MakePerObjectBlock(const Mat4& view, const Mat4& modelMatrix, const CMaterial& material) {
    PerObjectBlock block;
    block.modelView = view * modelMatrix;
    block.ambient = {material.ambient.x, material.ambient.y, material.ambient.z, 1.0f};
    block.diffuse = {material.diffuse.x, material.diffuse.y, material.diffuse.z, 1.0f};
    block.specular = {material.specular.x, material.specular.y, material.specular.z, 1.0f};
    return block;
}
