#pragma once
// The landscape square's vertex array and the block it is drawn with.
#include "math/matrix.h"
#include "render/frame_block_buffer.h"

#include <GL/glew.h>

class CLandscapeGround {
public:
    // The square (texture coordinates in tiles) and the grass texture.
    void Create();
    // With the DirectLight program current and the scene block bound; the
    // block array's window is blocksPerDraw blocks long.
    void Draw(const Mat4& view, const Vec3& eye, int blocksPerDraw);

private:
    GLuint vertexArray = 0, vertexBuffer = 0;
    int textureIndex = -1;
    FrameBlockBuffer block;
};
