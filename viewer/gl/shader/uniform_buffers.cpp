/*
 * Packs the scene or object state into a block on the stack and copies it into a GL buffer. The
 * caller owns the buffer from CreatePerSceneBuffer, as nothing here deletes it.
 */
#include "shader/uniform_buffers.h"

void UploadUniformBuffer(GLuint buffer, const void* data, GLsizeiptr size) {
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    // Fresh storage on each call, so draws still reading the old contents need not hold up the
    // upload.
    glBufferData(GL_UNIFORM_BUFFER, size, data, GL_STREAM_DRAW);
    // Clears the general binding only; indexed binding points keep their buffers.
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

GLuint CreatePerSceneBuffer(CCamera& camera, const CLight& light) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    RefillPerSceneBuffer(buffer, camera, light);
    return buffer;
}

void RefillPerSceneBuffer(GLuint buffer, CCamera& camera, const CLight& light) {
    const PerSceneBlock block = MakePerSceneBlock(camera, light);
    UploadUniformBuffer(buffer, &block, sizeof block);
}

void FillPerObjectBuffer(GLuint buffer, CCamera& camera, const Mat4& modelMatrix, const CMaterial& material) {
    const PerObjectBlock block = MakePerObjectBlock(camera, modelMatrix, material);
    UploadUniformBuffer(buffer, &block, sizeof block);
}
