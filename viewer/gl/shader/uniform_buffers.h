#pragma once
// Uploads of the two uniform blocks, whole-store respecification each time.
#include "blocks/uniform_blocks.h"

#include <GL/glew.h>

// A new buffer holding the PerSceneBlock of camera and light.
GLuint CreatePerSceneBuffer(CCamera& camera, const CLight& light);
void RefillPerSceneBuffer(GLuint buffer, CCamera& camera, const CLight& light);
void FillPerObjectBuffer(GLuint buffer, CCamera& camera, const Mat4& modelMatrix, const CMaterial& material);

// Uploads size bytes into buffer as a uniform buffer (GL_STREAM_DRAW).
void UploadUniformBuffer(GLuint buffer, const void* data, GLsizeiptr size);
