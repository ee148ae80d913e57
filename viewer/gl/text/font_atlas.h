#pragma once
// The status line's glyphs, rasterised once from a Debian font with FreeType
// into one 8-bit coverage image.
#include "status/text_layout.h"

#include <optional>
#include <string>
#include <vector>

struct FontAtlasImage {
    GlyphAtlas atlas;
    std::vector<unsigned char> coverage;  // width x height, top row first
};

// The fonts looked for, in order (fonts-dejavu-core).
inline constexpr const char* kStatusFontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};

// Printable ASCII, the ellipsis, the em dash and the replacement character
// at pixelSize; nothing when no font file can be read (error says why).
std::optional<FontAtlasImage> RasteriseStatusFont(int pixelSize, std::string& error);
