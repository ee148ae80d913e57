#include "app/viewer_app.h"

#include "app/viewer_globals.h"
#include "app/viewer_modes.h"
#include "camera/input_latch.h"
#include "platform/platform.h"
#include "program_info.h"
#include "render/renderer.h"
#include "resources/resource_manager.h"
#include "shader/shader_program.h"
#include "title/title_text.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

ViewerHooks hooks;
ViewerOptions options;
FrameRateMeter frameRate;
IdleTimer idleTimer;
CameraMotion cameraMotion;
InputLatch inputLatch;
long long framesDrawn = 0;

void EndAfterLastFrame() {
    if (options.frames > 0 && framesDrawn >= options.frames) glutLeaveMainLoop();
}

void Display() {
    CRenderer& renderer = CRenderer::Instance();
    if (hooks.buildVisibleList) hooks.buildVisibleList();
    if (options.frames > 0 && framesDrawn + 1 == options.frames && !options.screenshot.empty())
        renderer.screenshotPath = options.screenshot;
    if (hooks.drawFrame)
        hooks.drawFrame();
    else
        renderer.DrawFrame();
    ++framesDrawn;

    frameRate.OnFrame(ClockTicks(), ClockFrequency());
    if (hooks.title) {
        SetWindowTitleUtf8(hooks.title(frameRate.Shown()));
        return EndAfterLastFrame();
    }
    TitleState9 title;
    {
        std::lock_guard lock(sceneMutex);
        title.nodesTotal = nodesTotal;
    }
    title.framesPerSecond = frameRate.Shown();
    title.msaaMode = renderer.msaaMode;
    title.cullingMode = cullingMode;
    title.nodesVisible = nodesVisible;
    title.objectsVisible = renderer.VisibleObjectCount();
    title.objectsTotal = objectsTotal;
    SetWindowTitleUtf8(FormatTitle9(title));
    EndAfterLastFrame();
}

void Reshape(int width, int height) {
    glViewport(0, 0, width, height);
    // A window of height 0 is drawn as if it were 1 pixel high.
    const int aspectHeight = height > 0 ? height : 1;
    camera.SetProjection(45.0f, static_cast<float>(width) / static_cast<float>(aspectHeight), 1.0f, hooks.farPlane);
    if (hooks.reshapeRenderer)
        hooks.reshapeRenderer(width, height);
    else
        CRenderer::Instance().Reshape(width, height);
}

void Idle() {
    float dt = 0.0f;
    if (!idleTimer.Step(ClockTicks(), ClockFrequency(), dt)) return;
    UpdateCamera(camera, dt, inputLatch.Apply(ReadCameraInput()), cameraMotion);
    if (hooks.ingestObjects) {
        hooks.ingestObjects();
    } else {
        std::lock_guard lock(sceneMutex);
        networkCamera = camera;
    }
    glutPostRedisplay();
}

void MouseWheel(int /*wheel*/, int direction, int /*x*/, int /*y*/) { ApplyWheel(camera, direction, hooks.wheelZoom); }

// Press events reach the focused window (the pointer's, without a window
// manager); the state read at each step covers the rest.
void SpecialKey(int key, int /*x*/, int /*y*/) {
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

void MouseButton(int button, int state, int /*x*/, int /*y*/) {
    if (button == GLUT_RIGHT_BUTTON && state == GLUT_DOWN) inputLatch.OnPress(LatchedInput::RightButton);
}

void Keyboard(unsigned char key, int /*x*/, int /*y*/) {
    if (hooks.keyboard)
        hooks.keyboard(key);
    else
        ApplyModeKey9(key, CRenderer::Instance().msaaMode, cullingMode);
}

// Answered before GLUT opens the display, so that it works without one.
void AnswerInfoRequest(int argc, char** argv) {
    switch (FindInfoRequest(argc, argv, kViewerValueOptions)) {
        case InfoRequest::help:
            std::fputs(ViewerHelpText(hooks.windowName, hooks.summary).c_str(), stdout);
            EndProcess(0);
        case InfoRequest::version:
            std::fputs(VersionText(hooks.windowName).c_str(), stdout);
            EndProcess(0);
        case InfoRequest::none:
            break;
    }
}

// Hundreds of lines of shader text would bury the console's few lines that
// matter. The log goes to the working directory, or to the temporary folder
// when that is not writable (an installed copy).
void RouteShaderLog() {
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

void NetworkThread() {
    while (hooks.streamStep()) {
    }
}

}  // namespace

void RunViewer(int argc, char** argv, const ViewerHooks& viewerHooks) {
    hooks = viewerHooks;
    cameraMotion.speed = hooks.moveSpeed;
    // Console lines reach pipes and files as they are written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    ClockTicks();
    AnswerInfoRequest(argc, argv);

    // A mistyped option is told before a missing display is.
    std::string error;
    const auto parsed = ParseViewerOptions(argc, argv, error);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", hooks.windowName, error.c_str());
        EndProcess(2);
    }
    options = *parsed;

    // The console already speaks UTF-8, the encoding of every text here.
    InitWindowSystem(argc, argv);
    RouteShaderLog();

    OpenViewerWindow(hooks.windowName);
    if (!InitGlew()) EndProcess(0);
    std::printf("OpenGL Version = %s\n\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    InitImageLibrary();

    if (hooks.initRenderer)
        hooks.initRenderer();
    else
        CRenderer::Instance().Init();
    if (hooks.multisampled) {
        const auto* glRenderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        CRenderer::Instance().sampling = ChooseSampling(options.sampling, glRenderer ? glRenderer : "");
        std::printf("%s\n", CRenderer::Instance().sampling.line.c_str());
    }
    LoadResourcesXml();
    if (hooks.connect) hooks.connect(options);
    cullingMode = 2;
    if (hooks.streamStep) std::thread(NetworkThread).detach();

    glutDisplayFunc(Display);
    glutReshapeFunc(Reshape);
    glutIdleFunc(Idle);
    glutMouseWheelFunc(MouseWheel);
    glutMouseFunc(MouseButton);
    glutSpecialFunc(SpecialKey);
    if (hooks.registerKeyboard) glutKeyboardFunc(Keyboard);
    glutMainLoop();
    if (options.bench)
        for (const std::string& line : CRenderer::Instance().frameStats.Report()) std::printf("%s\n", line.c_str());
    EndProcess(0);
}
