/*
 * Formats a snapshot of modes and counters into one line, each visible count before its total.
 */
#include "vexo_9/title.h"

#include "title/title_text.h"

#include <cstdio>

std::string FormatTitle9(const TitleState9& state) {
    // The names are views, so each is passed to snprintf with its length as an int precision
    // instead of relying on a terminator.
    const std::string_view msaa = TitleName(kMsaaModeNames.data(), kMsaaModeNames.size(), state.msaaMode);
    const std::string_view culling = TitleName(kCullingModeNames.data(), kCullingModeNames.size(), state.cullingMode);
    // A longer line is cut at 511 bytes before kMaxTitleBytes is applied.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "vexo9: [%i FPS] [%.*s][%.*s] [\u0423\u0437\u043b\u043e\u0432 = %i / %i] "
                  "[\u041e\u0431\u044a\u0435\u043a\u0442\u043e\u0432 = %i / %i]",
                  state.framesPerSecond, static_cast<int>(msaa.size()), msaa.data(), static_cast<int>(culling.size()),
                  culling.data(), state.nodesVisible, state.nodesTotal, state.objectsVisible, state.objectsTotal);
    return CutUtf8(buffer, kMaxTitleBytes);
}
