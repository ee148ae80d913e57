/*
 * Advances the index belonging to the key and wraps it; '4' gets false here, since the edition's
 * keyboard hook handles it first.
 */
#include "vexo_9/modes.h"

bool ApplyModeKey9(unsigned char key, int& msaaMode, int& cullingMode) {
    switch (key) {
        case '1':
            msaaMode = (msaaMode + 1) % 4;
            return true;
        case '2':
            cullingMode = (cullingMode + 1) % 3;
            return true;
        default:
            return false;
    }
}
