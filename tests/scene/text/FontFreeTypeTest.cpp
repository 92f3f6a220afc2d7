/*
 * Exercises FontFreeType directly, below the labels: refused font data, glyph metrics and
 * coverage, kerning, outlines, distance fields, copying into a page and the lifetime of the
 * library. The fixture finds an installed Latin font first and skips its tests when there is none.
 * Fonts come from open() with one reference, which the test gives back with release(), while
 * outlined bitmaps and distance fields are buffers that the test frees itself.
 */
#include "scene/FontTestSupport.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/FontFreeType.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace kumo::test {
namespace {

class FontFreeTypeTest : public FontResources {
protected:
    void SetUp() override {
        FontResources::SetUp();
        _latin = latinFontPath();
        if (_latin.empty()) {
            GTEST_SKIP() << "no Latin TrueType font installed";
        }
    }

    // A font that the test owns (one reference).
    FontFreeType* open(int size, bool distanceField = false, int outline = 0) {
        return FontFreeType::create(_latin, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    }

    std::string _latin;
};

TEST_F(FontFreeTypeTest, CreateFailsForUnreadableFiles) {
    EXPECT_EQ(FontFreeType::create(resource("none.ttf"), 12, GlyphCollection::DYNAMIC, nullptr), nullptr);
    // This one exists and can be read, so the refusal has to come from parsing it. The empty one
    // below has no bytes to parse at all.
    writeResource("junk.ttf", "this is not a font");
    EXPECT_EQ(FontFreeType::create(resource("junk.ttf"), 12, GlyphCollection::DYNAMIC, nullptr), nullptr);
    writeResource("empty.ttf", "");
    EXPECT_EQ(FontFreeType::create(resource("empty.ttf"), 12, GlyphCollection::DYNAMIC, nullptr), nullptr);
}

TEST_F(FontFreeTypeTest, GlyphBitmapsHaveSaneMetrics) {
    FontFreeType* font = open(32);
    ASSERT_NE(font, nullptr);
    EXPECT_GT(font->getFontMaxHeight(), 32);
    EXPECT_GT(font->getFontAscender(), 20);
    EXPECT_LT(font->getFontAscender(), font->getFontMaxHeight());

    long width = 0;
    long height = 0;
    Rect rect;
    int advance = 0;
    const unsigned char* bitmap = font->getGlyphBitmap(u'H', width, height, rect, advance);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GT(width, 10);
    EXPECT_GT(height, 20);
    EXPECT_FLOAT_EQ(rect.size.width, static_cast<float>(width));
    EXPECT_FLOAT_EQ(rect.size.height, static_cast<float>(height));
    // The y axis of the rect points down from the baseline, so a letter more than 20 pixels tall
    // starts below -20.
    EXPECT_LT(rect.origin.y, -20.0f);  // minus the top bearing
    // An H has a bearing on both sides of its ink, so the pen moves further than the bitmap is
    // wide.
    EXPECT_GT(advance, width);
    int inked = 0;
    for (long i = 0; i < width * height; ++i) {
        inked += bitmap[i] > 128 ? 1 : 0;
    }
    // The stems and the bar must cover more than a fifth of the box: for a 20 x 24 bitmap, more
    // than 96 of the 480 pixels. A blank or garbled bitmap falls short.
    EXPECT_GT(inked, width * height / 5);
    font->release();
}

TEST_F(FontFreeTypeTest, SpacesAndUnmappedCharacters) {
    FontFreeType* font = open(20);
    ASSERT_NE(font, nullptr);
    // Non-zero starting values prove that the call writes the zeros itself when there is no
    // bitmap.
    long width = 7;
    long height = 7;
    Rect rect(1, 2, 3, 4);
    int advance = 0;
    EXPECT_EQ(font->getGlyphBitmap(u' ', width, height, rect, advance), nullptr);
    EXPECT_GT(advance, 0);
    EXPECT_EQ(width, 0);

    // A mapped space has no bitmap but advances. An unmapped character must also overwrite this 5
    // with 0.
    advance = 5;
    EXPECT_EQ(font->getGlyphBitmap(char16_t{0xFFFF}, width, height, rect, advance), nullptr);
    EXPECT_EQ(advance, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FLOAT_EQ(rect.size.width, 0.0f);
    EXPECT_FLOAT_EQ(rect.size.height, 0.0f);
    font->release();
}

TEST_F(FontFreeTypeTest, KerningIsStoredAtTheSecondCharacter) {
    FontFreeType* font = open(40);
    ASSERT_NE(font, nullptr);
    const int av = font->getHorizontalKerningForChars(u'A', u'V');
    if (av == 0) {
        // GTEST_SKIP returns from the test body, so the font has to be released before it.
        font->release();
        GTEST_SKIP() << "the installed font has no kerning for AV";
    }
    EXPECT_LT(av, 0);
    EXPECT_EQ(font->getHorizontalKerningForChars(u'A', char16_t{0xFFFF}), 0);
    int letters = 0;
    // The caller owns the array. Entry i holds the adjustment between characters i - 1 and i, so
    // the first is 0 and the AV pair shows up at index 1.
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF16(u"AV", letters));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(letters, 2);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], av);
    letters = 9;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", letters), nullptr);
    EXPECT_EQ(letters, 0);
    font->release();
}

TEST_F(FontFreeTypeTest, OutlineGrowsWithTheContentScale) {
    // Set before either font is opened, so both work at two pixels a point and the outline of 2
    // becomes 4.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFreeType* plain = open(16);
    FontFreeType* outlined = open(16, false, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_FLOAT_EQ(outlined->getOutlineSize(), 4.0f);

    long plainWidth = 0, plainHeight = 0, width = 0, height = 0;
    Rect plainRect, rect;
    int plainAdvance = 0, advance = 0;
    ASSERT_NE(plain->getGlyphBitmap(u'O', plainWidth, plainHeight, plainRect, plainAdvance), nullptr);
    unsigned char* blend = outlined->getGlyphBitmap(u'O', width, height, rect, advance);
    ASSERT_NE(blend, nullptr);
    // The outline of 4 pixels lies on both sides, which adds 8 to the advance. The bitmap is only
    // asked for 6 more, which leaves room for rounding.
    EXPECT_EQ(advance, plainAdvance + 8);
    EXPECT_GE(width, plainWidth + 6);
    EXPECT_GE(height, plainHeight + 6);
    // Two bytes per pixel: the outline covers the ring around the glyph, the fill only the
    // glyph; the outline reaches further out.
    int outlineInk = 0, fillInk = 0;
    for (long i = 0; i < width * height; ++i) {
        outlineInk += blend[2 * i] > 0 ? 1 : 0;
        fillInk += blend[2 * i + 1] > 0 ? 1 : 0;
    }
    EXPECT_GT(fillInk, 0);
    EXPECT_GT(outlineInk, fillInk);
    std::free(blend);

    // A space still advances when outlined.
    unsigned char* space = outlined->getGlyphBitmap(u' ', width, height, rect, advance);
    // The outline alone accounts for 8, so anything above that is the space's own advance.
    EXPECT_GT(advance, 8);
    std::free(space);
    plain->release();
    outlined->release();
}

TEST_F(FontFreeTypeTest, DistanceFieldOfABlock) {
    // A full 10 x 12 block: the field is 16 x 18 with the block at column 3, row 3.
    const std::vector<unsigned char> block(10 * 12, 255);
    unsigned char* field = FontFreeType::makeDistanceMap(block.data(), 10, 12);
    ASSERT_NE(field, nullptr);
    // The field has a border of 3 on each side, so a row is 10 + 2 x 3 = 16 bytes long.
    auto at = [&](int column, int row) { return static_cast<int>(field[row * 16 + column]); };
    EXPECT_GT(at(7, 8), 160);    // deep inside
    EXPECT_LT(at(0, 8), 128);    // left of the block
    EXPECT_LT(at(15, 8), 128);   // right of it
    EXPECT_LT(at(7, 0), 128);    // above it
    EXPECT_LT(at(7, 17), 128);   // below it
    // The corner is three columns and three rows away from the block, while row 14 is the block's
    // last row (3 + 11) and only three columns away.
    EXPECT_LT(at(0, 17), at(0, 14));  // further out is darker
    EXPECT_GT(at(3, 8), at(2, 8));
    EXPECT_GT(at(7, 3), at(7, 2));
    EXPECT_GT(at(12, 8), at(13, 8));
    EXPECT_GT(at(7, 14), at(7, 15));
    // Opposite edges mirror each other.
    EXPECT_NEAR(at(3, 8), at(12, 8), 2);
    EXPECT_NEAR(at(7, 3), at(7, 14), 2);
    EXPECT_NEAR(at(7, 0), at(7, 17), 2);
    std::free(field);

    // With no ink there is no edge to measure from, and the whole 10 x 10 field stays 0.
    const std::vector<unsigned char> empty(4 * 4, 0);
    field = FontFreeType::makeDistanceMap(empty.data(), 4, 4);
    for (int k = 0; k < 10 * 10; ++k) {
        EXPECT_EQ(field[k], 0);
    }
    std::free(field);
}

TEST_F(FontFreeTypeTest, RenderCharAtClipsToThePage) {
    FontFreeType* font = open(12);
    ASSERT_NE(font, nullptr);
    std::vector<unsigned char> page(512 * 512, 0);
    std::vector<unsigned char> glyph(40 * 30, 200);
    // Only columns 500 to 511 and rows 495 to 511 lie on the page, 12 x 17 of the glyph's 40 x 30.
    // Unclipped, the columns would wrap into the next row and the last rows would run past the
    // buffer.
    font->renderCharAt(page.data(), 500, 495, glyph.data(), 40, 30);
    EXPECT_EQ(page[495 * 512 + 500], 200);
    EXPECT_EQ(page[511 * 512 + 511], 200);
    EXPECT_EQ(page[495 * 512 + 499], 0);
    // Column 600 is off the page, so nothing may be copied. Unclipped, the first byte would land
    // in row 1, column 88.
    font->renderCharAt(page.data(), 600, 0, glyph.data(), 40, 30);
    font->release();
}

TEST_F(FontFreeTypeTest, LibraryOutlivesShutdownWhileFontsRemain) {
    FontFreeType* font = open(12);
    ASSERT_NE(font, nullptr);
    // The open font still needs the library, so glyphs must keep rendering after this call.
    FontFreeType::shutdownFreeType();
    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    EXPECT_NE(font->getGlyphBitmap(u'k', width, height, rect, advance), nullptr);
    font->release();
    // Opening once more after the last font has gone shows that the library can be brought up
    // again.
    FontFreeType* again = open(12);
    ASSERT_NE(again, nullptr);
    again->release();
}

}  // namespace
}  // namespace kumo::test
