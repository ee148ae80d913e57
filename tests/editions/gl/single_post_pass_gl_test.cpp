// vexo_08's frame end on a real context: one resolve target, and the pass of
// postMode turning a known picture plain, grey or sepia in the window.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <memory>

#include "vexo_08/single_post_pass.h"
#include "render/renderer.h"

namespace {

using Rgb = std::array<int, 3>;

// One renderer serves the whole suite, built once with its console output kept in startLog for the
// test that counts linked programs. PassOf changes postMode on that shared renderer, so the mode
// stays set for whichever test runs next.
struct SinglePass : ::testing::Test {
    static void SetUpTestSuite() {
        testing::internal::CaptureStdout();
        shared = std::make_unique<CRenderer>();
        shared->SetPostFrameBuffersUsed(1);
        // The argument is one past the last program wanted, which gives the six programs counted
        // below and leaves the blur programs out.
        shared->Init(CRenderer::SepiaPostProcessing + 1);
        shared->Reshape(800, 600);
        startLog = testing::internal::GetCapturedStdout();
    }
    // Destroyed while main still holds the GL context, not during static destruction at process
    // exit.
    static void TearDownTestSuite() { shared.reset(); }
    // The resolve target filled with one colour, then the pass into the window.
    static Rgb PassOf(int postMode) {
        CRenderer& renderer = *shared;
        glBindFramebuffer(GL_FRAMEBUFFER, renderer.PostFrameBuffer(0).framebuffer);
        glViewport(0, 0, 800, 600);
        glClearColor(0.8f, 0.4f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer.postMode = postMode;
        DrawSinglePostPass(renderer);
        unsigned char pixel[4] = {};
        // Nothing has swapped the buffers, so the picture is still in the back buffer. GL_BACK is
        // valid only for the default framebuffer, so the pass must have left the window bound for
        // reading.
        glReadBuffer(GL_BACK);
        glReadPixels(400, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return {pixel[0], pixel[1], pixel[2]};
    }
    static inline std::unique_ptr<CRenderer> shared;
    static inline std::string startLog;
};

void ExpectNear(const Rgb& got, const Rgb& expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 2) << "channel " << i;
}

TEST_F(SinglePass, SixProgramsAndOneResolveTarget) {
    size_t linked = 0;
    // Searching on from at + 1 steps past the match just counted; starting at the same position
    // would find it again without end.
    for (size_t at = startLog.find("program status ... 1"); at != std::string::npos;
         at = startLog.find("program status ... 1", at + 1))
        ++linked;
    EXPECT_EQ(linked, 6u);
    EXPECT_EQ(startLog.find("HorizontalGaussianBlur"), std::string::npos);
    const CRenderer& renderer = *shared;
    EXPECT_NE(renderer.PostFrameBuffer(0).framebuffer, 0u);
    EXPECT_EQ(renderer.PostFrameBuffer(1).framebuffer, 0u);
    EXPECT_EQ(renderer.PostFrameBuffer(2).framebuffer, 0u);
    EXPECT_EQ(renderer.postMode, 0);
}

TEST_F(SinglePass, NormalGreySepia) {
    // The clear colour times 255 is 204, 102, 51. Grey is the weighted sum 0.299 * 204 + 0.587 *
    // 102 + 0.114 * 51, about 127, where a plain mean would give 119 and fall outside the
    // tolerance of 2. Red in sepia is 0.393 * 204 + 0.769 * 102 + 0.189 * 51, about 168. The last
    // call shows that mode 0 brings the plain picture back, and it leaves postMode at the 0 the
    // other test expects.
    ExpectNear(PassOf(0), {204, 102, 51});
    ExpectNear(PassOf(1), {127, 127, 127});
    ExpectNear(PassOf(2), {168, 150, 117});
    ExpectNear(PassOf(0), {204, 102, 51});
}

}  // namespace
