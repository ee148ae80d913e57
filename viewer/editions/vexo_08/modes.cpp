/*
 * Each known key advances one caller-owned index and wraps it: anti-aliasing goes from 3 to 0,
 * post and culling from 2 to 0.
 */
#include "vexo_08/modes.h"

bool ApplyModeKey08(unsigned char key, int& msaaMode, int& postMode, int& cullingMode) {
    switch (key) {
        case '1':
            msaaMode = (msaaMode + 1) % 4;
            return true;
        case '2':
            postMode = (postMode + 1) % 3;
            return true;
        case '3':
            cullingMode = (cullingMode + 1) % 3;
            return true;
        default:
            return false;
    }
}
