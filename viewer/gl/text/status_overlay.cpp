#include "text/status_overlay.h"

#include "text/font_atlas.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPixelSize = 16;
constexpr int kMargin = 8;

}  // namespace

void StatusOverlay::Init() {
    std::string error;
    auto image = RasteriseStatusFont(kPixelSize, error);
    if (!image) {
        std::printf("Status line off: %s\n", error.c_str());
        return;
    }
    atlas = image->atlas;
    program.LoadVertexShader("SHADERS/StatusText.vsh");
    program.LoadFragmentShader("SHADERS/StatusText.fsh");
    program.Link();
    if (program.program == 0) return;

    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 image->coverage.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Glyphs are drawn texel for pixel: no filtering to blur them.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &buffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ready = true;
}

void StatusOverlay::Upload(int windowWidth) {
    const int baseline = kMargin + (atlas.lineHeight - atlas.ascent);
    TextLayout layout = LayOutLine(text_, atlas, kMargin + kMargin / 2, baseline);
    // The band behind the text: its corners carry u < 0, which the shader draws solid.
    const float bandTop = float(kMargin + atlas.lineHeight + kMargin / 2);
    const float bandRight = float(std::min(windowWidth, layout.width + 3 * kMargin));
    const float left = float(kMargin / 2), bottom = float(kMargin / 2);
    const std::vector<TextVertex> band = {{left, bottom, -1, 0},  {bandRight, bottom, -1, 0},
                                          {bandRight, bandTop, -1, 0}, {left, bottom, -1, 0},
                                          {bandRight, bandTop, -1, 0}, {left, bandTop, -1, 0}};
    std::vector<TextVertex> all = band;
    all.insert(all.end(), layout.vertices.begin(), layout.vertices.end());
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(TextVertex)), all.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    bandVertices = GLsizei(band.size());
    textVertices = GLsizei(layout.vertices.size());
    uploadedText = text_;
    uploadedWidth = windowWidth;
}

void StatusOverlay::Draw(int windowWidth, int windowHeight) {
    if (!ready || text_.empty() || windowWidth <= 0 || windowHeight <= 0) return;
    if (text_ != uploadedText || windowWidth != uploadedWidth) Upload(windowWidth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program.program);
    program.SetUniform("viewport", Vec4{float(windowWidth), float(windowHeight), 0.0f, 0.0f});
    program.SetUniform("glyphs", 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, bandVertices + textVertices);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}
