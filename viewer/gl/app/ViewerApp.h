#pragma once
// The vexo_9 program: start-up in its order, the GLUT callbacks and the loop.
#include "app/ViewerOptions.h"

// What the streaming side plugs into the main loop; a hook left empty does
// nothing (the idle step then only hands the camera to networkCamera).
struct ViewerHooks {
    // Start-up: connect to the server and print its greeting.
    void (*connect)(const ViewerOptions& options) = nullptr;
    // The network thread runs this over and over until it returns false
    // (the connection is gone: nothing more to stream).
    bool (*streamStep)() = nullptr;
    // Idle step after the camera update: turn pending records into objects
    // and copy camera into networkCamera, under sceneMutex.
    void (*ingestObjects)() = nullptr;
    // Display, first: empty and refill the renderer's visible list.
    void (*buildVisibleList)() = nullptr;
};

// Never returns: the process ends with code 0 when the window is closed or
// --frames is reached, with 1 when Resources.xml cannot be loaded.
[[noreturn]] void RunVexo9(int argc, char** argv, const ViewerHooks& hooks);
