/*
 * Builds the framebuffers that frames are drawn into and read from. One creation call makes a
 * colour and a depth texture of equal size and sample count, multisample or plain, and attaches
 * both. The driver's sample limit can be asked for beforehand to choose the count. All of it needs
 * a current GL context.
 */
#include "effects/frame_buffer.h"

#include <algorithm>

namespace {

// Frees the old texture first, so a resize keeps no earlier storage. Returns the target it bound,
// which the attach call must be given.
GLenum CreateTexture(GLuint& texture, int width, int height, int samples, GLenum multisampleFormat,
                     GLenum internalFormat, GLenum format, GLenum type) {
    if (texture != 0) glDeleteTextures(1, &texture);
    glGenTextures(1, &texture);
    if (samples > 1) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
        // A framebuffer is complete only if its attachments agree on fixed sample locations, so
        // colour and depth both get GL_FALSE.
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, multisampleFormat, width, height, GL_FALSE);
        return GL_TEXTURE_2D_MULTISAMPLE;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), width, height, 0, format, type, nullptr);
    return GL_TEXTURE_2D;
}

}  // namespace

void CFrameBuffer::Create(int newWidth, int newHeight, int sampleCount) {
    width = newWidth;
    height = newHeight;
    samples = sampleCount;
    if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    const GLenum colorTarget =
        CreateTexture(colorTexture, width, height, samples, GL_RGBA8, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colorTarget, colorTexture, 0);
    const GLenum depthTarget = CreateTexture(depthTexture, width, height, samples, GL_DEPTH_COMPONENT24,
                                             GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthTarget, depthTexture, 0);

    glCheckFramebufferStatus(GL_FRAMEBUFFER);
    GLint made = 0;
    // GL_SAMPLES describes the bound framebuffer, so it is read before the unbind.
    glGetIntegerv(GL_SAMPLES, &made);
    driverSamples = made;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Only for a framebuffer of at most one sample: a multisample texture cannot be bound to
// GL_TEXTURE_2D.
void CFrameBuffer::BindDepthTexture() const {
    static const GLfloat border[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
}

int MultisampleLimit() {
    GLint color = 1, depth = 1, framebuffer = 1;
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &color);
    glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depth);
    glGetIntegerv(GL_MAX_SAMPLES, &framebuffer);
    // Limits of 8, 4 and 8 give 4.
    return std::max(1, std::min({color, depth, framebuffer}));
}
