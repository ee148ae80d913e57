/*
 * Binds the window's framebuffer, picks a program by mode, points its sampler at the first post
 * framebuffer's colour texture and draws one quad over the window.
 */
#include "vexo_08/single_post_pass.h"

#include "render/renderer.h"

#include <GL/glew.h>

void DrawSinglePostPass(CRenderer& renderer) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    PassScope timed(renderer.Timer(), renderer.Stats(), PassTimer::SinglePost);
    glViewport(0, 0, renderer.WindowWidth(), renderer.WindowHeight());
    // The quad must reach the window whatever depth values its buffer holds.
    glDisable(GL_DEPTH_TEST);

    // Mode 2 gives SimplePostProcessing + 2, so the three programs must stay consecutive in the
    // enum; a mode outside 0..2 falls back to the plain one.
    const int programIndex =
        CRenderer::SimplePostProcessing + (renderer.postMode >= 0 && renderer.postMode < 3 ? renderer.postMode : 0);
    CShaderProgram& program = renderer.ShaderProgram(CRenderer::Program(programIndex));
    glUseProgram(program.program);
    program.SetUniform("tex", 0);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, renderer.PostFrameBuffer(0).colorTexture);
    // Pixel for pixel at the window's size; stretched smoothly from a reduced scale.
    const CFrameBuffer& scene = renderer.PostFrameBuffer(0);
    // An 800-wide scene in a 1600-wide window is filtered linearly; equal sizes use nearest, which
    // copies each pixel unchanged.
    const bool stretch = scene.width != renderer.WindowWidth() || scene.height != renderer.WindowHeight();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, stretch ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, stretch ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    renderer.ScreenQuad().Draw();
}
