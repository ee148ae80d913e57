/*
 * Uploads the full-screen quad once and draws it from its vertex array; creation comes before the
 * first draw.
 */
#include "effects/screen_quad.h"

void CScreenQuad::Create() {
    static const GLfloat corners[12] = {-1, 1, -1, -1, 1, 1, 1, 1, -1, -1, 1, -1};
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    // Stride 0 means tightly packed pairs, 8 bytes a corner.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
}

void CScreenQuad::Draw() const {
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}
