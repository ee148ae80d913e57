// vexo_06's count of uniform buffer uploads on a real context.
#include <gtest/gtest.h>

#include "vexo_06/constants.h"
#include "vexo_06/direct_frame.h"
#include "render/renderer.h"

#include <memory>

namespace {

// The renderer is shared by the suite while camera and objects are made anew for each test. The
// upload count belongs to the renderer and only adds up, so the expectations are running totals,
// not uploads per frame.
struct UboCount : ::testing::Test {
    static void SetUpTestSuite() {
        testing::internal::CaptureStdout();
        shared = std::make_unique<CRenderer>();
        CRenderer& renderer = *shared;
        renderer.InitDirectLight(kLight06);
        renderer.SetWindowSize(800, 600);
        startLog = testing::internal::GetCapturedStdout();
        // Read before any test draws, since the first frame already raises the count.
        countAtStart = UboUpdateCount(renderer);
    }
    void SetUp() override {
        camera.SetProjection(45.0f, 800.0f / 600.0f, 1.0f, kFarPlane06);
        for (std::int32_t id : {4, 5, 6}) {
            objects[id].id = id;
            objects[id].modelMatrix = Mat4::Translation({float(id), 0.0f, -20.0f});
        }
    }
    static void TearDownTestSuite() { shared.reset(); }
    // Builds the visible list and draws it, in that order, then returns the total so far; the
    // difference between two calls is what the later frame uploaded.
    int Frame() {
        CRenderer& renderer = *shared;
        BuildWholeVisibleList(renderer, camera, kLight06, objects);
        RenderDirectFrame(renderer);
        return UboUpdateCount(renderer);
    }
    static inline std::unique_ptr<CRenderer> shared;
    static inline std::string startLog;
    static inline int countAtStart = 0;
    CCamera camera;
    ObjectMap objects;
};

TEST_F(UboCount, OneBeforeTheFirstFrameThenObjectsPlusOneWhenTheCameraMoves) {
    EXPECT_EQ(countAtStart, 1);
    EXPECT_NE(startLog.find("program status ... 1"), std::string::npos);
    EXPECT_EQ(startLog.find("SkyBox"), std::string::npos) << "only DirectLight is built";
    const int first = Frame();
    // One upload from start-up, one that belongs to no object, and one for each of the three
    // objects: 5 in total.
    EXPECT_EQ(first, 1 + 1 + 3);
    EXPECT_EQ(Frame(), first) << "constant while the camera rests";
    EXPECT_EQ(Frame(), first);
    camera.yaw += 1.0f;
    // A camera move refills all three objects and the one extra buffer, 5 + 4 = 9. The step below
    // adds one for the moved object and one for the new, giving 11.
    EXPECT_EQ(Frame(), first + 3 + 1);
    // A moved object is refilled once, a new one created once.
    objects[5].modelMatrix = Mat4::Translation({50.0f, 0.0f, 0.0f});
    objects[7].id = 7;
    const int before = Frame();
    EXPECT_EQ(before, first + 4 + 2);
    EXPECT_EQ(Frame(), before);
}

TEST_F(UboCount, TheWindowIsClearedToWhite) {
    objects.clear();
    Frame();
    unsigned char pixel[4] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // With no objects nothing covers the pixel near the corner. The sum reaches 765 only if all
    // three channels are 255.
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 3 * 255);
}

}  // namespace
