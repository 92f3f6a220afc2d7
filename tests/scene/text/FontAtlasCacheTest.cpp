/*
 * Checks how the font atlas cache decides whether two requests share an atlas, and when an atlas
 * leaves the cache. One test looks at the name strings; the others request atlases for an
 * installed Latin font and compare pointers, reference counts and the number of cached atlases.
 * Each successful getFontAtlasTTF adds a reference that must be paired with one releaseFontAtlas,
 * after which the count has to be back at the value noted in SetUp.
 */
#include "scene/FontTestSupport.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/FontAtlasCache.h"
#include "kumo/scene/text/FontFreeType.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

TEST(FontAtlasCacheNames, KeyGrammar) {
    // The name is the path, the glyph set between underscores, "df" for distance fields, then the
    // size. The underscores belong to the glyph set: the value 7 names no set, so -3 directly
    // follows the path and gives "fonts/a.ttf-3".
    const struct {
        GlyphCollection glyphs;
        bool distanceField;
        int size;
        const char* expected;
    } cases[] = {
        {GlyphCollection::DYNAMIC, false, 24, "fonts/a.ttf_DYNAMIC_24"},
        {GlyphCollection::NEHE, false, 12, "fonts/a.ttf_NEHE_12"},
        {GlyphCollection::ASCII, true, 25, "fonts/a.ttf_ASCII_df25"},
        {GlyphCollection::CUSTOM, false, 0, "fonts/a.ttf_CUSTOM_0"},
        {static_cast<GlyphCollection>(7), false, -3, "fonts/a.ttf-3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FontAtlasCache::generateFontName("fonts/a.ttf", c.size, c.glyphs, c.distanceField), c.expected);
    }
}

class FontAtlasCacheTest : public FontResources {
protected:
    // A skip in SetUp keeps the test body from running, so the tests can rely on _latin being a
    // usable path.
    void SetUp() override {
        FontResources::SetUp();
        _latin = latinFontPath();
        if (_latin.empty()) {
            GTEST_SKIP() << "no Latin TrueType font installed";
        }
        // Counts are compared with this baseline, so atlases that are already cached do not
        // disturb the tests.
        _before = FontAtlasCache::getAtlasCount();
    }

    TTFConfig config(int size, bool distanceField = false, int outline = 0) const {
        return TTFConfig(_latin.c_str(), size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    }

    std::string _latin;
    std::size_t _before = 0;
};

TEST_F(FontAtlasCacheTest, SameFontAndSizeShareOneAtlas) {
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(config(24));
    ASSERT_NE(first, nullptr);
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(config(24));
    EXPECT_EQ(second, first);
    // Two requests give a count of two, so the cache itself holds no counted reference. The atlas
    // lives exactly as long as its users do.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before + 1);

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before + 1);
    // first and second are the same object, so it is still valid here. After the next release
    // neither pointer may be used.
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before);

    // A fresh request after the last release builds a new atlas.
    FontAtlas* again = FontAtlasCache::getFontAtlasTTF(config(24));
    ASSERT_NE(again, nullptr);
    // A count of one shows a fresh entry. The address is not compared with the old one, because
    // the allocator may hand out the same memory again.
    EXPECT_EQ(again->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(again));
}

TEST_F(FontAtlasCacheTest, SizeAndOutlineMakeDifferentAtlases) {
    FontAtlas* plain = FontAtlasCache::getFontAtlasTTF(config(24));
    FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(config(24, false, 1));
    FontAtlas* bigger = FontAtlasCache::getFontAtlasTTF(config(30));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    ASSERT_NE(bigger, nullptr);
    EXPECT_NE(plain, outlined);
    EXPECT_NE(plain, bigger);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before + 3);
    for (FontAtlas* atlas : {plain, outlined, bigger}) {
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    }
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before);
}

TEST_F(FontAtlasCacheTest, DistanceFieldsIgnoreTheSizeAndYieldToOutlines) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontAtlas* small = FontAtlasCache::getFontAtlasTTF(config(10, true));
    FontAtlas* large = FontAtlasCache::getFontAtlasTTF(config(40, true));
    ASSERT_NE(small, nullptr);
    // Sizes 10 and 40 end in one atlas, since a distance field is rendered at one fixed size and
    // scaled when drawn. The shared atlas still holds two references, which is why the loop below
    // releases both names.
    EXPECT_EQ(small, large);
    auto* font = dynamic_cast<FontFreeType*>(small->getFont());
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isDistanceFieldEnabled());
    // 25 points at scale 2: the 50-pixel rendering size.
    FontFreeType* reference = FontFreeType::create(_latin, 25, GlyphCollection::DYNAMIC, nullptr, true, 0);
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(font->getFontMaxHeight(), reference->getFontMaxHeight());
    reference->release();

    FontAtlas* outlined = FontAtlasCache::getFontAtlasTTF(config(10, true, 1));
    ASSERT_NE(outlined, nullptr);
    EXPECT_NE(outlined, small);
    // The request asked for both a distance field and an outline; the outline wins and the
    // distance field is switched off.
    EXPECT_FALSE(dynamic_cast<FontFreeType*>(outlined->getFont())->isDistanceFieldEnabled());
    for (FontAtlas* atlas : {small, large, outlined}) {
        EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    }
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before);
}

TEST_F(FontAtlasCacheTest, EverySettingThatChangesTheAtlasIsInTheKey) {
    // Each pair differs in one setting; a shared atlas would serve the second request with
    // glyphs prepared or sized for the first.
    struct Request {
        GlyphCollection glyphs;
        const char* custom;
        float scale;
    };
    const struct {
        const char* name;
        Request first;
        Request second;
    } cases[] = {
        {"glyph set", {GlyphCollection::DYNAMIC, nullptr, 1.0f}, {GlyphCollection::NEHE, nullptr, 1.0f}},
        {"custom glyph text", {GlyphCollection::CUSTOM, "ab", 1.0f}, {GlyphCollection::CUSTOM, "xyz", 1.0f}},
        {"content scale", {GlyphCollection::DYNAMIC, nullptr, 1.0f}, {GlyphCollection::DYNAMIC, nullptr, 2.0f}},
    };
    // The content scale is global and not part of TTFConfig, so it has to be set before each
    // request. The repeated first request therefore comes before the second one, which may change
    // the scale.
    auto request = [&](const Request& r) {
        Director::getInstance()->setContentScaleFactor(r.scale);
        return FontAtlasCache::getFontAtlasTTF(TTFConfig(_latin.c_str(), 20, r.glyphs, r.custom));
    };
    for (const auto& c : cases) {
        FontAtlas* first = request(c.first);
        FontAtlas* same = request(c.first);
        FontAtlas* second = request(c.second);
        ASSERT_NE(first, nullptr) << c.name;
        ASSERT_NE(second, nullptr) << c.name;
        EXPECT_EQ(same, first) << c.name;
        EXPECT_NE(second, first) << c.name;
        for (FontAtlas* atlas : {first, same, second}) {
            EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas)) << c.name;
        }
        // Checked inside the loop, so an atlas left over from one case cannot satisfy a request of
        // the next.
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before) << c.name;
    }

    // What the second request of a pair gets is what it asked for.
    Director::getInstance()->setContentScaleFactor(1.0f);
    FontAtlas* custom = FontAtlasCache::getFontAtlasTTF(TTFConfig(_latin.c_str(), 20, GlyphCollection::CUSTOM, "ab"));
    FontAtlas* other = FontAtlasCache::getFontAtlasTTF(TTFConfig(_latin.c_str(), 20, GlyphCollection::CUSTOM, "xyz"));
    ASSERT_NE(custom, nullptr);
    ASSERT_NE(other, nullptr);
    // If the custom text were missing from the key, the second request would get the first atlas
    // and report 2 letters instead of 3.
    EXPECT_EQ(custom->getLetterCount(), 2u);
    EXPECT_EQ(other->getLetterCount(), 3u);
    FontAtlasCache::releaseFontAtlas(custom);
    FontAtlasCache::releaseFontAtlas(other);
}

TEST_F(FontAtlasCacheTest, FailuresAndForeignAtlases) {
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig(resource("missing.ttf").c_str(), 12)), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), _before);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    FontFreeType* font = FontFreeType::create(_latin, 12, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    FontAtlas* foreign = font->createFontAtlas();
    ASSERT_NE(foreign, nullptr);
    // An atlas that did not come from the cache is refused and its reference count stays
    // untouched, so the test still owns it and releases it itself.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(foreign));
    EXPECT_EQ(foreign->getReferenceCount(), 1u);
    foreign->release();
}

}  // namespace
}  // namespace kumo::test
