/*
 * Checks how a gradient layer turns two colours, their opacities and a direction into four corner
 * colours, and how those look when drawn. Most checks read the corners directly, in the order
 * bottom left, bottom right, top left, top right, and some also draw a frame and sample pixels.
 * Setters take effect on the corners at once, without a draw in between. Each test runs on both
 * vertex paths.
 */
#include "kumo/scene/nodes/LayerGradient.h"

#include "scene/LayerDrawTest.h"

#include <gtest/gtest.h>

namespace {

using kumo::Color3B;
using kumo::Color4B;
using kumo::LayerGradient;
using kumo::Size;
using kumo::Vec2;
using namespace kumo::test;

using LayerGradientTest = LayerDrawTest;

INSTANTIATE_TEST_SUITE_P(Paths, LayerGradientTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

TEST_P(LayerGradientTest, GradientRunsFromStartToEndAlongItsVector) {
    LayerGradient* layer = LayerGradient::create(Color4B(0, 0, 0, 255), Color4B(255, 255, 255, 255), Vec2(1, 0));
    ASSERT_NE(layer, nullptr);
    layer->setContentSize(Size(kSize, 4));
    // This is a reference to the layer's own corners. Tests that keep one see later setter calls
    // through it without fetching it again.
    const auto& corners = layer->getSquareColors();
    EXPECT_NEAR(corners[0].r, 0.0f, 1e-5f) << "bottom left: start";
    EXPECT_NEAR(corners[2].r, 0.0f, 1e-5f) << "top left: start";
    EXPECT_NEAR(corners[1].r, 1.0f, 1e-5f) << "bottom right: end";
    EXPECT_NEAR(corners[3].g, 1.0f, 1e-5f) << "top right: end";
    drawFrame(layer);

    // Red is the top byte of a pixel, and row 1 lies within the strip, which is 4 high.
    const auto red = [this](int x) { return static_cast<int>(target->pixel(x, 1) >> 24); };
    // Pixel centres sit half a pixel inside the edges, so the outermost samples come close to pure
    // black and white without reaching them.
    EXPECT_LE(red(0), 8);
    EXPECT_GE(red(kSize - 1), 247);
    EXPECT_NEAR(red(kSize / 2), 128, 8);
    EXPECT_LT(red(8), red(24)) << "brighter to the right";
}

TEST_P(LayerGradientTest, DefaultGradientPutsTheStartColourAtTheTop) {
    // No direction is passed, and the result matches an explicit vector of (0, -1), from top to
    // bottom.
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    layer->setContentSize(Size(4, kSize));
    drawFrame(layer);
    EXPECT_TRUE(pixelNear(target->pixel(1, kSize - 1), kRed, 8)) << "top";
    EXPECT_TRUE(pixelNear(target->pixel(1, 0), kBlue, 8)) << "bottom";
    EXPECT_EQ(layer->getStartColor().r, 255);
    EXPECT_EQ(layer->getEndColor().b, 255);
    layer->setTag(4);
    EXPECT_EQ(layer->getDescription(), "<LayerGradient | Tag = 4>");
}

TEST_P(LayerGradientTest, GradientWithoutDirectionIsThePlainStartColour) {
    // A zero vector has no length to normalise by, so it has to be handled apart. The end colour
    // then plays no part, and the corners are exactly the start colour.
    LayerGradient* layer = LayerGradient::create(Color4B(0, 255, 0, 255), Color4B(255, 0, 0, 255), Vec2(0, 0));
    layer->setContentSize(Size(8, 8));
    for (const kumo::Color4F& corner : layer->getSquareColors()) {
        EXPECT_EQ(corner.g, 1.0f);
        EXPECT_EQ(corner.r, 0.0f);
    }
    drawFrame(layer);
    EXPECT_EQ(target->pixel(0, 0), kGreen);
    EXPECT_EQ(target->pixel(7, 7), kGreen);
}

TEST_P(LayerGradientTest, GradientEndsKeepTheirOwnOpacityTimesTheNodes) {
    LayerGradient* layer = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 0), Vec2(0, -1));
    // The node's opacity multiplies each end's own. The start gives 255 * 128/255 = 128, while the
    // end stays at 0 whatever the node has.
    layer->setOpacity(128);
    const auto& corners = layer->getSquareColors();
    EXPECT_NEAR(corners[2].a, 128 / 255.0f, 1e-5f) << "top: the start opacity times the node's";
    EXPECT_NEAR(corners[0].a, 0.0f, 1e-5f) << "bottom: the end is transparent";

    layer->setEndColor(Color3B(0, 255, 0));
    // Setting a colour leaves that end's opacity alone. The end was created with opacity 0 and
    // needs this call to become visible.
    layer->setEndOpacity(255);
    EXPECT_NEAR(corners[0].g, 1.0f, 1e-5f);
    EXPECT_NEAR(corners[0].a, 128 / 255.0f, 1e-5f);

    layer->setVector(Vec2(0, 1));  // reversed: the start colour at the bottom
    EXPECT_NEAR(corners[0].r, 1.0f, 1e-5f);
    layer->setStartColor(Color3B(0, 0, 255));
    EXPECT_NEAR(corners[0].b, 1.0f, 1e-5f);
}

TEST_P(LayerGradientTest, GradientReachesItsColoursOnlyWhenCompressed) {
    LayerGradient* layer = LayerGradient::create(Color4B(0, 0, 0, 255), Color4B(255, 255, 255, 255), Vec2(1, 1));
    const auto& corners = layer->getSquareColors();
    // Towards the upper right: bottom left is the start, top right the end.
    EXPECT_NEAR(corners[0].r, 0.0f, 1e-5f);
    EXPECT_NEAR(corners[3].r, 1.0f, 1e-5f);
    // Bottom right lies halfway along the diagonal, so it gets the even mix of 0 and 1.
    EXPECT_NEAR(corners[1].r, 0.5f, 1e-5f);

    layer->setVector(Vec2(1, 0));
    layer->setCompressedInterpolation(false);
    // Along an axis the plain interpolation stops short: (sqrt 2 + 1) / (2 sqrt 2) of the way.
    EXPECT_NEAR(corners[0].r, 0.1464f, 1e-3f);
    EXPECT_NEAR(corners[1].r, 0.8536f, 1e-3f);
}

}  // namespace
