#include "title/title_text.h"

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
