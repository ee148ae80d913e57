/*
 * Decodes UTF-8 and turns each code point into two textured triangles, moving a pen along the
 * baseline.
 */
#include "status/text_layout.h"

std::vector<char32_t> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byte(i);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            // The mask keeps the lead byte's payload bits, and each continuation byte adds six
            // more. E2 80 A6 starts with 2, becomes 0x80, then 0x2026.
            extra = 1, cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07;
        } else {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // A sequence cut by the end of the text spoils its lead byte only.
        bool ok = i + std::size_t(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char c = byte(i + std::size_t(k));
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by the number of continuation bytes: C0 80 decodes to 0, which is
        // below the 0x80 a two-byte form must reach.
        ok = ok && cp >= kLeast[extra] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!ok) {
            out.push_back(U'\uFFFD');
            // Only the lead byte is consumed, so a valid character right after it is still found.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += std::size_t(extra) + 1;
    }
    return out;
}

TextLayout LayOutLine(std::string_view utf8, const GlyphAtlas& atlas, int x, int baseline) {
    TextLayout layout;
    // An atlas without an area would make the texture coordinates divide by zero.
    if (atlas.width <= 0 || atlas.height <= 0) return layout;
    const float w = float(atlas.width), h = float(atlas.height);
    int pen = x;
    for (char32_t cp : DecodeUtf8(utf8)) {
        auto it = atlas.glyphs.find(cp);
        if (it == atlas.glyphs.end()) it = atlas.glyphs.find(atlas.fallback);
        // With neither the glyph nor the fallback in the atlas, the character takes no space at
        // all.
        if (it == atlas.glyphs.end()) continue;
        const Glyph& g = it->second;
        if (g.width > 0 && g.height > 0) {
            const float x0 = float(pen + g.bearingX), x1 = x0 + float(g.width);
            // y grows upwards while v grows downwards, so the top edge y1 pairs with v0.
            const float y1 = float(baseline + g.bearingY), y0 = y1 - float(g.height);
            const float u0 = float(g.atlasX) / w, u1 = float(g.atlasX + g.width) / w;
            const float v0 = float(g.atlasY) / h, v1 = float(g.atlasY + g.height) / h;
            // Counter-clockwise, so that back-face culling left on keeps them.
            const TextVertex a{x0, y0, u0, v1}, b{x1, y0, u1, v1}, c{x1, y1, u1, v0}, d{x0, y1, u0, v0};
            layout.vertices.insert(layout.vertices.end(), {a, b, c, a, c, d});
        }
        pen += g.advance;
    }
    layout.width = pen - x;
    return layout;
}
