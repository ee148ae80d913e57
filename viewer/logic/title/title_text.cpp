#include "title/title_text.h"

#include <cstdio>

std::string CutUtf8(std::string text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string_view TitleName(std::string_view const* names, size_t count, int index) {
    if (index < 0 || static_cast<size_t>(index) >= count) return "?";
    return names[index];
}

std::string FormatTitle9(const TitleState9& state) {
    const std::string_view msaa = TitleName(kTitleNames9.data(), 5, state.msaaMode);
    const std::string_view culling = TitleName(kTitleNames9.data() + 5, 3, state.cullingMode);
    char buffer[512];
    std::snprintf(buffer, sizeof buffer,
                  "vexo9: [%i FPS] [%.*s][%.*s] [\u0423\u0437\u043b\u043e\u0432 = %i / %i] "
                  "[\u041e\u0431\u044a\u0435\u043a\u0442\u043e\u0432 = %i / %i]",
                  state.framesPerSecond, static_cast<int>(msaa.size()), msaa.data(), static_cast<int>(culling.size()),
                  culling.data(), state.nodesVisible, state.nodesTotal, state.objectsVisible, state.objectsTotal);
    return CutUtf8(buffer, kMaxTitleBytes);
}
