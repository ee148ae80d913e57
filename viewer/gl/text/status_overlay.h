#pragma once
// The status line drawn into the window after the picture: a dark band along
// the bottom with one line of text, or nothing while there is nothing to say.
#include "status/text_layout.h"

#include <GL/glew.h>

#include <string>

class StatusOverlay {
public:
    // Builds the program (SHADERS/StatusText.*) and the glyph atlas texture;
    // without a font or the program it says so once and draws nothing. The
    // program is the window's own, not one of the renderer's: it keeps out of
    // the shader log.
    void Init();
    void SetText(std::string text) { text_ = std::move(text); }
    const std::string& Text() const { return text_; }
    // Into framebuffer 0 over the whole window; leaves blending off.
    void Draw(int windowWidth, int windowHeight);

private:
    void Upload(int windowWidth);

    GLuint program = 0;
    GLint viewportLocation = -1, glyphsLocation = -1;
    GlyphAtlas atlas;
    GLuint texture = 0, vertexArray = 0, buffer = 0;
    std::string text_, uploadedText;
    int uploadedWidth = -1;
    GLsizei bandVertices = 0, textVertices = 0;
    bool ready = false;
};
