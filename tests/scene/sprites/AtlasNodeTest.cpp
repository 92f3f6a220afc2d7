/*
 * Checks how AtlasNode divides a texture into cells, picks its blending from the texture's alpha,
 * and derives the displayed colour from colour and opacity. The tests build textures from raw
 * white pixels through the fixture, create a bare node, call initWithTexture and then read the
 * node's getters. Nodes are made in two steps, so one whose init was refused still exists and can
 * be drawn. The drawing tests pass a renderer by hand instead of running a scene. The content
 * scale factor lives in the shared director, so the fixture restores it after a test.
 */
#include "kumo/scene/sprites/AtlasNode.h"

#include "scene/SpriteTestSupport.h"
#include "graphics/RenderTarget.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/platform/Image.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace kumo::test {
namespace {

using Channels = std::array<int, 3>;

Channels rgb(const Color3B& color) {
    return {color.r, color.g, color.b};
}

bool sameBlend(const BlendFunc& a, const BlendFunc& b) {
    return a.src == b.src && a.dst == b.dst;
}

class AtlasNodeTest : public SceneResources {
protected:
    // The director outlives a single test, so a scale of 2 left behind by a table row would halve
    // the cell counts of later tests. It is reset before the base class tears down.
    void TearDown() override {
        Director::getInstance()->setContentScaleFactor(1.0f);
        SceneResources::TearDown();
        releaseSharedProgramStates();
    }

    Texture2D* rawTexture(const std::string& key, int width, int height, bool premultiplied) {
        // Four bytes per pixel, all 0xFF. The pixels are opaque white whether or not the alpha is
        // premultiplied, so two textures of equal size differ only in the flag handed to the
        // image.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xFF);
        auto* image = new Image();
        EXPECT_TRUE(
            image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, premultiplied));
        Texture2D* texture = textures()->addImage(image, key);
        // Gives up the reference from new once the image has been handed to the texture cache.
        // Callers use the returned texture without releasing it.
        image->release();
        return texture;
    }

    // An atlas node owned by the test.
    std::unique_ptr<AtlasNode, void (*)(AtlasNode*)> makeNode() {
        // The node is reference counted, so the deleter calls release rather than delete. The node
        // comes back uninitialised; the caller runs initWithTexture.
        return {new AtlasNode(), [](AtlasNode* node) { node->release(); }};
    }
};

// Cell counts are the texture size divided by the cell size with the fraction dropped: 256 / 16 =
// 16 across and 64 / 32 = 2 down. At scale 2 the same texture measures 128 x 32 points, giving 8
// and 1, unless the node ignores the scale. The last row shows that a cell larger than the texture
// is accepted with counts of 0, and that the atlas still gets the 5 quads asked for.
TEST_F(AtlasNodeTest, CellsAcrossAndDownAreTruncated) {
    Texture2D* texture = rawTexture("map", 256, 64, true);
    const struct {
        int width;
        int height;
        bool ignoreScale;
        float scale;
        int perRow;
        int perColumn;
    } cases[] = {
        {16, 32, false, 1.0f, 16, 2},
        {24, 32, false, 1.0f, 10, 2},  // 10.67 across
        {16, 32, false, 2.0f, 8, 1},   // 128 x 32 points
        {16, 32, true, 2.0f, 16, 2},   // measured in pixels
        {300, 80, false, 1.0f, 0, 0},  // larger than the texture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
        Director::getInstance()->setContentScaleFactor(c.scale);
        auto node = makeNode();
        // Set before initWithTexture, because the counts are worked out during init from either
        // pixels or points.
        node->setIgnoreContentScaleFactor(c.ignoreScale);
        ASSERT_TRUE(node->initWithTexture(texture, c.width, c.height, 5));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow);
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        EXPECT_EQ(node->getQuadsToDraw(), 5);
        ASSERT_NE(node->getTextureAtlas(), nullptr);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 5);
        EXPECT_EQ(node->getTexture(), texture);
        EXPECT_EQ(node->getGLProgramState(),
                  GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    }
}

// Each row breaks one argument and keeps the others valid, so a refusal can be traced to that
// argument. A refused init must leave no atlas and a row count of 0.
TEST_F(AtlasNodeTest, CellsWithoutSizeAndMissingTexturesAreRefused) {
    Texture2D* texture = rawTexture("map", 64, 64, true);
    const struct {
        Texture2D* texture;
        int width;
        int height;
        int items;
    } cases[] = {
        {texture, 0, 16, 1}, {texture, 16, 0, 1}, {texture, -16, 16, 1},
        {nullptr, 16, 16, 1}, {texture, 16, 16, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.items << " items");
        auto node = makeNode();
        EXPECT_FALSE(node->initWithTexture(c.texture, c.width, c.height, c.items));
        EXPECT_EQ(node->getTextureAtlas(), nullptr);
        EXPECT_EQ(node->getItemsPerRow(), 0);
        // Drawing a node that never got an atlas queues nothing and does not crash.
        Renderer renderer;
        node->draw(&renderer, Mat4::IDENTITY, 0);
    }
}

// With premultiplied alpha the displayed colour is the set colour scaled by opacity / 255: at 128,
// 255 gives 128 and 100 gives 50.2, cut to 50. The set colour is kept apart, so going down to
// opacity 0 and back loses nothing.
TEST_F(AtlasNodeTest, PremultipliedColourFollowsTheOpacity) {
    auto node = makeNode();
    ASSERT_TRUE(node->initWithTexture(rawTexture("map", 64, 64, true), 16, 16, 1));
    EXPECT_TRUE(node->isOpacityModifyRGB());
    EXPECT_TRUE(sameBlend(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED));

    node->setOpacity(128);
    node->setColor(Color3B(255, 100, 0));
    EXPECT_EQ(rgb(node->getDisplayedColor()), (Channels{128, 50, 0}));
    EXPECT_EQ(rgb(node->getColor()), (Channels{255, 100, 0}));

    node->setOpacity(255);
    EXPECT_EQ(rgb(node->getDisplayedColor()), (Channels{255, 100, 0}));
    node->setOpacity(0);
    EXPECT_EQ(rgb(node->getDisplayedColor()), (Channels{0, 0, 0}));
    EXPECT_EQ(rgb(node->getColor()), (Channels{255, 100, 0}));

    // Turning it off shows the remembered colour as it is.
    node->setOpacity(128);
    node->setOpacityModifyRGB(false);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_EQ(rgb(node->getDisplayedColor()), (Channels{255, 100, 0}));
    EXPECT_EQ(rgb(node->getColor()), (Channels{255, 100, 0}));
}

TEST_F(AtlasNodeTest, StraightAlphaTexturesBlendAsSuch) {
    auto node = makeNode();
    ASSERT_TRUE(node->initWithTexture(rawTexture("straight", 64, 64, false), 16, 16, 1));
    EXPECT_FALSE(node->isOpacityModifyRGB());
    EXPECT_TRUE(sameBlend(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED));
    // The same opacity and colour as in the premultiplied test, but here the colour is shown
    // unscaled.
    node->setOpacity(128);
    node->setColor(Color3B(255, 100, 0));
    EXPECT_EQ(rgb(node->getDisplayedColor()), (Channels{255, 100, 0}));

    // A premultiplied texture set later turns opacity-modify-RGB on; the cell counts stay.
    auto premultiplied = makeNode();
    ASSERT_TRUE(premultiplied->initWithTexture(rawTexture("straight2", 64, 64, false), 16, 16, 1));
    premultiplied->setTexture(rawTexture("premultiplied", 128, 128, true));
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    // Four is 64 / 16 from the first texture; counting again on the 128 wide one would give 8.
    EXPECT_EQ(premultiplied->getItemsPerRow(), 4);
}

TEST_F(AtlasNodeTest, NoQuadsToDrawDrawsNothing) {
    ASSERT_NE(sharedGLContext(), nullptr);
    auto node = makeNode();
    ASSERT_TRUE(node->initWithTexture(rawTexture("map", 64, 64, true), 16, 16, 2));
    // The atlas still holds room for 2 quads, so it is the count to draw, not a missing atlas,
    // that keeps the node from queueing.
    node->setQuadsToDraw(0);
    RenderTarget target(8, 8);
    Renderer renderer;
    renderer.initGLView();
    node->draw(&renderer, Mat4::IDENTITY, 0);
    renderer.render();
    EXPECT_EQ(renderer.getDrawnBatches(), 0);
    EXPECT_EQ(target.pixel(4, 4), kClear);
    EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace kumo::test
