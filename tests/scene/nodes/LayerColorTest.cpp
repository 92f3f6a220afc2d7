/*
 * Draws solid colour layers into a small target and reads pixels back to check fill, blending,
 * transforms, draw order and inherited opacity. Each test runs twice through the shared drawing
 * fixture, once per vertex path. A test builds its layers, may clear the target, draws a frame and
 * then compares pixels, corner colours or the renderer's counters. Pixels are written as red,
 * green, blue and alpha bytes from high to low.
 */
#include "kumo/scene/nodes/LayerColor.h"

#include "scene/LayerDrawTest.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"

#include <gtest/gtest.h>

namespace {

using kumo::Color3B;
using kumo::Color4B;
using kumo::LayerColor;
using kumo::Node;
using kumo::Size;
using namespace kumo::test;

using LayerColorTest = LayerDrawTest;

// The parameter selects the path, and the generator turns it into a readable suffix, VAO for true
// and VBO for false.
INSTANTIATE_TEST_SUITE_P(Paths, LayerColorTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

TEST_P(LayerColorTest, SetsItselfUpFromTheColour) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize().width, static_cast<float>(kSize)) << "the window by default";
    EXPECT_EQ(layer->getColor().r, 255);
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getBlendFunc().src, GLenum{GL_SRC_ALPHA});
    EXPECT_EQ(layer->getBlendFunc().dst, GLenum{GL_ONE_MINUS_SRC_ALPHA});
    ASSERT_NE(layer->getGLProgram(), nullptr);
    // Comparing pointers shows that the layer uses the shared state for this program and not a
    // private copy.
    EXPECT_EQ(layer->getGLProgramState(),
              kumo::GLProgramState::getOrCreateWithGLProgramName(kumo::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    EXPECT_FLOAT_EQ(layer->getSquareColors()[3].a, 128 / 255.0f);
    layer->setTag(2);
    EXPECT_EQ(layer->getDescription(), "<LayerColor | Tag = 2>");

    LayerColor* empty = LayerColor::create();
    EXPECT_EQ(empty->getOpacity(), 0) << "transparent black";
}

TEST_P(LayerColorTest, FillsItsRectangleBlendedBySourceAlpha) {
    clearTo(0, 0, 1, 1);
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 8, 8);
    layer->setPosition(4, 4);
    drawFrame(layer);

    // Red at 128/255 over opaque blue, alpha blended the same way.
    EXPECT_TRUE(pixelNear(target->pixel(6, 6), 0x80007FBF));
    // The layer covers 4 up to but not including 12 on both axes, so 11 is its last pixel.
    EXPECT_TRUE(pixelNear(target->pixel(11, 11), 0x80007FBF));
    EXPECT_EQ(target->pixel(2, 2), kBlue) << "outside, below and left";
    EXPECT_EQ(target->pixel(13, 13), kBlue) << "outside, above and right";
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 4);
}

TEST_P(LayerColorTest, CornersFollowTheTransformsOfTheTree) {
    Node* parent = Node::create();
    parent->setPosition(16, 0);
    parent->setScale(2.0f, 2.0f);
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 4, 2);
    layer->setPosition(1, 3);
    parent->addChild(layer);
    drawFrame(parent);

    // Node space (1..5, 3..5) doubled and moved right by 16: x 18..26, y 6..10.
    EXPECT_EQ(target->pixel(19, 7), kGreen);
    EXPECT_EQ(target->pixel(25, 9), kGreen);
    EXPECT_EQ(target->pixel(17, 7), kClear);
    EXPECT_EQ(target->pixel(19, 11), kClear);

    // A new size moves the top and right edges.
    layer->setContentSize(Size(1, 1));
    // The earlier frame's green would still be at x 21 without this clear. The smaller layer now
    // covers x 18..20 and y 6..8.
    clearTo(0, 0, 0, 0);
    drawFrame(parent);
    EXPECT_EQ(target->pixel(19, 7), kGreen);
    EXPECT_EQ(target->pixel(21, 7), kClear);
}

TEST_P(LayerColorTest, SiblingsDrawInZOrderAndArrival) {
    Node* root = Node::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), 8, 8);
    LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 8, 8);
    green->setPosition(4, 0);  // overlaps red on x 4..8
    root->addChild(red, 1);
    // Green is added second but has the lower z, so arrival order alone would give the opposite
    // result at the overlap.
    root->addChild(green, 0);
    drawFrame(root);
    EXPECT_EQ(target->pixel(5, 4), kRed) << "higher z draws later, on top";
    EXPECT_EQ(target->pixel(1, 4), kRed);
    EXPECT_EQ(target->pixel(10, 4), kGreen);

    green->setLocalZOrder(1);  // same z, newer arrival: now on top
    drawFrame(root);
    EXPECT_EQ(target->pixel(5, 4), kGreen);

    green->setVisible(false);
    // Clearing removes the green drawn earlier, so the pixel at x 10 shows what this frame alone
    // has drawn.
    clearTo(0, 0, 0, 0);
    drawFrame(root);
    EXPECT_EQ(target->pixel(10, 4), kClear) << "hidden layers queue nothing";
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

TEST_P(LayerColorTest, CascadingOpacityReachesTheDrawnColour) {
    // The opaque black background matters for the final alpha: 128 * 128/255 gives about 64, and
    // the background adds 127, for 191 (0xBF).
    clearTo(0, 0, 0, 1);
    Node* parent = Node::create();
    LayerColor* child = LayerColor::create(Color4B(255, 255, 255, 255), 16, 16);
    parent->addChild(child);
    // Both switches are needed, one for the opacity and one for the colour, for the parent's
    // values to reach the child.
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    parent->setOpacity(128);
    parent->setColor(Color3B(255, 0, 0));
    drawFrame(parent);

    // The child shows red (white times the parent's red) at 128: half red over black.
    EXPECT_FLOAT_EQ(child->getSquareColors()[0].a, 128 / 255.0f);
    EXPECT_FLOAT_EQ(child->getSquareColors()[0].g, 0.0f);
    EXPECT_TRUE(pixelNear(target->pixel(8, 8), 0x800000BF));
}

}  // namespace
