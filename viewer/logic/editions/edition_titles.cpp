/*
 * Builds the window titles of two editions in a fixed stack buffer, then passes them through
 * CutUtf8 with the title's byte limit.
 */
#include "editions/edition_titles.h"

#include "title/title_text.h"

#include <cstdio>

namespace {

// The precision of %.*s must be an int, and it bounds the read, so a view needs no terminating
// zero.
int Width(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

std::string FormatTitle08(const TitleState08& state) {
    // One table holds three groups in a row: entries 0 to 4, 5 to 7 and 8 to 10. Changing a
    // group's size shifts the offsets after it.
    const std::string_view msaa = TitleName(kTitleNames08.data(), 5, state.msaaMode);
    const std::string_view post = TitleName(kTitleNames08.data() + 5, 3, state.postMode);
    const std::string_view culling = TitleName(kTitleNames08.data() + 8, 3, state.cullingMode);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "vexo8: [%i FPS] [%.*s] [%.*s] [\u043e\u043f\u0442\u0438\u043c\u0438\u0437\u0430\u0446\u0438\u044f: "
                  "%.*s][\u041e\u0431\u044a\u0435\u043a\u0442\u043e\u0432 = %i / %i]",
                  state.framesPerSecond, Width(msaa), msaa.data(), Width(post), post.data(), Width(culling),
                  culling.data(), state.objectsVisible, state.objectsTotal);
    return CutUtf8(buffer, kMaxTitleBytes);
}

std::string FormatTitle06(int framesPerSecond, int uboUpdateCount) {
    char buffer[256];
    std::snprintf(
        buffer, sizeof buffer,
        "vexo6: [%i FPS][\u043a\u043e\u043b\u0438\u0447\u0435\u0441\u0442\u0432\u043e "
        "\u043e\u0431\u043d\u043e\u0432\u043b\u0435\u043d\u0438\u0439 \u0431\u0443\u0444\u0435\u0440\u043e\u0432 "
        "UBO = %i]",
        framesPerSecond, uboUpdateCount);
    return CutUtf8(buffer, kMaxTitleBytes);
}
