#include "display_check.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace testing_support {

bool DisplayAvailable() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        std::printf("skipped: no X display (DISPLAY is not set); run under xvfb-run, or use ./test\n");
        return false;
    }
    // Kept open to the end: an X server whose last client leaves resets, and
    // the window's own connection, made a moment later, would then fail.
    static Display* const display = XOpenDisplay(name);
    if (display == nullptr) {
        std::printf("skipped: the X display '%s' cannot be opened; run under xvfb-run, or use ./test\n", name);
        return false;
    }
    return true;
}

}  // namespace testing_support
