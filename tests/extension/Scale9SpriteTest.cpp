// The nine-slice sprite: parts cut from the region, stretched by size, drawn in one batch.

#include "kumo/extension/Scale9Sprite.h"

#include "kumo/graphics/Renderer.h"
#include "kumo/scene/nodes/LayerColor.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace kumo::test {
namespace {

using extension::Scale9Sprite;

// The colours of the nine 10 x 10 cells of the test image, top row first.
constexpr std::array<std::uint32_t, 9> kCells = {
    0xFF0000FF, 0x00FF00FF, 0x0000FFFF,  // top-left, top, top-right
    0xFFFF00FF, 0xFFFFFFFF, 0x00FFFFFF,  // left, centre, right
    0xFF00FFFF, 0x808080FF, 0x800000FF,  // bottom-left, bottom, bottom-right
};

class Scale9SpriteTest : public UITest {
protected:
    /// A 30 x 30 image of nine 10 x 10 cells.
    std::string nineCellImage() {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x) {
                // Integer division picks the cell: x = 25, y = 5 gives 0 * 3 + 2, the top-right
                // colour.
                const std::uint32_t colour = kCells[static_cast<std::size_t>((y / 10) * 3 + x / 10)];
                // Shifts from the highest byte down, so the bytes come out as red, green, blue,
                // alpha on any host.
                for (int shift = 24; shift >= 0; shift -= 8) {
                    rgba.push_back(static_cast<std::uint8_t>(colour >> shift));
                }
            }
        }
        EXPECT_TRUE(writePng(resource("nine.png"), 30, 30, rgba));
        return "nine.png";
    }

    // The zero region stands for the whole image, and zero cap insets for a cut into equal thirds.
    // This also writes nine.png, which some tests then use by name.
    Scale9Sprite* loaded(const Rect& capInsets = Rect::ZERO) {
        auto* sprite = Scale9Sprite::create();
        EXPECT_TRUE(sprite->initWithFile(nineCellImage(), Rect::ZERO, capInsets));
        return sprite;
    }
};

void expectSize(const Size& size, float width, float height) {
    EXPECT_FLOAT_EQ(size.width, width);
    EXPECT_FLOAT_EQ(size.height, height);
}

TEST_F(Scale9SpriteTest, ZeroInsetsCutNineEqualParts) {
    Scale9Sprite* sprite = loaded();

    expectSize(sprite->getOriginalSize(), 30, 30);
    expectSize(sprite->getContentSize(), 30, 30);
    for (Sprite* part : {sprite->getTopLeft(), sprite->getTop(), sprite->getTopRight(), sprite->getLeft(),
                         sprite->getCentre(), sprite->getRight(), sprite->getBottomLeft(), sprite->getBottom(),
                         sprite->getBottomRight()}) {
        ASSERT_NE(part, nullptr);
        expectSize(part->getContentSize(), 10, 10);
    }
    // Texture rectangles count y from the top of the image, so the bottom row starts at 20.
    EXPECT_TRUE(sprite->getTopRight()->getTextureRect().equals(Rect(20, 0, 10, 10)));
    EXPECT_TRUE(sprite->getBottomLeft()->getTextureRect().equals(Rect(0, 20, 10, 10)));
}

TEST_F(Scale9SpriteTest, WiderSizeStretchesOnlyTheMiddleColumn) {
    Scale9Sprite* sprite = loaded();
    scene->addChild(sprite);
    sprite->setPreferredSize(Size(60, 30));
    tick();

    // Of the 60 units, the side columns keep 10 each. The remaining 40 over a 10-wide part give a
    // scale of 4, and the right column starts at 60 - 10 = 50. The height is unchanged, so the
    // vertical scale stays 1.
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleX(), 4);
    EXPECT_FLOAT_EQ(sprite->getTop()->getScaleX(), 4);
    EXPECT_FLOAT_EQ(sprite->getBottom()->getScaleX(), 4);
    EXPECT_FLOAT_EQ(sprite->getLeft()->getScaleX(), 1);
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleY(), 1);
    EXPECT_FLOAT_EQ(sprite->getRight()->getPositionX(), 50);
    EXPECT_FLOAT_EQ(sprite->getTopRight()->getPositionX(), 50);
}

TEST_F(Scale9SpriteTest, StretchedImageKeepsItsCornersAndBatchesIntoOneDraw) {
    Scale9Sprite* sprite = loaded();
    // With the anchor at its lower left corner the sprite starts at the scene's origin, so pixel
    // positions are also positions within the sprite, with y counted upwards.
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPreferredSize(Size(90, 60));
    scene->addChild(sprite);

    tick();

    // Corners: their own 10 x 10 pixels, unscaled.
    EXPECT_EQ(pixel(0, 0), kCells[6]);
    // The first and last pixel of a corner are both read, since a corner scaled or shifted by one
    // pixel would still be right at one of them.
    EXPECT_EQ(pixel(9, 9), kCells[6]);
    EXPECT_EQ(pixel(80, 0), kCells[8]);
    EXPECT_EQ(pixel(89, 9), kCells[8]);
    EXPECT_EQ(pixel(0, 50), kCells[0]);
    EXPECT_EQ(pixel(9, 59), kCells[0]);
    EXPECT_EQ(pixel(80, 50), kCells[2]);
    EXPECT_EQ(pixel(89, 59), kCells[2]);
    // Edges and centre, stretched.
    EXPECT_EQ(pixel(45, 5), kCells[7]);
    EXPECT_EQ(pixel(45, 55), kCells[1]);
    EXPECT_EQ(pixel(5, 30), kCells[3]);
    EXPECT_EQ(pixel(85, 30), kCells[5]);
    EXPECT_EQ(pixel(45, 30), kCells[4]);
    // Five pixels past the 90-wide sprite the background must be untouched. Setting the low byte
    // takes alpha out of the comparison.
    EXPECT_EQ(pixel(95, 30) | 0xFF, 0x000000FFu);
    // The nine parts share one texture, which is what allows a single batch.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1);
}

TEST_F(Scale9SpriteTest, ColourAndOpacitySetBeforeTheImageAreKept) {
    auto* sprite = Scale9Sprite::create();
    // No parts exist yet, so the values have to be stored on the node and handed to the parts when
    // the image arrives.
    sprite->setColor(Color3B(255, 0, 0));
    sprite->setOpacity(128);

    ASSERT_TRUE(sprite->initWithFile(nineCellImage()));

    EXPECT_TRUE(sameColor(sprite->getColor(), Color3B(255, 0, 0)));
    EXPECT_TRUE(sameColor(sprite->getCentre()->getDisplayedColor(), Color3B(255, 0, 0)));
    EXPECT_EQ(sprite->getTopLeft()->getDisplayedOpacity(), 128);

    sprite->setCapInsets(Rect(5, 5, 20, 20));  // a rebuild keeps them too
    EXPECT_TRUE(sameColor(sprite->getBottomRight()->getDisplayedColor(), Color3B(255, 0, 0)));
    EXPECT_EQ(sprite->getBottomRight()->getDisplayedOpacity(), 128);
}

// Below full opacity the parts blend as a plain sprite of the same texture does, over a
// grey background: none is brighter, and at opacity 0 nothing shows.
class Scale9OpacityTest : public Scale9SpriteTest, public ::testing::WithParamInterface<GLubyte> {};

TEST_P(Scale9OpacityTest, PartsBlendAsAPlainSpriteDoes) {
    auto* background = LayerColor::create(Color4B(64, 64, 64, 255), 160, 40);
    scene->addChild(background);
    // Comes before the plain sprite, because loaded() writes the file that sprite reads.
    Scale9Sprite* nineSliced = loaded();
    auto* plain = Sprite::create("nine.png");
    ASSERT_NE(plain, nullptr);
    nineSliced->setAnchorPoint(Vec2::ZERO);
    plain->setAnchorPoint(Vec2::ZERO);
    // The nine-slice sprite covers x from 0 to 30, so the plain one at 60 does not overlap it, and
    // both lie on the 160-wide background.
    plain->setPosition(Vec2(60, 0));
    nineSliced->setOpacity(GetParam());
    plain->setOpacity(GetParam());
    scene->addChild(nineSliced);
    scene->addChild(plain);

    tick();

    for (int cell = 0; cell < 9; ++cell) {
        // Reads the middle of each cell, away from its edges: cell 5 gives x = 25 and y = 15. The
        // plain sprite's matching pixel is 60 further right.
        const int x = 5 + 10 * (cell % 3);
        const int y = 5 + 10 * (cell / 3);
        const std::uint32_t expected = pixel(60 + x, y);
        const std::uint32_t drawn = pixel(x, y);
        // Stops at 8 to leave alpha out. A difference of 1 in a channel is allowed for rounding.
        for (int shift = 24; shift >= 8; shift -= 8) {
            EXPECT_NEAR(static_cast<int>((drawn >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 1)
                << "cell " << cell << ", drawn " << std::hex << drawn << ", plain " << expected;
        }
    }
    if (GetParam() == 0) {
        // 0x40 is the background's 64, so at opacity 0 the sprite adds nothing.
        EXPECT_EQ(pixel(15, 15) | 0xFF, 0x404040FFu);
    }
}

INSTANTIATE_TEST_SUITE_P(Opacities, Scale9OpacityTest, ::testing::Values(GLubyte{0}, GLubyte{128}, GLubyte{255}),
                         [](const auto& info) { return "opacity" + std::to_string(info.param); });

TEST_F(Scale9SpriteTest, InsetsLargerThanTheRegionAreClamped) {
    // The centre starts at (20, 25) in a 30 x 30 region, so its 50 x 50 is cut to 10 x 5. That
    // uses up the region and leaves the right column and bottom row with no size.
    Scale9Sprite* sprite = loaded(Rect(20, 25, 50, 50));
    scene->addChild(sprite);
    sprite->setPreferredSize(Size(60, 60));

    tick();

    expectSize(sprite->getCentre()->getContentSize(), 10, 5);
    expectSize(sprite->getBottomRight()->getContentSize(), 0, 0);
    // A scale is a target length over a part's own length, so a wrongly clamped part would show up
    // as infinity or NaN.
    for (Sprite* part : {sprite->getCentre(), sprite->getTop(), sprite->getLeft()}) {
        EXPECT_TRUE(std::isfinite(part->getScaleX()));
        EXPECT_TRUE(std::isfinite(part->getScaleY()));
    }
}

TEST_F(Scale9SpriteTest, ZeroCentreDividesByNothing) {
    // Taken at face value, the centre is 0 wide between columns of 10 and 20. Filling a width of
    // 50 would then mean stretching it by 20 / 0, which has to be avoided.
    Scale9Sprite* sprite = loaded(Rect(10, 10, 0, 0));
    sprite->setAnchorPoint(Vec2::ZERO);
    scene->addChild(sprite);
    sprite->setPreferredSize(Size(50, 50));

    tick();

    EXPECT_TRUE(std::isfinite(sprite->getCentre()->getScaleX()));
    EXPECT_TRUE(std::isfinite(sprite->getTop()->getScaleX()));
    // The right column still ends at the right edge.
    EXPECT_FLOAT_EQ(sprite->getRight()->getPositionX() + sprite->getRight()->getContentSize().width, 50);
}

TEST_F(Scale9SpriteTest, CapInsetsKeepTheSizeAndASpriteFrameResetsIt) {
    Scale9Sprite* sprite = loaded();
    sprite->setPreferredSize(Size(70, 40));

    sprite->setCapInsets(Rect(2, 3, 4, 5));
    expectSize(sprite->getContentSize(), 70, 40);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(2, 3, 4, 5)));

    // Setting one inset replaces the rectangle given above instead of adjusting it. The other
    // three insets are still 0, so the centre starts at (3, 0) and measures 30 - 3 = 27 by 30.
    sprite->setInsetLeft(3);
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(3, 0, 27, 30)));

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(resource("nine.png"));
    auto* frame = SpriteFrame::createWithTexture(texture, Rect(10, 10, 20, 20), false, Vec2::ZERO, Size(20, 20));
    // Unlike new cap insets, a new frame drops the preferred size of 70 x 40 for the frame's own
    // 20 x 20 and clears the insets.
    sprite->setSpriteFrame(frame);
    expectSize(sprite->getContentSize(), 20, 20);
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 0);
}

TEST_F(Scale9SpriteTest, MissingImageLeavesAnEmptyNodeAndALogLine) {
    auto* sprite = Scale9Sprite::create();
    scene->addChild(sprite);

    testing::internal::CaptureStdout();
    // The two calls report failure differently: a missing file still returns true, an unknown
    // frame name returns false. Both write the name to the log.
    EXPECT_TRUE(sprite->initWithFile("missing.png"));
    EXPECT_FALSE(sprite->initWithSpriteFrameName("no-such-frame"));
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_NE(output.find("missing.png"), std::string::npos);
    EXPECT_NE(output.find("no-such-frame"), std::string::npos);
    EXPECT_EQ(sprite->getCentre(), nullptr);
    expectSize(sprite->getContentSize(), 0, 0);
    // An empty node must also put up with being resized, cut and drawn. There is nothing to check
    // afterwards; the calls just have to return.
    sprite->setPreferredSize(Size(40, 40));
    sprite->setCapInsets(Rect(1, 1, 1, 1));
    tick();
}

TEST_F(Scale9SpriteTest, RotatedFrameMakesRotatedParts) {
    // Called for the file it writes; the sheet below refers to nine.png by name.
    nineCellImage();
    hosttest::writeText(resource("sheet.plist"),
              plistText("<key>frames</key><dict><key>turned</key><dict>"
                        "<key>frame</key><string>{{0,0},{30,30}}</string>"
                        "<key>offset</key><string>{0,0}</string>"
                        "<key>rotated</key><true/>"
                        "<key>sourceSize</key><string>{30,30}</string></dict></dict>"
                        "<key>metadata</key><dict><key>format</key><integer>2</integer>"
                        "<key>textureFileName</key><string>nine.png</string></dict>"));
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    auto* sprite = Scale9Sprite::create();

    ASSERT_TRUE(sprite->initWithSpriteFrameName("turned"));

    ASSERT_NE(sprite->getTopLeft(), nullptr);
    EXPECT_TRUE(sprite->getTopLeft()->isTextureRectRotated());
    // The top-left part of a region turned a quarter lies at the sheet's top right.
    EXPECT_FLOAT_EQ(sprite->getTopLeft()->getTextureRect().origin.x, 20);
    // Needs an absolute tolerance: EXPECT_FLOAT_EQ allows next to nothing around zero, and turning
    // the rectangle may leave a tiny remainder.
    EXPECT_NEAR(sprite->getTopLeft()->getTextureRect().origin.y, 0, 1e-4);
}

}  // namespace
}  // namespace kumo::test
