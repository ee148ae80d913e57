#pragma once
// A line of text as quads of a glyph atlas, in window pixels: the pure part of
// drawing the status line (the atlas itself is rasterised by the GL side).
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

// The code points of UTF-8 text; a malformed or cut sequence gives U+FFFD once
// per byte it spoils, so no byte is read past the end.
std::vector<char32_t> DecodeUtf8(std::string_view text);

struct Glyph {
    int atlasX = 0, atlasY = 0;     // top-left texel of its bitmap in the atlas
    int width = 0, height = 0;      // bitmap size in texels (= pixels)
    int bearingX = 0, bearingY = 0; // from the pen to the bitmap's left edge and top (up)
    int advance = 0;                // pen movement in pixels
};

struct GlyphAtlas {
    int width = 0, height = 0;  // texels
    int lineHeight = 0;         // pixels from one baseline to the next
    int ascent = 0;             // pixels above the baseline
    std::map<char32_t, Glyph> glyphs;
    // Drawn for code points the atlas lacks; it should hold '?' at least.
    char32_t fallback = U'?';
};

// One corner of a quad: window pixels (x right, y up from the bottom) and atlas
// coordinates (0..1, v down from the atlas's top row).
struct TextVertex {
    float x, y, u, v;
};

struct TextLayout {
    std::vector<TextVertex> vertices;  // two triangles per drawn glyph
    int width = 0;                     // pen advance of the whole line, pixels
};

// The line with its baseline at (x, baseline); blanks advance without a quad.
TextLayout LayOutLine(std::string_view utf8, const GlyphAtlas& atlas, int x, int baseline);
