/*
 * Looks up a name for each mode index, then prints names and counters into one bounded UTF-8 line.
 */
#include "vexo_08/title.h"

#include "title/title_text.h"

#include <cstdio>

namespace {

// The precision of `%.*s` must be an int, and it bounds the read because a string_view need not
// end in a null.
int Width(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

std::string FormatTitle08(const TitleState08& state) {
    const std::string_view msaa = TitleName(kMsaaModeNames.data(), kMsaaModeNames.size(), state.msaaMode);
    const std::string_view post = TitleName(kPostModeNames08.data(), kPostModeNames08.size(), state.postMode);
    const std::string_view culling =
        TitleName(kCullingModeNames08.data(), kCullingModeNames08.size(), state.cullingMode);
    // snprintf writes at most 511 bytes and a terminator here, and counts bytes, not letters: each
    // Cyrillic letter takes two.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "vexo8: [%i FPS] [%.*s] [%.*s] [\u043e\u043f\u0442\u0438\u043c\u0438\u0437\u0430\u0446\u0438\u044f: "
                  "%.*s][\u041e\u0431\u044a\u0435\u043a\u0442\u043e\u0432 = %i / %i]",
                  state.framesPerSecond, Width(msaa), msaa.data(), Width(post), post.data(), Width(culling),
                  culling.data(), state.objectsVisible, state.objectsTotal);
    return CutUtf8(buffer, kMaxTitleBytes);
}
