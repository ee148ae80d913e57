/*
 * Draws the ground as one textured square of two triangles. The geometry is uploaded once; each
 * draw refills a uniform block with the view, the model matrix for the current eye and the grass
 * material, then binds it at the per-object binding. Creation must come first, since drawing does
 * nothing without a vertex array.
 */
#include "effects/landscape_ground.h"

#include "blocks/uniform_blocks.h"
#include "effects/landscape.h"
#include "resources/resource_manager.h"

#include <cstring>
#include <vector>

namespace {

// The lawns' material (Resources.xml's grass surfaces).
CMaterial GrassMaterial() {
    CMaterial m;
    m.ambient = {0.48f, 0.48f, 0.48f, 1.0f};
    m.diffuse = {0.70f, 0.70f, 0.70f, 1.0f};
    m.specular = {0.04f, 0.04f, 0.04f, 1.0f};
    return m;
}

}  // namespace

void CLandscapeGround::Create() {
    // Texture coordinates run from -t to t, one unit per kLandscapeTile of ground: a half size of
    // 100 with tiles of 5 would give t = 20, so 40 tiles across.
    const float h = kLandscapeHalf, t = kLandscapeHalf / kLandscapeTile;
    // Position, normal, texture coordinate; counter-clockwise seen from above.
    const float vertices[] = {
        -h, 0, -h, 0, 1, 0, -t, -t,  -h, 0, h, 0, 1, 0, -t, t,  h, 0, h, 0, 1, 0, t, t,
        -h, 0, -h, 0, 1, 0, -t, -t,  h, 0, h, 0, 1, 0, t, t,    h, 0, -h, 0, 1, 0, t, -t,
    };
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertexBuffer);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    // Eight floats a vertex make a 32-byte stride: position at byte 0, normal at 12, texture
    // coordinate at 24.
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    textureIndex = CResourceManager::Instance().GetTexture("TEXTURES/grass.png");
}

void CLandscapeGround::Draw(const Mat4& view, const Vec3& eye, int blocksPerDraw) {
    if (vertexArray == 0) return;
    const PerObjectBlock object = MakePerObjectBlock(view, LandscapeModel(eye), GrassMaterial());
    std::vector<unsigned char> bytes(sizeof(PerObjectBlock));
    std::memcpy(bytes.data(), &object, sizeof(PerObjectBlock));
    // The shader's block array is bound whole, as for the town's draws.
    const std::size_t window = std::size_t(blocksPerDraw) * sizeof(PerObjectBlock);
    block.Upload(bytes, window);
    glBindBufferRange(GL_UNIFORM_BUFFER, kPerObjectBinding, block.Name(), 0, GLsizeiptr(window));
    CResourceManager& resources = CResourceManager::Instance();
    // An index of -1 becomes 4294967295, which fails the range test, so the bind is skipped and
    // the texture already bound stays.
    const auto texture = std::size_t(unsigned(textureIndex));
    if (texture < resources.textures.size() && resources.textures[texture]) resources.textures[texture]->Bind(GL_TEXTURE0);
    glBindVertexArray(vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glBindVertexArray(0);
}
