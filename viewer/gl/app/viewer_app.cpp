#include "app/viewer_app.h"

#include "app/frame_timing.h"
#include "camera/input_latch.h"
#include "camera/spring_arm.h"
#include "effects/focus.h"
#include "platform/platform.h"
#include "program_info.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "scene/arm_clearance.h"
#include "shader/shader_program.h"
#include "text/status_overlay.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Everything one viewer's main loop keeps between callbacks. RunViewer owns
// it for the process's life and hands it to each callback through the
// window's data pointer (GLUT's callbacks take no arguments of their own).
struct ViewerProgram {
    ViewerProgram(const ViewerHooks& viewerHooks, ViewerContext& viewerContext)
        : hooks(viewerHooks), viewer(viewerContext) {}

    const ViewerHooks hooks;
    ViewerContext& viewer;
    ViewerOptions options;
    FrameRateMeter frameRate;
    IdleTimer idleTimer;
    CameraMotion cameraMotion;
    InputLatch inputLatch;
    SpringArm springArm;
    StatusOverlay statusOverlay;
    StatusLatch statusLatch;
    FocusBlend focusBlend;
    long long framesDrawn = 0;
    // Fixed at the window's size until start-up has asked the driver.
    SceneScale sceneScale{SceneScaleRequest{false, 1.0f}, ""};
    double lastFrameSeconds = -1.0;
};

// Runs step on the program of the current window. The idle callback may come
// while no window is current (the window is going), and asking for its data
// then would end the process.
template <class Step>
void WithProgram(Step step) {
    if (glutGetWindow() == 0) return;
    if (auto* program = static_cast<ViewerProgram*>(glutGetWindowData())) step(*program);
}

void EndAfterLastFrame(const ViewerProgram& app) {
    if (app.options.frames > 0 && app.framesDrawn >= app.options.frames) glutLeaveMainLoop();
}

void Display(ViewerProgram& app) {
    const ViewerHooks& hooks = app.hooks;
    const ViewerOptions& options = app.options;
    ViewerContext& viewer = app.viewer;
    CRenderer& renderer = viewer.renderer;
    if (hooks.buildVisibleList) hooks.buildVisibleList(viewer);
    if (hooks.statusState && options.statusLine) {
        StatusState state;
        state.server = options.serverHost + ":" + std::to_string(options.serverPort);
        hooks.statusState(viewer, state);
        app.statusOverlay.SetText(StatusLine(app.statusLatch.Apply(state)));
    }
    if (options.frames > 0 && app.framesDrawn + 1 == options.frames && !options.screenshot.empty())
        renderer.SaveNextFrame(options.screenshot);
    if (hooks.drawFrame)
        hooks.drawFrame(renderer);
    else
        renderer.DrawFrame();
    ++app.framesDrawn;
    const double now = double(ClockTicks()) / double(ClockFrequency());
    const float aimBefore = app.sceneScale.AimMs();
    const bool rescaled =
        app.lastFrameSeconds >= 0.0 && app.sceneScale.OnFrame(float((now - app.lastFrameSeconds) * 1000.0));
    if (rescaled) renderer.SetSceneScale(app.sceneScale.Scale());
    // The scale's decisions, to tell a slow spell from a machine too slow for the aim.
    if (options.bench && (rescaled || app.sceneScale.AimMs() != aimBefore))
        std::printf("Bench scale: frame %lld, median %.1f ms, aim %.1f -> %.1f ms, scale %.0f %%\n", app.framesDrawn,
                    double(app.sceneScale.LastMedianMs()), double(aimBefore), double(app.sceneScale.AimMs()),
                    double(app.sceneScale.Scale()) * 100.0);
    app.lastFrameSeconds = now;

    app.frameRate.OnFrame(ClockTicks(), ClockFrequency());
    if (hooks.title) SetWindowTitleUtf8(hooks.title(viewer, app.frameRate.Shown()));
    EndAfterLastFrame(app);
}

void Reshape(ViewerProgram& app, int width, int height) {
    ViewerContext& viewer = app.viewer;
    glViewport(0, 0, width, height);
    // A window of height 0 is drawn as if it were 1 pixel high.
    const int aspectHeight = height > 0 ? height : 1;
    viewer.camera.SetProjection(45.0f, static_cast<float>(width) / static_cast<float>(aspectHeight), 1.0f,
                                app.hooks.farPlane);
    if (app.hooks.reshapeRenderer)
        app.hooks.reshapeRenderer(viewer.renderer, width, height);
    else
        viewer.renderer.Reshape(width, height);
}

void Idle(ViewerProgram& app) {
    const ViewerHooks& hooks = app.hooks;
    ViewerContext& viewer = app.viewer;
    float dt = 0.0f;
    if (!app.idleTimer.Step(ClockTicks(), ClockFrequency(), dt)) return;
    UpdateCamera(viewer.camera, dt, app.inputLatch.Apply(ReadCameraInput()), app.cameraMotion);
    CCamera& camera = viewer.camera;
    float clear = camera.distance;
    float centreHit = hooks.farPlane;
    {
        MutexLock lock(viewer.sceneStore.sceneMutex);
        clear = hooks.clearArm ? hooks.clearArm(viewer) : ClearArmLength(viewer.sceneStore.nodes, camera);
        const float arm = app.springArm.Step(clear, camera.distance, dt);
        camera.armLength = arm < camera.distance ? arm : -1.0f;
        camera.UpdateView();
        centreHit = CentreHitDistance(viewer.sceneStore.nodes, camera, kGroundTop, hooks.farPlane);
    }
    viewer.renderer.focusDistance = app.focusBlend.Step(WantedFocus(centreHit, camera.DrawnDistance()), dt);
    viewer.renderer.farBlur = FarBlurWeight(camera.pitch);
    if (hooks.idleStep) {
        hooks.idleStep(viewer);
    } else {
        MutexLock lock(viewer.sceneStore.sceneMutex);
        viewer.sceneStore.networkCamera = viewer.camera;
    }
    glutPostRedisplay();
}

void MouseWheel(ViewerProgram& app, int direction) { ApplyWheel(app.viewer.camera, direction, app.hooks.wheelZoom); }

// Press events reach the focused window (the pointer's, without a window
// manager); the state read at each step covers the rest.
void SpecialKey(InputLatch& inputLatch, int key) {
    switch (key) {
        case GLUT_KEY_LEFT:
            return inputLatch.OnPress(LatchedInput::Left);
        case GLUT_KEY_RIGHT:
            return inputLatch.OnPress(LatchedInput::Right);
        case GLUT_KEY_UP:
            return inputLatch.OnPress(LatchedInput::Up);
        case GLUT_KEY_DOWN:
            return inputLatch.OnPress(LatchedInput::Down);
        default:
            return;
    }
}

void MouseButton(InputLatch& inputLatch, int button, int state) {
    if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN) inputLatch.OnPress(LatchedInput::RightButton);
}

bool IsCloseKey(unsigned char key) { return key == 27 || key == 'q'; }

void Keyboard(ViewerProgram& app, unsigned char key) {
    const ViewerHooks& hooks = app.hooks;
    ViewerContext& viewer = app.viewer;
    // As the window manager's close: the main loop returns and the process ends with code 0.
    if (IsCloseKey(key)) return glutLeaveMainLoop();
    if (hooks.registerKeyboard && hooks.keyboard) hooks.keyboard(viewer, key);
}

EditionOptionSet OptionSet(const ViewerHooks& hooks) {
    return {.sampling = hooks.multisampled,
            .budget = hooks.readsBudget,
            .depthOfField = hooks.drawFrame == nullptr,
            .statusLine = hooks.statusState != nullptr};
}

// Answered before GLUT opens the display, so that it works without one.
void AnswerInfoRequest(const ViewerHooks& hooks, int argc, char** argv) {
    if (PrintInfoRequested(argc, argv, hooks.windowName,
                           ViewerHelpText(hooks.windowName, hooks.summary, OptionSet(hooks)), kViewerValueOptions))
        EndProcess(0);
}

// Hundreds of lines of shader text would bury the console's few lines that
// matter. The log goes to the working directory, or to the temporary folder
// when that is not writable (an installed copy).
void RouteShaderLog(const ViewerHooks& hooks, const ViewerOptions& options) {
    if (options.verbose) return;
    const std::string name = ShaderLogName(hooks.windowName);
    const char* temp = std::getenv("TMPDIR");
    for (const std::string& path : {name, std::string(temp && *temp ? temp : "/tmp") + "/" + name}) {
        if (FILE* log = std::fopen(path.c_str(), "w")) {
            // Complete up to the last step even when the process is killed.
            std::setvbuf(log, nullptr, _IOLBF, 0);
            SetShaderLog(log);
            std::printf("Shader log in %s (--verbose shows it here)\n", path.c_str());
            return;
        }
    }
}

void NetworkThread(const ViewerHooks& hooks) {
    while (hooks.streamStep()) {
    }
}

}  // namespace

void RunViewer(int argc, char** argv, const ViewerHooks& viewerHooks, ViewerContext& context) {
    // Lives until the process ends (this never returns): the callbacks and the
    // network thread use it to the last.
    ViewerProgram app(viewerHooks, context);
    const ViewerHooks& hooks = app.hooks;
    app.cameraMotion.speed = hooks.moveSpeed;
    // Console lines reach pipes and files as they are written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ClockTicks();
    AnswerInfoRequest(hooks, argc, argv);

    // A mistyped option is told before a missing display is.
    std::string error;
    const auto parsed = ParseViewerOptions(argc, argv, error, OptionSet(hooks));
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", hooks.windowName, error.c_str());
        EndProcess(2);
    }
    app.options = *parsed;
    const ViewerOptions& options = app.options;
    if (options.camera) {
        CCamera& camera = context.camera;
        camera.target = {options.camera->targetX, 0.0f, options.camera->targetZ};
        camera.distance = options.camera->distance;
        camera.yaw = options.camera->yaw;
        camera.pitch = options.camera->pitch;
        camera.UpdateView();
        // The network thread's first request is around the start, not the origin.
        // (The store is not shared yet; the lock costs nothing and keeps the rule plain.)
        MutexLock lock(context.sceneStore.sceneMutex);
        context.sceneStore.networkCamera = camera;
    }

    // The console already speaks UTF-8, the encoding of every text here.
    InitWindowSystem(argc, argv);
    RouteShaderLog(hooks, options);

    // The scene's anti-aliasing is in the framebuffers of the modes.
    OpenViewerWindow(hooks.windowName, !hooks.multisampled);
    glutSetWindowData(&app);
    if (!InitGlew()) EndProcess(0);
    std::printf("OpenGL Version = %s\n\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    InitImageLibrary();

    if (hooks.initRenderer)
        hooks.initRenderer(context);
    else
        context.renderer.Init();
    context.renderer.Timer().enabled = options.bench;
    context.renderer.Timer().finish = options.bench && options.passTimes;
    context.renderer.depthOfField = options.depthOfField;
    context.renderer.landscapeOn = hooks.multisampled;
    if (hooks.statusState && options.statusLine) {
        app.statusOverlay.Init();
        context.renderer.SetOverlay(&app.statusOverlay);
    }
    if (hooks.multisampled) {
        const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        context.renderer.sampling = ChooseSampling(options.sampling, glRenderer ? glRenderer : "");
        std::printf("%s\n", context.renderer.sampling.line.c_str());
        app.sceneScale = SceneScale(options.sceneScale, glRenderer ? glRenderer : "");
        std::printf("%s\n", app.sceneScale.Line().c_str());
        context.renderer.SetSceneScale(app.sceneScale.Scale());
    }
    LoadResourcesXml(context.resourcesDocument);
    if (hooks.connect) hooks.connect(context, options);
    context.cullingMode = 2;
    if (hooks.streamStep) std::thread(NetworkThread, std::cref(hooks)).detach();

    glutDisplayFunc([] { WithProgram([](ViewerProgram& p) { Display(p); }); });
    glutReshapeFunc([](int width, int height) { WithProgram([=](ViewerProgram& p) { Reshape(p, width, height); }); });
    glutIdleFunc([] { WithProgram([](ViewerProgram& p) { Idle(p); }); });
    glutMouseWheelFunc(
        [](int, int direction, int, int) { WithProgram([=](ViewerProgram& p) { MouseWheel(p, direction); }); });
    glutMouseFunc([](int button, int state, int, int) {
        WithProgram([=](ViewerProgram& p) { MouseButton(p.inputLatch, button, state); });
    });
    glutSpecialFunc([](int key, int, int) { WithProgram([=](ViewerProgram& p) { SpecialKey(p.inputLatch, key); }); });
    glutKeyboardFunc([](unsigned char key, int, int) { WithProgram([=](ViewerProgram& p) { Keyboard(p, key); }); });
    glutMainLoop();
    if (options.bench)
        for (const std::string& line : context.renderer.Stats().Report()) std::printf("%s\n", line.c_str());
    EndProcess(0);
}
