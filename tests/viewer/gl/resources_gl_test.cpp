/*
 * Loads meshes, textures, cube textures and a screenshot through real files and a live GL context,
 * then reads the results back from GL or the image library and compares them with what was
 * written. Most tests first enter a temporary folder, because the loaders are given relative
 * paths. The tests share one context, so bindings and the active texture unit carry over from one
 * to the next, and several tests restore them at the end. The texture checks rely on a load
 * leaving its texture bound.
 */
#include "gl_test_support.h"
#include "app/screenshot.h"
#include "resources/mesh.h"
#include "resources/texture.h"

#include <IL/il.h>
#include <gtest/gtest.h>
#include <png.h>

#include <array>

namespace fs = std::filesystem;

namespace {

// Reads level 0 of whatever is bound to the target on the active unit, where the target may also
// be a single cube face. The size is queried first because the buffer is sized from it, and it is
// handed back through width and height.
std::vector<unsigned char> TextureBytes(GLenum target, GLenum format, int& width, int& height) {
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
    const int channels = format == GL_RGBA ? 4 : 3;
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * channels);
    // With the default alignment of 4, a 3-pixel RGB row of 9 bytes would be padded to 12 and the
    // read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

std::vector<unsigned char> Grey2x2() {
    return {128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255, 128, 128, 128, 255};
}

TEST(Mesh, CubeUploadsThirtySixVerticesInTheAttributeLayout) {
    ScopedRunFolder folder;
    std::string obj;
    for (int i = 0; i < 8; ++i)
        obj += std::string("v ") + (i & 1 ? "1" : "-1") + (i & 2 ? " 1" : " -1") + (i & 4 ? " 1\n" : " -1\n");
    for (int i = 0; i < 14; ++i) obj += "vt 0.5 0.5\n";
    for (int i = 0; i < 6; ++i) obj += "vn 0 0 1\n";
    // The middle corner runs over positions 2 to 8. The triangles form no real cube; what matters
    // is that there are 12 of them and that the last entry of each list (8, 14 and 6) is used.
    for (int f = 0; f < 12; ++f) obj += "f 1/1/1 " + std::to_string(f % 7 + 2) + "/2/2 8/14/6\n";
    WriteText("MESHES/cube.obj", obj);

    CMesh mesh;
    // The path is given with a backslash although the file was written with a forward slash, so
    // the loader has to accept both.
    EXPECT_EQ(mesh.LoadObj("MESHES\\cube.obj"), 0);
    EXPECT_EQ(mesh.vertexCount, 36);
    ASSERT_NE(mesh.vao, 0u);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    GLint size = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // Each of the 36 vertices takes 8 floats, or 32 bytes, which makes 1152.
    EXPECT_EQ(size, 1152);
    glBindVertexArray(mesh.vao);
    // Component count and byte offset by attribute location: three floats at 0, three at 12, two
    // at 24.
    const std::array<std::pair<GLint, uintptr_t>, 3> layout = {{{3, 0}, {3, 12}, {2, 24}}};
    for (GLuint location = 0; location < 3; ++location) {
        // The normalised flag starts at 1, so a query that wrote nothing could not pass for the
        // expected 0.
        GLint enabled = 0, components = 0, stride = 0, type = 0, normalised = 1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &components);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalised);
        void* offset = nullptr;
        glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &offset);
        EXPECT_EQ(enabled, 1) << location;
        EXPECT_EQ(components, layout[location].first) << location;
        EXPECT_EQ(stride, 32) << location;
        EXPECT_EQ(type, GL_FLOAT) << location;
        EXPECT_EQ(normalised, 0) << location;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(offset), layout[location].second) << location;
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// A missing file returns 1 and creates no vertex array. An empty file counts as loaded: it has a
// vertex array but zero vertices, so a non-zero vao does not mean there is something to draw.
TEST(Mesh, MissingAndEmptyFiles) {
    ScopedRunFolder folder;
    CMesh missing;
    EXPECT_EQ(missing.LoadObj("MESHES/none.obj"), 1);
    EXPECT_EQ(missing.vertexCount, 0);
    EXPECT_EQ(missing.vao, 0u);
    WriteText("MESHES/empty.obj", "");
    CMesh empty;
    EXPECT_EQ(empty.LoadObj("MESHES/empty.obj"), 0);
    EXPECT_EQ(empty.vertexCount, 0);
    EXPECT_NE(empty.vao, 0u);
}

TEST(Texture, ThreeByThreeRgbUploadsRowForRow) {
    ScopedRunFolder folder;
    std::vector<unsigned char> pixels(27);
    // The 27 values run from 1 to 235 without repeats, so swapped rows or channels would show. The
    // 9-byte rows also reveal an upload that assumes rows padded to 4 bytes.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 9 + 1);
    WritePng("small.png", 3, 3, PNG_COLOR_TYPE_RGB, 8, pixels);
    CTexture texture;
    texture.Load("small.png");
    ASSERT_NE(texture.texture, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(texture.texture));
    int w = 0, h = 0;
    // The top row of the file comes first; nothing flips it.
    EXPECT_EQ(TextureBytes(GL_TEXTURE_2D, GL_RGB, w, h), pixels);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    GLint levels = 0;
    // Level 1 of a 3 by 3 image is 1 wide; if that level did not exist, the query would give 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levels);
    EXPECT_EQ(levels, 1);  // mipmaps were built
}

TEST(Texture, UnreadableImagesBecomeTheGreyPlaceholder) {
    ScopedRunFolder folder;
    WriteText("broken.png", "not a png at all");
    std::string deep;
    while (deep.size() < 300) deep += "folder_with_a_long_name_0123456789/";
    fs::create_directories(deep);
    // This file is a valid red pixel, so getting grey back shows that the path is what was
    // refused. Nine folder names of 35 characters each make 315.
    WritePng(deep + "a.png", 1, 1, PNG_COLOR_TYPE_RGB, 8, {255, 0, 0});
    for (const std::string& path :
         {std::string("missing.png"), std::string("broken.png"), std::string(""), deep + "a.png"}) {
        CTexture texture;
        texture.Load(path);
        int w = 0, h = 0;
        EXPECT_EQ(TextureBytes(GL_TEXTURE_2D, GL_RGBA, w, h), Grey2x2()) << path;
        EXPECT_EQ(w, 2);
    }
}

struct ConversionCase {
    const char* name;
    int colourType, bitDepth;
    std::vector<unsigned char> pixels, palette;
    std::vector<unsigned char> rgba;  // of the one pixel
};

// Each row is a one-pixel image. In the palette row, index 1 selects the second triple (10, 20,
// 30); in the 16-bit row the high byte comes first, so 0x80 0x00 is about half.
TEST(Texture, OtherPixelFormatsAreConvertedToRgba) {
    const ConversionCase cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, {200}, {}, {200, 200, 200, 255}},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {50, 100}, {}, {50, 50, 50, 100}},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, {1}, {0, 0, 0, 10, 20, 30}, {10, 20, 30, 255}},
        {"16-bit colour", PNG_COLOR_TYPE_RGB, 16, {0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00}, {}, {255, 128, 0, 255}},
    };
    for (const ConversionCase& c : cases) {
        ScopedRunFolder folder;
        WritePng("image.png", 1, 1, c.colourType, c.bitDepth, c.pixels, c.palette);
        CTexture texture;
        texture.Load("image.png");
        int w = 0, h = 0;
        const auto bytes = TextureBytes(GL_TEXTURE_2D, GL_RGBA, w, h);
        EXPECT_EQ(w, 1) << c.name;
        // Half of the 16-bit range falls between 127 and 128 in 8 bits, so a difference of 1 is
        // accepted.
        for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(bytes.at(i), c.rgba[i], 1) << c.name << " channel " << i;
    }
}

TEST(Texture, BindSetsTheSamplingState) {
    ScopedRunFolder folder;
    CTexture texture;
    texture.Load("missing.png");
    // Unbind what the load left bound, so that the binding checked below can only come from Bind.
    glBindTexture(GL_TEXTURE_2D, 0);
    texture.Bind(GL_TEXTURE3);
    GLint active = 0, bound = 0, wrap = 0, minFilter = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(active, GL_TEXTURE3);
    EXPECT_EQ(bound, static_cast<GLint>(texture.texture));
    EXPECT_EQ(wrap, GL_REPEAT);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    // Back to unit 0, because the other tests bind and read textures on the active unit.
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(CubeTexture, FacesGoToTheirTargetsInOrder) {
    ScopedRunFolder folder;
    // Listed in the order of the targets below, so _Back belongs to +z and _Front to -z. Each face
    // gets its own level, from 10 to 210 in steps of 40, which makes a swapped pair visible.
    const char* suffixes[] = {"_Right", "_Left", "_Up", "_Down", "_Back", "_Front"};
    const GLenum targets[] = {GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
                              GL_TEXTURE_CUBE_MAP_POSITIVE_Z, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z};
    fs::create_directories("TEXTURES/Sky");
    for (int i = 0; i < 6; ++i)
        WritePng(std::string("TEXTURES/Sky/Day") + suffixes[i] + ".png", 4, 4, PNG_COLOR_TYPE_RGB, 8,
                 std::vector<unsigned char>(48, static_cast<unsigned char>(40 * i + 10)));
    CCubeTexture cube;
    cube.Load("TEXTURES\\Sky\\Day");
    for (int i = 0; i < 6; ++i) {
        int w = 0, h = 0;
        const auto bytes = TextureBytes(targets[i], GL_RGB, w, h);
        EXPECT_EQ(w, 4) << suffixes[i];
        EXPECT_EQ(bytes.at(0), 40 * i + 10) << suffixes[i];
    }
    // A missing face becomes grey at the size of the others, so the cube stays complete.
    fs::remove("TEXTURES/Sky/Day_Up.png");
    CCubeTexture partial;
    partial.Load("TEXTURES/Sky/Day");
    int w = 0, h = 0;
    EXPECT_EQ(TextureBytes(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_RGB, w, h), std::vector<unsigned char>(48, 128));
    EXPECT_EQ(w, 4);
    partial.Bind(GL_TEXTURE0);
    GLint wrapR = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, &wrapR);
    EXPECT_EQ(wrapR, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(Screenshot, SavesTheBackBufferTopRowFirst) {
    ScopedRunFolder folder;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 800, 600);
    // The scissor test also limits glClear, so it must be off for the blue clear to reach the
    // whole window.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts y from the bottom, so starting at 300 selects the upper half.
    glScissor(0, 300, 800, 300);  // the upper half
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    ASSERT_TRUE(SaveScreenshot("shot.png", 800, 600));

    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ASSERT_TRUE(ilLoadImage("shot.png"));
    EXPECT_EQ(ilGetInteger(IL_IMAGE_WIDTH), 800);
    EXPECT_EQ(ilGetInteger(IL_IMAGE_HEIGHT), 600);
    ilConvertImage(IL_RGB, IL_UNSIGNED_BYTE);
    const auto* data = static_cast<const unsigned char*>(ilGetData());
    // The image library may keep the rows in either order, so the origin decides which end of the
    // data is the top of the picture.
    const bool upperLeftOrigin = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_UPPER_LEFT;
    const unsigned char* firstRow = data;
    // After the conversion to RGB a pixel is 3 bytes, so the last of the 600 rows starts 599 * 800
    // * 3 bytes in.
    const unsigned char* lastRow = data + 599 * 800 * 3;
    const unsigned char* top = upperLeftOrigin ? firstRow : lastRow;
    const unsigned char* bottom = upperLeftOrigin ? lastRow : firstRow;
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);
    EXPECT_EQ(bottom[2], 255);
    ilDeleteImages(1, &image);
}

}  // namespace
