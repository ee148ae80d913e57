// The sky, on the far plane: after the scene it passes the depth test only
// where the town left the cleared depth, so no sky pixel is shaded under a
// wall; drawn first (to compare) it always passes and replaces every pixel.
#include "render/renderer.h"

#include "resources/resource_manager.h"

void CRenderer::DrawSkybox() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(skyAfterScene ? GL_LEQUAL : GL_ALWAYS);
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
