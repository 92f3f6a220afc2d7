// Layout backgrounds and clipping, read back from the drawn pixels.

#include "kumo/scene/nodes/LayerColor.h"
#include "kumo/ui/Layout.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kumo::test {
namespace {

using ui::Layout;

constexpr std::uint32_t kBlack = 0x000000FF;
constexpr std::uint32_t kRed = 0xFF0000FF;
constexpr std::uint32_t kGreen = 0x00FF00FF;
constexpr std::uint32_t kBlue = 0x0000FFFF;

/// The alpha channel of the cleared target is not asserted: only the colour.
std::uint32_t rgb(std::uint32_t pixel) { return pixel | 0xFF; }

/// A panel with a solid background.
Layout* panel(float x, float y, float width, float height, const Color3B& color) {
    auto* layout = Layout::create();
    layout->setContentSize(Size(width, height));
    layout->setPosition(Vec2(x, y));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(color);
    return layout;
}

/// A clipping panel holding a fill that reaches far past its edges.
Layout* clippingPanel(Layout::ClippingType type, float x, float y, float width, float height, const Color3B& fill) {
    auto* layout = Layout::create();
    layout->setContentSize(Size(width, height));
    layout->setPosition(Vec2(x, y));
    layout->setClippingEnabled(true);
    layout->setClippingType(type);
    layout->addChild(LayerColor::create(Color4B(fill.r, fill.g, fill.b, 255), 400, 400), 0);
    layout->getChildren().at(0)->setPosition(Vec2(-200, -200));
    return layout;
}

class LayoutClippingTest : public UITest, public ::testing::WithParamInterface<Layout::ClippingType> {};

TEST_F(LayoutClippingTest, SolidBackgroundFillsTheLayout) {
    scene->addChild(panel(10, 10, 40, 40, Color3B(255, 0, 0)));

    tick();

    EXPECT_EQ(rgb(pixel(12, 12)), kRed);
    EXPECT_EQ(rgb(pixel(48, 48)), kRed);
    EXPECT_EQ(rgb(pixel(52, 52)), kBlack);
}

TEST_F(LayoutClippingTest, ColourTypeSwitchReplacesTheLayer) {
    Layout* layout = panel(0, 0, 40, 40, Color3B(255, 0, 0));
    scene->addChild(layout);
    layout->setBackGroundColor(Color3B(0, 0, 255), Color3B(0, 0, 255));

    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);

    EXPECT_EQ(layout->getBackGroundColorLayer(), nullptr);
    ASSERT_NE(layout->getBackGroundGradientLayer(), nullptr);
    EXPECT_TRUE(layout->getBackGroundColorVector().equals(Vec2(0, -1)));
    tick();
    EXPECT_EQ(rgb(pixel(20, 20)), kBlue);
}

TEST_P(LayoutClippingTest, ChildrenDrawOnlyInsideTheLayout) {
    scene->addChild(clippingPanel(GetParam(), 20, 30, 50, 40, Color3B(0, 255, 0)));

    tick();

    EXPECT_EQ(rgb(pixel(21, 31)), kGreen);
    EXPECT_EQ(rgb(pixel(69, 69)), kGreen);
    // The stencil shape's edge is soft by half a point: test one point further out.
    EXPECT_EQ(rgb(pixel(18, 40)), kBlack);
    EXPECT_EQ(rgb(pixel(71, 40)), kBlack);
    EXPECT_EQ(rgb(pixel(40, 28)), kBlack);
    EXPECT_EQ(rgb(pixel(40, 71)), kBlack);
}

TEST_P(LayoutClippingTest, CentredAnchorClipsFromTheBottomLeftCorner) {
    Layout* layout = clippingPanel(GetParam(), 60, 60, 40, 40, Color3B(0, 255, 0));
    layout->setAnchorPoint(Vec2(0.5f, 0.5f));  // spans 40..80
    scene->addChild(layout);

    tick();

    EXPECT_EQ(rgb(pixel(41, 41)), kGreen);
    EXPECT_EQ(rgb(pixel(79, 79)), kGreen);
    EXPECT_EQ(rgb(pixel(38, 60)), kBlack);
    EXPECT_EQ(rgb(pixel(82, 60)), kBlack);
}

TEST_P(LayoutClippingTest, ClipFollowsTheLayoutAndItsAncestorsWhenTheyMove) {
    auto* holder = Node::create();
    scene->addChild(holder);
    holder->addChild(clippingPanel(GetParam(), 10, 10, 30, 30, Color3B(0, 255, 0)));
    tick();
    ASSERT_EQ(rgb(pixel(20, 20)), kGreen);

    holder->setPosition(Vec2(60, 60));
    tick();

    EXPECT_EQ(rgb(pixel(20, 20)), kBlack);
    EXPECT_EQ(rgb(pixel(80, 80)), kGreen);
    EXPECT_EQ(rgb(pixel(101, 80)), kBlack);
}

TEST_P(LayoutClippingTest, NestedLayoutsClipToBothAndGiveTheOuterClipBack) {
    // Outer 20..100; inner at 60..140 inside it, with a red fill; then, in front of the
    // inner one, a blue fill of the outer layout.
    Layout* outer = clippingPanel(GetParam(), 20, 20, 80, 80, Color3B(0, 255, 0));
    Layout* inner = clippingPanel(GetParam(), 40, 40, 80, 80, Color3B(255, 0, 0));
    outer->addChild(inner, 1);
    auto* front = LayerColor::create(Color4B(0, 0, 255, 255), 400, 400);
    front->setPosition(Vec2(-200, -200));
    front->setContentSize(Size(400, 210));  // reaches up to y 30 in the outer layout
    outer->addChild(front, 2);
    scene->addChild(outer);

    tick();

    EXPECT_EQ(rgb(pixel(70, 70)), kRed);     // in both
    EXPECT_EQ(rgb(pixel(110, 110)), kBlack);  // in the inner one only
    EXPECT_EQ(rgb(pixel(30, 70)), kGreen);    // in the outer one only
    EXPECT_EQ(rgb(pixel(30, 25)), kBlue);     // the front fill, clipped by the outer layout
    EXPECT_EQ(rgb(pixel(10, 25)), kBlack);
}

TEST_P(LayoutClippingTest, TurningClippingOffDrawsEverything) {
    Layout* layout = clippingPanel(GetParam(), 20, 20, 20, 20, Color3B(0, 255, 0));
    scene->addChild(layout);
    tick();
    ASSERT_EQ(rgb(pixel(60, 60)), kBlack);

    layout->setClippingEnabled(false);
    tick();

    EXPECT_EQ(rgb(pixel(60, 60)), kGreen);
}

INSTANTIATE_TEST_SUITE_P(Clipping, LayoutClippingTest,
                         ::testing::Values(Layout::ClippingType::STENCIL, Layout::ClippingType::SCISSOR),
                         [](const auto& info) {
                             return std::string(info.param == Layout::ClippingType::STENCIL ? "stencil" : "scissor");
                         });

class ClippingRectTest : public UITest {};

TEST_F(ClippingRectTest, ScissorRectangleIsCutToTheClippingParent) {
    Layout* outer = clippingPanel(Layout::ClippingType::SCISSOR, 50, 50, 60, 60, Color3B(0, 255, 0));
    scene->addChild(outer);
    auto* inner = Layout::create();
    inner->setClippingEnabled(true);
    inner->setClippingType(Layout::ClippingType::SCISSOR);
    inner->setContentSize(Size(40, 40));
    inner->setPosition(Vec2(-10, -20));  // overhangs left by 10 and bottom by 20
    outer->addChild(inner);

    Rect rect = inner->getClippingRect();
    EXPECT_TRUE(rect.equals(Rect(50, 50, 30, 20))) << rect.origin.x << " " << rect.origin.y << " "
                                                    << rect.size.width << " " << rect.size.height;

    inner->setPosition(Vec2(-100, 10));  // wholly outside on the left
    rect = inner->getClippingRect();
    EXPECT_FLOAT_EQ(rect.size.width, 0);

    // Taken out of its clipping parent, it clips to itself alone.
    inner->retain();
    inner->removeFromParent();
    scene->addChild(inner);
    inner->release();
    rect = inner->getClippingRect();
    EXPECT_TRUE(rect.equals(Rect(-100, 10, 40, 40)));
}

// A size or scale below zero leaves no room: nothing of the fill shows, whatever scissor box
// was in force before, and GL is never handed a negative side (the fixture checks its error).
TEST_F(ClippingRectTest, ANegativeSizeOrScaleShowsNoChild) {
    // Another scissor layout leaves its box behind first.
    scene->addChild(clippingPanel(Layout::ClippingType::SCISSOR, 100, 100, 20, 20, Color3B(0, 0, 255)));
    Layout* negativeSize = clippingPanel(Layout::ClippingType::SCISSOR, 60, 60, 40, 40, Color3B(0, 255, 0));
    negativeSize->setContentSize(Size(-40, -40));
    scene->addChild(negativeSize);
    Layout* mirrored = clippingPanel(Layout::ClippingType::SCISSOR, 60, 60, 40, 40, Color3B(255, 0, 0));
    mirrored->setScale(-1.0f);
    scene->addChild(mirrored);

    tick();

    for (Layout* layout : {negativeSize, mirrored}) {
        const Rect& rect = layout->getClippingRect();
        EXPECT_GE(rect.size.width, 0);
        EXPECT_GE(rect.size.height, 0);
        EXPECT_FLOAT_EQ(rect.size.width * rect.size.height, 0);
    }
    EXPECT_EQ(rgb(pixel(110, 110)), kBlue);
    const std::pair<int, int> points[] = {{10, 10}, {40, 40}, {59, 59}, {80, 80}, {110, 110}, {150, 230}};
    for (const auto& [x, y] : points) {
        EXPECT_NE(rgb(pixel(x, y)), kGreen) << x << ", " << y;
        EXPECT_NE(rgb(pixel(x, y)), kRed) << x << ", " << y;
    }
}

TEST_F(ClippingRectTest, TypeSwitchMakesTheStencilOnlyForStencilClipping) {
    auto* layout = Layout::create();
    scene->addChild(layout);
    layout->setClippingType(Layout::ClippingType::SCISSOR);
    layout->setClippingEnabled(true);
    tick();

    layout->setClippingType(Layout::ClippingType::STENCIL);
    layout->setContentSize(Size(30, 30));
    layout->addChild(LayerColor::create(Color4B(0, 255, 0, 255), 100, 100));
    tick();

    EXPECT_EQ(rgb(pixel(10, 10)), kGreen);
    EXPECT_EQ(rgb(pixel(50, 50)), kBlack);
}

}  // namespace
}  // namespace kumo::test
