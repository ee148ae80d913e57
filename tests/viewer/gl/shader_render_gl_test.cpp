// The shader texts drawn for real: each program against the contract its
// callers rely on, into a small off-screen target read back pixel by pixel.
#include "gl_test_support.h"
#include "../../support/picture_difference.h"
#include "blocks/uniform_blocks.h"
#include "camera/camera.h"
#include "obj/obj_parser.h"
#include "resources/mesh.h"
#include "resources/texture.h"
#include "shader/shader_program.h"
#include "shader/uniform_buffers.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int kSize = 33;  // odd, so that there is a centre pixel

class ShaderRender : public testing::Test {
protected:
    void SetUp() override {
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kSize, kSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSize, kSize);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 0, 1);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

        const float quad[] = {-1, 1, -1, -1, 1, 1, 1, 1, -1, -1, 1, -1};
        glGenVertexArrays(1, &quadVao_);
        glBindVertexArray(quadVao_);
        glGenBuffers(1, &quadVbo_);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindVertexArray(0);
    }

    void TearDown() override {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &colour_);
        glDeleteRenderbuffers(1, &depth_);
        glDeleteVertexArrays(1, &quadVao_);
        glDeleteBuffers(1, &quadVbo_);
        glUseProgram(0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    static CShaderProgram Build(const std::string& name) {
        CShaderProgram program;
        int results[3];
        const std::string base = std::string(VIEWER_SHADER_DIR) + "/" + name;
        CaptureOutput([&] {
            results[0] = program.LoadVertexShader(base + ".vsh");
            results[1] = program.LoadFragmentShader(base + ".fsh");
            results[2] = program.Link();
        });
        EXPECT_EQ(results[0] + results[1] + results[2], 0) << name;
        return program;
    }

    void DrawQuad() {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glBindVertexArray(quadVao_);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glBindVertexArray(0);
    }

    std::array<int, 4> Pixel(int x, int y) {
        unsigned char rgba[4];
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    float Depth(int x, int y) {
        float depth = -1;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
        glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        return depth;
    }

    // A 2-D texture of size x size RGBA texels, filled by texel(x, y) with row 0 at the bottom.
    template <class Fn>
    static GLuint MakeTexture(int size, Fn texel, GLint filter = GL_NEAREST) {
        std::vector<unsigned char> data;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                for (unsigned char c : texel(x, y)) data.push_back(c);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return texture;
    }

    GLuint framebuffer_ = 0, colour_ = 0, depth_ = 0, quadVao_ = 0, quadVbo_ = 0;
};

using Rgba = std::array<unsigned char, 4>;

void ExpectColour(const std::array<int, 4>& actual, std::array<int, 3> expected, int tolerance, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " channel " << i;
}

TEST_F(ShaderRender, SkyBoxSamplesTheViewDirectionOnTheFarPlane) {
    ScopedRunFolder folder;
    const char* suffixes[] = {"_Right", "_Left", "_Up", "_Down", "_Back", "_Front"};
    const std::array<std::array<unsigned char, 3>, 6> colours = {
        {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}}};
    for (int i = 0; i < 6; ++i) {
        std::vector<unsigned char> pixels;
        for (int p = 0; p < 4; ++p) pixels.insert(pixels.end(), colours[i].begin(), colours[i].end());
        WritePng(std::string("sky") + suffixes[i] + ".png", 2, 2, PNG_COLOR_TYPE_RGB, 8, pixels);
    }
    CCubeTexture sky;
    sky.Load("sky");
    CMesh box;
    box.Upload(ParseObj(BoxObj(5)));
    ASSERT_EQ(box.vertexCount, 36);

    CShaderProgram program = Build("SkyBox");
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    // A view that looks down -z from the origin, moved far away: only its rotation may count.
    Mat4 view = Mat4::Translation({300, -50, 1000});
    // Wide enough that the edges of the picture look into the side faces.
    program.SetUniform("uProjectionMatrix", Perspective(150.0f * kDegreesToRadians, 1.0f, 1.0f, 400.0f));
    program.SetUniform("uModelViewMatrix", view);
    program.SetUniform("tex", 0);
    sky.Bind(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindVertexArray(box.vao);
    glDrawArrays(GL_TRIANGLES, 0, box.vertexCount);
    glBindVertexArray(0);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    ExpectColour(Pixel(kSize / 2, kSize / 2), {255, 0, 255}, 2, "ahead (-z): _Front");
    ExpectColour(Pixel(kSize - 1, kSize / 2), {255, 0, 0}, 2, "right (+x): _Right");
    ExpectColour(Pixel(0, kSize / 2), {0, 255, 0}, 2, "left (-x): _Left");
    ExpectColour(Pixel(kSize / 2, kSize - 1), {0, 0, 255}, 2, "up (+y): _Up");
    ExpectColour(Pixel(kSize / 2, 0), {255, 255, 0}, 2, "down (-y): _Down");
    EXPECT_FLOAT_EQ(Depth(kSize / 2, kSize / 2), 1.0f);
    EXPECT_FLOAT_EQ(Depth(0, 0), 1.0f);
}

TEST_F(ShaderRender, DirectLightShadesWithTheBlocksAndTheTexture) {
    // A square 5 units ahead facing the eye, lit from behind the eye.
    const std::string obj =
        "v -1 -1 -5\nv 1 -1 -5\nv 1 1 -5\nv -1 1 -5\nvt 0 0\nvn 0 0 1\n"
        "f 1/1/1 2/1/1 3/1/1\nf 1/1/1 3/1/1 4/1/1\n";
    CMesh square;
    square.Upload(ParseObj(obj));
    CTexture texture;
    texture.Load("missing.png");  // mid-grey 128

    PerSceneBlock scene;
    scene.projection = Perspective(90.0f * kDegreesToRadians, 1.0f, 1.0f, 400.0f);
    scene.lightAmbient = {0.8f, 0.8f, 0.8f, 1};
    scene.lightDiffuse = {1, 1, 1, 1};
    scene.lightSpecular = {0.3f, 0.3f, 0.3f, 1};
    scene.lightDirection = {0, 0, 1, 0};
    PerObjectBlock object;
    object.modelView = Mat4::Identity();
    const CMaterial material;
    object.ambient = material.ambient;
    object.diffuse = material.diffuse;
    object.specular = material.specular;
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    UploadUniformBuffer(buffers[0], &scene, sizeof scene);
    UploadUniformBuffer(buffers[1], &object, sizeof object);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPerSceneBinding, buffers[0]);
    glBindBufferBase(GL_UNIFORM_BUFFER, kPerObjectBinding, buffers[1]);

    CShaderProgram program = Build("DirectLight");
    program.SetUniform("tex", 0);
    // The fog's sky on a unit of its own, as the renderer binds it; one colour on every face.
    program.SetUniform("sky", 1);
    GLuint sky = 0;
    glGenTextures(1, &sky);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_CUBE_MAP, sky);
    const unsigned char skyTexel[4] = {20, 200, 100, 255};
    for (int face = 0; face < 6; ++face)
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(face), 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     skyTexel);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    texture.Bind(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    const auto draw = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindVertexArray(square.vao);
        glDrawArrays(GL_TRIANGLES, 0, square.vertexCount);
        glBindVertexArray(0);
    };
    draw();

    // texel * (ambient 0.8 * 0.6 + diffuse 1 * 0.8 * 1) + specular 0.3 * 0.3 * 1 at the centre.
    const int centre = static_cast<int>(std::lround((128.0 / 255.0 * 1.28 + 0.09) * 255.0));
    ExpectColour(Pixel(kSize / 2, kSize / 2), {centre, centre, centre}, 3, "centre, no fog set");
    ExpectColour(Pixel(0, 0), {0, 0, 0}, 0, "outside the square");

    // Fog complete before 5 units: the square takes the sky's colour behind it.
    program.SetUniform("eyeToWorld", Mat4::Identity());
    program.SetUniform("fog", Vec4{2.0f, 4.0f, 0.0f, 0.0f});
    draw();
    ExpectColour(Pixel(kSize / 2, kSize / 2), {20, 200, 100}, 2, "centre beyond the fog");
    // Fog starting beyond it: untouched.
    program.SetUniform("fog", Vec4{50.0f, 100.0f, 0.0f, 0.0f});
    draw();
    ExpectColour(Pixel(kSize / 2, kSize / 2), {centre, centre, centre}, 3, "centre before the fog");
    glDeleteTextures(1, &sky);
    glActiveTexture(GL_TEXTURE0);
    glDeleteBuffers(2, buffers);
}

TEST_F(ShaderRender, SinglePassProgramsCopyGreyAndSepia) {
    const GLuint image = MakeTexture(4, [](int, int) { return Rgba{200, 100, 50, 255}; });
    const struct {
        const char* name;
        std::array<int, 3> expected;
    } cases[] = {
        {"SimplePostProcessing", {200, 100, 50}},
        {"GreyPostProcessing", {124, 124, 124}},  // 0.299 R + 0.587 G + 0.114 B
        {"SepiaPostProcessing", {165, 147, 114}},
    };
    for (const auto& c : cases) {
        CShaderProgram program = Build(c.name);
        program.SetUniform("tex", 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, image);
        DrawQuad();
        ExpectColour(Pixel(kSize / 2, kSize / 2), c.expected, 2, c.name);
        ExpectColour(Pixel(0, kSize - 1), c.expected, 2, c.name);
    }
    glDeleteTextures(1, &image);
}

TEST_F(ShaderRender, GaussianBlursSpreadOnePixelAlongTheirAxisOnly) {
    // The image has the target's size, so texel and pixel coincide; linear,
    // as the chain binds it, since a fetch between two texels takes both taps.
    const GLuint dot = MakeTexture(
        kSize,
        [](int x, int y) {
            return x == kSize / 2 && y == kSize / 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
        },
        GL_LINEAR);
    const float weights[] = {0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f};
    for (const bool horizontal : {true, false}) {
        glClear(GL_COLOR_BUFFER_BIT);
        CShaderProgram program = Build(horizontal ? "HorizontalGaussianBlur" : "VerticalGaussianBlur");
        program.SetUniform("tex", 0);
        const float step = 1.0f / float(kSize);
        program.SetUniform("tapStep", horizontal ? Vec4{step, 0, 0, 0} : Vec4{0, step, 0, 0});
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, dot);
        DrawQuad();
        const int c = kSize / 2;
        for (int i = 0; i < 5; ++i) {
            const int expected = static_cast<int>(std::lround(weights[i] * 255.0f));
            const auto along = [&](int offset) { return horizontal ? Pixel(c + offset, c) : Pixel(c, c + offset); };
            EXPECT_NEAR(along(i)[0], expected, 1) << horizontal << " +" << i;
            EXPECT_NEAR(along(-i)[0], expected, 1) << horizontal << " -" << i;
        }
        EXPECT_EQ((horizontal ? Pixel(c + 5, c) : Pixel(c, c + 5))[0], 0);
        EXPECT_EQ((horizontal ? Pixel(c, c + 1) : Pixel(c + 1, c))[0], 0) << "across the axis";
    }
    // A flat image stays flat, at the edges too (the taps repeat the edge).
    const GLuint flat = MakeTexture(
        kSize,
        [](int, int) {
            return Rgba{90, 160, 30, 255};
        },
        GL_LINEAR);
    CShaderProgram program = Build("HorizontalGaussianBlur");
    program.SetUniform("tex", 0);
    program.SetUniform("tapStep", Vec4{1.0f / float(kSize), 0, 0, 0});
    glBindTexture(GL_TEXTURE_2D, flat);
    DrawQuad();
    ExpectColour(Pixel(0, 0), {90, 160, 30}, 1, "corner");
    ExpectColour(Pixel(kSize / 2, kSize / 2), {90, 160, 30}, 1, "centre");
    glDeleteTextures(1, &dot);
    glDeleteTextures(1, &flat);
}

// The depth buffer value of a point this far from the eye (near 1, far 400).
float DepthAt(float distance) {
    const float n = 1.0f, f = 400.0f;
    const float ndc = (f + n - 2.0f * f * n / distance) / (f - n);
    return ndc * 0.5f + 0.5f;
}

TEST_F(ShaderRender, DepthOfFieldKeepsTheTargetSharpAndBlursGentlyAwayFromIt) {
    // The sharp image has the target's size, as the resolve target has the window's.
    const GLuint sharp = MakeTexture(kSize, [](int, int) { return Rgba{255, 0, 0, 255}; });
    const GLuint blurred = MakeTexture(4, [](int, int) { return Rgba{0, 0, 255, 255}; });
    CShaderProgram program = Build("DOF_PostProcessing");
    program.SetUniform("tex0", 0);
    program.SetUniform("tex1", 1);
    program.SetUniform("tex2", 2);
    // The multisample depth's sampler on a unit of its own (a unit takes one sampler type), unused here.
    program.SetUniform("depthSamples", 3);
    struct Case {
        const char* name;
        float focus;         // eye to target; 0: the uniform is not set, the centre's depth stands in
        float centre, left;  // eye distances shown in the middle and in the left quarter
        float leftBlurAtLeast, leftBlurAtMost;  // share of the blurred image in the left quarter
    };
    const Case cases[] = {
        {"no focus given: the centre's depth, the sky far behind", 0.0f, 9.78f, 400.0f, 0.65f, 0.7f},
        {"the target sharp whatever the centre shows", 30.0f, 10.0f, 30.0f, 0.0f, 0.0f},
        {"inside the sharp band behind the target", 30.0f, 30.0f, 42.0f, 0.0f, 0.0f},
        {"twice as far as the target: a little blur", 30.0f, 30.0f, 60.0f, 0.05f, 0.25f},
        {"four times as far", 30.0f, 30.0f, 120.0f, 0.3f, 0.6f},
        {"the sky", 30.0f, 30.0f, 400.0f, 0.6f, 0.7f},
        {"half way to the eye: well blurred", 30.0f, 30.0f, 15.0f, 0.6f, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> depths(kSize * kSize, DepthAt(c.centre));
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize / 4; ++x) depths[y * kSize + x] = DepthAt(c.left);
        GLuint depth = 0;
        glGenTextures(1, &depth);
        glBindTexture(GL_TEXTURE_2D, depth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kSize, kSize, 0, GL_DEPTH_COMPONENT, GL_FLOAT,
                     depths.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        program.SetUniform("focus", Vec4{c.focus, 0.0f, 0.0f, 0.0f});
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, depth);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, sharp);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, blurred);
        DrawQuad();
        glActiveTexture(GL_TEXTURE0);

        if (c.focus == 0.0f || std::abs(c.centre - c.focus) < 1.0f) {
            ExpectColour(Pixel(kSize / 2, kSize / 2), {255, 0, 0}, 1, "in focus");
            ExpectColour(Pixel(kSize - 1, 0), {255, 0, 0}, 1, "same depth elsewhere");
        }
        const auto left = Pixel(0, kSize / 2);
        const float blur = float(left[2]) / 255.0f;
        EXPECT_NEAR(float(left[0]) / 255.0f + blur, 1.0f, 0.01f) << "a mix of the two images";
        EXPECT_GE(blur, c.leftBlurAtLeast - 0.005f);
        EXPECT_LE(blur, c.leftBlurAtMost + 0.005f);
        glDeleteTextures(1, &depth);
    }
    glDeleteTextures(1, &sharp);
    glDeleteTextures(1, &blurred);
}

// Six faces NAME_Right.png ... of n x n texels, texel(face, x, y) giving RGB, loaded as a cube.
template <class Texel>
CCubeTexture LoadSky(const std::string& name, int n, Texel texel) {
    const char* suffixes[] = {"_Right", "_Left", "_Up", "_Down", "_Back", "_Front"};
    for (int f = 0; f < 6; ++f) {
        std::vector<unsigned char> pixels;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                for (unsigned char c : texel(f, x, y)) pixels.push_back(c);
        WritePng(name + suffixes[f] + ".png", n, n, PNG_COLOR_TYPE_RGB, 8, pixels);
    }
    CCubeTexture sky;
    sky.Load(name);
    return sky;
}

// The sky box drawn with the SkyBox program into a size x size target from
// the origin, turned by yaw; its RGBA pixels, row 0 at the bottom.
std::vector<unsigned char> SkyPicture(CCubeTexture& sky, int size, float yaw) {
    CMesh box;
    box.Upload(ParseObj(BoxObj(5)));
    CShaderProgram program;
    CaptureOutput([&] {
        program.LoadVertexShader(std::string(VIEWER_SHADER_DIR) + "/SkyBox.vsh");
        program.LoadFragmentShader(std::string(VIEWER_SHADER_DIR) + "/SkyBox.fsh");
        program.Link();
    });
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glViewport(0, 0, size, size);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    CCamera camera;
    camera.SetProjection(45.0f, 1.0f, 1.0f, 400.0f);
    camera.yaw = yaw;
    program.SetUniform("uProjectionMatrix", camera.projection);
    program.SetUniform("uModelViewMatrix", camera.UpdateView());
    program.SetUniform("tex", 0);
    sky.Bind(GL_TEXTURE0);
    glBindVertexArray(box.vao);
    glDrawArrays(GL_TRIANGLES, 0, box.vertexCount);
    glBindVertexArray(0);
    std::vector<unsigned char> image(std::size_t(size) * std::size_t(size) * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &colour);
    glUseProgram(0);
    return image;
}

// A cube whose faces hold a smooth function of the direction must show no
// edges: the second difference along every row stays as small as inside a face.
TEST(SkyBoxSeams, FaceEdgesDoNotShow) {
    ScopedRunFolder folder;
    const int n = 64;
    CCubeTexture sky = LoadSky("smooth", n, [&](int f, int x, int y) {
        // The cube-face table: the direction of texel (x, y), row 0 at t = -1.
        const double sc = 2 * (x + 0.5) / n - 1, tc = 2 * (y + 0.5) / n - 1;
        const double table[6][3] = {{1, -tc, -sc}, {-1, -tc, sc}, {sc, 1, tc},
                                    {sc, -1, -tc}, {sc, -tc, 1},  {-sc, -tc, -1}};
        const double* d = table[f];
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        std::array<unsigned char, 3> rgb{};
        for (int k = 0; k < 3; ++k) rgb[k] = static_cast<unsigned char>(std::lround((0.5 + 0.5 * d[k] / length) * 255));
        return rgb;
    });
    constexpr int kTarget = 400;
    // Headings that put a vertical face edge into the picture, and the start-up one.
    for (const float yaw : {111.0f, 135.0f, 45.0f}) {
        const std::vector<unsigned char> image = SkyPicture(sky, kTarget, yaw);
        int worst = 0;
        for (int y = 0; y < kTarget; ++y)
            for (int x = 1; x + 1 < kTarget; ++x)
                for (int k = 0; k < 3; ++k) {
                    const auto at = [&](int px) { return static_cast<int>(image[(y * kTarget + px) * 4 + k]); };
                    worst = std::max(worst, std::abs(2 * at(x) - at(x - 1) - at(x + 1)));
                }
        EXPECT_LE(worst, 6) << "yaw " << yaw;
    }
}

// The sky without mipmaps: magnified it is the same picture, and at the
// smallest scene scale (minified by about a tenth) it departs little from the
// trilinear one, even with wisps finer than the real sky's clouds.
TEST(SkyBoxSampling, FacesAloneLookLikeTheMipmappedSky) {
    ScopedRunFolder folder;
    CCubeTexture sky = LoadSky("wisps", 512, [](int, int x, int y) {
        // A blue gradient with wisps every eight texels.
        const double wisp = 40.0 * std::sin(x * 0.785) * std::sin(y * 0.785);
        return std::array<unsigned char, 3>{static_cast<unsigned char>(std::lround(140.0 + wisp)),
                                            static_cast<unsigned char>(std::lround(160.0 + wisp)),
                                            static_cast<unsigned char>(std::lround(200.0 + 0.1 * y))};
    });
    // 45 degrees over 600 pixels magnifies the 90-degree faces; over 240 (40 %) it minifies them a little.
    const struct {
        int size;
        double meanAtMost;
        int largestAtMost;
    } cases[] = {{600, 0.0, 0}, {240, 2.0, 24}};  // measured 1.4 and 19; nearest texels gave 3.4 and 30
    for (const auto& c : cases) {
        SetSkyMipmapped(true);
        const std::vector<unsigned char> trilinear = SkyPicture(sky, c.size, 30.0f);
        SetSkyMipmapped(false);
        const std::vector<unsigned char> faces = SkyPicture(sky, c.size, 30.0f);
        const PictureDifference difference = CompareRgba(faces, trilinear);
        EXPECT_LE(difference.mean, c.meanAtMost) << c.size;
        EXPECT_LE(difference.largest, c.largestAtMost) << c.size;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
