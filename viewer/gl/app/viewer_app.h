#pragma once
// Every edition's program: start-up in its order, the GLUT callbacks and the loop.
#include "app/viewer_context.h"
#include "app/viewer_options.h"
#include "camera/camera.h"
#include "status/status_line.h"

#include <functional>
#include <string>

// What the streaming side plugs into the main loop; a hook left empty does
// nothing (the idle step then only hands the camera to networkCamera). An
// edition keeps its own state in one object of its main and binds the hooks
// to it.
struct ViewerHooks {
    // Start-up: connect to the server and print its greeting.
    std::function<void(ViewerContext& context, const ViewerOptions& options)> connect;
    // The network thread runs this over and over until it returns false
    // (the connection is gone: nothing more to stream).
    std::function<bool()> streamStep;
    // Idle step after the camera update: the edition's share of it (turn
    // pending records into objects and hand the camera to the network thread,
    // or vexo_06's exchange; default: copy the camera into networkCamera).
    std::function<void(ViewerContext& context)> idleStep;
    // Idle step after the camera update: how much of the camera's arm is clear
    // of buildings (default: the nodes of the scene store, under its lock).
    std::function<float(ViewerContext& context)> clearArm;
    // The status line's state (the link and the town), under whatever lock
    // the edition needs; without it no status line is drawn.
    std::function<bool(ViewerContext& context, StatusState& state)> statusState;
    // Display, first: empty and refill the renderer's visible list.
    std::function<void(ViewerContext& context)> buildVisibleList;

    // The window's and --help's name of the edition.
    const char* windowName = "viewer";
    // What --help says the edition does, a few lines ending in a newline.
    const char* summary = "";
    // The defaults below suit the renderer's own frame and the node stream.
    float farPlane = 400.0f;
    float moveSpeed = 33.3f;
    WheelZoom wheelZoom;
    // Start-up: the renderer's programs and resources (default: all nine and the effects).
    std::function<void(ViewerContext& context)> initRenderer;
    // After the viewport and projection (default: the renderer's framebuffers).
    std::function<void(CRenderer& renderer, int width, int height)> reshapeRenderer;
    // The whole frame with its buffer swap (default: the renderer's DrawFrame).
    std::function<void(CRenderer& renderer)> drawFrame;
    // The title after each frame (default: the window keeps its name).
    std::function<std::string(const ViewerContext& context, int framesPerSecond)> title;
    // The keys besides Esc and q, which always close the window; none without registerKeyboard.
    std::function<void(ViewerContext& context, unsigned char key)> keyboard;
    bool registerKeyboard = true;
    // Whether the edition draws through the multisample framebuffers, and so
    // chooses its texture sampling by the driver (and reads --sampling).
    bool multisampled = true;
    // Whether connect reads --budget (vexo_9's scene store).
    bool readsBudget = true;
};

// Never returns: the process ends with code 0 when the window is closed or
// --frames is reached, with 1 when Resources.xml cannot be loaded.
// The context is the caller's and is used until the process ends.
[[noreturn]] void RunViewer(int argc, char** argv, const ViewerHooks& hooks, ViewerContext& context);
