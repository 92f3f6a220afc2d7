/*
 * Draws a texture atlas through a batch command queued between two quad commands, then reads
 * pixels and draw counts back to check that it lands between them. The fixture sets up a small
 * offscreen target, the director's renderer and an atlas over a one-texel texture, and the tests
 * point their commands at these. The last test needs no drawing order: it checks the texture name
 * a command reports when the atlas has no texture, or when there is no atlas.
 */
#include "kumo/graphics/BatchCommand.h"

#include "RenderTarget.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

namespace {

using kumo::BatchCommand;
using kumo::BlendFunc;
using kumo::GLProgram;
using kumo::GLProgramState;
using kumo::Mat4;
using kumo::QuadCommand;
using kumo::Renderer;
using kumo::Texture2D;
using kumo::TextureAtlas;
using namespace kumo::test;

// The director's renderer, which is the one an atlas counts its draws in.
class BatchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        useVertexArrayObjects(true);
        target = std::make_unique<RenderTarget>(32, 32);
        // One point is one pixel here, so the quad coordinates in the tests can be read as pixel
        // positions.
        projectPointsToPixels(32, 32);
        renderer = kumo::Director::getInstance()->getRenderer();
        renderer->initGLView();

        // A white texel: the atlas's quads show their own colours.
        const std::array<std::uint8_t, 4> white = {255, 255, 255, 255};
        // Made with new, as the atlas is below, so the fixture holds a reference to each and gives
        // it back in TearDown.
        texture = new Texture2D();
        ASSERT_TRUE(texture->initWithData(white.data(), 4, Texture2D::PixelFormat::RGBA8888, 1, 1,
                                          kumo::Size(1, 1)));
        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 2));
    }

    void TearDown() override {
        atlas->release();
        texture->release();
        // Blending and the bound vertex array go back to fixed values, so the next test does not
        // inherit what the commands set.
        kumo::GL::blendFunc(GL_ONE, GL_ZERO);
        kumo::GL::bindVAO(0);
        // Checked after the releases, so an error from the draws or from freeing the atlas and
        // texture fails the test.
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        releaseSharedProgramStates();
    }

    std::unique_ptr<RenderTarget> target;
    Renderer* renderer = nullptr;
    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
};

TEST_F(BatchCommandTest, AtlasDrawsBetweenThePendingQuadsWithItsTexture) {
    GLProgram* shader =
        kumo::GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor");
    ASSERT_NE(shader, nullptr);
    GLProgramState* colourState =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
    // The quads on either side overlap the atlas's first quad: draw order decides the colour.
    auto under = solidQuad(0, 0, 8, 8, kRedColor);
    auto over = solidQuad(4, 0, 8, 8, kBlueColor);
    QuadCommand before;
    QuadCommand after;
    before.init(0, 0, colourState, BlendFunc::DISABLE, &under, 1, Mat4::IDENTITY);
    after.init(0, 0, colourState, BlendFunc::DISABLE, &over, 1, Mat4::IDENTITY);

    const auto green = solidQuad(0, 0, 6, 8, kGreenColor);
    const auto farAway = solidQuad(20, 20, 24, 24, kGreenColor);
    atlas->updateQuad(&green, 0);
    atlas->updateQuad(&farAway, 1);

    BatchCommand batch;
    batch.init(0, shader, BlendFunc::DISABLE, atlas, Mat4::IDENTITY);
    EXPECT_EQ(batch.getTextureID(), texture->getName());

    // All three commands were given 0 as their first argument, so only the order of adding can put
    // the atlas between the quads.
    renderer->addCommand(&before);
    renderer->addCommand(&batch);
    renderer->addCommand(&after);
    renderer->render();

    // x = 2 lies in both the red and the green quad and left of the blue one, which starts at 4.
    EXPECT_EQ(target->pixel(2, 2), kGreen);  // the atlas over the first quad
    EXPECT_EQ(target->pixel(6, 2), kBlue);   // the last quad over the atlas
    EXPECT_EQ(target->pixel(22, 22), kGreen);
    // One draw before the atlas, the atlas's own, one after.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    // A quad counts as six vertices, two triangles of three, so the atlas's two quads make 12.
    EXPECT_EQ(renderer->getDrawnVertices(), 6 + 12 + 6);
}

TEST_F(BatchCommandTest, AnAtlasWithoutTextureDrawsWithTextureZero) {
    atlas->setTexture(nullptr);
    BatchCommand batch;
    batch.init(0, nullptr, BlendFunc::DISABLE, atlas, Mat4::IDENTITY);
    EXPECT_EQ(batch.getTextureID(), 0u);

    BatchCommand empty;
    empty.init(0, nullptr, BlendFunc::DISABLE, nullptr, Mat4::IDENTITY);
    EXPECT_EQ(empty.getTextureID(), 0u);
    // With neither shader nor atlas there is nothing to draw; a GL error raised here would show in
    // TearDown.
    empty.execute();
}

}  // namespace
