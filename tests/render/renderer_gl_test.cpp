// The renderer on a real context (Xvfb, Mesa llvmpipe): framebuffers after a
// reshape, and a known scene drawn and read back.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <IL/il.h>
#include <IL/ilu.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/platform.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "../support/display_check.h"
#include "../support/picture_difference.h"
#include "../support/guarded_run.h"

namespace {

namespace fs = std::filesystem;

// Channels must lie in 0 to 255, since WritePng narrows them to bytes.
struct Rgb {
    int r, g, b;
};
// A pixel within 12 of this sky has a red of at most 72, below Reddish's floor of 80, so no pixel
// can count as both. The red texture at half brightness, about 115, 10, 10, still passes Reddish.
constexpr Rgb kSky{60, 120, 220};
constexpr Rgb kRed{230, 20, 20};

// Saves a square of one colour; the file's extension decides the format. With a single colour,
// neither row order nor filtering can alter what a lookup returns. DevIL must be initialised
// before the call.
void WritePng(const fs::path& path, Rgb colour, int size = 4) {
    fs::create_directories(path.parent_path());
    std::vector<unsigned char> pixels;
    for (int i = 0; i < size * size; ++i)
        pixels.insert(pixels.end(), {(unsigned char)colour.r, (unsigned char)colour.g, (unsigned char)colour.b});
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilTexImage(size, size, 1, 3, IL_RGB, IL_UNSIGNED_BYTE, pixels.data());
    // DevIL refuses to save over an existing file unless this is enabled.
    ilEnable(IL_FILE_OVERWRITE);
    ilSaveImage(path.c_str());
    ilDeleteImages(1, &image);
}

// A cube of half size 1, counter-clockwise seen from outside, one normal a face.
void WriteCube(const fs::path& path) {
    // Opening an ofstream does not create missing folders.
    fs::create_directories(path.parent_path());
    std::ofstream obj(path);
    // Even rows face the positive axis and odd rows the negative one, with u and v swapped between
    // them. That keeps u x v along the outward normal: y x z = +x in row 0, z x y = -x in row 1.
    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};  // n, u, v
    obj << "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    for (int face = 0; face < 6; ++face) {
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        float n[3] = {0, 0, 0};
        n[axes[face][0]] = sign;
        obj << "vn " << n[0] << ' ' << n[1] << ' ' << n[2] << '\n';
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            // Starting from the normal puts the point on the face's plane; the two other axes are
            // overwritten. Face 0 gives (1,-1,-1), (1,1,-1), (1,1,1), (1,-1,1).
            float p[3] = {n[0], n[1], n[2]};
            p[axes[face][1]] = c[0];
            p[axes[face][2]] = c[1];
            obj << "v " << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        }
    }
    for (int face = 0; face < 6; ++face) {
        // OBJ indices start at 1 and run through the whole file. Face 2 owns positions 9 to 12 and
        // normal 3, and is split into triangles 9 10 11 and 9 11 12.
        const int v = face * 4 + 1, n = face + 1;
        obj << "f " << v << "/1/" << n << ' ' << v + 1 << "/2/" << n << ' ' << v + 2 << "/3/" << n << '\n';
        obj << "f " << v << "/1/" << n << ' ' << v + 2 << "/3/" << n << ' ' << v + 3 << "/4/" << n << '\n';
    }
}

// A smooth sphere of radius 1 (rings x segments quads), counter-clockwise seen from outside.
void WriteSphere(const fs::path& path, int rings, int segments) {
    fs::create_directories(path.parent_path());
    std::ofstream obj(path);
    // One texture coordinate serves the whole sphere, so the texture is sampled at its centre
    // everywhere.
    obj << "vt 0.5 0.5\n";
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // Theta runs from the top pole to the bottom one, both included, hence rings + 1 rows;
            // phi stops one step short of the full turn, since at() wraps back to the first
            // column.
            const float theta = 3.14159265f * float(r) / float(rings), phi = 6.28318531f * float(s) / float(segments);
            const float x = std::sin(theta) * std::cos(phi), y = std::cos(theta), z = -std::sin(theta) * std::sin(phi);
            // On a unit sphere the position is also the normal. Writing them in pairs gives both
            // the same index, which corner() relies on.
            obj << "v " << x << ' ' << y << ' ' << z << "\nvn " << x << ' ' << y << ' ' << z << '\n';
        }
    // The modulo closes the seam: with 32 segments, at(0, 32) is vertex 1 again, and at(1, 0) is
    // 33. Only s may run past its end.
    const auto at = [&](int r, int s) { return r * segments + s % segments + 1; };
    // Streamed rather than concatenated: g++ 12 warns falsely (-Wrestrict) on "literal" + std::string.
    const auto corner = [&](int v) {
        std::ostringstream text;
        text << ' ' << v << "/1/" << v;
        return text.str();
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // At a pole one triangle of the quad collapses, because that row's vertices coincide
            // there; the other one still closes the cap.
            obj << "f" << corner(at(r, s)) << corner(at(r + 1, s)) << corner(at(r + 1, s + 1)) << '\n';
            obj << "f" << corner(at(r, s)) << corner(at(r + 1, s + 1)) << corner(at(r, s + 1)) << '\n';
        }
}

// What the renderer printed during Init and the first Reshape, captured in main before the cases
// run.
std::string startLog;
// Set by PrepareRuntimeFolder and deleted at the end of main.
fs::path runtimeFolder;
// Built once with its programs, as at the viewer's start-up; the cases share it.
CRenderer* sharedRenderer = nullptr;

// Run-time files of our own in a fresh folder: shaders, the box, one-colour sky faces, a red texture.
void PrepareRuntimeFolder() {
    // The process id keeps runs that overlap in time out of each other's files; a leftover folder
    // with the same id is removed below.
    runtimeFolder = fs::temp_directory_path() / ("render_gl_tests_" + std::to_string(getpid()));
    const fs::path& dir = runtimeFolder;
    fs::remove_all(dir);
    fs::create_directories(dir / "SHADERS");
    // copy_file throws on a directory, so the shader source folder has to be flat.
    for (const auto& entry : fs::directory_iterator(TOWN_SHADER_SOURCE_DIR))
        fs::copy_file(entry.path(), dir / "SHADERS" / entry.path().filename());
    WriteCube(dir / "MESHES" / "box.obj");
    WriteSphere(dir / "MESHES" / "sphere.obj", 24, 32);
    // With the same colour on the six faces, a sky pixel has a known value whichever way the
    // camera looks.
    for (const char* face : {"_Right", "_Left", "_Up", "_Down", "_Back", "_Front"})
        WritePng(dir / (std::string(CRenderer::kSkyboxTexture) + face + ".png"), kSky);
    WritePng(dir / "TEXTURES" / "red.png", kRed);
    // The fixture loads its mesh and texture by relative paths such as "MESHES/box.obj", which
    // resolve against this folder from here on.
    fs::current_path(dir);
}

struct Pixel {
    int r, g, b;
    bool Near(Rgb c, int tolerance) const {
        return std::abs(r - c.r) <= tolerance && std::abs(g - c.g) <= tolerance && std::abs(b - c.b) <= tolerance;
    }
    // Compares ratios instead of values, so that shading may darken the cube. An even mix of sky
    // and texture, about 145, 70, 120, fails because 145 is less than 3 * 70.
    bool Reddish() const { return r > 80 && r > 3 * g && r > 3 * b; }
};

// Reads one row of a single-sampled framebuffer; glReadPixels fails on a multisampled one. Rows
// count from the bottom, so height - 1 is the top of the picture. The framebuffer stays bound for
// reading afterwards.
std::vector<Pixel> ReadRow(GLuint framebuffer, int y, int width) {
    std::vector<unsigned char> bytes(std::size_t(width) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // GL_BACK names a buffer of the window only; selecting it while a framebuffer object is bound
    // would raise a GL error.
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, y, width, 1, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Pixel> row;
    for (int x = 0; x < width; ++x) row.push_back({bytes[3 * x], bytes[3 * x + 1], bytes[3 * x + 2]});
    return row;
}

float ReadDepth(GLuint framebuffer, int x, int y) {
    // No real depth is negative, so a read that fails leaves a value that matches neither the far
    // plane's 1 nor a cleared 0.
    float depth = -1.0f;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// Pixels of a row that are neither sky nor object: the width of the edges.
int MixedPixels(const std::vector<Pixel>& row) {
    int mixed = 0;
    // Anything that is neither colour counts, black included, so the row should hold just sky, red
    // cube and the blends between them. The count is the sum over both edges of the cube.
    for (const Pixel& p : row) mixed += !p.Near(kSky, 12) && !p.Reddish();
    return mixed;
}

// Each case gets a fresh store, camera and light but shares one renderer with its caches, counters
// and settings. SetUp puts back the size, the mode and one switch; a case that changes another
// setting has to restore it itself, or the cases after it run with the changed value.
class RendererGl : public ::testing::Test {
protected:
    static constexpr int kWidth = 800, kHeight = 600;

    // main sets the pointer before the cases run; constructing the fixture earlier would
    // dereference null.
    CRenderer& renderer = *sharedRenderer;
    CSceneStore store;
    CCamera camera;
    CLight light;

    void SetUp() override {
        camera.SetProjection(45.0f, float(kWidth) / float(kHeight), 1.0f, 400.0f);
        renderer.Reshape(kWidth, kHeight);
        renderer.msaaMode = 3;
        renderer.leaveOutObjectsUnderSamples = true;
        // A red cube of half size 4 at the camera's target, in one node.
        CSceneObject cube = CResourceManager::Instance().CreateObjectFromModel<CSceneObject>("");
        cube.meshIndex = CResourceManager::Instance().GetMesh("MESHES/box.obj");
        cube.textureIndex = CResourceManager::Instance().GetTexture("TEXTURES/red.png");
        cube.id = 1;
        cube.nodeId = 1;
        cube.aabbHalf = {4, 4, 4};
        // box.obj has half size 1, so a scale of 4 on the diagonal gives the half size stated in
        // aabbHalf. The two must agree wherever a case resizes an object.
        for (int i = 0; i < 3; ++i) cube.modelMatrix.m[i][i] = 4.0f;
        CSceneNode& node = store.nodes[1];
        node.id = 1;
        // The node's box encloses its object's; cases that spread objects further apart set a
        // larger one.
        node.aabbHalf = {10, 10, 10};
        node.objects[1] = cube;
    }

    // Rebuilds the visible list before drawing, so edits a case makes to the store or camera show
    // in the next call. The results stay in the framebuffers for the read functions.
    void Frame() {
        renderer.BuildVisibleList(store, camera, light, 2);
        renderer.RenderFrame();
    }
};

// Goes through two sizes and ends at the fixture's own, comparing the recorded size and sample
// count with what GL reports for the textures themselves.
TEST_F(RendererGl, ReshapeMakesEveryFramebufferTheWindowSize) {
    for (auto [w, h] : {std::pair{320, 200}, std::pair{kWidth, kHeight}}) {
        renderer.Reshape(w, h);
        for (std::size_t mode = 0; mode < CRenderer::kModeSamples.size(); ++mode) {
            const CFrameBuffer& fb = renderer.MsaaFrameBuffer(mode);
            SCOPED_TRACE("mode " + std::to_string(mode));
            EXPECT_EQ(fb.width, w);
            EXPECT_EQ(fb.height, h);
            // A mode beyond the driver's limit falls back to the limit: with a limit of 4, a mode
            // asking for 8 is recorded as 4.
            const int samples = std::min(CRenderer::kModeSamples[mode], renderer.SampleLimit());
            EXPECT_EQ(fb.samples, samples);
            // Multisample textures have a bind target of their own, and binding a texture to a
            // target other than its first one is an error.
            const GLenum target = samples > 1 ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D;
            std::vector<GLint> textureSamples;
            for (GLuint texture : {fb.colorTexture, fb.depthTexture}) {
                glBindTexture(target, texture);
                GLint texWidth = 0, texHeight = 0, texSamples = 0;
                glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &texWidth);
                glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &texHeight);
                // An ordinary 2D texture reports 0 samples here, which is why the lower bound
                // below is taken on max(texSamples, 1).
                glGetTexLevelParameteriv(target, 0, GL_TEXTURE_SAMPLES, &texSamples);
                EXPECT_EQ(texWidth, w);
                EXPECT_EQ(texHeight, h);
                // The driver may round a count up to one it supports, never past its limit.
                EXPECT_GE(std::max(texSamples, 1), samples);
                EXPECT_LE(texSamples, renderer.SampleLimit());
                textureSamples.push_back(texSamples);
            }
            // GL calls a framebuffer incomplete when its attachments differ in sample count.
            EXPECT_EQ(textureSamples[0], textureSamples[1]) << "colour and depth alike";
            glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
            EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE))
                << "every mode must draw, however few samples the driver allows";
        }
        for (std::size_t i = 0; i < CRenderer::kPostFrameBuffers; ++i) {
            const CFrameBuffer& fb = renderer.PostFrameBuffer(i);
            // The sharp picture at the whole size, the blur passes at half of it.
            EXPECT_EQ(fb.width, i == 0 ? w : (w + 1) / 2);
            // Halves round up, so an odd height of 201 would give 101 and no row would be lost.
            EXPECT_EQ(fb.height, i == 0 ? h : (h + 1) / 2);
            EXPECT_EQ(fb.samples, 1);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // GL keeps an error flag until it is read, so one check at the end covers the calls of the
    // whole case.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(RendererGl, StartUpSaysHowManySamplesTheDriverAllows) {
    // The line is expected only where a mode had to be cut down to the limit.
    if (renderer.SampleLimit() >= 16) GTEST_SKIP() << "this driver allows every mode";
    const std::string line = "MSAA: the driver allows at most " + std::to_string(renderer.SampleLimit()) +
                             " samples; larger modes use " + std::to_string(renderer.SampleLimit()) + "\n";
    EXPECT_NE(startLog.find(line), std::string::npos) << startLog;
}

// The titles keep the modes' names; the log says what the driver made of them.
TEST_F(RendererGl, StartUpSaysTheSampleCountsTheFramebuffersReallyHave) {
    // Rebuilds the expected log line from the live framebuffers, since the counts depend on the
    // driver. Mode 0 is left out of the loop.
    std::string expected;
    for (std::size_t mode = 1; mode <= 3; ++mode) {
        const CFrameBuffer& fb = renderer.MsaaFrameBuffer(mode);
        // GL_SAMPLES describes the framebuffer bound for drawing, so the bind has to come before
        // the query.
        glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
        GLint got = 0;
        glGetIntegerv(GL_SAMPLES, &got);
        // fb.samples is already cut to the limit, so a mode that merely reached it adds nothing
        // here; only a count the driver changed itself does.
        if (got == fb.samples) continue;
        expected += expected.empty() ? "MSAA: the driver gives " + std::to_string(got) + " samples for x"
                                     : ", " + std::to_string(got) + " for x";
        // Names the mode by the count it asks for, not by the cut one. If modes asking for 2 and 6
        // were given 4 and 8, the line would end "4 samples for x2, 8 for x6".
        expected += std::to_string(CRenderer::kModeSamples[mode]);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (expected.empty()) {
        // With no difference to report, the line must be absent altogether.
        EXPECT_EQ(startLog.find("MSAA: the driver gives"), std::string::npos) << startLog;
    } else {
        EXPECT_NE(startLog.find(expected + "\n"), std::string::npos) << startLog;
    }
}

// Draws the fixture's cube in the four modes and reads three places: the window, the sharp picture
// in post buffer 0 and the blurred one in post buffer 2.
TEST_F(RendererGl, KnownSceneShowsSkyObjectAndBlurInEveryMode) {
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        renderer.msaaMode = mode;
        Frame();
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWidth);
        EXPECT_EQ(viewport[3], kHeight);

        // Rows count from the bottom, so this is the top one; its ends are the two upper corners.
        const std::vector<Pixel> top = ReadRow(0, kHeight - 1, kWidth);
        EXPECT_TRUE(top.front().Near(kSky, 12) && top.back().Near(kSky, 12)) << "sky in both top corners";
        const std::vector<Pixel> middle = ReadRow(0, kHeight / 2, kWidth);
        EXPECT_TRUE(middle[kWidth / 2].Reddish()) << middle[kWidth / 2].r << " " << middle[kWidth / 2].g;
        EXPECT_TRUE(middle.front().Near(kSky, 12));

        // The sharp image has hard edges, the blurred one soft ones.
        const int sharpEdge = MixedPixels(ReadRow(renderer.PostFrameBuffer(0).framebuffer, kHeight / 2, kWidth));
        const CFrameBuffer& blurred = renderer.PostFrameBuffer(2);
        // The blurred buffer has half the size, so its middle row is 150, not 300.
        const int blurredEdge = MixedPixels(ReadRow(blurred.framebuffer, blurred.height / 2, blurred.width));
        // Four pixels over the row's two edges, so about two for each.
        EXPECT_LE(sharpEdge, 4);
        // One pixel here spans two of the sharp picture, so 4 mixed pixels already count as 8.
        EXPECT_GE(2 * blurredEdge, 8) << "in the sharp picture's pixels";

        // The chain's first buffer holds depth where the scene was drawn into it
        // (one sample) or the resolve copied it (depth of field reading the
        // samples itself does not need it): the sky on the far plane, the cube nearer.
        renderer.depthOfFieldReadsSamples = false;
        Frame();
        // Exact equality holds because the sky leaves the depth at the far plane, 1.0.
        EXPECT_EQ(ReadDepth(renderer.PostFrameBuffer(0).framebuffer, 0, kHeight - 1), 1.0f);
        EXPECT_LT(ReadDepth(renderer.PostFrameBuffer(0).framebuffer, kWidth / 2, kHeight / 2), 1.0f);
        // SetUp does not restore this switch, and the next mode's first frame should run with it
        // on.
        renderer.depthOfFieldReadsSamples = true;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Nothing but Reshape is called before the frame, so the buffers and viewport must follow from it
// alone. 400 x 300 keeps the 4:3 shape the camera was set up with; the next case's SetUp brings
// the window size back.
TEST_F(RendererGl, ChainFollowsAReshapeInTheNextFrame) {
    renderer.Reshape(400, 300);
    Frame();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 300);
    // Every corner of the chain's last target is covered.
    const std::vector<Pixel> top = ReadRow(0, 299, 400);
    EXPECT_TRUE(top[0].Near(kSky, 12));
    EXPECT_TRUE(top[399].Near(kSky, 12));
    const CFrameBuffer& blurred = renderer.PostFrameBuffer(2);
    EXPECT_EQ(blurred.width, 200);
    EXPECT_EQ(blurred.height, 150);
    // Row 149 and column 199 are the last of the 200 x 150 buffer, so a pass that covered too
    // little would leave that corner without sky.
    const std::vector<Pixel> blurredTop = ReadRow(blurred.framebuffer, 149, 200);
    EXPECT_TRUE(blurredTop[199].Near(kSky, 12));
}

TEST_F(RendererGl, UnchangedFrameUploadsNoObjectBlock) {
    Frame();
    // The counter runs on through the cases that share the renderer, so only differences from this
    // value mean anything.
    const long long afterFirst = renderer.PerObjectUploads();
    Frame();
    EXPECT_EQ(renderer.PerObjectUploads(), afterFirst);
    store.nodes[1].objects[1].modelMatrix.m[3][0] = 1.0f;
    Frame();
    EXPECT_EQ(renderer.PerObjectUploads(), afterFirst + 1);
    Frame();
    EXPECT_EQ(renderer.PerObjectUploads(), afterFirst + 1);
    // The object itself stays put; its block is refilled because the view changed. With one object
    // drawn, the count rises by exactly one.
    camera.yaw += 10.0f;
    Frame();
    EXPECT_EQ(renderer.PerObjectUploads(), afterFirst + 2) << "a camera change refills the drawn object";
}

// Puts more objects of one mesh in the scene than two draws can hold, then checks that a red and a
// black cube on either side of the middle keep their own matrix and material.
TEST_F(RendererGl, ObjectsOfOneModelKeepTheirOwnPlaceAndMaterialAcrossDraws) {
    ASSERT_GE(renderer.BlocksPerDraw(), 2) << "the object shader takes many objects a draw";
    renderer.leaveOutObjectsUnderSamples = false;  // the fillers must reach the batches
    // A copy, not a reference: clearing the node's objects below would destroy the original.
    const CSceneObject cube = store.nodes[1].objects[1];
    CSceneNode& node = store.nodes[1];
    node.objects.clear();
    node.aabbHalf = {100, 100, 100};
    const Mat4 view = camera.UpdateView();
    // Matrices are indexed column first, as the translation in m[3] shows, so these three values
    // are the first row of the view's rotation: the camera's right axis in world space.
    const Vec3 right{view.m[0][0], view.m[1][0], view.m[2][0]};
    // Tiny fillers first, so that the two cubes straddle the cut between the second and third draw.
    const int fillers = 2 * renderer.BlocksPerDraw() - 1;
    // With the two cubes added below, the objects number 2 * BlocksPerDraw + 1. At 4 blocks a draw
    // that is 7 fillers and 9 objects, drawn as 4, 4 and 1, hence the three batches expected
    // later.
    for (int i = 0; i < fillers; ++i) {
        CSceneObject filler = cube;
        filler.id = i + 1;
        filler.aabbHalf = {0.01f, 0.01f, 0.01f};
        filler.modelMatrix = Mat4::Translation({float(i % 10) * 0.1f, 0.0f, float(i / 10) * 0.1f});
        // Writes the scale over the diagonal and leaves the translation in m[3] alone, so the
        // filler keeps its place.
        for (int a = 0; a < 3; ++a) filler.modelMatrix.m[a][a] = 0.01f;
        node.objects[filler.id] = filler;
    }
    for (int side : {-1, 1}) {
        CSceneObject o = cube;
        o.id = fillers + (side < 0 ? 1 : 2);
        o.aabbHalf = {2, 2, 2};
        o.modelMatrix = Mat4::Translation(right * (6.0f * float(side)));
        for (int a = 0; a < 3; ++a) o.modelMatrix.m[a][a] = 2.0f;
        // Without a material colour the red texture is multiplied down to black, so a block taken
        // from a neighbour would show as red here.
        if (side > 0) o.material.ambient = o.material.diffuse = o.material.specular = {0, 0, 0};
        node.objects[o.id] = o;
    }
    for (int mode : {0, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        renderer.msaaMode = mode;
        Frame();
        ASSERT_EQ(renderer.Batcher().batches.size(), 3u);
        const std::vector<Pixel> row = ReadRow(renderer.PostFrameBuffer(0).framebuffer, kHeight / 2, kWidth);
        // Here right is a pixel and hides the camera axis of the same name. The two samples lie
        // equally far from the middle, as the cubes do.
        const Pixel left = row[kWidth / 2 - 145], right = row[kWidth / 2 + 145], middle = row[kWidth / 2];
        EXPECT_TRUE(left.Reddish()) << left.r << " " << left.g << " " << left.b;
        EXPECT_TRUE(right.Near({0, 0, 0}, 8)) << "its own black material: " << right.r << " " << right.g;
        EXPECT_TRUE(middle.Near(kSky, 12)) << "the fillers cover no pixel";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Reads the anisotropy set on the town texture itself after a frame, for three requests and three
// modes.
TEST_F(RendererGl, TownTexturesAreFilteredAsTheSamplingChoiceSaysForEachMode) {
    const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // The value expected for Auto holds for a software rasterizer, so on another driver the table
    // would not apply.
    ASSERT_TRUE(IsSoftwareRasterizer(glRenderer)) << glRenderer << ": the test displays are Mesa llvmpipe";
    const CTexture& red = *CResourceManager::Instance().textures[std::size_t(store.nodes[1].objects[1].textureIndex)];
    // The frame has to be drawn before the query, since drawing is what applies the current choice
    // to the texture.
    const auto anisotropyAfterAFrame = [&](int mode) {
        renderer.msaaMode = mode;
        Frame();
        GLfloat anisotropy = 0.0f;
        glBindTexture(GL_TEXTURE_2D, red.texture);
        glGetTexParameterfv(GL_TEXTURE_2D, 0x84FE, &anisotropy);  // GL_TEXTURE_MAX_ANISOTROPY
        return anisotropy;
    };
    // Expected anisotropy in mode 0 and in the multisampled modes; 1 means none.
    const struct {
        SamplingRequest request;
        float off, multisampled;
    } cases[] = {
        // Anisotropic first, so that the software rasterizer's own choice is seen to undo it.
        {SamplingRequest::Anisotropic, 8.0f, 8.0f},
        {SamplingRequest::Auto, 1.0f, 1.0f},
        {SamplingRequest::Trilinear, 1.0f, 1.0f},
    };
    // The texture keeps its parameter from one round to the next, so the 8 of the first round is
    // still there when the second must bring it back to 1.
    for (const auto& c : cases) {
        renderer.sampling = ChooseSampling(c.request, glRenderer);
        SCOPED_TRACE(renderer.sampling.line);
        EXPECT_EQ(anisotropyAfterAFrame(0), c.off);
        EXPECT_EQ(anisotropyAfterAFrame(2), c.multisampled);
        EXPECT_EQ(anisotropyAfterAFrame(3), c.multisampled);
    }
    // Back to the default choice, because SetUp leaves this setting alone.
    renderer.sampling = {};
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Returns the whole picture bottom row first, four bytes a pixel, so pixel (x, y) starts at (y *
// width + x) * 4. Used for byte-for-byte comparison of two frames drawn with one setting changed.
std::vector<unsigned char> ReadPicture(GLuint framebuffer, int width, int height) {
    std::vector<unsigned char> bytes(std::size_t(width) * std::size_t(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// Draws 576 tiny cubes twice a mode, first with the shortcut off as the reference, then with it
// on, and demands identical bytes.
TEST_F(RendererGl, ObjectsLeftOutUnderTheSamplesChangeNoPixel) {
    const CSceneObject cube = store.nodes[1].objects[1];
    CSceneNode& node = store.nodes[1];
    node.objects.clear();
    node.aabbHalf = {100, 100, 100};
    // Cubes from a fifth of a pixel to a few pixels wide, scattered off the pixel grid.
    constexpr int kSide = 24;
    for (int i = 0; i < kSide * kSide; ++i) {
        CSceneObject o = cube;
        o.id = i + 1;
        // The product modulo 101 scatters the sizes over the grid: i = 0 gives a half size of
        // 0.004 and i = 30, where 1110 % 101 is 100, gives the largest, 0.054.
        const float half = 0.004f + 0.05f * float((i * 37) % 101) / 100.0f;
        o.aabbHalf = {half, half, half};
        o.modelMatrix = Mat4::Translation({float(i % kSide) * 0.61f - 7.3f + 0.013f * float(i % 7),
                                           0.07f * float(i % 5), float(i / kSide) * 0.59f - 7.1f});
        for (int a = 0; a < 3; ++a) o.modelMatrix.m[a][a] = half;
        node.objects[o.id] = o;
    }
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        renderer.msaaMode = mode;
        renderer.leaveOutObjectsUnderSamples = false;
        Frame();
        const std::vector<unsigned char> everyObject =
            ReadPicture(renderer.PostFrameBuffer(0).framebuffer, kWidth, kHeight);
        // Taken after the reference frame, so that the difference counts the second frame alone.
        const long long before = renderer.ObjectsUnderSamples();
        renderer.leaveOutObjectsUnderSamples = true;
        Frame();
        const long long leftOut = renderer.ObjectsUnderSamples() - before;
        // If nothing was left out, the two frames would be drawn alike and their equality would
        // prove nothing.
        EXPECT_GT(leftOut, 0);
        EXPECT_LT(leftOut, kSide * kSide) << "some cubes do light a pixel";
        EXPECT_TRUE(ReadPicture(renderer.PostFrameBuffer(0).framebuffer, kWidth, kHeight) == everyObject);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Objects left out because a solid box hides them change no pixel: cubes
// behind a large one, beside it, half behind its edge and before it.
TEST_F(RendererGl, ObjectsHiddenBehindASolidBoxChangeNoPixel) {
    const CSceneObject cube = store.nodes[1].objects[1];
    CSceneNode& node = store.nodes[1];
    node.objects.clear();
    node.aabbHalf = {200, 200, 200};
    // The returned matrix is not needed; the call comes first because eye and target are read
    // next.
    camera.UpdateView();
    const Vec3 forward = Normalise(camera.target - camera.eye);
    // Builds the camera's own axes, so that behind, beside and above hold for whatever angle the
    // camera has. A view straight up or down would make this cross product zero.
    const Vec3 side = Normalise(Cross(forward, {0, 1, 0}));
    const Vec3 up = Cross(side, forward);
    // One half size serves both the box and the scale, so the bounds used for hiding match what is
    // drawn.
    const auto add = [&](std::int32_t id, float half, const Vec3& at) {
        CSceneObject o = cube;
        o.id = id;
        o.aabbHalf = {half, half, half};
        o.modelMatrix = Mat4::Translation(at);
        for (int a = 0; a < 3; ++a) o.modelMatrix.m[a][a] = half;
        node.objects[id] = o;
    };
    // The large box that does the hiding, of half size 5 at the point the camera looks at.
    add(1, 5.0f, camera.target);
    std::int32_t id = 2;
    // Behind it, from well inside its outline to past its edge.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            add(id++, 0.3f + 0.2f * float((i + j) % 3),
                camera.target + forward * (14.0f + 3.0f * float(i)) + side * (float(j - 2) * 7.0f) +
                    up * (float(i - 2) * 3.0f));
    // This one is nearer than the large box and overlaps its outline, so it must not be taken for
    // hidden.
    add(id++, 1.0f, camera.target - forward * 9.0f + side * 1.5f);  // before it
    add(id++, 2.0f, camera.target + forward * 6.0f + side * 8.0f);   // half behind its edge
    // One large box, 25 cubes in the grid and the two just added make 28.
    const int objects = int(node.objects.size());
    for (int mode : {0, 2, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        renderer.msaaMode = mode;
        renderer.leaveOutHiddenObjects = false;
        Frame();
        const std::vector<unsigned char> everyObject = ReadPicture(0, kWidth, kHeight);
        // Confirms that no object is dropped for another reason, such as being out of view or too
        // small, so that a lower count below can come from hiding alone.
        EXPECT_EQ(renderer.VisibleObjectCount(), objects);
        const long long before = renderer.ObjectsHidden();
        renderer.leaveOutHiddenObjects = true;
        Frame();
        const long long hidden = renderer.ObjectsHidden() - before;
        EXPECT_GE(hidden, 5) << "the cubes well behind the large one";
        // 28 - 12 = 16: the 15 grid cubes in the three middle columns and the one half behind the
        // edge. The ten beside the box are the outer columns, 14 units to either side.
        EXPECT_LE(hidden, objects - 12) << "the large one, the ten beside it and the one before it show";
        EXPECT_EQ(renderer.VisibleObjectCount(), objects - hidden);
        EXPECT_TRUE(ReadPicture(0, kWidth, kHeight) == everyObject);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The scene pass's savings (nearest first, the sky only where the town left
// the far plane, the draws handed over in parts) must not show: the picture in
// the window and the resolved depth are those of the frame drawn without them.
TEST_F(RendererGl, DrawingOrderCutsChangeNoPixel) {
    const CSceneObject cube = store.nodes[1].objects[1];
    CSceneNode& node = store.nodes[1];
    node.objects.clear();
    node.aabbHalf = {100, 100, 100};
    // Overlapping cubes at several depths, listed far to near, with sky between them.
    // Cubes and spheres in turn, so that the pass makes several draws.
    const std::int32_t sphere = CResourceManager::Instance().GetMesh("MESHES/sphere.obj");
    // From i = 0 to 5 the half size grows from 1 to 3, x goes from -6 to 6.5 and z from 12 to -13,
    // so neighbours differ in size, depth and shape.
    for (int i = 0; i < 6; ++i) {
        CSceneObject o = cube;
        o.id = i + 1;
        if (i % 2 == 1) o.meshIndex = sphere;
        const float half = 1.0f + 0.4f * float(i);
        o.aabbHalf = {half, half, half};
        for (int a = 0; a < 3; ++a) o.modelMatrix.m[a][a] = half;
        o.modelMatrix.m[3][0] = float(i) * 2.5f - 6.0f;
        o.modelMatrix.m[3][2] = 12.0f - float(i) * 5.0f;
        node.objects[o.id] = o;
    }
    // One setting under test: a name for the trace and a function that turns it on or off. The
    // lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct Cut {
        const char* name;
        void (*set)(CRenderer&, bool on);
    };
    const Cut cuts[] = {
        {"nearest first", [](CRenderer& r, bool on) { r.drawNearToFar = on; }},
        {"sky after the scene", [](CRenderer& r, bool on) { r.skyAfterScene = on; }},
        // A part of a triangle: a flush after every draw.
        {"in parts", [](CRenderer& r, bool on) { r.firstPartTriangles = on ? 1 : 0; }}};
    // The depth compared below is the resolve's copy.
    renderer.depthOfFieldReadsSamples = false;
    for (const Cut& cut : cuts) {
        for (int mode : {0, 2, 3}) {
            SCOPED_TRACE(std::string(cut.name) + ", mode " + std::to_string(mode));
            renderer.msaaMode = mode;
            // The reference frame is drawn with this cut off. A cut stays on once its turn is
            // over, so the later ones are compared with the earlier ones in force.
            cut.set(renderer, false);
            Frame();
            const std::vector<unsigned char> without = ReadPicture(0, kWidth, kHeight);
            const float depthWithout = ReadDepth(renderer.PostFrameBuffer(0).framebuffer, kWidth / 2, kHeight / 2);
            cut.set(renderer, true);
            Frame();
            // With a single batch there would be no point between two draws at which to hand over
            // a part.
            EXPECT_GE(renderer.Batcher().batches.size(), 2u) << "nothing to hand over in parts";
            EXPECT_TRUE(ReadPicture(0, kWidth, kHeight) == without);
            EXPECT_EQ(ReadDepth(renderer.PostFrameBuffer(0).framebuffer, kWidth / 2, kHeight / 2), depthWithout);
            EXPECT_EQ(ReadDepth(renderer.PostFrameBuffer(0).framebuffer, 0, kHeight - 1), 1.0f) << "sky";
        }
    }
    renderer.depthOfFieldReadsSamples = true;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Depth of field reading the multisample depth's first sample gives the
// picture it gave from the resolved depth, in every mode and whether the
// focus is given or taken from the centre; the resolve then copies no depth.
TEST_F(RendererGl, DepthOfFieldFromTheSamplesChangesNoPixel) {
    for (const float focus : {0.0f, 30.0f}) {
        // SetUp does not reset the focus, so the case sets it back to 0 after the loops.
        renderer.focusDistance = focus;
        for (int mode : {0, 2, 3}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", focus " + std::to_string(focus));
            renderer.msaaMode = mode;
            renderer.depthOfFieldReadsSamples = false;
            Frame();
            const std::vector<unsigned char> resolved = ReadPicture(0, kWidth, kHeight);
            // Far, so that a depth left behind by the resolve would show.
            glBindFramebuffer(GL_FRAMEBUFFER, renderer.PostFrameBuffer(0).framebuffer);
            // A depth of 0 serves as a mark: if the resolve still copied depth, the sky corner
            // read below would hold 1 instead.
            glClearDepth(0.0);
            glClear(GL_DEPTH_BUFFER_BIT);
            // The clear value is context state and would otherwise carry over into later depth
            // clears.
            glClearDepth(1.0);
            renderer.depthOfFieldReadsSamples = true;
            Frame();
            EXPECT_TRUE(ReadPicture(0, kWidth, kHeight) == resolved);
            // In mode 0 the scene is drawn straight into this buffer, which overwrites the mark.
            if (mode != 0) {
                EXPECT_EQ(ReadDepth(renderer.PostFrameBuffer(0).framebuffer, 0, kHeight - 1), 0.0f);
            }
        }
    }
    renderer.focusDistance = 0.0f;
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The blur at half the size: the window's picture barely changes, and the
// blurred edge keeps its width in the sharp picture's pixels (taps spread in
// the half-size texture's pixels would make it twice as wide).
TEST_F(RendererGl, HalfSizeBlurKeepsThePictureAndTheBlursSpread) {
    // Mixed pixels across the cube's middle row and column, in the sharp picture's pixels.
    const auto blurredEdgeWidths = [&] {
        const CFrameBuffer& blurred = renderer.PostFrameBuffer(2);
        const int across = MixedPixels(ReadRow(blurred.framebuffer, blurred.height / 2, blurred.width));
        std::vector<unsigned char> bytes(std::size_t(blurred.height) * 3);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, blurred.framebuffer);
        // Essential for a column one pixel wide: at the default alignment of 4, each 3-byte row
        // would be padded to 4 bytes, and 300 rows would run past the 900 bytes reserved.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(blurred.width / 2, 0, 1, blurred.height, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
        std::vector<Pixel> column;
        for (int y = 0; y < blurred.height; ++y) column.push_back({bytes[3 * y], bytes[3 * y + 1], bytes[3 * y + 2]});
        const int down = MixedPixels(column);
        // Converts to window pixels so that both sizes can be compared: 5 mixed pixels in a 400
        // wide buffer count as 10.
        return std::array<float, 2>{float(across) * float(kWidth) / float(blurred.width),
                                    float(down) * float(kHeight) / float(blurred.height)};
    };
    for (int mode : {0, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        renderer.msaaMode = mode;
        renderer.blurAtHalfSize = false;
        // The switch takes effect when the buffers are made anew, so Reshape has to follow it even
        // at an unchanged size.
        renderer.Reshape(kWidth, kHeight);
        Frame();
        const std::vector<unsigned char> whole = ReadPicture(0, kWidth, kHeight);
        const std::array<float, 2> wholeEdges = blurredEdgeWidths();
        // Coming second, the half size is also what the renderer is left with, as the other cases
        // expect of post buffer 2.
        renderer.blurAtHalfSize = true;
        renderer.Reshape(kWidth, kHeight);
        ASSERT_EQ(renderer.PostFrameBuffer(1).width, kWidth / 2);
        Frame();
        const std::vector<unsigned char> half = ReadPicture(0, kWidth, kHeight);
        const std::array<float, 2> halfEdges = blurredEdgeWidths();
        for (int axis = 0; axis < 2; ++axis) {
            // An edge of 8 or more that doubled would be off by at least 8, well beyond this
            // tolerance.
            EXPECT_NEAR(halfEdges[axis], wholeEdges[axis], 3.0f) << "axis " << axis;
            // Makes sure there is a blurred edge to compare; two sharp pictures would agree
            // trivially.
            EXPECT_GE(wholeEdges[axis], 8.0f) << "axis " << axis;
        }
        const PictureDifference difference = CompareRgba(whole, half);
        EXPECT_LT(difference.mean, 0.5) << "largest " << difference.largest;
        EXPECT_LE(difference.largest, 24) << "only where the blur is mixed in, at the cube's edges";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A distant object's simpler mesh stays within its pixel bound: the picture
// barely changes, while the far sphere is drawn with fewer triangles.
TEST_F(RendererGl, DistantMeshLevelsKeepTheShape) {
    // A reference into the store, so the changes made in the loop reach the next frame without
    // being written back.
    CSceneObject& sphere = store.nodes[1].objects[1];
    sphere.meshIndex = CResourceManager::Instance().GetMesh("MESHES/sphere.obj");
    const CMesh& mesh = *CResourceManager::Instance().meshes[std::size_t(sphere.meshIndex)];
    // Level 0 is the full mesh, so at least one simpler level has to exist for the far case.
    ASSERT_GE(mesh.levels.size(), 2u);
    store.nodes[1].aabbHalf = {200, 200, 200};
    const struct {
        const char* name;
        float distance;  // along the view, from the target
        bool simpler;
    } cases[] = {{"near: the full mesh", 0.0f, false}, {"far: a simpler level", -60.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Mat4 view = camera.UpdateView();
        // The third row of the view's rotation points from the target towards the eye, so a
        // distance of -60 moves the sphere 60 units further away along the line of sight.
        const Vec3 back{view.m[0][2], view.m[1][2], view.m[2][2]};
        // Clears the previous round's translation and scale before new ones are written.
        sphere.modelMatrix = Mat4::Identity();
        for (int a = 0; a < 3; ++a) sphere.modelMatrix.m[a][a] = 4.0f;
        sphere.modelMatrix.m[3][0] = back.x * c.distance;
        sphere.modelMatrix.m[3][1] = back.y * c.distance;
        sphere.modelMatrix.m[3][2] = back.z * c.distance;
        // A bound of 0 pixels gives the reference picture with the full mesh; the bound of 1 below
        // is the setting under test.
        renderer.levelPixelError = 0.0f;
        Frame();
        const std::vector<unsigned char> full = ReadPicture(renderer.PostFrameBuffer(0).framebuffer, kWidth, kHeight);
        renderer.levelPixelError = 1.0f;
        Frame();
        ASSERT_EQ(renderer.Batcher().batches.size(), 1u);
        EXPECT_EQ(renderer.Batcher().batches[0].level > 0, c.simpler);
        const std::vector<unsigned char> levelled =
            ReadPicture(renderer.PostFrameBuffer(0).framebuffer, kWidth, kHeight);
        int differing = 0, covered = 0;
        for (std::size_t i = 0; i < full.size(); i += 4) {
            // The red channel alone is enough, as sky and sphere differ strongly in it.
            differing += std::abs(int(full[i]) - int(levelled[i])) > 24;
            covered += Pixel{full[i], full[i + 1], full[i + 2]}.Reddish();
        }
        // Guards the next bound: with hardly any sphere on screen, a tenth of its area would say
        // little.
        EXPECT_GT(covered, 100);
        // For 1000 covered pixels, up to 104 may differ; the 4 leaves room when the sphere is
        // small.
        EXPECT_LE(differing, covered / 10 + 4) << "at most the outline moves, by about a pixel";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// At a reduced scale the chain works on smaller buffers and its last pass
// stretches the picture over the whole window: the cube stays where it was,
// as large, with the sky around it.
TEST_F(RendererGl, ReducedSceneScaleFillsTheWindowWithTheSamePicture) {
    const auto redBox = [](const std::vector<unsigned char>& picture) {
        // The bounds start inside out, so a picture without red returns 800, -1, 600, -1, which
        // cannot pass for a box near the full one.
        int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* p = &picture[(std::size_t(y) * kWidth + std::size_t(x)) * 4];
                if (!Pixel{p[0], p[1], p[2]}.Reddish()) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        return std::array<int, 4>{minX, maxX, minY, maxY};
    };
    for (int mode : {0, 3}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        renderer.msaaMode = mode;
        Frame();
        const std::array<int, 4> full = redBox(ReadPicture(0, kWidth, kHeight));
        // Takes effect on the buffers at once, as the size checks before the next Frame show.
        renderer.SetSceneScale(0.5f);
        // Nothing of the full-size frame may stand in for the stretched one.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(renderer.PostFrameBuffer(0).width, kWidth / 2);
        EXPECT_EQ(renderer.BlendFrameBuffer().width, kWidth / 2);
        EXPECT_EQ(renderer.BlendFrameBuffer().height, kHeight / 2);
        EXPECT_EQ(renderer.MsaaFrameBuffer(std::size_t(mode)).height, kHeight / 2);
        Frame();
        const std::vector<unsigned char> half = ReadPicture(0, kWidth, kHeight);
        const std::array<int, 4> reduced = redBox(half);
        // One pixel at half scale covers two in the window, so 3 allows little more than a single
        // step.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(reduced[i], full[i], 3) << "edge " << i;
        // The pixel indices of the four corners: 0, 799, 479200 and 479999.
        for (std::size_t corner : {std::size_t(0), std::size_t(kWidth - 1), (std::size_t(kHeight) - 1) * kWidth,
                                   std::size_t(kHeight) * kWidth - 1}) {
            const unsigned char* p = &half[corner * 4];
            EXPECT_TRUE((Pixel{p[0], p[1], p[2]}.Near(kSky, 12))) << "sky in every corner of the window";
        }
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWidth) << "the window's viewport for what comes next";
        // The scale would outlast this case in the shared renderer, and the next mode needs a
        // full-size reference.
        renderer.SetSceneScale(1.0f);
        EXPECT_EQ(renderer.PostFrameBuffer(0).width, kWidth);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Draws the cube twice and then an empty store, to see the block cache first hold one entry and
// then let it go.
TEST_F(RendererGl, NothingIsKeptForObjectsThatLeftTheView) {
    Frame();
    EXPECT_EQ(renderer.ObjectBlocks().Size(), 1u);
    // Another running counter, so it is the equality after the second frame that counts, not the
    // value.
    const long long writes = renderer.FrameBlocks().Writes();
    Frame();
    EXPECT_EQ(renderer.FrameBlocks().Writes(), writes) << "an unchanged frame rewrites no block";
    store.nodes.clear();  // as when a node is evicted from the store
    Frame();
    EXPECT_EQ(renderer.VisibleObjectCount(), 0);
    // The entry goes during the frame itself, with no call from the case to remove it.
    EXPECT_EQ(renderer.ObjectBlocks().Size(), 0u);
}

}  // namespace

// Sets up what the cases share, in an order that matters: window and GL context, GLEW, DevIL, the
// run-time files, then the renderer that loads them. The renderer lives in this function, so
// sharedRenderer is valid as long as the tests run.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no window, so it works without a display too. It must come after
    // InitGoogleTest, which parses the flag.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    // A return code of its own lets the caller tell a skipped run from a failed one.
    if (!testing_support::DisplayAvailable()) return testing_support::kSkipReturnCode;
    InitWindowSystem(argc, argv);
    OpenViewerWindow("render_gl_tests");
    // GLEW can look up the GL functions only once a context exists, and the renderer's start-up
    // needs them.
    if (!InitGlew()) return 1;
    ilInit();
    iluInit();
    // Comes after ilInit, because it saves PNG files, and before Init, because the shaders are
    // among the files it puts in place.
    PrepareRuntimeFolder();
    // Wraps just the construction, Init and the first Reshape, so startLog holds the start-up
    // messages and nothing from the cases.
    testing::internal::CaptureStdout();
    CRenderer renderer;
    sharedRenderer = &renderer;
    renderer.Init();
    renderer.Reshape(800, 600);
    startLog = testing::internal::GetCapturedStdout();
    const int result = testing_support::RunAllTestsGuarded();
    // Steps out of the folder before deleting it, so that the process is not left in a directory
    // that no longer exists.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(runtimeFolder);
    // The driver keeps its context's memory to the end; leave as the viewer does.
    EndProcess(result);
}
