/*
 * Checks how a bitmap font described by a .fnt text file becomes a FontFNT, then a FontAtlas, and
 * how the atlas cache shares the result. Each test writes its own small font file, loads it by its
 * resource path and compares what comes out with the numbers in that text. Atlases made directly
 * by a font are released by the test, while those from the cache go back through the cache. The
 * failure cases leave out one ingredient, the line height or the texture, and check what is left
 * behind.
 */
#include "FontTestSupport.h"
#include "kumo/scene/BMFontConfiguration.h"
#include "kumo/scene/FontAtlas.h"
#include "kumo/scene/FontAtlasCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace kumo::test {
namespace {

class FontFNTTest : public FontResources {
protected:
    // Puts a fixed header before `body` and writes the page image beside the .fnt file, since the
    // page is named relative to it.
    void writeFont(const std::string& body) {
        writeResource("fonts/cat.fnt",
                      "info face=\"Cat\" size=32 padding=0,0,0,0\n"
                      "common lineHeight=40 base=30\n"
                      "page id=0 file=\"sheet.png\"\n" +
                          body);
        ASSERT_TRUE(writeSolidPng(resource("fonts/sheet.png"), 64, 64));
    }
};

// Ids 65 and 86 are 'A' and 'V'. Kerning is given for A followed by V, not for the reverse.
const char* const kGlyphs =
    "char id=65 x=8 y=4 width=10 height=12 xoffset=-1 yoffset=3 xadvance=11\n"
    "char id=86 x=20 y=4 width=10 height=12 xoffset=0 yoffset=3 xadvance=10\n"
    "kerning first=65 second=86 amount=-2\n";

TEST_F(FontFNTTest, AtlasTakesDefinitionsFromTheFile) {
    writeFont(kGlyphs);
    // Set before the font is loaded, so that the glyph rectangles below come out in points: pixels
    // divided by 2.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFNT* font = FontFNT::create("fonts/cat.fnt", Vec2(4.0f, 2.0f));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // Not divided by the scale: the file says 40. The offsets and the advance below stay in pixels
    // too.
    EXPECT_FLOAT_EQ(atlas->getCommonLineHeight(), 40.0f);
    EXPECT_EQ(atlas->getTexture(0), textures()->getTextureForKey(resource("fonts/sheet.png")));
    EXPECT_EQ(atlas->getFont(), font);

    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_TRUE(a.validDefinition);
    // x=8 gives 8 / 2 = 4 and the image offset adds 2, so U is 6; y=4 gives 2 plus 1, so V is 3.
    // Width 10 and height 12 become 5 and 6.
    EXPECT_FLOAT_EQ(a.U, 2.0f + 4.0f);  // offset (4, 2) px is (2, 1) pt at scale 2
    EXPECT_FLOAT_EQ(a.V, 1.0f + 2.0f);
    EXPECT_FLOAT_EQ(a.width, 5.0f);
    EXPECT_FLOAT_EQ(a.height, 6.0f);
    EXPECT_FLOAT_EQ(a.offsetX, -1.0f);
    EXPECT_FLOAT_EQ(a.offsetY, 3.0f);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(a.textureID, 0);

    FontLetterDefinition missing;
    // Filled with values a lookup would not leave by chance: a miss clears the flag but leaves the
    // advance as it was.
    missing.validDefinition = true;
    missing.xAdvance = 99;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'Z', missing));
    EXPECT_FALSE(missing.validDefinition);
    EXPECT_EQ(missing.xAdvance, 99);
    // Bitmap fonts have nothing to render on demand.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"AV"));
    atlas->release();
}

TEST_F(FontFNTTest, KerningIsStoredAtTheFirstCharacter) {
    writeFont(kGlyphs);
    FontFNT* font = FontFNT::create("fonts/cat.fnt");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getHorizontalKerningForChars(u'A', u'V'), -2);
    EXPECT_EQ(font->getHorizontalKerningForChars(u'V', u'A'), 0);
    // Starts at -1, so a count that was never written would show.
    int letters = -1;
    // The caller owns the array and frees it with delete[], which unique_ptr<int[]> does. It has
    // one entry per character.
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF16(u"AVA", letters));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(letters, 3);
    // Entry i is the kerning between characters i and i + 1: A-V is -2, V-A has no pair, and the
    // last A has no follower.
    EXPECT_EQ(kerning[0], -2);
    EXPECT_EQ(kerning[1], 0);
    EXPECT_EQ(kerning[2], 0);
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", letters), nullptr);
    EXPECT_EQ(letters, 0);
}

TEST_F(FontFNTTest, LaterDuplicateWinsInTheAtlas) {
    // 65601 is 65536 + 65, so its low 16 bits are those of 'A'. The two entries differ in their
    // advance, 3 and 9, which tells them apart.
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

TEST_F(FontFNTTest, AtlasFailsWithoutLineHeight) {
    // The common line has no lineHeight; page, image and glyph are in order, so that alone makes
    // the atlas fail.
    writeResource("fonts/cat.fnt",
                  "common base=30\npage id=0 file=\"sheet.png\"\n"
                  "char id=65 x=1 y=1 width=2 height=2 xadvance=3\n");
    ASSERT_TRUE(writeSolidPng(resource("fonts/sheet.png"), 8, 8));
    FontFNT* font = FontFNT::create("fonts/cat.fnt");
    ASSERT_NE(font, nullptr);
    // Keeps the font alive across the failed attempt, so that its count can be compared
    // afterwards.
    font->retain();
    const unsigned int before = font->getReferenceCount();
    EXPECT_EQ(font->createFontAtlas(), nullptr);
    EXPECT_EQ(font->getReferenceCount(), before);  // the partly built atlas let go of it
    font->release();
}

TEST_F(FontFNTTest, MissingTextureGivesNoFontButKeepsTheConfiguration) {
    // No image is written for the page. The configuration still loads on its own, with both
    // glyphs, while neither a font nor an atlas can be made from it.
    writeResource("fonts/cat.fnt", std::string("common lineHeight=40\npage id=0 file=\"sheet.png\"\n") + kGlyphs);
    EXPECT_EQ(FontFNT::create("fonts/cat.fnt"), nullptr);
    BMFontConfiguration* cached = FNTConfigLoadFile("fonts/cat.fnt");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->getGlyphEntries().size(), 2u);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("fonts/cat.fnt"), nullptr);
}

TEST_F(FontFNTTest, CacheSharesBitmapFontAtlases) {
    writeFont(kGlyphs);
    // The cache is shared by the whole program, so the counts are compared with what it held
    // before.
    const std::size_t before = FontAtlasCache::getAtlasCount();
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT("fonts/cat.fnt");
    ASSERT_NE(first, nullptr);
    // The key ignores the image offset.
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT("fonts/cat.fnt", Vec2(3.0f, 3.0f));
    EXPECT_EQ(second, first);
    // One reference for each of the two requests; the cache adds none of its own.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before + 1);
    // The first release leaves the atlas cached for the other holder; the second drops the last
    // reference and the entry goes with it. Neither pointer may be used after that.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before + 1);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before);
}

}  // namespace
}  // namespace kumo::test
