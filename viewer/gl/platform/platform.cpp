/*
 * Ties the viewer to GLUT, GLX and Xlib: window and context, library start-up, title, input, clock
 * and process end. The order matters: GLUT is initialised first, then the window is opened with
 * its context, and only then can GLEW and the image library start, since both use that context.
 * Keys and pointer are polled from the X server instead of arriving as GLUT events.
 */
#include "platform/platform.h"

#include "title/title_text.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <IL/il.h>
#include <IL/ilu.h>
#include <IL/ilut.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {
// Read by the first clock call, which start-up makes early.
const auto processStart = std::chrono::steady_clock::now();

std::string currentTitle;
}  // namespace

void InitWindowSystem(int& argc, char** argv) {
    // The defaults go first: glutInit reads -geometry over them.
    glutInitWindowPosition(300, 100);
    glutInitWindowSize(800, 600);
    glutInit(&argc, argv);
}

void OpenViewerWindow(const char* name, bool multisampledWindow) {
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL |
                        (multisampledWindow ? GLUT_MULTISAMPLE : 0u));
    glutInitContextVersion(3, 3);
    glutInitContextProfile(GLUT_CORE_PROFILE);
    // Closing the window makes the main loop return instead of ending the process inside GLUT.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutCreateWindow(name);
    // Window managers and tools find a program's window by its process id.
    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    if (display && window) {
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits, hence the
        // type.
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        XFlush(display);
    }
}

namespace {
void DiscardGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}
}  // namespace

bool InitGlew() {
    // Makes GLEW load entry points even when the extension string does not list them, as in a core
    // profile.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // glewInit asks for the extension string the core profile lacks; that
    // leaves an error behind that is not ours.
    DiscardGlErrors();
    if (result != GLEW_OK) {
        std::fprintf(stderr, "Glew error: %s\n", reinterpret_cast<const char*>(glewGetErrorString(result)));
        std::fflush(stderr);
        return false;
    }
    return true;
}

void InitImageLibrary() {
    ilInit();
    iluInit();
    ilutInit();
    // ilutInit sets fixed-function state a core context refuses.
    DiscardGlErrors();
}

void SetWindowTitleUtf8(const std::string& title) {
    const std::string text = CutUtf8(title, kMaxTitleBytes);
    // An unchanged title causes no X traffic, so setting it after every frame stays cheap.
    if (text == currentTitle) return;
    currentTitle = text;
    glutSetWindowTitle(text.c_str());
    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    if (!display || !window) return;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int length = static_cast<int>(text.size());
    // Written after GLUT has set its own title, so the UTF-8 bytes replace it in both properties.
    XChangeProperty(display, window, XA_WM_NAME, utf8, 8, PropModeReplace, bytes, length);
    XChangeProperty(display, window, netWmName, utf8, 8, PropModeReplace, bytes, length);
    XFlush(display);
}

CameraInput ReadCameraInput() {
    CameraInput input;
    Display* display = glXGetCurrentDisplay();
    if (!display) return input;
    static const KeyCode left = XKeysymToKeycode(display, XK_Left);
    static const KeyCode right = XKeysymToKeycode(display, XK_Right);
    static const KeyCode up = XKeysymToKeycode(display, XK_Up);
    static const KeyCode down = XKeysymToKeycode(display, XK_Down);
    char keys[32];
    XQueryKeymap(display, keys);
    // The keymap holds one bit per keycode: code 113 is bit 1 of byte 14. Code 0 means the
    // keyboard has no such key.
    const auto pressed = [&keys](KeyCode code) { return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0; };
    input.left = pressed(left);
    input.right = pressed(right);
    input.up = pressed(up);
    input.down = pressed(down);

    Window root, child;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // False when the pointer is on another screen; cursor and button then keep CameraInput's
    // defaults.
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask)) {
        input.cursorX = rootX;
        input.cursorY = rootY;
        input.rightButton = (mask & Button3Mask) != 0;
    }
    return input;
}

int64_t ClockTicks() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - processStart)
        .count();
}

// Ticks are nanoseconds, so a difference of 16000000 divided by this is 0.016 seconds.
int64_t ClockFrequency() { return 1000000000; }

void EndProcess(int code) {
    // Every stream, the shader log file too.
    std::fflush(nullptr);
    // Skips exit handlers and static destructors and does not flush stdio itself, so the flush
    // must come first.
    _exit(code);
}
