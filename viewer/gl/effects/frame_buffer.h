#pragma once
// One framebuffer object with a colour and a depth texture, multisample when
// asked for more than one sample.
#include <GL/glew.h>

struct CFrameBuffer {
    GLuint framebuffer = 0;
    GLuint colorTexture = 0;
    GLuint depthTexture = 0;
    int width = 0;
    int height = 0;
    int samples = 0;        // as created, after the driver's limit
    int driverSamples = 0;  // GL_SAMPLES of the framebuffer: what the driver made of `samples`

    // Replaces the framebuffer and both textures; leaves framebuffer 0 bound.
    void Create(int newWidth, int newHeight, int sampleCount);
    // Unit 0, linear, clamped to a border of depth 1.0 (the sky's depth).
    void BindDepthTexture() const;
};

// The most samples a framebuffer may take with colour and depth textures alike:
// the smallest of the driver's colour, depth and framebuffer sample limits.
int MultisampleLimit();
