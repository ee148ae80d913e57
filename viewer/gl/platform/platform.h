#pragma once
// The few calls through which the viewer meets the window system and the clock.
#include "camera/camera.h"

#include <cstdint>
#include <string>

// glutInit with the command line; GLUT removes the options it takes.
void InitWindowSystem(int& argc, char** argv);
// A double-buffered RGBA window with depth, stencil and multisampling and an
// OpenGL 3.3 core context at (300, 100), 800 x 600, with _NET_WM_PID set.
// Closing the window makes glutMainLoop return. An edition that draws its
// scene into framebuffers of its own asks for no window samples: its last
// pass covers whole pixels, and each sample would be written and resolved
// for nothing (on a software rasterizer, a share of every frame).
void OpenViewerWindow(const char* name, bool multisampledWindow = true);

// glewInit with the experimental entry points; on failure writes
// "Glew error: %s\n" to standard error and returns false.
bool InitGlew();

// ilInit, iluInit, ilutInit, in that order.
void InitImageLibrary();

// Sets the title as UTF-8 (WM_NAME and _NET_WM_NAME), cut to 127 bytes at a
// character boundary. Setting the title it already has does nothing.
void SetWindowTitleUtf8(const std::string& title);

// The arrow keys, the right button and the cursor in root-window pixels, read
// from the X server whether or not the window has the focus.
CameraInput ReadCameraInput();

// A monotonic tick counter since process start and its ticks per second.
int64_t ClockTicks();
int64_t ClockFrequency();

// Ends the process with the given code after flushing the console, without
// running global destructors: the network thread may still hold sceneMutex.
[[noreturn]] void EndProcess(int code);
