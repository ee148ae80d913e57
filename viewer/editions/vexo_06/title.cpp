/*
 * Formats the frame rate and the buffer update count into a window title of limited length.
 */
#include "vexo_06/title.h"

#include "title/title_text.h"

#include <cstdio>

std::string FormatTitle06(int framesPerSecond, int uboUpdateCount) {
    char buffer[256];
    std::snprintf(
        buffer, sizeof buffer,
        "vexo6: [%i FPS][\u043a\u043e\u043b\u0438\u0447\u0435\u0441\u0442\u0432\u043e "
        "\u043e\u0431\u043d\u043e\u0432\u043b\u0435\u043d\u0438\u0439 \u0431\u0443\u0444\u0435\u0440\u043e\u0432 "
        "UBO = %i]",
        framesPerSecond, uboUpdateCount);
    // A Cyrillic letter takes two bytes in UTF-8, so a plain byte cut could split one.
    return CutUtf8(buffer, kMaxTitleBytes);
}
