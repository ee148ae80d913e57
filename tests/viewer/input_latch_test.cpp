// Presses that arrive as events between two camera steps, while the key state
// read at the step no longer shows them.
#include <gtest/gtest.h>

#include "camera/input_latch.h"

namespace {

// How far one step moves the target forward and to the right, in units of speed * dt.
struct Moved {
    float forward = 0, sideways = 0;
};

// Runs one camera step and measures the target's movement along the view's own axes. Dividing by
// speed * dt makes a full step 1 whatever the frame time, so neither may be zero.
Moved Step(CCamera& camera, InputLatch& latch, const CameraInput& state, CameraMotion& motion, float dt) {
    camera.UpdateView();
    const Vec3 before = camera.target;
    // Height is dropped so that forward lies in the ground plane; a camera looking straight down
    // would leave no direction to normalise. The axes are taken before UpdateCamera changes the
    // camera.
    const Vec3 f = Normalise(Vec3{before.x - camera.eye.x, 0.0f, before.z - camera.eye.z});
    // With f = (0, 0, -1) this gives (1, 0, 0), so a positive sideways value means right.
    const Vec3 r{-f.z, 0.0f, f.x};
    UpdateCamera(camera, dt, latch.Apply(state), motion);
    const Vec3 moved = camera.target - before;
    return {Dot(moved, f) / (motion.speed * dt), Dot(moved, r) / (motion.speed * dt)};
}

TEST(InputLatch, ATapBetweenTwoStepsMovesForTheWholeStepOnce) {
    struct Case {
        const char* name;
        std::vector<LatchedInput> presses;
        Moved expected;
    };
    const Case cases[] = {
        {"up", {LatchedInput::Up}, {1, 0}},
        {"down", {LatchedInput::Down}, {-1, 0}},
        {"left", {LatchedInput::Left}, {0, -1}},
        {"right", {LatchedInput::Right}, {0, 1}},
        {"left then right: right wins as when both are held", {LatchedInput::Left, LatchedInput::Right}, {0, 1}},
        {"up pressed twice (auto-repeat)", {LatchedInput::Up, LatchedInput::Up}, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCamera camera;
        CameraMotion motion;
        InputLatch latch;
        const CameraInput released;  // the key is up again when the step reads the state
        const float slowFrame = 0.5f;
        // An idle step comes first, so that the presses fall between two steps.
        Step(camera, latch, released, motion, 0.016f);
        for (LatchedInput press : c.presses) latch.OnPress(press);
        // The state shows no key down, so any movement comes from the latch. A tap counts for the
        // whole 0.5 s, which Step reports as 1.
        const Moved moved = Step(camera, latch, released, motion, slowFrame);
        EXPECT_NEAR(moved.forward, c.expected.forward, 1e-3f);
        EXPECT_NEAR(moved.sideways, c.expected.sideways, 1e-3f);
        const Moved after = Step(camera, latch, released, motion, slowFrame);
        EXPECT_NEAR(after.forward, 0.0f, 1e-6f) << "the latch empties at each step";
        EXPECT_NEAR(after.sideways, 0.0f, 1e-6f);
    }
}

TEST(InputLatch, AHeldKeyMovesAsBeforeWithOrWithoutItsPressEvent) {
    CCamera camera;
    CameraMotion motion;
    InputLatch latch;
    CameraInput held;
    held.up = true;
    // The press event and the held state report the same key in one step; together they must give
    // 1, not 2. The second step has only the state to go on.
    latch.OnPress(LatchedInput::Up);
    EXPECT_NEAR(Step(camera, latch, held, motion, 0.1f).forward, 1.0f, 1e-3f) << "counted once, not twice";
    EXPECT_NEAR(Step(camera, latch, held, motion, 0.1f).forward, 1.0f, 1e-3f) << "the state alone still counts";
}

TEST(InputLatch, AClickBetweenTwoStepsTurnsByThePointersMove) {
    CCamera camera;
    CameraMotion motion;
    InputLatch latch;
    CameraInput state;
    state.cursorX = 400;
    state.cursorY = 300;
    // Gives the camera a pointer position of 400 to measure the next move from.
    Step(camera, latch, state, motion, 0.016f);
    latch.OnPress(LatchedInput::RightButton);
    state.cursorX = 420;  // dragged 20 pixels and let go before the step
    Step(camera, latch, state, motion, 0.5f);
    // The state never reports the button, so the latched press alone lets the 20 pixels turn the
    // camera.
    EXPECT_FLOAT_EQ(camera.yaw, 121.0f);
    state.cursorX = 440;
    // The pointer moves another 20 pixels, but the step before has used up the press, so yaw stays
    // put.
    Step(camera, latch, state, motion, 0.016f);
    EXPECT_FLOAT_EQ(camera.yaw, 121.0f) << "without the button the pointer only moves";
}

}  // namespace
