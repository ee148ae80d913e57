#include "status/text_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf8, DecodesTheStatusLinesCharactersAndSpoilsNoMoreThanABadSequence) {
    const struct {
        std::string_view text;
        std::u32string expected;
    } cases[] = {
        {"ab", U"ab"},
        {"Loading\xE2\x80\xA6", U"Loading\u2026"},      // the ellipsis
        {"lost \xE2\x80\x94 again", U"lost \u2014 again"},  // the em dash
        {"\xC3\xA9\xF0\x9F\x99\x82", U"\u00E9\U0001F642"},
        {"", U""},
        {"a\xE2\x80", U"a\uFFFD\uFFFD"},  // cut at the end: no read past it
        {"\x80z", U"\uFFFDz"},                      // a stray continuation byte
        {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // a surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"\xE2(x", U"\uFFFD(x"},                    // a lead byte followed by ASCII
    };
    for (const auto& c : cases) {
        const std::vector<char32_t> got = DecodeUtf8(c.text);
        EXPECT_EQ(std::u32string(got.begin(), got.end()), c.expected) << c.text;
    }
}

GlyphAtlas SmallAtlas() {
    GlyphAtlas atlas;
    atlas.width = 64;
    atlas.height = 32;
    atlas.glyphs[U'A'] = {0, 0, 8, 10, 1, 10, 9};
    atlas.glyphs[U' '] = {0, 0, 0, 0, 0, 0, 4};
    atlas.glyphs[U'?'] = {16, 0, 6, 10, 0, 10, 7};
    atlas.glyphs[U'g'] = {32, 8, 7, 12, 1, 8, 8};  // reaches below the baseline
    return atlas;
}

TEST(TextLayout, PlacesEachGlyphAtThePenWithItsBearing) {
    const GlyphAtlas atlas = SmallAtlas();
    const TextLayout line = LayOutLine("A g", atlas, 10, 20);
    ASSERT_EQ(line.vertices.size(), 12u);  // the blank draws nothing
    EXPECT_EQ(line.width, 9 + 4 + 8);
    // 'A': left at pen 10 + bearing 1, top at the baseline + 10.
    EXPECT_EQ(line.vertices[0].x, 11.0f);
    EXPECT_EQ(line.vertices[0].y, 20.0f);
    EXPECT_EQ(line.vertices[2].x, 19.0f);
    EXPECT_EQ(line.vertices[2].y, 30.0f);
    EXPECT_EQ(line.vertices[2].u, 8.0f / 64.0f);
    EXPECT_EQ(line.vertices[2].v, 0.0f);  // the atlas's top row at the glyph's top
    EXPECT_EQ(line.vertices[0].v, 10.0f / 32.0f);
    // 'g' at pen 10 + 9 + 4, its bitmap from 8 above to 4 below the baseline.
    EXPECT_EQ(line.vertices[6].x, 24.0f);
    EXPECT_EQ(line.vertices[6].y, 16.0f);
    EXPECT_EQ(line.vertices[8].y, 28.0f);
}

TEST(TextLayout, UnknownCharactersDrawTheFallbackAndAnEmptyAtlasNothing) {
    const GlyphAtlas atlas = SmallAtlas();
    const TextLayout line = LayOutLine("\xE2\x80\xA6", atlas, 0, 0);
    ASSERT_EQ(line.vertices.size(), 6u);
    EXPECT_EQ(line.vertices[0].u, 16.0f / 64.0f);
    EXPECT_EQ(line.width, 7);
    EXPECT_TRUE(LayOutLine("A", GlyphAtlas{}, 0, 0).vertices.empty());
}

}  // namespace
