// The sky: drawn first in every frame, always passing the depth test, onto the
// far plane, so it replaces every pixel's colour and depth of the last frame.
#include "render/renderer.h"

#include "resources/resource_manager.h"

void CRenderer::DrawSkybox() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The eye is inside the box: its inner walls are the back faces.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);

    CShaderProgram& program = programs[SkyBox];
    glUseProgram(program.program);
    program.SetUniform("uProjectionMatrix", cameraCopy.GetProjection());
    program.SetUniform("uModelViewMatrix", cameraCopy.UpdateView());
    program.SetUniform("tex", 0);

    CResourceManager& resources = CResourceManager::Instance();
    resources.cubeTextures[std::size_t(skyboxTextureIndex)]->Bind(GL_TEXTURE0);
    const CMesh& box = *resources.meshes[std::size_t(skyboxMeshIndex)];
    if (box.vertexCount != 0) {
        glBindVertexArray(box.vao);
        glDrawArrays(GL_TRIANGLES, 0, box.vertexCount);
        glBindVertexArray(0);
    }
}
