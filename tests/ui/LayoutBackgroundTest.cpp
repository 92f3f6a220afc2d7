// The layout's background image: plain or nine-sliced, its cap insets, its colour and
// opacity, centred in the layout whatever its size; read back from the drawn pixels.

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/Layout.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

using ui::Layout;

constexpr std::uint32_t kBlack = 0x000000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

/// The colour of a pixel; the alpha of the cleared target is not asserted.
std::uint32_t rgb(std::uint32_t pixel) { return pixel | 0xFF; }

class LayoutBackgroundTest : public UITest {
protected:
    /// A 60 x 40 layout at (10, 10) with a white 20 x 20 background image.
    Layout* withImage() {
        auto* layout = Layout::create();
        layout->setContentSize(Size(60, 40));
        layout->setPosition(Vec2(10, 10));
        layout->setBackGroundImage(solidImage("white.png", 20, 20, 0xFFFFFFFF));
        scene->addChild(layout);
        return layout;
    }
};

TEST_F(LayoutBackgroundTest, APlainImageSitsAtTheCentreAndFollowsAResize) {
    Layout* layout = withImage();
    ASSERT_NE(dynamic_cast<Sprite*>(layout->getBackGroundImageRenderer()), nullptr);
    EXPECT_TRUE(layout->getBackGroundImageTextureSize().equals(Size(20, 20)));
    tick();
    EXPECT_EQ(rgb(pixel(40, 30)), kWhite);  // the layout's centre
    EXPECT_EQ(rgb(pixel(31, 21)), kWhite);
    EXPECT_EQ(rgb(pixel(28, 30)), kBlack);
    EXPECT_EQ(rgb(pixel(12, 12)), kBlack);

    layout->setContentSize(Size(100, 80));
    tick();

    EXPECT_EQ(rgb(pixel(60, 50)), kWhite);
    EXPECT_EQ(rgb(pixel(40, 30)), kBlack);
}

TEST_F(LayoutBackgroundTest, NineSlicingStretchesTheImageOverTheLayoutAndBack) {
    Layout* layout = withImage();
    layout->setBackGroundImageCapInsets(Rect(5, 5, 10, 10));  // kept while nine-slicing is off

    layout->setBackGroundImageScale9Enabled(true);

    auto* nineSliced = dynamic_cast<extension::Scale9Sprite*>(layout->getBackGroundImageRenderer());
    ASSERT_NE(nineSliced, nullptr);
    EXPECT_TRUE(nineSliced->getCapInsets().equals(Rect(5, 5, 10, 10)));
    EXPECT_TRUE(nineSliced->getContentSize().equals(Size(60, 40)));
    tick();
    EXPECT_EQ(rgb(pixel(11, 11)), kWhite);
    EXPECT_EQ(rgb(pixel(68, 48)), kWhite);
    EXPECT_EQ(rgb(pixel(72, 30)), kBlack);

    layout->setContentSize(Size(80, 60));
    tick();
    EXPECT_EQ(rgb(pixel(88, 68)), kWhite);

    layout->setBackGroundImageCapInsets(Rect(2, 2, 16, 16));
    EXPECT_TRUE(nineSliced->getCapInsets().equals(Rect(2, 2, 16, 16)));

    layout->setBackGroundImageScale9Enabled(false);
    ASSERT_NE(dynamic_cast<Sprite*>(layout->getBackGroundImageRenderer()), nullptr);
    tick();
    EXPECT_EQ(rgb(pixel(50, 40)), kWhite);
    EXPECT_EQ(rgb(pixel(15, 15)), kBlack);
}

TEST_F(LayoutBackgroundTest, ColourAndOpacityReachTheImageAndOutliveARebuild) {
    Layout* layout = withImage();
    layout->setBackGroundImageColor(Color3B(0, 255, 0));
    tick();
    EXPECT_EQ(rgb(pixel(40, 30)), 0x00FF00FFu);

    layout->setBackGroundImageOpacity(0);
    tick();
    EXPECT_EQ(rgb(pixel(40, 30)), kBlack);

    layout->setBackGroundImageOpacity(255);
    layout->setBackGroundImageScale9Enabled(true);
    tick();
    EXPECT_EQ(rgb(pixel(12, 12)), 0x00FF00FFu);
}

}  // namespace
}  // namespace kumo::test
