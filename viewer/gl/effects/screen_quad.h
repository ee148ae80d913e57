#pragma once
// Two counter-clockwise triangles covering the screen in normalised device
// coordinates, position only, for the full-screen passes.
#include <GL/glew.h>

struct CScreenQuad {
    GLuint vbo = 0;
    GLuint vao = 0;

    void Create();
    // Binds the quad's vertex array and draws its six vertices.
    void Draw() const;
};
