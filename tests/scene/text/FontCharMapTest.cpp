/*
 * Checks character-map fonts, in which a texture is cut into equal cells and consecutive character
 * codes are given to the cells row by row from a first code. A font is made from a texture, an
 * image file or a property list; createFontAtlas() then builds the letter definitions, which the
 * tests read back by character. Requests through FontAtlasCache are judged by which pointers are
 * shared and by how getAtlasCount() moves. The content scale has to be set before the font is
 * made, since cells are laid out over the texture's size in points.
 */
#include "kumo/scene/text/FontCharMap.h"

#include "scene/FontTestSupport.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/FontAtlasCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kumo::test {
namespace {

class FontCharMapTest : public FontResources {
protected:
    // Makes an opaque white texture of the given pixel size, stored under key. The image is
    // released once addImage() has returned, and the texture is handed back without a reference
    // for the caller, so tests do not release it.
    Texture2D* rawTexture(const std::string& key, int width, int height) {
        // Both sides are widened before they are multiplied, so the byte count is worked out in
        // size_t: 256 x 64 at four bytes a pixel is 65536.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xFF);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, false));
        Texture2D* texture = textures()->addImage(image, key);
        image->release();
        return texture;
    }

    void writeCharMapPlist(const std::string& name, const std::string& body) {
        writeResource(name, plistText(body));
    }
};

// Every definition of a 256 x 64 map with 16 x 32 cells from "0" (48), as worked out by hand.
TEST_F(FontCharMapTest, EveryWholeCellIsADefinitionRowByRow) {
    Texture2D* texture = rawTexture("map", 256, 64);
    FontCharMap* font = FontCharMap::create(texture, 16, 32, 48);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getFont(), font);
    EXPECT_EQ(atlas->getTexture(0), texture);
    EXPECT_FLOAT_EQ(atlas->getCommonLineHeight(), 32.0f);
    // 256 / 16 = 16 columns and 64 / 32 = 2 rows make 32 cells, so the codes run from 48 to 79.
    EXPECT_EQ(atlas->getLetterCount(), 32u);

    const struct {
        char16_t code;
        float u;
        float v;
    } cells[] = {{48, 0, 0}, {50, 32, 0}, {63, 240, 0}, {64, 0, 32}, {79, 240, 32}};
    // Code 50 has index 2, so U is 2 * 16 = 32. 63 has index 15 and ends the first row, 64 has
    // index 16 and starts the second at V = 32, and 79 is the last cell.
    for (const auto& cell : cells) {
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(cell.code, def)) << static_cast<int>(cell.code);
        EXPECT_EQ(def.utf16Char, cell.code);
        EXPECT_FLOAT_EQ(def.U, cell.u) << static_cast<int>(cell.code);
        EXPECT_FLOAT_EQ(def.V, cell.v) << static_cast<int>(cell.code);
        EXPECT_FLOAT_EQ(def.width, 16.0f);
        EXPECT_FLOAT_EQ(def.height, 32.0f);
        EXPECT_FLOAT_EQ(def.offsetX, 0.0f);
        EXPECT_FLOAT_EQ(def.offsetY, 0.0f);
        EXPECT_EQ(def.xAdvance, 16);
        EXPECT_EQ(def.textureID, 0);
        EXPECT_TRUE(def.validDefinition);
    }
    // The codes directly below and above the range 48 to 79 must have no definition.
    FontLetterDefinition def;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(47, def));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(80, def));
    atlas->release();
}

TEST_F(FontCharMapTest, ContentScaleSetsCellsInPointsAndAdvanceInPixels) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    // 256 x 64 pixels are 128 x 32 points: one row of eight 16 x 32 cells.
    FontCharMap* font = FontCharMap::create(rawTexture("map", 256, 64), 16, 32, 65);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    EXPECT_EQ(atlas->getLetterCount(), 8u);
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'H', def));
    // H is 72, seven after the first code 65, so its cell starts at 7 * 16 = 112 points.
    EXPECT_FLOAT_EQ(def.U, 112.0f);
    // The advance is the cell width of 16 points times the scale of 2.
    EXPECT_EQ(def.xAdvance, 32);
    atlas->release();
}

TEST_F(FontCharMapTest, CellsThatAreNotPositiveAreRefused) {
    Texture2D* texture = rawTexture("map", 64, 64);
    // The image exists, so a null result for digits.png is due to the cell size and not to a
    // missing file.
    ASSERT_TRUE(writeSolidPng(resource("digits.png"), 64, 64));
    const std::size_t before = FontAtlasCache::getAtlasCount();
    const struct {
        int width;
        int height;
    } cells[] = {{0, 16}, {16, 0}, {0, 0}, {-8, 16}, {16, -8}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(testing::Message() << cell.width << " x " << cell.height);
        EXPECT_EQ(FontCharMap::create(texture, cell.width, cell.height, 48), nullptr);
        EXPECT_EQ(FontCharMap::create("digits.png", cell.width, cell.height, 48), nullptr);
        EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(texture, cell.width, cell.height, 48), nullptr);
        EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("digits.png", cell.width, cell.height, 48), nullptr);
    }
    // The cast selects the texture overload, which a bare nullptr would not do clearly.
    EXPECT_EQ(FontCharMap::create(static_cast<Texture2D*>(nullptr), 16, 16, 48), nullptr);
    // A refused request must not leave an entry behind in the cache.
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before);
}

TEST_F(FontCharMapTest, KerningIsAllZeros) {
    FontCharMap* font = FontCharMap::create(rawTexture("map", 64, 64), 16, 16, 48);
    ASSERT_NE(font, nullptr);
    // A count of -1 cannot be mistaken for a result, so the 4 below must have been written by the
    // call.
    int letters = -1;
    // The caller owns the returned array, and unique_ptr<int[]> frees it with delete[].
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF16(u"0123", letters));
    ASSERT_NE(kerning, nullptr);
    EXPECT_EQ(letters, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(kerning[i], 0);
    }
    // Empty text gives no array, but the count is still written and replaces the earlier 4.
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", letters), nullptr);
    EXPECT_EQ(letters, 0);
}

TEST_F(FontCharMapTest, PropertyListGivesTheImageBesideItAndCellsInPoints) {
    ASSERT_TRUE(writeSolidPng(resource("fonts/digits.png"), 240, 64));
    writeCharMapPlist("fonts/digits.plist",
                      "<key>textureFilename</key><string>digits.png</string>\n"
                      "<key>itemWidth</key><integer>24</integer>\n"
                      "<key>itemHeight</key><integer>64</integer>\n"
                      "<key>firstChar</key><integer>48</integer>");
    // The list gives its cell in pixels, so at scale 2 the 24 x 64 cell reads back as 12 x 32
    // points.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontCharMap* font = FontCharMap::create("fonts/digits.plist");
    ASSERT_NE(font, nullptr);
    // The list names only digits.png; the texture must be the one cached for that name in the
    // list's own directory, fonts/.
    EXPECT_EQ(font->getTexture(), textures()->getTextureForKey(resource("fonts/digits.png")));
    EXPECT_EQ(font->getItemWidth(), 12);
    EXPECT_EQ(font->getItemHeight(), 32);
    EXPECT_EQ(font->getStartChar(), 48);
    FontAtlas* atlas = font->createFontAtlas();
    // 120 x 32 points: ten cells of 12 x 32.
    EXPECT_EQ(atlas->getLetterCount(), 10u);
    FontLetterDefinition nine;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'9', nine));
    // The code of 9 is 57, index 9 from 48, and 9 * 12 = 108.
    EXPECT_FLOAT_EQ(nine.U, 108.0f);
    atlas->release();
}

TEST_F(FontCharMapTest, BrokenPropertyListsGiveNoFont) {
    // With this image present, the cases that name digits.png can fail only by their cell size.
    ASSERT_TRUE(writeSolidPng(resource("fonts/digits.png"), 64, 64));
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"image missing", "<key>textureFilename</key><string>none.png</string>"
                          "<key>itemWidth</key><integer>8</integer><key>itemHeight</key><integer>8</integer>"},
        {"no image named", "<key>itemWidth</key><integer>8</integer><key>itemHeight</key><integer>8</integer>"},
        {"no cell size", "<key>textureFilename</key><string>digits.png</string>"},
        {"cell size of the wrong kind", "<key>textureFilename</key><string>digits.png</string>"
                                        "<key>itemWidth</key><string>wide</string>"
                                        "<key>itemHeight</key><integer>8</integer>"},
        {"zero height", "<key>textureFilename</key><string>digits.png</string>"
                        "<key>itemWidth</key><integer>8</integer><key>itemHeight</key><integer>0</integer>"},
    };
    for (const auto& c : cases) {
        writeCharMapPlist("fonts/broken.plist", c.body);
        EXPECT_EQ(FontCharMap::create("fonts/broken.plist"), nullptr) << c.name;
    }
    // A cell far larger than the image is no cell at all.
    writeCharMapPlist("fonts/huge.plist", "<key>textureFilename</key><string>digits.png</string>"
                                          "<key>itemWidth</key><real>1e30</real>"
                                          "<key>itemHeight</key><integer>8</integer>");
    // Both outcomes are accepted: no font at all, or a font whose atlas holds no letters. 1e30
    // does not fit in an int, so the width cannot simply be converted.
    if (FontCharMap* huge = FontCharMap::create("fonts/huge.plist")) {
        FontAtlas* atlas = huge->createFontAtlas();
        EXPECT_EQ(atlas->getLetterCount(), 0u);
        atlas->release();
    }
    EXPECT_EQ(FontCharMap::create("fonts/absent.plist"), nullptr);
    writeResource("fonts/garbage.plist", "\x01\x02 not a property list <dict>");
    EXPECT_EQ(FontCharMap::create("fonts/garbage.plist"), nullptr);
}

// The map has 32 / 16 = 2 cells. The low 16 bits of 2147483647 are 0xFFFF, which takes the first
// cell; the next code wraps to 0x0000 and takes the second, at U = 16.
TEST_F(FontCharMapTest, FirstCharacterNearTheIntegerLimitWrapsAt16Bits) {
    FontCharMap* font = FontCharMap::create(rawTexture("map", 32, 16), 16, 16, 2147483647);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0xFFFF, def));
    EXPECT_FLOAT_EQ(def.U, 0.0f);
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(0x0000, def));
    EXPECT_FLOAT_EQ(def.U, 16.0f);
    atlas->release();
}

TEST_F(FontCharMapTest, CacheKeysHoldTheCellsOfEveryForm) {
    Texture2D* texture = rawTexture("map", 64, 64);
    ASSERT_TRUE(writeSolidPng(resource("digits.png"), 64, 64));
    writeCharMapPlist("digits.plist", "<key>textureFilename</key><string>digits.png</string>"
                                      "<key>itemWidth</key><integer>16</integer>"
                                      "<key>itemHeight</key><integer>16</integer>"
                                      "<key>firstChar</key><integer>48</integer>");
    // Counts are compared with this starting value, so the test does not depend on the cache being
    // empty.
    const std::size_t before = FontAtlasCache::getAtlasCount();

    FontAtlas* byTexture = FontAtlasCache::getFontAtlasCharMap(texture, 16, 16, 48);
    FontAtlas* byTextureAgain = FontAtlasCache::getFontAtlasCharMap(texture, 16, 16, 48);
    FontAtlas* byTextureWide = FontAtlasCache::getFontAtlasCharMap(texture, 32, 16, 48);
    FontAtlas* byFile = FontAtlasCache::getFontAtlasCharMap("digits.png", 16, 16, 48);
    FontAtlas* byFileAgain = FontAtlasCache::getFontAtlasCharMap("digits.png", 16, 16, 48);
    FontAtlas* byFileShifted = FontAtlasCache::getFontAtlasCharMap("digits.png", 16, 16, 65);
    FontAtlas* byPlist = FontAtlasCache::getFontAtlasCharMap("digits.plist");
    FontAtlas* byPlistAgain = FontAtlasCache::getFontAtlasCharMap("digits.plist");
    const std::vector<FontAtlas*> all = {byTexture, byTextureAgain, byTextureWide, byFile,
                                         byFileAgain, byFileShifted, byPlist, byPlistAgain};
    // Null results are ruled out first, because two failed requests would compare as equal below.
    for (FontAtlas* atlas : all) {
        ASSERT_NE(atlas, nullptr);
    }
    EXPECT_EQ(byTextureAgain, byTexture);
    EXPECT_NE(byTextureWide, byTexture);
    EXPECT_EQ(byFileAgain, byFile);
    EXPECT_NE(byFileShifted, byFile);
    EXPECT_EQ(byPlistAgain, byPlist);
    // Eight requests leave five atlases: two by texture, two by file and one by property list. The
    // list describes the same image and cells as byFile, yet it has an entry of its own.
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before + 5);

    // Each atlas is what its own request describes.
    FontLetterDefinition def;
    // 64 / 32 = 2 columns and 64 / 16 = 4 rows make 8 cells.
    EXPECT_EQ(byTextureWide->getLetterCount(), 8u);
    // Each 16 x 16 map has 4 * 4 = 16 cells. Starting from 65 it includes A, while starting from
    // 48 it ends at 63, well short of a at 97.
    EXPECT_TRUE(byFileShifted->getLetterDefinitionForChar(u'A', def));
    EXPECT_FALSE(byFile->getLetterDefinitionForChar(u'a', def));
    EXPECT_TRUE(byPlist->getLetterDefinitionForChar(u'0', def));

    // A shared atlas appears twice in the list and is released twice, once for each request that
    // returned it. The cache is back at its starting count only when every request has been
    // matched.
    for (FontAtlas* atlas : all) {
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    }
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(static_cast<Texture2D*>(nullptr), 16, 16, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("missing.png", 16, 16, 48), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap("missing.plist"), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), before);
}

}  // namespace
}  // namespace kumo::test
