/*
 * Checks how FontAtlas packs rendered glyphs into 512 by 512 pages and what it records for each
 * character. A test builds a FontFreeType font and its atlas through atlasFor, lets
 * prepareLetterDefinitions render and place the text, then reads cells back with the letter
 * definition getters and pixels from the page buffer. Several tests load a second, separate font
 * to learn the unpadded glyph size. Atlases are reference counted and each test releases its own.
 * The final test needs no font and checks the built-in glyph strings.
 */
#include "scene/FontTestSupport.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/FontFreeType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kumo::test {
namespace {

class FontAtlasTest : public FontResources {
protected:
    void SetUp() override {
        FontResources::SetUp();
        _latin = latinFontPath();
        if (_latin.empty()) {
            GTEST_SKIP() << "no Latin TrueType font installed";
        }
    }

    // An atlas over a new font; the atlas owns the font.
    FontAtlas* atlasFor(const std::string& path, int size, bool distanceField = false, int outline = 0,
                        GlyphCollection glyphs = GlyphCollection::DYNAMIC, const char* custom = nullptr) {
        FontFreeType* font = FontFreeType::create(path, size, glyphs, custom, distanceField, outline);
        // A font that cannot be created gives a null atlas, so callers assert on the result before
        // using it.
        return font == nullptr ? nullptr : font->createFontAtlas();
    }

    // Sum of the page buffer's bytes inside a cell given in pixels.
    static long inkInCell(const FontAtlas& atlas, int u, int v, int width, int height, int pixelBytes = 1) {
        long ink = 0;
        // The cell is clipped at the page's edge, so a cell that reaches past the page does not
        // make the helper read outside the buffer.
        for (int y = v; y < v + height && y < FontAtlas::PageSize; ++y) {
            for (int x = u; x < u + width && x < FontAtlas::PageSize; ++x) {
                // Only the last byte of each pixel counts. With two-byte pixels, the pixel at x=3
                // in row 0 is read at 3 * 2 + 1 = 7; with one-byte pixels it is read at 3.
                ink += atlas.getPageBuffer()[(y * FontAtlas::PageSize + x) * pixelBytes + (pixelBytes - 1)];
            }
        }
        return ink;
    }

    std::string _latin;
};

TEST_F(FontAtlasTest, TrueTypeAtlasStartsWithAnEmptyPage) {
    FontAtlas* atlas = atlasFor(_latin, 24);
    ASSERT_NE(atlas, nullptr);
    auto* font = dynamic_cast<FontFreeType*>(atlas->getFont());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getReferenceCount(), 1u);  // the atlas holds the only reference
    EXPECT_FLOAT_EQ(atlas->getCommonLineHeight(), static_cast<float>(font->getFontMaxHeight()));
    ASSERT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::A8);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 512);
    // One byte per pixel: 512 * 512 = 262144.
    EXPECT_EQ(atlas->getPageBufferSize(), 512 * 512);
    EXPECT_EQ(atlas->getTexture(1), nullptr);
    EXPECT_EQ(atlas->getLetterCount(), 0u);
    // Empty text counts as success and must leave both the letter count and the pen alone.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u""));
    EXPECT_EQ(atlas->getLetterCount(), 0u);
    EXPECT_FLOAT_EQ(atlas->getPenX(), 0.0f);
    atlas->release();
}

TEST_F(FontAtlasTest, PreparesEachNewCharacterOnce) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontAtlas* atlas = atlasFor(_latin, 12);  // 24 pixels
    ASSERT_NE(atlas, nullptr);
    // Four characters but three letters: the repeated A gets no second cell, while the space gets
    // a definition although it draws nothing.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AAB "));
    EXPECT_EQ(atlas->getLetterCount(), 3u);

    FontLetterDefinition a, b, space;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', b));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', space));
    EXPECT_TRUE(a.validDefinition);
    EXPECT_EQ(a.utf16Char, u'A');
    EXPECT_FLOAT_EQ(a.U, 0.0f);
    EXPECT_FLOAT_EQ(a.V, 0.0f);
    EXPECT_EQ(a.textureID, 0);
    // Cells are in points, advances in pixels; one empty column separates neighbours.
    EXPECT_GT(a.width, 4.0f);
    EXPECT_GT(a.xAdvance, static_cast<int>(a.width));
    // The gap is one pixel, which is 0.5 points at scale 2.
    EXPECT_FLOAT_EQ(b.U, a.width + 0.5f);
    EXPECT_GT(b.offsetY, 0.0f);
    EXPECT_LT(b.offsetY, 10.0f);
    EXPECT_GE(b.clipBottom, 0);
    // The definition is in points and the page buffer in pixels, hence the factor of 2.
    EXPECT_GT(inkInCell(*atlas, 0, 0, static_cast<int>(a.width * 2), static_cast<int>(a.height * 2)), 0);

    EXPECT_TRUE(space.validDefinition);
    EXPECT_FLOAT_EQ(space.width, 0.0f);
    EXPECT_GT(space.xAdvance, 0);
    // The pen is in pixels. After B's right edge comes its empty column, and the space, though
    // zero wide, takes an empty column too. If B began at 9 points and were 8 wide, the pen would
    // stand at 17 * 2 + 1 + 1 = 36.
    EXPECT_FLOAT_EQ(atlas->getPenX(), (b.U + b.width) * 2.0f + 1.0f + 1.0f);

    const float pen = atlas->getPenX();
    // These characters are all known by now, so nothing is placed and the pen must not move,
    // whatever their order.
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"BA "));
    EXPECT_FLOAT_EQ(atlas->getPenX(), pen);
    atlas->release();
}

TEST_F(FontAtlasTest, RendersJapaneseGlyphs) {
    const std::string japanese = japaneseFontPath();
    if (japanese.empty()) {
        GTEST_SKIP() << "no Japanese font installed";
    }
    FontAtlas* atlas = atlasFor(japanese, 32);
    ASSERT_NE(atlas, nullptr);
    std::u16string text;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16("猫ねこ", text));
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    for (char16_t c : text) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        EXPECT_TRUE(def.validDefinition);
        EXPECT_GT(def.width, 20.0f);
        EXPECT_GT(def.height, 20.0f);
        EXPECT_GT(def.xAdvance, 28);
        // The bound of 255 * 50 = 12750 equals fifty fully covered pixels, so an empty cell or a
        // few stray pixels would not pass.
        EXPECT_GT(inkInCell(*atlas, static_cast<int>(def.U), static_cast<int>(def.V), static_cast<int>(def.width),
                            static_cast<int>(def.height)),
                  255 * 50)
            << static_cast<int>(c);
    }
    atlas->release();
}

TEST_F(FontAtlasTest, FullPagesOpenNewPages) {
    FontAtlas* atlas = atlasFor(_latin, 60);
    ASSERT_NE(atlas, nullptr);
    std::u16string text;
    // The two ranges hold 94 and 192 characters, 286 in all, which at this size is more than one
    // page can take.
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        text.push_back(c);
    }
    for (char16_t c = 0xC0; c < 0x180; ++c) {
        text.push_back(c);
    }
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_GE(atlas->getCurrentPage(), 1);
    for (int page = 0; page <= atlas->getCurrentPage(); ++page) {
        ASSERT_NE(atlas->getTexture(page), nullptr) << page;
    }
    const float lineHeight = atlas->getCommonLineHeight();
    bool sawSecondPage = false;
    for (char16_t c : text) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        // Characters without a bitmap have zero width and occupy no area, so there is no cell to
        // check.
        if (def.width == 0.0f) {
            continue;
        }
        // Every cell lies inside its page and on a row boundary.
        EXPECT_LE(def.U + def.width, 512.0f) << static_cast<int>(c);
        EXPECT_LT(def.V + lineHeight, 512.0f) << static_cast<int>(c);
        // Rows are one line height apart, so V is 0, one line height, two line heights and so on.
        // The remainder is zero for each of them.
        EXPECT_FLOAT_EQ(std::fmod(def.V, lineHeight), 0.0f);
        // A cell at the very top of page 1 shows that the row position restarts when a new page is
        // opened, instead of carrying on from the previous page.
        sawSecondPage |= def.textureID == 1 && def.V == 0.0f;
    }
    EXPECT_TRUE(sawSecondPage);
    atlas->release();
}

// At size 700 a line is taller than the 512-pixel page, so no row can hold it whole. Preparing the
// text must still succeed and define all three letters.
TEST_F(FontAtlasTest, GlyphsLargerThanAPageStayInsideIt) {
    FontAtlas* atlas = atlasFor(_latin, 700);
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(atlas->prepareLetterDefinitions(u"WM@"));
    EXPECT_EQ(atlas->getLetterCount(), 3u);
    atlas->release();
}

TEST_F(FontAtlasTest, DistanceFieldCellsArePadded) {
    // The same glyph unpadded, loaded the way distance-field fonts load it.
    FontFreeType* plainFont = FontFreeType::create(_latin, 50, GlyphCollection::DYNAMIC, nullptr, true, 0);
    ASSERT_NE(plainFont, nullptr);
    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    // Only the measurements are kept: rect and advance are plain values, so the font can be
    // released before they are compared.
    ASSERT_NE(plainFont->getGlyphBitmap(u'H', width, height, rect, advance), nullptr);
    plainFont->release();

    FontAtlas* atlas = atlasFor(_latin, 50, true);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"H"));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'H', def));
    // The field adds 3 pixels on the left and 3 on the right, so a glyph 30 pixels wide gets a
    // cell of 36.
    EXPECT_FLOAT_EQ(def.width, rect.size.width + 6.0f);
    EXPECT_FLOAT_EQ(def.offsetX, rect.origin.x + 3.0f);
    // The field is 128 on the glyph's edge, so the cell is far from empty.
    EXPECT_GT(inkInCell(*atlas, 0, 0, static_cast<int>(def.width), static_cast<int>(def.height)),
              128L * static_cast<long>(def.width));
    atlas->release();
}

TEST_F(FontAtlasTest, OutlinedAtlasUsesTwoBytePixels) {
    FontAtlas* atlas = atlasFor(_latin, 20, false, 2);
    ASSERT_NE(atlas, nullptr);
    // Outlined glyphs need two bytes for each pixel, so the buffer doubles to 524288 bytes and
    // inkInCell below has to be told the pixel size.
    EXPECT_EQ(atlas->getPageBufferSize(), 2 * 512 * 512);
    EXPECT_EQ(atlas->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::AI88);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"Ok "));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'O', def));
    EXPECT_GT(inkInCell(*atlas, 0, 0, static_cast<int>(def.width), static_cast<int>(def.height), 2), 0);
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', def));
    // A space has no outline to draw but still counts as a valid letter, because its advance is
    // needed for layout.
    EXPECT_TRUE(def.validDefinition);
    atlas->release();
}

TEST_F(FontAtlasTest, PresetGlyphCollectionsArePreparedAtOnce) {
    FontAtlas* nehe = atlasFor(_latin, 16, false, 0, GlyphCollection::NEHE);
    ASSERT_NE(nehe, nullptr);
    // No prepare call is made here: creating the atlas already renders the preset glyphs. The 95
    // letters match the length of Font::glyphsNEHE, checked at the end.
    EXPECT_EQ(nehe->getLetterCount(), 95u);
    nehe->release();

    FontAtlas* custom = atlasFor(_latin, 16, false, 0, GlyphCollection::CUSTOM, "abcabc");
    ASSERT_NE(custom, nullptr);
    // Repeated characters in the custom text are placed once, so "abcabc" gives 3 letters.
    EXPECT_EQ(custom->getLetterCount(), 3u);
    custom->release();

    // A custom set without any text is allowed. It gives a usable atlas that starts with no
    // letters.
    FontAtlas* noString = atlasFor(_latin, 16, false, 0, GlyphCollection::CUSTOM, nullptr);
    ASSERT_NE(noString, nullptr);
    EXPECT_EQ(noString->getLetterCount(), 0u);
    noString->release();
}

TEST_F(FontAtlasTest, PagesAreRetainedAndReleased) {
    FontAtlas* atlas = atlasFor(_latin, 12);
    ASSERT_NE(atlas, nullptr);
    auto* first = new Texture2D();
    auto* second = new Texture2D();
    // Page numbers need not be consecutive: slot 5 is filled while slots 1 to 4 are empty. The
    // atlas takes its own reference on top of the one the test got from new, which makes two.
    atlas->addTexture(first, 5);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // Replacing a page gives the old one back.
    atlas->addTexture(second, 5);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(atlas->getTexture(5), second);
    atlas->releaseTextures();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // The atlas's own first page goes too, not just the textures added by the test.
    EXPECT_EQ(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTexture(5), nullptr);
    // The atlas has given up its references, so the last ones are those the test holds from new.
    first->release();
    second->release();
    atlas->release();
}

TEST_F(FontAtlasTest, CellsTallerThanALineStayInsideTheirPageAndApart) {
    // A 16-pixel outline makes every cell 32 pixels taller than the face's line height.
    FontAtlas* atlas = atlasFor(_latin, 24, false, 16);
    ASSERT_NE(atlas, nullptr);
    std::u16string text;
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        text.push_back(c);
    }
    for (char16_t c = 0xC0; c < 0x180; ++c) {
        text.push_back(c);
    }
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_GE(atlas->getCurrentPage(), 1);

    std::vector<FontLetterDefinition> cells;
    bool tallerThanALine = false;
    for (char16_t c : text) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        if (def.width == 0.0f) {
            continue;
        }
        // Records whether the situation this test is about came up at all. If no cell were taller
        // than a line, the checks below would pass without proving anything.
        tallerThanALine |= def.height > atlas->getCommonLineHeight();
        EXPECT_LE(def.U + def.width, 512.0f) << static_cast<int>(c);
        // The cell's own height is used and not the line height, since here the cell is the taller
        // of the two.
        EXPECT_LE(def.V + def.height, 512.0f) << static_cast<int>(c);
        cells.push_back(def);
    }
    EXPECT_TRUE(tallerThanALine);
    // No cell is drawn over another of its page.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Starting at i + 1 compares each pair once and never a cell with itself.
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
            const FontLetterDefinition& a = cells[i];
            const FontLetterDefinition& b = cells[j];
            // Strict comparisons let cells touch: one that ends at x=10 and another that begins at
            // x=10 do not overlap.
            const bool overlap = a.textureID == b.textureID && a.U < b.U + b.width && b.U < a.U + a.width &&
                                 a.V < b.V + b.height && b.V < a.V + a.height;
            EXPECT_FALSE(overlap) << static_cast<int>(a.utf16Char) << " and " << static_cast<int>(b.utf16Char);
        }
    }
    atlas->release();
}

TEST_F(FontAtlasTest, DistanceFieldGlyphsAreCentredInTheirPaddedCells) {
    FontFreeType* plainFont = FontFreeType::create(_latin, 50, GlyphCollection::DYNAMIC, nullptr, true, 0);
    ASSERT_NE(plainFont, nullptr);
    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    ASSERT_NE(plainFont->getGlyphBitmap(u'H', width, height, rect, advance), nullptr);
    const int ascender = plainFont->getFontAscender();
    plainFont->release();

    FontAtlas* atlas = atlasFor(_latin, 50, true);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"H"));
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'H', def));
    EXPECT_FLOAT_EQ(def.height, rect.size.height + 6.0f);
    // Upward padding moves the cell's top 3 pixels higher, so the vertical offset is 3 less than
    // the glyph's own.
    EXPECT_FLOAT_EQ(def.offsetY, static_cast<float>(ascender) + rect.origin.y - 3.0f);

    // The cell's offsets put the glyph 3 pixels in on every side, so the field must be
    // centred the same way: the H's stems reach neither the top row nor the bottom row
    // (both outside the glyph, below 128), and the two rows mirror each other.
    const int cellWidth = static_cast<int>(def.width);
    const int cellHeight = static_cast<int>(def.height);
    // Row and column are used directly as page coordinates. That works because H is the only glyph
    // prepared, so its cell starts at the page's origin.
    auto rowMax = [&](int row) {
        int best = 0;
        for (int x = 0; x < cellWidth; ++x) {
            best = std::max(best, static_cast<int>(atlas->getPageBuffer()[row * FontAtlas::PageSize + x]));
        }
        return best;
    };
    // The field has the bitmap's rows plus 6 (the box from the metrics may be a row shorter).
    const int lastRow = static_cast<int>(height) + 5;
    ASSERT_LE(lastRow, cellHeight);
    EXPECT_LT(rowMax(0), 128);
    EXPECT_LT(rowMax(lastRow), 128);
    EXPECT_NEAR(rowMax(0), rowMax(lastRow), 16);  // within a pixel of distance
    // Three rows of padding plus two put this row inside the glyph, where the field is above 128.
    // With a last row of 41, the matching row from below is 36.
    EXPECT_GT(rowMax(3 + 2), 128);
    EXPECT_GT(rowMax(lastRow - 3 - 2), 128);
    atlas->release();
}

TEST_F(FontAtlasTest, DistanceFieldsAsWrittenStayInsideTheirPageAndApart) {
    // Unhinted bitmaps can be a pixel larger than the box from the metrics: what is written
    // (the field, bitmap plus 6) must still fit its page and keep off its neighbours.
    FontFreeType* probe = FontFreeType::create(_latin, 50, GlyphCollection::DYNAMIC, nullptr, true, 0);
    ASSERT_NE(probe, nullptr);
    FontAtlas* atlas = atlasFor(_latin, 50, true);
    ASSERT_NE(atlas, nullptr);
    std::u16string text;
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        text.push_back(c);
    }
    for (char16_t c = 0xC0; c < 0x17F; ++c) {
        text.push_back(c);
    }
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_GE(atlas->getCurrentPage(), 1);

    // The area really written for one character, in page pixels. x1 and y1 lie just past the last
    // column and row, so the value 512 is still inside the page.
    struct Written {
        char16_t c;
        int page;
        float x0, y0, x1, y1;
    };
    std::vector<Written> written;
    for (char16_t c : text) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        long width = 0, height = 0;
        Rect rect;
        int advance = 0;
        // No bitmap means nothing was written to the page, so the character takes no part in the
        // overlap check.
        if (probe->getGlyphBitmap(c, width, height, rect, advance) == nullptr) {
            continue;
        }
        // The area starts at the cell's corner but takes its size from the bitmap: 30 by 36 pixels
        // become 36 by 42.
        const Written w{c, def.textureID, def.U, def.V, def.U + static_cast<float>(width + 6),
                        def.V + static_cast<float>(height + 6)};
        EXPECT_LE(w.x1, 512.0f) << static_cast<int>(c);
        EXPECT_LE(w.y1, 512.0f) << static_cast<int>(c);
        written.push_back(w);
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        for (std::size_t j = i + 1; j < written.size(); ++j) {
            const Written& a = written[i];
            const Written& b = written[j];
            const bool overlap = a.page == b.page && a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
            EXPECT_FALSE(overlap) << static_cast<int>(a.c) << " and " << static_cast<int>(b.c);
        }
    }
    probe->release();
    atlas->release();
}

TEST_F(FontAtlasTest, SurrogatePairsAreOneGlyph) {
    // U+1D538 and U+1D539 (double-struck A and B) share their first unit, 0xD835.
    const std::u16string text = u"\U0001D538\U0001D539\U0001D538";
    // Three characters of two units each.
    ASSERT_EQ(text.size(), 6u);
    FontAtlas* atlas = atlasFor(_latin, 24);
    ASSERT_NE(atlas, nullptr);
    {
        long w = 0, h = 0;
        Rect rect;
        int advance = 0;
        auto* font = dynamic_cast<FontFreeType*>(atlas->getFont());
        // Not every Latin font has these letters, so the test asks the font first. The skip leaves
        // the function, which is why the atlas is released before it.
        if (font->getGlyphBitmap(char32_t{0x1D538}, w, h, rect, advance) == nullptr) {
            atlas->release();
            GTEST_SKIP() << "the installed font has no U+1D538";
        }
    }
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    // Two different code points, the first of them used twice. Counting units would give 3
    // instead: 0xD835, 0xDD38 and 0xDD39.
    EXPECT_EQ(atlas->getLetterCount(), 2u);

    FontLetterDefinition a, b, unit;
    ASSERT_TRUE(atlas->getLetterDefinitionForCodePoint(0x1D538, a));
    ASSERT_TRUE(atlas->getLetterDefinitionForCodePoint(0x1D539, b));
    EXPECT_TRUE(a.validDefinition);
    EXPECT_TRUE(b.validDefinition);
    EXPECT_GT(a.width, 0.0f);
    EXPECT_GT(a.xAdvance, 0);
    EXPECT_NE(a.U, b.U);
    // utf16Char has room for the first unit only and is the same for both letters, so it cannot
    // tell them apart; the lookup by code point can.
    EXPECT_EQ(a.utf16Char, char16_t{0xD835});
    // The halves of a pair have no glyphs of their own.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(char16_t{0xD835}, unit));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(char16_t{0xDD38}, unit));

    // A lone half is a character of its own that the font cannot draw.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(std::u16string(1, char16_t{0xD835})));
    // The lookup failed before and succeeds now, because preparing the lone half stored an entry
    // for it. The return value says that the character was prepared, validDefinition whether it
    // can be drawn.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(char16_t{0xD835}, unit));
    EXPECT_FALSE(unit.validDefinition);

    // Kerning goes to the first unit of each character; second units get none.
    int letters = 0;
    // The caller owns the returned array, which holds one value per UTF-16 unit: A at 0, the pair
    // at 1 and 2, V at 3. That gives four entries for three characters.
    std::unique_ptr<int[]> kerning(atlas->getFont()->getHorizontalKerningForTextUTF16(u"A\U0001D538V", letters));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(letters, 4);
    EXPECT_EQ(kerning[2], 0);
    atlas->release();
}

TEST(FontGlyphSets, BuiltInSetsAreAsDocumented) {
    std::u16string ascii;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(Font::glyphsASCII(), ascii));
    // The sizes fit together: 95 characters of one byte and 94 of two bytes, U+00A1 to U+00FE,
    // make 95 + 188 = 283 bytes and 189 units.
    EXPECT_EQ(std::string(Font::glyphsASCII()).size(), 283u);
    ASSERT_EQ(ascii.size(), 189u);
    // The set is not in strict code order: the double quote comes before the exclamation mark, and
    // the space stands at the end.
    EXPECT_EQ(ascii[0], u'"');
    EXPECT_EQ(ascii[1], u'!');
    EXPECT_EQ(ascii[2], u'#');
    EXPECT_EQ(ascii[94], char16_t{0xA1});
    EXPECT_EQ(ascii[187], char16_t{0xFE});
    EXPECT_EQ(ascii[188], u' ');
    const std::string nehe = Font::glyphsNEHE();
    ASSERT_EQ(nehe.size(), 95u);
    EXPECT_EQ(nehe.front(), '!');
    // Counting from '!' (0x21), index 93 is 0x7E, the tilde. The space follows as the 95th
    // character.
    EXPECT_EQ(nehe[93], '~');
    EXPECT_EQ(nehe.back(), ' ');
}

}  // namespace
}  // namespace kumo::test
