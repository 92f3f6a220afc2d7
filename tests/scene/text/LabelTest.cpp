/*
 * Covers Label with bitmap fonts, character maps and TrueType fonts. Changes to text or layout
 * settings only mark the label as dirty, and getContentSize() carries out the layout, which is why
 * so many tests call it just before they read letters or quads. Most layout tests use a small grid
 * font with known cells, while the TrueType ones depend on an installed font and skip without it.
 * Atlases are shared through a process-wide cache, so the tests compare its count before and
 * after. The last fixture compares labels made before there was a GL context with ones made
 * afterwards.
 */
#include "scene/LabelTestSupport.h"
#include "graphics/RenderTarget.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLProgramStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/Label.h"
#include "kumo/scene/sprites/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace kumo::test {
namespace {

using LabelTest = LabelResources;

TEST_F(LabelTest, NewLabelUsesTheSystemFontUntilAFontIsSet) {
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12.0f);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_FLOAT_EQ(label->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(label->getAnchorPoint().y, 0.5f);
    label->setString("cat");
    // System font text is one texture, so there are no letter sprites to hand out.
    EXPECT_EQ(label->getLetter(0), nullptr);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = 'cat'>");
}

TEST_F(LabelTest, FactoriesRefuseFontsThatCannotBeLoaded) {
    // The cache is shared, so only the difference matters. A failed load must not leave an entry
    // behind.
    const std::size_t atlases = FontAtlasCache::getAtlasCount();
    EXPECT_EQ(Label::createWithBMFont("fonts/missing.fnt", "cat"), nullptr);
    EXPECT_EQ(Label::createWithTTF("cat", "fonts/missing.ttf", 20), nullptr);
    // A font file that is not a font.
    writeResource("fonts/fake.ttf", "not a font");
    EXPECT_EQ(Label::createWithTTF("cat", "fonts/fake.ttf", 20), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), atlases);

    // A failed font setter falls back to the system font.
    Label* label = gridLabel("cat");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_FALSE(label->setBMFontFilePath("fonts/missing.fnt"));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    // The label lets go of its old font as well: the count was taken before the grid label was
    // made, and it is reached again below.
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), atlases);
}

TEST_F(LabelTest, LabelsShareTheAtlasAndGiveItBack) {
    const std::size_t atlases = FontAtlasCache::getAtlasCount();
    Label* first = gridLabel("A");
    Label* second = gridLabel("B");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas());
    // One reference for each label. Setting the same font again must neither add one nor lose one.
    EXPECT_EQ(first->getFontAtlas()->getReferenceCount(), 2u);
    // Setting the same font again keeps one reference.
    EXPECT_TRUE(first->setBMFontFilePath("fonts/grid.fnt"));
    EXPECT_EQ(first->getFontAtlas()->getReferenceCount(), 2u);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), atlases + 1);
    // The labels are autoreleased, so this destroys both. The last of them to go takes the atlas
    // out of the cache.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), atlases);
}

TEST_F(LabelTest, TextChangesAreDeferredAndSameTextIsNoChange) {
    Label* label = gridLabel("AB");
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isContentDirty());
    // Asking for the size lays the text out: B starts at 10 and its cell is 12 wide, which makes
    // 22. The dirty flag is cleared by it.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 22);
    EXPECT_FALSE(label->isContentDirty());
    label->setString("AB");
    EXPECT_FALSE(label->isContentDirty());
    label->setString("ABA");
    EXPECT_TRUE(label->isContentDirty());
    EXPECT_EQ(label->getStringLength(), 3);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 32);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 3);

    // The unary plus turns each lambda into a plain function pointer, so that the braced list has
    // a single element type.
    for (auto change : {+[](Label* l) { l->setAlignment(TextHAlignment::RIGHT, TextVAlignment::TOP); },
                        +[](Label* l) { l->setDimensions(50, 0); }, +[](Label* l) { l->setLineHeight(33); }}) {
        change(label);
        EXPECT_TRUE(label->isContentDirty());
        // Clears the flag set by the first call. Otherwise the repeated call with the same value
        // could not be seen to change nothing.
        label->getContentSize();
        change(label);
        EXPECT_FALSE(label->isContentDirty());
    }
}

TEST_F(LabelTest, InvalidUTF8IsRefusedAndTheOldTextStays) {
    Label* label = gridLabel("AB");
    ASSERT_NE(label, nullptr);
    const Size before = label->getContentSize();
    ::testing::internal::CaptureStdout();
    // The bytes 0xFF and 0xFE can never occur in UTF-8. The whole text is refused, not just its
    // bad end, and a message goes to standard output.
    label->setString("A\xff\xfe");
    const std::string output = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("not valid UTF-8"), std::string::npos) << output;
    EXPECT_EQ(label->getString(), "AB");
    // The UTF-16 copy, the layout and the quads belong together, so none of them may change when
    // the text is refused.
    EXPECT_EQ(label->getUTF16Text(), u"AB");
    EXPECT_FALSE(label->isContentDirty());
    EXPECT_FLOAT_EQ(label->getContentSize().width, before.width);
    EXPECT_EQ(label->getLetterCount(), 2);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelTest, EmptyTextEmptiesTheLabel) {
    Label* label = gridLabel("AB\nA");
    ASSERT_NE(label, nullptr);
    Sprite* letter = label->getLetter(1);
    ASSERT_NE(letter, nullptr);
    // Keeps the sprite alive beyond the label's own references, so that its parent can still be
    // looked at afterwards.
    letter->retain();
    label->setString("");
    EXPECT_EQ(label->getString(), "");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 0);
    EXPECT_EQ(label->getLetterCount(), 0);
    EXPECT_EQ(label->getStringNumLines(), 0);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(label->getLetter(0), nullptr);
    // The letter handed out earlier is no longer the label's.
    EXPECT_EQ(letter->getParent(), nullptr);
    letter->release();

    // A fixed box keeps its size.
    label->setDimensions(40, 30);
    // With fixed dimensions the size comes from the box, even with no text in it.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 40);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 30);
    // The label must work again after having been empty, with one letter and one quad.
    label->setString("A");
    label->getContentSize();
    EXPECT_EQ(label->getLetterCount(), 1);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 1);
}

TEST_F(LabelTest, QuadsCoverTheGlyphCellsInLabelSpace) {
    Label* label = gridLabel("AB");
    ASSERT_NE(label, nullptr);
    // Without this the layout is still pending and the atlas has no quads to read.
    label->getContentSize();
    TextureAtlas* atlas = label->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 2);
    // B: cell 12 x 10 with its top-left corner at (10, 18); texture x from 10/128.
    const V3F_C4B_T2F_Quad& b = atlas->getQuads()[1];
    EXPECT_FLOAT_EQ(b.tl.vertices.x, 10);
    EXPECT_FLOAT_EQ(b.tl.vertices.y, 18);
    // The bottom-right corner is (10 + 12, 18 - 10), as y points up in label space.
    EXPECT_FLOAT_EQ(b.br.vertices.x, 22);
    EXPECT_FLOAT_EQ(b.br.vertices.y, 8);
    EXPECT_FLOAT_EQ(b.tl.texCoords.u, 10.0f / 128.0f);
    EXPECT_FLOAT_EQ(b.br.texCoords.u, 22.0f / 128.0f);
    EXPECT_EQ(label->getLettersInfo()[1].atlasIndex, 1);
}

TEST_F(LabelTest, ColourAndOpacityReachEveryQuad) {
    Label* label = gridLabel("AB");
    ASSERT_NE(label, nullptr);
    // The grid page has an alpha channel and loads premultiplied: the glyph colours follow
    // the opacity unless told otherwise.
    EXPECT_TRUE(label->isOpacityModifyRGB());
    // Turned off first, so the raw colour can be checked before the multiplied one.
    label->setOpacityModifyRGB(false);
    label->getContentSize();
    // The layout is already done, and no other follows before the check: colour and opacity must
    // be written to the existing quads directly.
    label->setColor(Color3B(255, 100, 0));
    label->setOpacity(128);
    TextureAtlas* atlas = label->getTextureAtlas();
    for (int i = 0; i < 2; ++i) {
        const Color4B& c = atlas->getQuads()[i].tr.colors;
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 100);
        EXPECT_EQ(c.a, 128);
    }
    label->setOpacityModifyRGB(true);
    label->updateColor();
    const Color4B& c = atlas->getQuads()[0].bl.colors;
    EXPECT_EQ(c.r, 128);  // 255 x 128 / 255
    EXPECT_EQ(c.g, 50);   // 100 x 128 / 255, truncated
    EXPECT_EQ(c.a, 128);
    // The colours survive a new layout.
    label->setString("BA");
    // The new layout writes new quads, and these must carry the multiplied colour too, here the 50
    // from the green of 100.
    label->getContentSize();
    EXPECT_EQ(atlas->getQuads()[1].tl.colors.g, 50);

    // A parent's opacity reaches the glyphs through the cascade.
    Node* parent = Node::create();
    parent->setCascadeOpacityEnabled(true);
    parent->addChild(label);
    label->setOpacityModifyRGB(false);
    // Fully opaque by itself, so the displayed opacity is the parent's 102 alone.
    label->setOpacity(255);
    parent->setOpacity(102);
    EXPECT_EQ(label->getDisplayedOpacity(), 102);
    EXPECT_EQ(atlas->getQuads()[0].br.colors.a, 102);
    // The glyphs no longer follow the opacity, so the red stays at 255 while the alpha drops.
    EXPECT_EQ(atlas->getQuads()[0].br.colors.r, 255);
}

TEST_F(LabelTest, LettersDriveTheirQuads) {
    Label* label = gridLabel("A\nB");
    ASSERT_NE(label, nullptr);
    // Indices count the characters of the text, line feeds included, so B is letter 2 here.
    EXPECT_EQ(label->getLetter(1), nullptr);   // the line feed
    EXPECT_EQ(label->getLetter(3), nullptr);   // past the text
    EXPECT_EQ(label->getLetter(-1), nullptr);
    Sprite* b = label->getLetter(2);
    ASSERT_NE(b, nullptr);
    // The sprite is made once and then handed out again, so changes made to it are kept.
    EXPECT_EQ(label->getLetter(2), b);
    EXPECT_EQ(b->getParent(), label);
    // The cell's centre: (0 + 12 / 2, 18 - 10 / 2).
    EXPECT_FLOAT_EQ(b->getPosition().x, 6);
    EXPECT_FLOAT_EQ(b->getPosition().y, 13);

    b->setPosition(Vec2(106, 13));
    // Writes the sprite's new position into its quad. Moved by 100, the left edge goes from 0 to
    // 100 and the right one from 12 to 112.
    b->updateTransform();
    // The quad is looked up through atlasIndex and not through the letter's index, since the line
    // feed has no quad.
    const V3F_C4B_T2F_Quad& quad = label->getTextureAtlas()->getQuads()[label->getLettersInfo()[2].atlasIndex];
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, 100);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 112);

    // A new text whose character at that index is another keeps the sprite on its own quad.
    label->setString("BBA");
    label->getContentSize();
    EXPECT_EQ(b->getParent(), label);
    // Index 2 is now the third visible letter, so its quad has moved on. The sprite has to follow,
    // or it would overwrite its neighbour's.
    EXPECT_EQ(b->getAtlasIndex(), label->getLettersInfo()[2].atlasIndex);
    EXPECT_FLOAT_EQ(b->getTextureRect().size.width, 8);  // now an A
    // A text too short for it lets it go.
    b->retain();
    label->setString("B");
    label->getContentSize();
    EXPECT_EQ(b->getParent(), nullptr);
    b->release();
}

TEST_F(LabelTest, AddChildFromOutsideIsIgnored) {
    Label* label = gridLabel("A");
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    // Counted after the layout, so that children the label makes for itself are not mistaken for
    // ours.
    const auto children = label->getChildrenCount();
    label->addChild(Sprite::create(), 0, 5);
    label->addChild(Sprite::create());
    label->addChild(Sprite::create(), 0, "cat");
    // All three overloads must refuse the sprite, as the label manages its own children.
    EXPECT_EQ(label->getChildrenCount(), children);
}

TEST_F(LabelTest, ChangingTheSystemFontDropsTheAtlas) {
    const std::size_t atlases = FontAtlasCache::getAtlasCount();
    Label* label = gridLabel("A");
    ASSERT_NE(label, nullptr);
    label->setSystemFontName("Helvetica");
    EXPECT_NE(label->getFontAtlas(), nullptr);  // not a change
    // A real change this time. Letters are unavailable straight away, and the atlas has been given
    // back by the time the layout is done.
    label->setSystemFontSize(20);
    EXPECT_EQ(label->getLetter(0), nullptr);
    label->getContentSize();
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(FontAtlasCache::getAtlasCount(), atlases);
}

TEST_F(LabelTest, WrapWidthOfTheFactoryAndOfTheBox) {
    Label* label = gridLabel("ab ab", 30);
    ASSERT_NE(label, nullptr);
    // The factory's third argument. At 30 the two words no longer fit side by side, so the text
    // takes two lines.
    EXPECT_EQ(label->getMaxLineWidth(), 30u);
    label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 2);
    // The box's width is the wrap width.
    label->setDimensions(100, 0);
    // Setting the box replaces the factory's 30 with 100, which has room for both words.
    EXPECT_EQ(label->getMaxLineWidth(), 100u);
    label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 1);
    // The text is broken afresh from the original, so the line feed from the first wrap is gone
    // and the space is back.
    EXPECT_EQ(label->getUTF16Text(), u"ab ab");
}

TEST_F(LabelTest, CharMapCellsAreFixedWidthGlyphs) {
    ASSERT_TRUE(writeSolidPng(resource("digits.png"), 40, 20));
    Label* label = Label::create();
    // The 40 x 20 picture holds a single row of four cells, for the characters 0 to 3.
    ASSERT_TRUE(label->setCharMap("digits.png", 10, 20, '0'));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
    EXPECT_FLOAT_EQ(label->getLineHeight(), 20);
    label->setString("3102");
    const Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(size.width, 40);
    EXPECT_FLOAT_EQ(size.height, 20);
    ASSERT_EQ(label->getLetterCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const Label::LetterInfo& info = label->getLettersInfo()[static_cast<std::size_t>(i)];
        EXPECT_FLOAT_EQ(info.position.x, 10.0f * static_cast<float>(i));
        // The position is the top-left corner of a cell, so y equals the line height, not 0.
        EXPECT_FLOAT_EQ(info.position.y, 20);
    }
    // '3' is the fourth cell of the row.
    EXPECT_FLOAT_EQ(label->getLettersInfo()[0].def.U, 30);
    // A map that cannot be loaded also drops the current one and falls back to the system font.
    EXPECT_FALSE(label->setCharMap("missing.png", 10, 20, '0'));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
}

// TrueType labels

class TTFLabelTest : public LabelResources {
protected:
    // Which font is found depends on the machine, so the tests built on this check bounds and
    // relations instead of exact sizes.
    void SetUp() override {
        LabelResources::SetUp();
        _latin = latinFontPath();
        if (_latin.empty()) {
            GTEST_SKIP() << "no Latin TrueType font installed";
        }
    }
    std::string _latin;
};

TEST_F(TTFLabelTest, DistanceFieldFontsScaleToTheAskedSize) {
    Label* label = Label::create();
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(_latin.c_str(), 25, GlyphCollection::DYNAMIC, nullptr, true)));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    // Distance field glyphs are scaled to the size asked for: half scale at 25 means that they are
    // kept at 50.
    EXPECT_FLOAT_EQ(label->getFontScale(), 0.5f);
    // The getters for x and y leave the font's scale out, so a caller sees 1 and not 0.5.
    EXPECT_FLOAT_EQ(label->getScaleX(), 1.0f);
    label->setScale(2.0f);
    // The node holds the caller's scale times the font's: 2 x 0.5 = 1.
    EXPECT_FLOAT_EQ(label->getScale(), 1.0f);  // what the node stores
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 2.0f);
    // The expected program comes from the shared cache by name, so both sides must be the same
    // object.
    EXPECT_EQ(label->getGLProgram(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL)
                  ->getGLProgram());
}

TEST_F(TTFLabelTest, PlainTrueTypeUsesTheAlphaShader) {
    Label* label = Label::createWithTTF("Cat", _latin, 20);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getTTFConfig().fontSize, 20);
    EXPECT_EQ(label->getGLProgram(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL)->getGLProgram());
    const Size size = label->getContentSize();
    // Loose lower bounds for three letters at size 20, as the exact widths depend on the installed
    // font.
    EXPECT_GT(size.width, 20.0f);
    EXPECT_GT(size.height, 15.0f);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 3);
}

TEST_F(TTFLabelTest, ClippedToItsMarginsTheLayoutEndsAtTheInk) {
    // A short first line with a descender over a tall last line without one.
    Label* label = Label::createWithTTF("oy\nCat", _latin, 20);
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->isClipToMargins());
    const Size full = label->getContentSize();
    ASSERT_EQ(label->getLetterCount(), 6);
    // A copy, because the next layout overwrites the letters. Index 2 is the line feed and is left
    // out of the comparisons below.
    const std::vector<Label::LetterInfo> before(label->getLettersInfo().begin(), label->getLettersInfo().begin() + 6);

    label->setClipToMargins(true);
    EXPECT_TRUE(label->isContentDirty());
    const Size clipped = label->getContentSize();
    // The band above "oy" and the one below "Cat" leave the height.
    float inkTop = 0.0f;
    // The search for the lowest ink starts from the top of the label and works down, while the one
    // for the highest starts at 0 and works up.
    float inkBottom = full.height;
    for (int i : {0, 1}) {
        const Label::LetterInfo& info = label->getLettersInfo()[static_cast<std::size_t>(i)];
        inkTop = std::max(inkTop, info.position.y);
    }
    for (int i : {3, 4, 5}) {
        const Label::LetterInfo& info = label->getLettersInfo()[static_cast<std::size_t>(i)];
        // A letter's position is its top edge, so its bottom lies one content height below.
        inkBottom = std::min(inkBottom, info.position.y - info.contentSize.height);
    }
    // Only the height is trimmed, by more than 4 points here. The width must not change.
    EXPECT_LT(clipped.height, full.height - 4.0f);
    EXPECT_FLOAT_EQ(clipped.width, full.width);
    EXPECT_NEAR(inkBottom, 0.0f, 1.0f) << "the text moved down to the bottom edge";
    EXPECT_NEAR(inkTop, clipped.height, 1.0f) << "the first line's ink reaches the top edge";
    // Every letter moved down by the same distance.
    const float down = before[0].position.y - label->getLettersInfo()[0].position.y;
    EXPECT_GT(down, 0.0f);
    for (int i : {0, 1, 3, 4, 5}) {
        EXPECT_FLOAT_EQ(before[static_cast<std::size_t>(i)].position.y - label->getLettersInfo()[static_cast<std::size_t>(i)].position.y,
                        down)
            << i;
    }

    label->setClipToMargins(false);
    // The trimming is not kept: switching it off brings the full height back.
    EXPECT_FLOAT_EQ(label->getContentSize().height, full.height);
}

TEST_F(LabelTest, ClippingToMarginsLeavesOtherThanTrueTypeLabelsAlone) {
    Label* label = Label::createWithBMFont("fonts/grid.fnt", "AB");
    ASSERT_NE(label, nullptr);
    const Size full = label->getContentSize();
    const float y = label->getLettersInfo()[0].position.y;
    label->setClipToMargins(true);
    // The bitmap font label accepts the setting, but its size and letter positions stay the same.
    EXPECT_TRUE(label->getContentSize().equals(full));
    EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.y, y);
}

TEST_F(TTFLabelTest, GlyphsAreDrawnWhereTheirCellsAre) {
    useVertexArrayObjects(true);
    constexpr int kSize = 64;
    // Comes before initGLView(), which prepares the director's shared renderer for drawing into
    // this target.
    auto target = std::make_unique<RenderTarget>(kSize, kSize);
    projectPointsToPixels(kSize, kSize);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->initGLView();

    // Two full blocks with a space between: ink in the cells, none in the gap.
    Label* label = Label::createWithTTF("\u2588 \u2588", _latin, 24);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(4, 4));
    label->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();

    ASSERT_EQ(label->getLetterCount(), 3);
    const auto centre = [&](int index) {
        const Label::LetterInfo& info = label->getLettersInfo()[static_cast<std::size_t>(index)];
        // Positions are top-left corners in label space. The 4 is the label's own offset on the
        // target, and y goes down by half the height.
        return Vec2(4 + info.position.x + info.contentSize.width / 2,
                    4 + info.position.y - info.contentSize.height / 2);
    };
    for (int index : {0, 2}) {
        const Vec2 c = centre(index);
        const std::uint32_t pixel = target->pixel(static_cast<int>(c.x), static_cast<int>(c.y));
        // Alpha is the lowest byte and the three colour bytes lie above it. The message prints the
        // whole value in hexadecimal.
        EXPECT_EQ(pixel & 0xFF, 0xFFu) << "glyph " << index << std::hex << " pixel 0x" << pixel;
        EXPECT_EQ(pixel >> 8, 0xFFFFFFu) << "white text, glyph " << index;
    }
    const Label::LetterInfo& first = label->getLettersInfo()[0];
    const Label::LetterInfo& last = label->getLettersInfo()[2];
    // The middle of the gap: half way between the right edge of the first block and the left edge
    // of the last one.
    const int gapX = static_cast<int>(4 + (first.position.x + first.contentSize.width + last.position.x) / 2);
    EXPECT_EQ(target->pixel(gapX, static_cast<int>(centre(0).y)), kClear);
    EXPECT_EQ(target->pixel(kSize - 1, kSize - 1), kClear);

    // The text colour tints the glyphs.
    label->setTextColor(Color4B(255, 0, 0, 255));
    glClear(GL_COLOR_BUFFER_BIT);
    // Visited with no flags this time, since the label has not moved. The new colour has to show
    // all the same.
    label->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    const Vec2 c = centre(0);
    const int cx = static_cast<int>(c.x);
    const int cy = static_cast<int>(c.y);
    EXPECT_EQ(target->pixel(cx, cy), kRed);

    // Text that is not UTF-8 is refused: the glyphs stay.
    label->setString("\xc3");
    glClear(GL_COLOR_BUFFER_BIT);
    label->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    EXPECT_EQ(target->pixel(cx, cy), kRed);

    // An empty text draws nothing.
    label->setString("");
    glClear(GL_COLOR_BUFFER_BIT);
    label->visit(renderer, Mat4::IDENTITY, 0);
    renderer->render();
    EXPECT_EQ(target->pixel(cx, cy), kClear);

    // LabelResources does not know of the target made here. The label therefore goes first, then
    // errors are read, and only then are the target and the shared programs let go.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
    target.reset();
    releaseSharedProgramStates();
}

class JapaneseLabelTest : public LabelResources {
protected:
    // Needs a font with Japanese glyphs. A machine without one skips these tests instead of
    // failing them.
    void SetUp() override {
        LabelResources::SetUp();
        _japanese = japaneseFontPath();
        if (_japanese.empty()) {
            GTEST_SKIP() << "no Japanese font installed";
        }
    }
    std::string _japanese;
};

TEST_F(JapaneseLabelTest, JapaneseTextBreaksBetweenCharactersWithinTheWidth) {
    const std::string text =
        "吾輩は猫である。名前はまだ無い。"
        "どこで生れたかとんと見当がつかぬ。catと呼ばれる。";
    // The width of 150 makes the text wrap, and the height of 0 sets no limit on the number of
    // lines.
    Label* label = Label::createWithTTF(text, _japanese, 20, Size(150, 0));
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    EXPECT_GT(label->getStringNumLines(), 3);
    // Checks the broken lines by their letters: the longest may reach the width but not pass it.
    EXPECT_LE(widestLine(label), 150.0f);
    // Only line feeds were added: every character is still there, in order.
    std::u16string original;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(text, original));
    std::u16string withoutBreaks;
    // Takes the line feeds out again, so that what is left can be compared with the text that went
    // in.
    for (char16_t c : label->getUTF16Text()) {
        if (c != u'\n') {
            withoutBreaks += c;
        }
    }
    EXPECT_EQ(withoutBreaks, original);
    // The Latin word is never split.
    EXPECT_NE(label->getUTF16Text().find(u"cat"), std::u16string::npos);
}

TEST_F(JapaneseLabelTest, TextOfManyGlyphsSpreadsOverPages) {
    // Large glyphs fill a 512 x 512 page after a few dozen characters.
    std::u16string text;
    // Ninety different characters, so that each needs a glyph of its own in the atlas.
    for (char16_t c = 0x4E00; c < 0x4E00 + 90; ++c) {
        text += c;
    }
    std::string utf8;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(text, utf8));
    Label* label = Label::createWithTTF(utf8, _japanese, 90);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    const std::size_t pages = label->getFontAtlas()->getTextures().size();
    ASSERT_GE(pages, 3u);
    ASSERT_EQ(label->getBatchNodes().size(), pages);
    // The label is itself the batch node of page 0. The nodes of later pages are its children and
    // use the texture of their page.
    EXPECT_EQ(label->getBatchNodes()[0], label);
    ssize_t quads = 0;
    for (std::size_t page = 0; page < pages; ++page) {
        SpriteBatchNode* batch = label->getBatchNodes()[page];
        if (page > 0) {
            EXPECT_EQ(batch->getParent(), label);
            EXPECT_EQ(batch->getTexture(), label->getFontAtlas()->getTexture(static_cast<int>(page)));
        }
        quads += batch->getTextureAtlas()->getTotalQuads();
    }
    // Added up over the pages the quads must equal the characters, so none was dropped or written
    // to two pages.
    EXPECT_EQ(quads, 90);
    // A letter of a later page is driven by that page's batch node.
    Sprite* last = label->getLetter(89);
    ASSERT_NE(last, nullptr);
    const auto lastPage = static_cast<std::size_t>(label->getLettersInfo()[89].def.textureID);
    // Glyphs are added in order, so the last one must be on a later page. Otherwise the check
    // below would only look at the label itself.
    EXPECT_GT(lastPage, 0u);
    EXPECT_EQ(last->getBatchNode(), label->getBatchNodes()[lastPage]);

    // Another font leaves no page of this one behind.
    ASSERT_TRUE(label->setBMFontFilePath("fonts/grid.fnt"));
    label->setString("日本");
    label->getContentSize();
    EXPECT_EQ(label->getBatchNodes().size(), 1u);
    // The child nodes of the old pages and the letter sprite made above must all be gone, since
    // their textures belong to the old font.
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}


// TrueType labels made before the program's first GL context, as a program that builds its
// first screen before its window makes them: once there is a context they, and the later
// labels sharing their atlas, draw exactly what the same labels made with one draw.

struct EarlyLabelCase {
    // Shown when a case fails, and also the source of the test's name.
    const char* what;
    /// The text of the label made first, and of the one made after the context came.
    const char* firstText;
    const char* laterText;
    int fontSize;
    // Thickness of the outline; 0 leaves the outline off.
    int outline;
    /// The first label is made with "M" and given its text after the context came.
    bool textSetWithContext;
    /// Pages the glyphs fill.
    std::size_t pages;
};

// GoogleTest finds this by the type of its argument and prints the case's name instead of its raw
// bytes.
void PrintTo(const EarlyLabelCase& c, std::ostream* out) { *out << c.what; }

// Draws two labels into one target, the first in the lower band and the later one in the upper
// band, so that each can be judged by itself.
class EarlyTTFLabelTest : public LabelResources, public ::testing::WithParamInterface<EarlyLabelCase> {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kBand = 80;
    static constexpr int kHeight = 2 * kBand;

    struct Frame {
        // Row by row from the bottom, as glReadPixels delivers them. It stays empty when a label
        // could not be made.
        std::vector<std::uint32_t> pixels;
        std::size_t pages = 0;

        // Counts the pixels from firstRow up to but not including endRow that have any channel
        // set, alpha included.
        int litIn(int firstRow, int endRow) const {
            const auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(firstRow) * kWidth;
            const auto end = pixels.begin() + static_cast<std::ptrdiff_t>(endRow) * kWidth;
            return static_cast<int>(std::count_if(begin, end, [](std::uint32_t p) { return p != 0; }));
        }
    };

    void SetUp() override {
        LabelResources::SetUp();
        const std::string bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        // The bold font is preferred where it exists. How many pages the glyphs take depends on
        // their sizes, and so on the font found.
        _font = std::filesystem::exists(bold) ? bold : latinFontPath();
        if (_font.empty()) {
            GTEST_SKIP() << "no Latin TrueType font installed";
        }
        useVertexArrayObjects(true);
        _target = std::make_unique<RenderTarget>(kWidth, kHeight);
        projectPointsToPixels(kWidth, kHeight);
        Director::getInstance()->getRenderer()->initGLView();
    }

    void TearDown() override {
        // Releases the labels and their atlases while the target still exists. Errors are read
        // after that, so those raised on release are seen too.
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        _target.reset();
        releaseSharedProgramStates();
        LabelResources::TearDown();
    }

    Label* makeLabel(const std::string& text) {
        Label* label = Label::createWithTTF(text, _font, static_cast<float>(GetParam().fontSize));
        EXPECT_NE(label, nullptr);
        // A label that could not be made is reported above and returned as null, and the caller
        // checks for that before using it.
        if (label != nullptr && GetParam().outline > 0) {
            label->enableOutline(Color4B(0, 0, 255, 255), GetParam().outline);
        }
        return label;
    }

    // Bottom left in its band, scaled down to fit it.
    static void placeInBand(Label* label, int band) {
        const Size size = label->getContentSize();
        // Leaves 4 pixels on each side, so 312 x 72 are usable, and never enlarges. A label of 624
        // x 72 gets min(1, 0.5, 1) = 0.5.
        const float fit = std::min({1.0f, (kWidth - 8) / size.width, (kBand - 8) / size.height});
        label->setAnchorPoint(Vec2::ZERO);
        label->setScale(fit);
        // Band 0 starts at y = 4 and band 1 at y = 84.
        label->setPosition(Vec2(4, static_cast<float>(band * kBand + 4)));
    }

    /// One frame of the first label, made before any context or with one, and of a later
    /// label of the same font made with one. Every label and atlas is gone afterwards.
    Frame drawFirstAndLater(bool firstBeforeContext) {
        const EarlyLabelCase& c = GetParam();
        const std::size_t atlases = FontAtlasCache::getAtlasCount();
        // Remembered so that the same context can be made current again further down.
        host::GLContext* context = host::GLContext::getCurrent();
        if (firstBeforeContext) {
            // Not even the shader programs are built before the window.
            GLProgramStateCache::destroyInstance();
            GLProgramCache::destroyInstance();
            // From here until the context is restored, the label has to be created and laid out
            // with no current context.
            EXPECT_TRUE(host::GLContext::setCurrent(nullptr));
        }
        Node* root = Node::create();
        // In the cases that set the text late, the atlas starts with only the M, and the other
        // glyphs arrive once there is a context.
        Label* first = makeLabel(c.textSetWithContext ? "M" : c.firstText);
        if (first != nullptr) {
            // Laid out at once, as for placing it: its glyphs go into the pages now.
            first->getContentSize();
            root->addChild(first);
        }
        if (firstBeforeContext) {
            EXPECT_TRUE(host::GLContext::setCurrent(context));
            // What the director does when it gets its view.
            GLProgramCache::buildWaitingPrograms();
        }
        Frame frame;
        Label* later = makeLabel(c.laterText);
        if (first == nullptr || later == nullptr) {
            // The empty frame makes the test's own checks fail. TearDown clears the pool in that
            // case.
            return frame;
        }
        root->addChild(later);
        // Done in both runs, so that early and reference frames differ only in when the context
        // was there.
        if (c.textSetWithContext) {
            first->setString(c.firstText);
        }
        // Placing needs the final text, as the scale is worked out from the label's size.
        placeInBand(first, 0);
        placeInBand(later, 1);
        // The later label must reuse the atlas filled before the context came, or its band would
        // prove nothing about those glyphs.
        EXPECT_EQ(later->getFontAtlas(), first->getFontAtlas());
        // Read now, since the atlas goes away with its labels below.
        frame.pages = first->getFontAtlas()->getTextures().size();

        Renderer* renderer = Director::getInstance()->getRenderer();
        glClear(GL_COLOR_BUFFER_BIT);
        root->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        frame.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());

        // Destroys the labels and with them the atlas. If it stayed in the cache, the next run
        // would draw from these pages instead of making its own.
        PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(FontAtlasCache::getAtlasCount(), atlases) << "an atlas outlived its labels";
        return frame;
    }

    std::string _font;
    std::unique_ptr<RenderTarget> _target;
};

// The same scene is drawn twice, first with a label made without a context and then entirely with
// one, and the two frames must be identical.
TEST_P(EarlyTTFLabelTest, DrawsTheGlyphsALabelMadeWithAContextDraws) {
    const Frame early = drawFirstAndLater(true);
    const Frame reference = drawFirstAndLater(false);
    ASSERT_EQ(early.pixels.size(), reference.pixels.size());
    // Two empty frames would be equal, so the reference has to hold something before the
    // comparison means anything.
    ASSERT_FALSE(reference.pixels.empty());
    EXPECT_EQ(early.pages, GetParam().pages);
    EXPECT_EQ(reference.pages, GetParam().pages);
    // Glyphs, not boxes or nothing: the same ink in each band, pixel for pixel.
    EXPECT_GT(reference.litIn(0, kBand), 200);
    EXPECT_GT(reference.litIn(kBand, kHeight), 200);
    // Compared band by band before the pixels, so that a failure tells which of the two labels is
    // wrong.
    EXPECT_EQ(early.litIn(0, kBand), reference.litIn(0, kBand)) << "the label made before the context";
    EXPECT_EQ(early.litIn(kBand, kHeight), reference.litIn(kBand, kHeight)) << "the label made after it";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < early.pixels.size(); ++i) {
        // Counting the differences gives one number to report instead of a failure for each of the
        // 51200 pixels.
        differing += early.pixels[i] != reference.pixels[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

// In the first two cases "MW" takes its M from glyphs made before the context and adds the W
// afterwards, so old and new glyphs are drawn from the same page. The last case needs a second
// page at size 100.
INSTANTIATE_TEST_SUITE_P(
    Labels, EarlyTTFLabelTest,
    ::testing::Values(EarlyLabelCase{"plain", "MMMM", "MW", 40, 0, false, 1},
                      EarlyLabelCase{"outlined", "MMMM", "MW", 40, 2, false, 1},
                      EarlyLabelCase{"text set with the context", "MMMM", "MW", 40, 0, true, 1},
                      // The first page fills up before the context: its bytes wait with it.
                      EarlyLabelCase{"glyphs over two pages",
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "AM", 100, 0,
                                     false, 2}),
    [](const ::testing::TestParamInfo<EarlyLabelCase>& info) {
        std::string name = info.param.what;
        // Test names may not contain spaces, so "text set with the context" becomes
        // "text_set_with_the_context". The names must stay different from each other.
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace
}  // namespace kumo::test
