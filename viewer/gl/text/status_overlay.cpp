/*
 * Draws one line of text over a solid band with a single draw call. Init has to run first with a
 * GL context current; it sets ready only after the font, program, texture and vertex array all
 * exist, and until then Draw returns at once. Draw compares the text and window width with those
 * last uploaded and calls Upload only when one has changed, so an unchanged line costs no layout
 * or buffer traffic.
 */
#include "text/status_overlay.h"

#include "files/file_text.h"
#include "text/font_atlas.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPixelSize = 16;
constexpr int kMargin = 8;
constexpr std::size_t kMaxShaderBytes = 64 * 1024;

// Returns 0 with error set when the file cannot be read or does not compile; otherwise the caller
// has to delete the shader.
GLuint Compile(GLenum kind, const std::string& path, std::string& error) {
    const auto text = ReadWholeFile(path, kMaxShaderBytes);
    if (!text) {
        error = "cannot read " + path;
        return 0;
    }
    const GLuint shader = glCreateShader(kind);
    const char* source = text->c_str();
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        error = path + ": " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint BuildProgram(std::string& error) {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, "SHADERS/StatusText.vsh", error);
    // Skipped when the vertex shader failed, so error still names that first failure.
    const GLuint fragment = vertex ? Compile(GL_FRAGMENT_SHADER, "SHADERS/StatusText.fsh", error) : 0;
    if (!fragment) {
        if (vertex) glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // This only flags the shaders: while attached they live on, and GL frees them along with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "the status line's program does not link";
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace

void StatusOverlay::Init() {
    std::string error;
    // The font comes before any GL object, so a machine without one leaves nothing to release.
    auto image = RasteriseStatusFont(kPixelSize, error);
    if (!image) {
        std::printf("Status line off: %s\n", error.c_str());
        return;
    }
    atlas = image->atlas;
    program = BuildProgram(error);
    if (program == 0) {
        std::printf("Status line off: %s\n", error.c_str());
        return;
    }
    viewportLocation = glGetUniformLocation(program, "viewport");
    glyphsLocation = glGetUniformLocation(program, "glyphs");

    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The coverage rows are packed bytes without padding; alignment 1 reads them correctly at any
    // width, and GL's default of 4 is put back afterwards for other uploads.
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
    // Attribute 0 takes a whole TextVertex as four floats, position then atlas coordinates. The
    // call records the buffer bound at this moment in the vertex array, so Draw need not bind it
    // again.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ready = true;
}

void StatusOverlay::Upload(int windowWidth) {
    // Heights count up from the window's bottom. With a lineHeight of 19 and an ascent of 15 the
    // baseline is 8 + 4 = 12, leaving room for descenders, and the band runs from 4 to 8 + 19 + 4
    // = 31.
    const int baseline = kMargin + (atlas.lineHeight - atlas.ascent);
    TextLayout layout = LayOutLine(text_, atlas, kMargin + kMargin / 2, baseline);
    // The band behind the text: its corners carry u < 0, which the shader draws solid.
    const float bandTop = float(kMargin + atlas.lineHeight + kMargin / 2);
    // A layout width of 200 gives 224, cut to the window's width when that is smaller.
    const float bandRight = float(std::min(windowWidth, layout.width + 3 * kMargin));
    const float left = float(kMargin / 2), bottom = float(kMargin / 2);
    const std::vector<TextVertex> band = {{left, bottom, -1, 0},  {bandRight, bottom, -1, 0},
                                          {bandRight, bandTop, -1, 0}, {left, bottom, -1, 0},
                                          {bandRight, bandTop, -1, 0}, {left, bandTop, -1, 0}};
    // The band's vertices go first: triangles blend in buffer order, so the text lands on top of
    // it.
    std::vector<TextVertex> all = band;
    all.insert(all.end(), layout.vertices.begin(), layout.vertices.end());
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(all.size() * sizeof(TextVertex)), all.data(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    bandVertices = GLsizei(band.size());
    textVertices = GLsizei(layout.vertices.size());
    // Remembered so that Draw can tell when the buffer is out of date.
    uploadedText = text_;
    uploadedWidth = windowWidth;
}

void StatusOverlay::Draw(int windowWidth, int windowHeight) {
    if (!ready || text_.empty() || windowWidth <= 0 || windowHeight <= 0) return;
    if (text_ != uploadedText || windowWidth != uploadedWidth) Upload(windowWidth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    // Without this, depth left in framebuffer 0 could hide the line. The depth test, viewport and
    // framebuffer binding are not restored, so later drawing has to set its own.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(program);
    glUniform4f(viewportLocation, float(windowWidth), float(windowHeight), 0.0f, 0.0f);
    // The sampler reads texture unit 0, the unit activated and bound just below.
    glUniform1i(glyphsLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, bandVertices + textVertices);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}
