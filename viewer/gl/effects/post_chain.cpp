// The end of every frame: the resolve of the multisample image, a separable
// Gaussian blur in two passes and the depth-of-field blend into the window.
#include "render/renderer.h"

namespace {

// Linear, clamped to the edge: blur taps beyond the image repeat its edge.
void BindForSampling(GLenum unit, GLuint texture) {
    glActiveTexture(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// One blur direction: source colour on unit 0 into the target's whole area,
// tapStep one pixel of the sharp picture along the pass's axis.
void BlurPass(PassTimer& timer, FrameStats& stats, PassTimer::Pass pass, CShaderProgram& program,
              const CFrameBuffer& target, GLuint source, Vec4 tapStep, const CScreenQuad& quad) {
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    PassScope timed(timer, stats, pass);
    glViewport(0, 0, target.width, target.height);
    glUseProgram(program.program);
    program.SetUniform("tex", 0);
    program.SetUniform("tapStep", tapStep);
    BindForSampling(GL_TEXTURE0, source);
    quad.Draw();
}

}  // namespace

void CRenderer::ResolveMultisample() {
    const CFrameBuffer& source = msaaFrameBuffers[std::size_t(msaaMode)];
    const CFrameBuffer& resolved = postFrameBuffers[0];
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved.framebuffer);
    const bool depth = resolveDepth && !(depthOfField && depthOfFieldReadsSamples);
    glBlitFramebuffer(0, 0, source.width, source.height, 0, 0, resolved.width, resolved.height,
                      GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0u), GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void CRenderer::PostProcess() {
    glDisable(GL_DEPTH_TEST);
    if (!depthOfField) {
        // The sharp picture as it is: no blur passes to pay for.
        const CFrameBuffer& resolved = postFrameBuffers[0];
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Stretched smoothly when the scene is drawn at a reduced scale.
        const bool stretch = resolved.width != windowWidth || resolved.height != windowHeight;
        glBlitFramebuffer(0, 0, resolved.width, resolved.height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                          stretch ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, windowWidth, windowHeight);
        return;
    }

    // The blurred picture is smooth: at half the size (a quarter of the
    // pixels) it looks the same once depth of field stretches it back.
    const CFrameBuffer& sharp = postFrameBuffers[0];
    BlurPass(passTimer, frameStats, PassTimer::HorizontalBlur, programs[HorizontalGaussianBlur], postFrameBuffers[1],
             sharp.colorTexture, Vec4{1.0f / float(sharp.width), 0.0f, 0.0f, 0.0f}, screenQuad);
    BlurPass(passTimer, frameStats, PassTimer::VerticalBlur, programs[VerticalGaussianBlur], postFrameBuffers[2],
             postFrameBuffers[1].colorTexture, Vec4{0.0f, 1.0f / float(sharp.height), 0.0f, 0.0f}, screenQuad);

    // At a reduced scale the blend goes to a buffer of the sharp picture's
    // size, and a plain pass stretches it over the window.
    const bool stretch = sharp.width != windowWidth || sharp.height != windowHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, stretch ? blendFrameBuffer.framebuffer : 0);
    {
        PassScope timed(passTimer, frameStats, PassTimer::DepthOfField);
        glViewport(0, 0, stretch ? sharp.width : windowWidth, stretch ? sharp.height : windowHeight);
        CShaderProgram& blend = programs[DOF_PostProcessing];
        glUseProgram(blend.program);
        blend.SetUniform("tex0", 0);
        blend.SetUniform("tex1", 1);
        blend.SetUniform("tex2", 2);
        blend.SetUniform("depthSamples", 3);
        const CFrameBuffer& multisampled = msaaFrameBuffers[std::size_t(msaaMode)];
        const bool fromSamples = depthOfFieldReadsSamples && multisampled.samples > 1;
        blend.SetUniform("depthFromSamples", fromSamples ? 1 : 0);
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, fromSamples ? multisampled.depthTexture : 0);
        // What the user looks at, eased over frames by the main loop.
        blend.SetUniform("focus", Vec4{focusDistance, 1.0f - farBlur, 0.0f, 0.0f});
        postFrameBuffers[0].BindDepthTexture();
        BindForSampling(GL_TEXTURE1, postFrameBuffers[0].colorTexture);
        BindForSampling(GL_TEXTURE2, postFrameBuffers[2].colorTexture);
        screenQuad.Draw();
    }
    if (!stretch) return;
    PassScope timed(passTimer, frameStats, PassTimer::Stretch);
    // The window may be multisampled, which a scaling blit cannot draw into.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    CShaderProgram& copy = programs[SimplePostProcessing];
    glUseProgram(copy.program);
    copy.SetUniform("tex", 0);
    BindForSampling(GL_TEXTURE0, blendFrameBuffer.colorTexture);
    screenQuad.Draw();
}
