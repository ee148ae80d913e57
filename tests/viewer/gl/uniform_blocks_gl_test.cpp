/*
 * Checks uniform data from both sides of the GL boundary. The first test has the renderer's
 * functions fill real buffers, reads them back and compares them with blocks built on the CPU from
 * the same inputs. The second links the shader and compares the sizes, offsets and bindings GL
 * reports with fixed numbers. Both need a current GL context.
 */
#include "gl_test_support.h"
#include "render/renderer.h"
#include "shader/shader_program.h"
#include "shader/uniform_buffers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace fs = std::filesystem;

namespace {

template <class Block>
Block ReadBack(GLuint buffer) {
    Block block;
    // A failed read leaves the block as it was, so the fill keeps stale or zero bytes from passing
    // for the expected data.
    std::memset(static_cast<void*>(&block), 0xAB, sizeof block);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_UNIFORM_BUFFER, GL_BUFFER_SIZE, &size);
    // This doesn't stop the read: from a buffer smaller than the block, GL refuses the copy and
    // the 0xAB pattern stays for the caller's comparison to catch.
    EXPECT_EQ(size, static_cast<GLint>(sizeof(Block)));
    glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof block, &block);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    return block;
}

TEST(UniformBlocks, BuffersHoldTheBlocksByteForByte) {
    CCamera camera;
    camera.SetProjection(45.0f, 4.0f / 3.0f, 1.0f, 400.0f);
    camera.target = {10, 0, -4};
    CLight light;
    const GLuint scene = CreatePerSceneBuffer(camera, light);
    const PerSceneBlock expectedScene = MakePerSceneBlock(camera, light);
    const PerSceneBlock scene2 = ReadBack<PerSceneBlock>(scene);
    EXPECT_EQ(std::memcmp(&scene2, &expectedScene, sizeof expectedScene), 0);

    CMaterial material;
    material.diffuse = {1, 0, 0, 0.5f};
    const Mat4 model = Mat4::Translation({3, 0, 7});
    GLuint object = 0;
    // This only reserves a name; the size check in ReadBack passes only once FillPerObjectBuffer
    // has given it storage.
    glGenBuffers(1, &object);
    FillPerObjectBuffer(object, camera, model, material);
    const PerObjectBlock expectedObject = MakePerObjectBlock(camera, model, material);
    const PerObjectBlock object2 = ReadBack<PerObjectBlock>(object);
    EXPECT_EQ(std::memcmp(&object2, &expectedObject, sizeof expectedObject), 0);
    // Alpha goes in as 0.5 and must come out as 1. The comparison above can't show this, as an
    // expected block with the same wrong alpha would match.
    EXPECT_EQ(object2.diffuse, (Vec4{1, 0, 0, 1}));
}

// The shader's std140 blocks and the structs agree member for member.
TEST(UniformBlocks, ShaderLayoutMatchesTheStructs) {
    ScopedRunFolder folder;
    fs::create_directories("SHADERS");
    for (const char* file : {"DirectLight.vsh", "DirectLight.fsh"})
        fs::copy_file(fs::path(VIEWER_SHADER_DIR) / file, fs::path("SHADERS") / file);
    CShaderProgram program;
    CaptureOutput([&] {
        program.LoadVertexShader("SHADERS/DirectLight.vsh");
        program.LoadFragmentShader("SHADERS/DirectLight.fsh");
        program.Link();
    });
    struct Member {
        const char* name;
        GLint offset;
    };
    const struct {
        const char* block;
        // Bytes in one block or one array element: a 64-byte matrix plus 16 for each vec4, so 64 +
        // 4 * 16 = 128 and 64 + 3 * 16 = 112.
        GLint size;
        GLuint binding;
        std::vector<Member> members;
    } blocks[] = {
        {"PerSceneBlock",
         128,
         0,
         {{"projection", 0},
          {"lightAmbient", 64},
          {"lightDiffuse", 80},
          {"lightSpecular", 96},
          {"lightDirection", 112}}},
        // An array of objects' blocks, one for each instance of a draw.
        {"PerObjectBlock",
         112,
         1,
         {{"objects[0].modelView", 0},
          {"objects[0].materialAmbient", 64},
          {"objects[0].materialDiffuse", 80},
          {"objects[0].materialSpecular", 96},
          {"objects[1].modelView", 112},
          {"objects[1].materialSpecular", 112 + 96}}},
    };
    for (const auto& b : blocks) {
        const GLuint index = glGetUniformBlockIndex(program.program, b.block);
        ASSERT_NE(index, GL_INVALID_INDEX) << b.block;
        // Zero is a valid binding, so -1 keeps a failed query from passing for PerSceneBlock.
        GLint size = 0, binding = -1;
        glGetActiveUniformBlockiv(program.program, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
        glGetActiveUniformBlockiv(program.program, index, GL_UNIFORM_BLOCK_BINDING, &binding);
        // The array's length is left open: any whole number of 112-byte elements passes. The next
        // check rules out 0, which also divides evenly.
        EXPECT_EQ(size % b.size, 0) << b.block;
        EXPECT_GE(size, b.size) << b.block;
        EXPECT_EQ(binding, static_cast<GLint>(b.binding)) << b.block;
        for (const Member& m : b.members) {
            GLuint uniform = GL_INVALID_INDEX;
            glGetUniformIndices(program.program, 1, &m.name, &uniform);
            ASSERT_NE(uniform, GL_INVALID_INDEX) << m.name;
            GLint offset = -1;
            glGetActiveUniformsiv(program.program, 1, &uniform, GL_UNIFORM_OFFSET, &offset);
            EXPECT_EQ(offset, m.offset) << m.name;
        }
    }
}

}  // namespace
