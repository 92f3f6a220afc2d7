/*
 * Checks bitmap fonts described by a .fnt text file and the image page it names. A test writes the
 * files, creates a FontFNT from them, and reads letter definitions from the font's atlas or
 * kerning from the font itself. Other tests cover what remains after a failed creation, and how
 * FontAtlasCache shares atlases by file and image offset. The last one renders a sheet from an
 * installed TrueType font and compares the bitmap font built on it with FreeType's own output.
 */
#include "scene/FontTestSupport.h"
#include "kumo/scene/text/BMFontConfiguration.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/FontAtlasCache.h"
#include "kumo/scene/text/FontFreeType.h"
#include "kumo/platform/Image.h"

#include <gtest/gtest.h>

#include <memory>

namespace kumo::test {
namespace {

class FontFNTTest : public FontResources {
protected:
    // Puts a fixed header before the given glyph and kerning lines and writes the 64 x 64 page
    // beside the file. ASSERT_TRUE leaves only this function, so if the image cannot be written
    // the test is marked as failed but its body carries on.
    void writeFont(const std::string& body) {
        writeResource("fonts/cat.fnt",
                      "info face=\"Cat\" size=32 padding=0,0,0,0\n"
                      "common lineHeight=40 base=30\n"
                      "page id=0 file=\"sheet.png\"\n" +
                          body);
        ASSERT_TRUE(writeSolidPng(resource("fonts/sheet.png"), 64, 64));
    }
};

// Glyphs for A (65) and V (86), with kerning for A followed by V but not for V followed by A.
const char* const kGlyphs =
    "char id=65 x=8 y=4 width=10 height=12 xoffset=-1 yoffset=3 xadvance=11\n"
    "char id=86 x=20 y=4 width=10 height=12 xoffset=0 yoffset=3 xadvance=10\n"
    "kerning first=65 second=86 amount=-2\n";

TEST_F(FontFNTTest, AtlasTakesDefinitionsFromTheFile) {
    writeFont(kGlyphs);
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFNT* font = FontFNT::create("fonts/cat.fnt", Vec2(4.0f, 2.0f));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(atlas->getCommonLineHeight(), 40.0f);
    EXPECT_EQ(atlas->getTexture(0), textures()->getTextureForKey(resource("fonts/sheet.png")));
    EXPECT_EQ(atlas->getFont(), font);

    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_TRUE(a.validDefinition);
    EXPECT_FLOAT_EQ(a.U, 2.0f + 4.0f);  // offset (4, 2) px is (2, 1) pt at scale 2
    EXPECT_FLOAT_EQ(a.V, 1.0f + 2.0f);
    // Cell position and size are turned into points, so 10 x 12 pixels become 5 x 6 at scale 2.
    // Offsets, advance and line height keep the numbers of the file.
    EXPECT_FLOAT_EQ(a.width, 5.0f);
    EXPECT_FLOAT_EQ(a.height, 6.0f);
    EXPECT_FLOAT_EQ(a.offsetX, -1.0f);
    EXPECT_FLOAT_EQ(a.offsetY, 3.0f);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(a.textureID, 0);

    FontLetterDefinition missing;
    // Both fields are preset so that the effect of a failed lookup shows: it clears
    // validDefinition and leaves the advance as it was.
    missing.validDefinition = true;
    missing.xAdvance = 99;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'Z', missing));
    EXPECT_FALSE(missing.validDefinition);
    EXPECT_EQ(missing.xAdvance, 99);
    // Bitmap fonts have nothing to render on demand.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"AV"));
    atlas->release();
}

TEST_F(FontFNTTest, KerningIsStoredAtTheSecondCharacterOfThePair) {
    writeFont(kGlyphs);
    FontFNT* font = FontFNT::create("fonts/cat.fnt");
    ASSERT_NE(font, nullptr);
    // Kerning depends on the order of the pair; the file lists only 65 before 86.
    EXPECT_EQ(font->getHorizontalKerningForChars(u'A', u'V'), -2);
    EXPECT_EQ(font->getHorizontalKerningForChars(u'V', u'A'), 0);
    int letters = -1;
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF16(u"AVA", letters));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(letters, 3);
    // The label moves V (and what follows) by entry 1: the A-V gap shrinks by 2; V-A has none.
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], -2);
    EXPECT_EQ(kerning[2], 0);
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", letters), nullptr);
    EXPECT_EQ(letters, 0);
}

// Two ids with the same low 16 bits fall on one character in the atlas. The entry further down the
// file replaces the earlier one, so the advance is 9 and not 3.
TEST_F(FontFNTTest, LaterDuplicateWinsInTheAtlas) {
    writeFont("char id=65 x=1 y=1 width=2 height=2 xadvance=3\n"
              "char id=65601 x=7 y=7 width=2 height=2 xadvance=9\n");
    FontFNT* font = FontFNT::create("fonts/cat.fnt");
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));  // 65601 & 0xFFFF == 65
    EXPECT_EQ(a.xAdvance, 9);
    atlas->release();
}

// A missing lineHeight does not stop the font from being created; it is createFontAtlas() that
// fails.
TEST_F(FontFNTTest, AtlasFailsWithoutLineHeight) {
    writeResource("fonts/cat.fnt",
                  "common base=30\npage id=0 file=\"sheet.png\"\n"
                  "char id=65 x=1 y=1 width=2 height=2 xadvance=3\n");
    ASSERT_TRUE(writeSolidPng(resource("fonts/sheet.png"), 8, 8));
    FontFNT* font = FontFNT::create("fonts/cat.fnt");
    ASSERT_NE(font, nullptr);
    // This extra reference keeps the font alive through the failed call, so that its count can be
    // read afterwards.
    font->retain();
    const unsigned int before = font->getReferenceCount();
    EXPECT_EQ(font->createFontAtlas(), nullptr);
    EXPECT_EQ(font->getReferenceCount(), before);  // the partly built atlas let go of it
    font->release();
}

// Only the .fnt file is written, so creation fails at the image. The parsed configuration, with
// its two glyphs, must still be obtainable afterwards.
TEST_F(FontFNTTest, MissingTextureGivesNoFontButKeepsTheConfiguration) {
    writeResource("fonts/cat.fnt", std::string("common lineHeight=40\npage id=0 file=\"sheet.png\"\n") + kGlyphs);
    EXPECT_EQ(FontFNT::create("fonts/cat.fnt"), nullptr);
    BMFontConfiguration* cached = FNTConfigLoadFile("fonts/cat.fnt");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getGlyphEntries().size(), 2u);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("fonts/cat.fnt"), nullptr);
}

TEST_F(FontFNTTest, CacheSharesAtlasesOnlyAtTheSameImageOffset) {
    writeFont(kGlyphs);
    const std::size_t before = FontAtlasCache::getAtlasCount();
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT("fonts/cat.fnt");
    ASSERT_NE(first, nullptr);
    // Leaving the offset out and passing zero are the same request, so both return one atlas, held
    // once for each.
    FontAtlas* again = FontAtlasCache::getFontAtlasFNT("fonts/cat.fnt", Vec2(0.0f, 0.0f));
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // The offset moves every cell: that is another atlas.
    FontAtlas* shifted = FontAtlasCache::getFontAtlasFNT("fonts/cat.fnt", Vec2(3.0f, 3.0f));
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted, first);
    FontLetterDefinition plain;
    FontLetterDefinition moved;
    ASSERT_TRUE(first->getLetterDefinitionForChar(u'A', plain));
    ASSERT_TRUE(shifted->getLetterDefinitionForChar(u'A', moved));
    // Both atlases cut the same glyph from the same page, so the cells differ by exactly the
    // offset of (3, 3).
    EXPECT_FLOAT_EQ(moved.U - plain.U, 3.0f);
    EXPECT_FLOAT_EQ(moved.V - plain.V, 3.0f);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before + 2);

    // first and again are one atlas with two references. The first release leaves it in the cache
    // with the count unchanged, and the second lets it go.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before + 2);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(again));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(shifted));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before);
}

TEST_F(FontFNTTest, BitmapFontOfDejaVuMatchesTheTrueTypeFont) {
    const std::string dejaVu = latinFontPath();
    if (dejaVu.empty()) {
        GTEST_SKIP() << "no Latin TrueType font installed";
    }
    const std::u16string characters = u"AVTogy\u00E9";
    RenderedGlyphSheet sheet;
    // Copying the UTF-16 units one by one into UTF-32 is correct only because no character here
    // needs a surrogate pair.
    ASSERT_TRUE(sheet.render(dejaVu, 32, std::u32string(characters.begin(), characters.end())));
    ASSERT_TRUE(writePng(resource("fonts/sheet.png"), sheet.sheetWidth, sheet.sheetHeight, sheet.sheetPixels()));
    writeResource("fonts/dejavu.fnt", sheet.textForm("sheet.png"));

    FontFNT* bitmapFont = FontFNT::create("fonts/dejavu.fnt");
    ASSERT_NE(bitmapFont, nullptr);
    FontAtlas* atlas = bitmapFont->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // Loaded from the same file at the same size, 32, as the sheet, so metrics and pixels can be
    // compared directly without scaling.
    FontFreeType* trueType = FontFreeType::create(dejaVu, 32, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(trueType, nullptr);
    EXPECT_FLOAT_EQ(atlas->getCommonLineHeight(), static_cast<float>(trueType->getFontMaxHeight()));

    Image image;
    ASSERT_TRUE(image.initWithImageFile(resource("fonts/sheet.png")));
    ASSERT_EQ(image.getWidth(), sheet.sheetWidth);
    for (char16_t c : characters) {
        SCOPED_TRACE(static_cast<int>(c));
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(c, def));
        long width = 0;
        long height = 0;
        Rect box;
        int advance = 0;
        const unsigned char* pixels = trueType->getGlyphBitmap(c, width, height, box, advance);
        ASSERT_NE(pixels, nullptr);
        // The engine's own TrueType rendering has the cell size, placement and advance the
        // bitmap font describes.
        EXPECT_FLOAT_EQ(def.width, static_cast<float>(width));
        EXPECT_FLOAT_EQ(def.height, static_cast<float>(height));
        EXPECT_EQ(def.xAdvance, advance);
        EXPECT_FLOAT_EQ(def.offsetX, box.origin.x);
        // The glyph box is measured from the baseline, while a .fnt offset counts down from the
        // top of the line. Adding the ascender brings the box to the same origin.
        EXPECT_FLOAT_EQ(def.offsetY, static_cast<float>(trueType->getFontAscender()) + box.origin.y);
        // And its pixels are those of the sheet's cell.
        long differing = 0;
        for (long row = 0; row < height; ++row) {
            for (long column = 0; column < width; ++column) {
                // The index steps four bytes a pixel, and + 3 picks the alpha byte, which holds
                // the glyph's coverage. With U = 10, V = 2, row 1, column 3 and an image 100 wide
                // it is (3 * 100 + 13) * 4 + 3 = 1255.
                const std::size_t at = (static_cast<std::size_t>(def.V + static_cast<float>(row)) *
                                            static_cast<std::size_t>(image.getWidth()) +
                                        static_cast<std::size_t>(def.U + static_cast<float>(column))) * 4 + 3;
                // Differences are counted and checked once after the loops, so a bad glyph gives
                // one failure and not one for each pixel.
                differing += image.getData()[at] != pixels[row * width + column] ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0);
    }

    // Both fonts put the kerning of a pair on its second character.
    for (const std::u16string& text : {std::u16string(u"AV"), std::u16string(u"TAVo"), std::u16string(u"yTo")}) {
        int bitmapLetters = 0;
        int trueTypeLetters = 0;
        std::unique_ptr<int[]> fromBitmap(bitmapFont->getHorizontalKerningForTextUTF16(text, bitmapLetters));
        std::unique_ptr<int[]> fromTrueType(trueType->getHorizontalKerningForTextUTF16(text, trueTypeLetters));
        // The lengths must agree before the loop, which reads both arrays up to the bitmap font's
        // count.
        ASSERT_EQ(bitmapLetters, trueTypeLetters);
        for (int i = 0; i < bitmapLetters; ++i) {
            EXPECT_EQ(fromBitmap[i], fromTrueType[i]) << i;
        }
    }
    // Without this the comparison above could also pass with two fonts that report no kerning at
    // all.
    EXPECT_LT(bitmapFont->getHorizontalKerningForChars(u'A', u'V'), 0);
    // No atlas was made for trueType, so the test releases the font directly; for the bitmap font
    // it releases the atlas.
    trueType->release();
    atlas->release();
}

}  // namespace
}  // namespace kumo::test
