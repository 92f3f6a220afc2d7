/*
 * Checks outline, shadow, colour and font definition of labels drawn with the system font, whose
 * whole text is one sprite with one texture. Each label stands with its bottom-left corner at (20,
 * 20) in a 256 x 96 target. drawFrame() renders it and copies the frame into memory, and the
 * helpers count lit pixels or find the lit columns of a row. Glyph shapes vary with the installed
 * fonts, so the tests measure where the ink is and compare from there.
 */
#include "kumo/scene/text/Label.h"

#include "scene/SpriteTestSupport.h"
#include "graphics/RenderTarget.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/sprites/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kumo {
namespace {

// Opens the label's system-font sprites and shadow settings to the tests.
class ProbeLabel : public Label {
public:
    // The pool owns the label. TearDown empties it before the renderer and the target go.
    static ProbeLabel* create() {
        auto* label = new ProbeLabel();
        label->autorelease();
        return label;
    }
    Sprite* textSprite() const { return _textSprite; }
    Sprite* shadowNode() const { return _shadowNode; }
    int shadowBlurRadius() const { return _shadowBlurRadius; }
    const Size& shadowOffset() const { return _shadowOffset; }
    float shadowOpacity() const { return _shadowOpacity; }
};

constexpr int kWidth = 256;
constexpr int kHeight = 96;

// One pixel as glReadPixels writes it for GL_RGBA bytes. drawFrame() reads straight into an array
// of these, so the four bytes must stay in this order with nothing added.
struct Pixel {
    std::uint8_t r, g, b, a;
    // Alpha does not count, so an opaque black pixel is not lit.
    bool lit() const { return r > 0 || g > 0 || b > 0; }
};

class LabelEffectsTest : public test::SceneResources {
protected:
    void SetUp() override {
        test::SceneResources::SetUp();
        test::useVertexArrayObjects(true);
        target = std::make_unique<test::RenderTarget>(kWidth, kHeight);
        test::projectPointsToPixels(kWidth, kHeight);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
    }

    void TearDown() override {
        // Labels hold textures and go while the renderer and target exist. The GL error check
        // comes before the target is dropped.
        PoolManager::getInstance()->getCurrentPool()->clear();
        renderer.reset();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        test::releaseSharedProgramStates();
        // One test sets the shared director to 2, and the others count on one point being one
        // pixel.
        Director::getInstance()->setContentScaleFactor(1);
        test::SceneResources::TearDown();
    }

    ProbeLabel* systemLabel(const std::string& text, float size) {
        ProbeLabel* label = ProbeLabel::create();
        label->setSystemFontName("Helvetica");
        label->setSystemFontSize(size);
        label->setString(text);
        // Anchored at its corner, the label covers x from 20 to 20 + width and y from 20 to 20 +
        // height, which the pixel checks rely on.
        label->setAnchorPoint(Vec2::ZERO);
        label->setPosition(Vec2(20, 20));
        return label;
    }

    // One frame, read back bottom row first.
    void drawFrame(Node* node) {
        // Transparent black, so that a pixel is lit only if the label drew it.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer.get(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
        pixels.assign(static_cast<std::size_t>(kWidth) * kHeight, Pixel{});
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }

    // Row 0 is the bottom one, which matches the y axis of the label's position. Coordinates are
    // not checked against the frame.
    const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }

    // The upper bounds are exclusive, so neighbouring boxes do not count a pixel twice.
    int litIn(int x0, int y0, int x1, int y1) const {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                count += at(x, y).lit();
            }
        }
        return count;
    }

    // The lit columns of row y: first and last, -1 when none.
    std::pair<int, int> litColumns(int y, bool (*match)(const Pixel&)) const {
        int first = -1;
        int last = -1;
        for (int x = 0; x < kWidth; ++x) {
            if (match(at(x, y))) {
                // Only the first match sets the start, while each match moves the end. Gaps
                // between them are not noticed.
                if (first < 0) first = x;
                last = x;
            }
        }
        return {first, last};
    }

    std::unique_ptr<test::RenderTarget> target;
    std::unique_ptr<Renderer> renderer;
    std::vector<Pixel> pixels;
};

// A bound of 200 rather than 255 lets slightly softened pixels through, yet shuts out pure red,
// green or blue.
bool isWhite(const Pixel& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
bool isLit(const Pixel& p) { return p.lit(); }

TEST_F(LabelEffectsTest, JapaneseSystemFontTextHasInkWhereEachGlyphIs) {
    ProbeLabel* label = systemLabel("猫が好き", 32);
    drawFrame(label);
    ASSERT_NE(label->textSprite(), nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    const Size size = label->getContentSize();
    // Japanese characters are about as wide as the font size, so four of them at 32 need at least
    // 28 points each.
    ASSERT_GE(size.width, 4 * 28.0f);
    ASSERT_GE(size.height, 32.0f);
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    const int quarter = width / 4;
    for (int glyph = 0; glyph < 4; ++glyph) {
        // Each quarter of the box must hold ink of its own. One missing glyph would fail here even
        // if the total were high.
        EXPECT_GT(litIn(20 + glyph * quarter, 20, 20 + (glyph + 1) * quarter, 20 + height), 30) << "glyph " << glyph;
    }
    // Nothing outside the label's box.
    EXPECT_EQ(litIn(0, 0, kWidth, 19), 0);
    // Starts one column further right, since the width was cut down to a whole number.
    EXPECT_EQ(litIn(20 + width + 1, 0, kWidth, kHeight), 0);
}

TEST_F(LabelEffectsTest, AnOutlineIsDrawnAroundTheFillInItsColour) {
    // Never drawn. It only supplies the size of the same text without an outline.
    ProbeLabel* plain = systemLabel("I", 48);
    const Size plainSize = plain->getContentSize();
    ProbeLabel* label = systemLabel("I", 48);
    label->enableOutline(Color4B(0, 0, 255, 255), 4);
    EXPECT_EQ(label->getLabelEffect(), LabelEffect::OUTLINE);
    drawFrame(label);
    ASSERT_NE(label->textSprite(), nullptr);
    // The stroke's margin of 4 on every side.
    EXPECT_EQ(label->getContentSize().width, plainSize.width + 8);
    EXPECT_EQ(label->getContentSize().height, plainSize.height + 8);
    EXPECT_TRUE(label->getFontDefinition()._stroke._strokeEnabled);

    // Half way up the box the row crosses the stem of the I, which gives one clean run of fill
    // with outline on both sides.
    const int midY = 20 + static_cast<int>(label->getContentSize().height / 2);
    const auto ink = litColumns(midY, isLit);
    const auto fill = litColumns(midY, isWhite);
    ASSERT_GE(ink.first, 0);
    ASSERT_GE(fill.first, 0);
    // Blue on both sides of the white stem, two pixels (half the stroke) wide.
    EXPECT_NEAR(fill.first - ink.first, 2, 1);
    EXPECT_NEAR(ink.second - fill.second, 2, 1);
    const Pixel& edge = at(ink.first, midY);
    // The outermost pixel may be faint, but it has no red in it, so it comes from the blue stroke
    // and not from the white fill.
    EXPECT_EQ(edge.r, 0);
    EXPECT_GT(edge.b, 0);
}

TEST_F(LabelEffectsTest, AShadowIsHardAndDrawnUnderTheTextAtItsOffset) {
    ProbeLabel* label = systemLabel("I", 48);
    // A blur of 5 is asked for, yet the radius reads 0 and the shadow stays sharp.
    label->enableShadow(Color4B(255, 0, 0, 255), Size(6, -6), 5);
    EXPECT_EQ(label->shadowBlurRadius(), 0);
    drawFrame(label);
    ASSERT_NE(label->shadowNode(), nullptr);

    const int midY = 20 + static_cast<int>(label->getContentSize().height / 2);
    const auto white = litColumns(midY, isWhite);
    ASSERT_GE(white.first, 0);
    // Just right of the white stem lies the red shadow of it, six pixels across and down.
    const Pixel& shadow = at(white.second + 4, midY);
    EXPECT_GT(shadow.r, 200);
    EXPECT_EQ(shadow.g, 0);
    EXPECT_EQ(shadow.b, 0);
    // The text covers its own shadow.
    EXPECT_TRUE(isWhite(at(white.second - 1, midY)));
    // Nothing on the left of the stem.
    EXPECT_FALSE(at(white.first - 2, midY).lit());

    // Drops the shadow's node at once, and the next frame must have no red where it was.
    label->disableEffect();
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->shadowNode(), nullptr);
    drawFrame(label);
    EXPECT_FALSE(at(white.second + 4, midY).lit());
}

TEST_F(LabelEffectsTest, TheShadowOffsetIsScaledToPixels) {
    Director::getInstance()->setContentScaleFactor(2);
    ProbeLabel* label = ProbeLabel::create();
    label->enableShadow(Color4B(0, 0, 0, 128), Size(3, -4), 0);
    // Two pixels a point turn (3, -4) into (6, -8). The opacity is kept as a fraction of 255.
    EXPECT_FLOAT_EQ(label->shadowOffset().width, 6);
    EXPECT_FLOAT_EQ(label->shadowOffset().height, -8);
    EXPECT_NEAR(label->shadowOpacity(), 128 / 255.0f, 1e-6f);
}

TEST_F(LabelEffectsTest, TheTextureIsRenderedAgainOnlyWhenTheColourOfTheGlyphsChanges) {
    ProbeLabel* label = systemLabel("Cat", 32);
    label->setTextColor(Color4B(10, 20, 30, 255));
    drawFrame(label);
    ASSERT_NE(label->textSprite(), nullptr);
    const Color3B fill = label->getFontDefinition()._fontFillColor;
    EXPECT_EQ(fill.r, 10);
    EXPECT_EQ(fill.g, 20);
    EXPECT_EQ(fill.b, 30);
    // A fresh texture comes with a fresh sprite, which has no name.
    label->textSprite()->setName("first");

    struct Step {
        const char* what;
        Color4B color;
        bool rendersAgain;
    };
    // The steps run in order, and each is compared with the colour the one before it left. The
    // second changes only the alpha, which is not part of the fill colour in the texture. The
    // third changes the red, green and blue.
    const Step steps[] = {
        {"same colour", Color4B(10, 20, 30, 255), false},
        {"translucent", Color4B(10, 20, 30, 128), false},
        {"another colour", Color4B(200, 0, 0, 255), true},
    };
    for (const Step& step : steps) {
        label->setTextColor(step.color);
        // Several frames, so that a label that rebuilt its texture on each visit would be caught.
        for (int frame = 0; frame < 3; ++frame) {
            drawFrame(label);
            ASSERT_NE(label->textSprite(), nullptr) << step.what;
            // Rendered on the first frame after a change of colour, and never again.
            const bool fresh = label->textSprite()->getName() != "first";
            EXPECT_EQ(fresh, step.rendersAgain && frame == 0) << step.what << " frame " << frame;
            // Names the sprite again after each frame, so that a rebuild in a later frame shows up
            // as well.
            label->textSprite()->setName("first");
        }
    }
    EXPECT_EQ(label->getFontDefinition()._fontFillColor.r, 200);
}

TEST_F(LabelEffectsTest, EffectsThatDoNotApplyChangeNothing) {
    ProbeLabel* label = systemLabel("Cat", 20);
    // An outline of size 0 counts as none, and a glow has no effect on system font text. The drawn
    // definition must have no stroke either.
    label->enableOutline(Color4B(1, 2, 3, 4), 0);
    EXPECT_EQ(label->getLabelEffect(), LabelEffect::NORMAL);
    label->enableGlow(Color4B(9, 9, 9, 9));
    EXPECT_EQ(label->getLabelEffect(), LabelEffect::NORMAL);
    drawFrame(label);
    EXPECT_FALSE(label->getFontDefinition()._stroke._strokeEnabled);
}

TEST_F(LabelEffectsTest, AGivenDefinitionIsDrawnAsGivenWithItsShadowOnTheLabel) {
    ProbeLabel* label = systemLabel("I", 48);
    FontDefinition definition;
    definition._fontName = "Helvetica";
    definition._fontSize = 48;
    definition._alignment = TextHAlignment::LEFT;
    definition._fontFillColor = Color3B(0, 255, 0);
    definition._shadow._shadowEnabled = true;
    definition._shadow._shadowOffset = Size(6, -6);
    definition._shadow._shadowOpacity = 1.0f;
    EXPECT_TRUE(label->setFontDefinition(definition));
    // The label takes the shadow over as its own effect and clears it in the stored definition, so
    // it is not drawn twice.
    EXPECT_FALSE(label->getFontDefinition()._shadow._shadowEnabled);
    EXPECT_TRUE(label->isShadowEnabled());
    // Builds the text sprite before the first frame. The sprite is then named, so that a later
    // replacement can be told apart.
    label->updateContent();
    drawFrame(label);
    ASSERT_NE(label->textSprite(), nullptr);
    label->textSprite()->setName("first");

    const int midY = 20 + static_cast<int>(label->getContentSize().height / 2);
    // Only the fill is pure green. The lambda captures nothing, so it converts to the plain
    // function pointer that litColumns() takes.
    const auto green = litColumns(midY, [](const Pixel& p) { return p.g > 200 && p.r == 0; });
    ASSERT_GE(green.first, 0);
    // The label's own text colour (white) differs from the definition's: still one texture.
    for (int frame = 0; frame < 3; ++frame) {
        drawFrame(label);
    }
    EXPECT_EQ(label->textSprite()->getName(), "first");
}

}  // namespace
}  // namespace kumo
