/*
 * Renders the status line's characters with FreeType and packs them into one coverage image, with
 * a table of where each glyph lies. It takes two passes: the first renders, places and keeps the
 * glyphs while the final height is still unknown, the second copies the kept pixels into the image
 * once that height is fixed. Failures come back as nullopt with error set.
 */
#include "text/font_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace {

struct Library {
    FT_Library handle = nullptr;
    ~Library() {
        if (handle) FT_Done_FreeType(handle);
    }
};
struct Face {
    FT_Face handle = nullptr;
    ~Face() {
        if (handle) FT_Done_Face(handle);
    }
};

std::vector<char32_t> WantedCodePoints() {
    std::vector<char32_t> wanted;
    for (char32_t c = 0x20; c < 0x7F; ++c) wanted.push_back(c);
    for (char32_t c : {U'\u2026', U'\u2014', U'\uFFFD'}) wanted.push_back(c);
    return wanted;
}

}  // namespace

std::optional<FontAtlasImage> RasteriseStatusFont(int pixelSize, std::string& error) {
    // Declared before face and so destroyed after it: a face has to be released while its library
    // still lives.
    Library library;
    if (FT_Init_FreeType(&library.handle) != 0) {
        error = "FreeType did not start";
        return std::nullopt;
    }
    Face face;
    for (const char* file : kStatusFontFiles)
        if (FT_New_Face(library.handle, file, 0, &face.handle) == 0) break;
    if (!face.handle) {
        error = std::string("no font at ") + kStatusFontFiles[0] + " (Debian package fonts-dejavu-core)";
        return std::nullopt;
    }
    FT_Set_Pixel_Sizes(face.handle, 0, FT_UInt(pixelSize));

    // One row of glyphs after another in an atlas 512 wide; grown in height as needed.
    FontAtlasImage out;
    GlyphAtlas& atlas = out.atlas;
    atlas.width = 512;
    // FreeType gives these metrics in 1/64 pixel; the shift drops the fraction, so 960 becomes 15.
    atlas.ascent = int(face.handle->size->metrics.ascender >> 6);
    atlas.lineHeight = int(face.handle->size->metrics.height >> 6);
    struct Bitmap {
        char32_t cp;
        Glyph glyph;
        std::vector<unsigned char> pixels;
    };
    std::vector<Bitmap> bitmaps;
    int x = 1, y = 1, rowHeight = 0;
    for (char32_t cp : WantedCodePoints()) {
        if (FT_Load_Char(face.handle, FT_ULong(cp), FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot slot = face.handle->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Bitmap b{cp, {}, {}};
        b.glyph.width = int(bm.width);
        b.glyph.height = int(bm.rows);
        b.glyph.bearingX = slot->bitmap_left;
        b.glyph.bearingY = slot->bitmap_top;
        b.glyph.advance = int(slot->advance.x >> 6);
        if (b.glyph.width > atlas.width - 2) continue;
        // Leaves an empty texel after each glyph. One 10 wide still fits at x 501 (501 + 10 + 1 =
        // 512); at 502 it starts a new row below the tallest glyph of this one.
        if (x + b.glyph.width + 1 > atlas.width) x = 1, y += rowHeight + 1, rowHeight = 0;
        b.glyph.atlasX = x;
        b.glyph.atlasY = y;
        // The next FT_Load_Char overwrites the slot's bitmap, so the pixels are copied out now,
        // stepping by pitch because a source row can be longer than the glyph is wide.
        for (int r = 0; r < b.glyph.height; ++r)
            for (int c = 0; c < b.glyph.width; ++c)
                b.pixels.push_back(bm.buffer[r * bm.pitch + c]);
        x += b.glyph.width + 1;
        rowHeight = std::max(rowHeight, b.glyph.height);
        bitmaps.push_back(std::move(b));
    }
    // A power of two high, as every texture of the viewer.
    atlas.height = 16;
    while (atlas.height < y + rowHeight + 1) atlas.height *= 2;
    // Zero-filled, so the gaps between glyphs carry no coverage.
    out.coverage.assign(std::size_t(atlas.width) * std::size_t(atlas.height), 0);
    for (const Bitmap& b : bitmaps) {
        for (int r = 0; r < b.glyph.height; ++r)
            std::copy_n(b.pixels.begin() + r * b.glyph.width, b.glyph.width,
                        out.coverage.begin() + std::ptrdiff_t((b.glyph.atlasY + r) * atlas.width + b.glyph.atlasX));
        atlas.glyphs[b.cp] = b.glyph;
    }
    atlas.fallback = atlas.glyphs.count(U'\uFFFD') ? U'\uFFFD' : U'?';
    if (atlas.glyphs.empty()) {
        error = "the font has none of the status line's characters";
        return std::nullopt;
    }
    return out;
}
