/*
 * Checks the quad that a sprite hands to the renderer, four corners with position, texture
 * coordinates and colour, first as numbers and then as pixels. The plain tests build sprites from
 * raw textures, sheet frames or files and compare getQuad() and the getters with values worked out
 * by hand. The drawing tests add a 32 x 32 render target and a renderer, visit a node, render it
 * and read back single pixels or the number of draw calls. Both kinds take their textures from the
 * shared texture cache, which keeps them alive while sprites use them.
 */
#include "kumo/scene/sprites/Sprite.h"

#include "scene/SpriteTestSupport.h"
#include "graphics/RenderTarget.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/sprites/SpriteFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kumo::BlendFunc;
using kumo::Color3B;
using kumo::Color4B;
using kumo::Director;
using kumo::Image;
using kumo::Mat4;
using kumo::Node;
using kumo::Rect;
using kumo::Renderer;
using kumo::Size;
using kumo::Sprite;
using kumo::SpriteFrame;
using kumo::SpriteFrameCache;
using kumo::Tex2F;
using kumo::Texture2D;
using kumo::V3F_C4B_T2F_Quad;
using kumo::Vec2;
using kumo::Vec3;
using kumo::test::plistText;
using kumo::test::writeSolidPng;

// Far below one texel of a 256-texel texture, which is about 0.0039. For positions from 16 upwards
// the step between neighbouring floats is already larger than this, so there the comparison is in
// effect exact.
constexpr float kTolerance = 1e-6f;

// Corners are given in the order bottom-left, bottom-right, top-left, top-right. Rows are stored
// top first and v grows downwards, so an unturned, unflipped sprite has the larger v at its bottom
// corners.
void expectTexCoords(const V3F_C4B_T2F_Quad& quad, Tex2F bl, Tex2F br, Tex2F tl, Tex2F tr) {
    const std::array<std::pair<Tex2F, Tex2F>, 4> corners = {
        {{quad.bl.texCoords, bl}, {quad.br.texCoords, br}, {quad.tl.texCoords, tl}, {quad.tr.texCoords, tr}}};
    const char* names[] = {"bl", "br", "tl", "tr"};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        EXPECT_NEAR(corners[i].first.u, corners[i].second.u, kTolerance) << names[i];
        EXPECT_NEAR(corners[i].first.v, corners[i].second.v, kTolerance) << names[i];
    }
}

// Bottom-left and top-right corner positions.
void expectVertices(const V3F_C4B_T2F_Quad& quad, Vec2 bl, Vec2 tr) {
    // The other two corners follow from these two: br takes its x from tr and its y from bl, and
    // tl the reverse. The quad must therefore be an upright rectangle.
    EXPECT_NEAR(quad.bl.vertices.x, bl.x, kTolerance);
    EXPECT_NEAR(quad.bl.vertices.y, bl.y, kTolerance);
    EXPECT_NEAR(quad.br.vertices.x, tr.x, kTolerance);
    EXPECT_NEAR(quad.br.vertices.y, bl.y, kTolerance);
    EXPECT_NEAR(quad.tl.vertices.x, bl.x, kTolerance);
    EXPECT_NEAR(quad.tl.vertices.y, tr.y, kTolerance);
    EXPECT_NEAR(quad.tr.vertices.x, tr.x, kTolerance);
    EXPECT_NEAR(quad.tr.vertices.y, tr.y, kTolerance);
}

// A sprite has one colour, so the four corners must agree, and to the exact byte.
void expectColor(const V3F_C4B_T2F_Quad& quad, Color4B expected) {
    for (const auto* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
        EXPECT_EQ(corner->colors.r, expected.r);
        EXPECT_EQ(corner->colors.g, expected.g);
        EXPECT_EQ(corner->colors.b, expected.b);
        EXPECT_EQ(corner->colors.a, expected.a);
    }
}

class SpriteTest : public kumo::test::SceneResources {
protected:
    void TearDown() override {
        // Done here and not at the end of a test, because TearDown also runs after an assertion
        // has ended the test early.
        Director::getInstance()->setContentScaleFactor(1);
        kumo::test::SceneResources::TearDown();
    }

    // A texture of raw RGBA bytes (rows top first), cached under `key`.
    Texture2D* rawTexture(const std::string& key, int width, int height, bool premultiplied,
                          std::vector<std::uint8_t> rgba = {}) {
        // Fills up what the caller left out: with no bytes given, the texture is opaque white
        // throughout.
        rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xFF);
        auto* image = new Image();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function that
        // returns a pointer does not allow.
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8,
                                           premultiplied));
        Texture2D* texture = textures()->addImage(image, key);
        // The image was made here and is given up here. The texture belongs to the cache, so
        // callers must not release what they get.
        image->release();
        return texture;
    }
};

TEST_F(SpriteTest, ASpriteOfAWholeTextureFillsItsContentSize) {
    Texture2D* texture = rawTexture("t100x50", 100, 50, false);
    Sprite* sprite = Sprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(100, 50)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 100, 50)));
    expectTexCoords(sprite->getQuad(), Tex2F(0, 1), Tex2F(1, 1), Tex2F(0, 0), Tex2F(1, 0));
    expectVertices(sprite->getQuad(), Vec2(0, 0), Vec2(100, 50));
    EXPECT_EQ(sprite->getTexture(), texture);
}

// The four expected coordinates are named by the corner of the sprite as seen after the flips, not
// by their place in the texture.
struct RectCase {
    const char* label;
    Rect rect;
    bool rotated;
    bool flippedX;
    bool flippedY;
    Tex2F bl, br, tl, tr;
};

TEST_F(SpriteTest, TextureCoordinatesFollowTheRectRotationAndFlips) {
    // One texel of the 256 x 256 texture, so 50 * p is the edge 50 texels in.
    const float p = 1.0f / 256;
    // Plain: u runs from 64/256 = 0.25 to (64 + 128)/256 = 0.75, v from 32/256 = 0.125 to (32 +
    // 64)/256 = 0.375. Rotated: width and height change places in the texture, so x runs from 10
    // to 10 + 40 = 50 and y from 20 to 20 + 30 = 50, and moving right along the sprite means
    // moving down in the texture. A flip then swaps the left and right pairs or the top and bottom
    // pairs of the sprite's corners.
    const std::vector<RectCase> cases = {
        {"plain", Rect(64, 32, 128, 64), false, false, false,  //
         Tex2F(0.25f, 0.375f), Tex2F(0.75f, 0.375f), Tex2F(0.25f, 0.125f), Tex2F(0.75f, 0.125f)},
        {"flipped x", Rect(64, 32, 128, 64), false, true, false,  //
         Tex2F(0.75f, 0.375f), Tex2F(0.25f, 0.375f), Tex2F(0.75f, 0.125f), Tex2F(0.25f, 0.125f)},
        {"flipped y", Rect(64, 32, 128, 64), false, false, true,  //
         Tex2F(0.25f, 0.125f), Tex2F(0.75f, 0.125f), Tex2F(0.25f, 0.375f), Tex2F(0.75f, 0.375f)},
        // Stored turned clockwise: the 30 x 40 region covers 40 x 30 texels.
        {"rotated", Rect(10, 20, 30, 40), true, false, false,  //
         Tex2F(10 * p, 20 * p), Tex2F(10 * p, 50 * p), Tex2F(50 * p, 20 * p), Tex2F(50 * p, 50 * p)},
        {"rotated, flipped x", Rect(10, 20, 30, 40), true, true, false,  //
         Tex2F(10 * p, 50 * p), Tex2F(10 * p, 20 * p), Tex2F(50 * p, 50 * p), Tex2F(50 * p, 20 * p)},
        {"rotated, flipped y", Rect(10, 20, 30, 40), true, false, true,  //
         Tex2F(50 * p, 20 * p), Tex2F(50 * p, 50 * p), Tex2F(10 * p, 20 * p), Tex2F(10 * p, 50 * p)},
    };
    Texture2D* texture = rawTexture("t256", 256, 256, false);
    for (const RectCase& rectCase : cases) {
        SCOPED_TRACE(rectCase.label);
        Sprite* sprite = Sprite::createWithTexture(texture, rectCase.rect, rectCase.rotated);
        ASSERT_NE(sprite, nullptr);
        // The flips are set on a finished sprite, so its quad has to follow later changes and not
        // just the values it was created with.
        sprite->setFlippedX(rectCase.flippedX);
        sprite->setFlippedY(rectCase.flippedY);
        expectTexCoords(sprite->getQuad(), rectCase.bl, rectCase.br, rectCase.tl, rectCase.tr);
        // The quad keeps the region's own size, unrotated.
        EXPECT_TRUE(sprite->getContentSize().equals(rectCase.rect.size));
        expectVertices(sprite->getQuad(), Vec2(0, 0), Vec2(rectCase.rect.size.width, rectCase.rect.size.height));
    }
}

TEST_F(SpriteTest, ATrimmedFrameSitsAtItsOffsetInsideTheUntrimmedSize) {
    Texture2D* texture = rawTexture("t128", 128, 128, false);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 32, 16), false, Vec2(4, -2), Size(64, 64));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(64, 64)));
    // Half the trimmed-off space plus the offset: (64 - 32)/2 + 4 = 20 and (64 - 16)/2 - 2 = 22.
    // Adding the frame's 32 x 16 gives the top-right corner, (52, 38).
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(20, 22)));
    expectVertices(sprite->getQuad(), Vec2(20, 22), Vec2(52, 38));

    // Flipping mirrors the offset too.
    sprite->setFlippedX(true);
    // The sign of the offset turns round: 16 - 4 = 12 across and, once y is flipped as well, 24 +
    // 2 = 26 up.
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(12, 22)));
    expectVertices(sprite->getQuad(), Vec2(12, 22), Vec2(44, 38));
    sprite->setFlippedY(true);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(Vec2(12, 26)));
}

TEST_F(SpriteTest, AFrameNameShowsTheSheetsFrameAndReadsBack) {
    ASSERT_TRUE(writeSolidPng(resource("sheet.png"), 64, 64));
    writeResource("sheet.plist",
                  plistText("<key>frames</key><dict>"
                            "<key>a.png</key><dict><key>frame</key><string>{{2,4},{30,40}}</string>"
                            "<key>rotated</key><true/><key>offset</key><string>{3,-1}</string>"
                            "<key>sourceSize</key><string>{36,44}</string></dict>"
                            "<key>b.png</key><dict><key>frame</key><string>{{40,0},{8,8}}</string></dict>"
                            "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>"));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile("sheet.plist");

    Sprite* sprite = Sprite::createWithSpriteFrameName("a.png");
    ASSERT_NE(sprite, nullptr);
    SpriteFrame* a = cache->getSpriteFrameByName("a.png");
    EXPECT_EQ(sprite->getTexture(), a->getTexture());
    EXPECT_TRUE(sprite->isTextureRectRotated());
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(2, 4, 30, 40)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(36, 44)));
    EXPECT_TRUE(sprite->isFrameDisplayed(a));
    EXPECT_FALSE(sprite->isFrameDisplayed(cache->getSpriteFrameByName("b.png")));
    EXPECT_FALSE(sprite->isFrameDisplayed(nullptr));

    // Compared by its values and not by its address: what the sprite reports may be another object
    // than the cached frame, as long as it describes the same region. isFrameDisplayed() must
    // accept it too.
    SpriteFrame* shown = sprite->getSpriteFrame();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->getRectInPixels().equals(a->getRectInPixels()));
    EXPECT_TRUE(shown->isRotated());
    EXPECT_TRUE(shown->getOffsetInPixels().equals(a->getOffsetInPixels()));
    EXPECT_TRUE(shown->getUntrimmedSizeInPixels().equals(a->getUntrimmedSizeInPixels()));
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));

    sprite->setSpriteFrame("b.png");
    EXPECT_TRUE(sprite->isFrameDisplayed(cache->getSpriteFrameByName("b.png")));
    // b.png has no rotated key, so the rotation that a.png brought along must not survive the
    // change of frame.
    EXPECT_FALSE(sprite->isTextureRectRotated());
}

TEST_F(SpriteTest, RegionsAreGivenInPointsAndSampledInPixels) {
    Director::getInstance()->setContentScaleFactor(2);
    Texture2D* texture = rawTexture("t64", 64, 64, false);
    Sprite* sprite = Sprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    // 64 pixels at a scale factor of 2 are 32 points, yet the texture coordinates still span the
    // whole texture.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(32, 32)));
    expectTexCoords(sprite->getQuad(), Tex2F(0, 1), Tex2F(1, 1), Tex2F(0, 0), Tex2F(1, 0));

    // In pixels this is (16, 16, 32, 32), so the coordinates run from 16/64 = 0.25 to 48/64 =
    // 0.75. The frame read back below has to give both forms.
    sprite->setTextureRect(Rect(8, 8, 16, 16));
    expectTexCoords(sprite->getQuad(), Tex2F(0.25f, 0.75f), Tex2F(0.75f, 0.75f), Tex2F(0.25f, 0.25f),
                    Tex2F(0.75f, 0.25f));
    SpriteFrame* frame = sprite->getSpriteFrame();
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(16, 16, 32, 32)));
    EXPECT_TRUE(frame->getRect().equals(Rect(8, 8, 16, 16)));
}

TEST_F(SpriteTest, WithoutATextureTheSpriteShowsTheWhiteTexture) {
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    // Looked up after the sprite was made, as creating a sprite without a texture has to put the
    // white one into the cache.
    Texture2D* white = textures()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(empty->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_EQ(white->getPixelsHigh(), 2);
    // The white texture is 2 x 2, but the sprite does not take over its size: it covers nothing
    // until it is given a rectangle.
    EXPECT_TRUE(empty->getTextureRect().equals(Rect::ZERO));
    EXPECT_TRUE(empty->getContentSize().equals(Size::ZERO));
    expectVertices(empty->getQuad(), Vec2(0, 0), Vec2(0, 0));

    // Starts from a premultiplied texture, so that the switch to the white one has a blend
    // function and an opacity flag to change.
    Sprite* sprite = Sprite::createWithTexture(rawTexture("premultiplied", 4, 4, true));
    ASSERT_NE(sprite, nullptr);
    sprite->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(sprite->getTexture(), white);
    // The white texture is not premultiplied.
    EXPECT_EQ(sprite->getBlendFunc().src, BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
}

struct BlendCase {
    bool premultiplied;
    BlendFunc blend;
    Color4B vertexColor;
};

TEST_F(SpriteTest, PremultipliedTexturesBlendWithOneAndScaleTheColourByOpacity) {
    // At opacity 128 the premultiplied colour is scaled by 128/255: 255 becomes 128, 128 becomes
    // 64 and 0 stays 0. With straight alpha the colour is left alone and the opacity goes into the
    // alpha byte only.
    const std::vector<BlendCase> cases = {
        {true, BlendFunc::ALPHA_PREMULTIPLIED, Color4B(128, 64, 0, 128)},
        {false, BlendFunc::ALPHA_NON_PREMULTIPLIED, Color4B(255, 128, 0, 128)},
    };
    for (const BlendCase& blendCase : cases) {
        SCOPED_TRACE(blendCase.premultiplied ? "premultiplied" : "straight alpha");
        Sprite* sprite = Sprite::createWithTexture(
            rawTexture(blendCase.premultiplied ? "pm" : "straight", 4, 4, blendCase.premultiplied));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getBlendFunc().src, blendCase.blend.src);
        EXPECT_EQ(sprite->getBlendFunc().dst, blendCase.blend.dst);
        EXPECT_EQ(sprite->isOpacityModifyRGB(), blendCase.premultiplied);
        sprite->setColor(Color3B(255, 128, 0));
        sprite->setOpacity(128);
        expectColor(sprite->getQuad(), blendCase.vertexColor);
    }
}

TEST_F(SpriteTest, MissingFramesTexturesAndFilesAreRefusedWithoutChangingTheSprite) {
    Texture2D* texture = rawTexture("t32", 32, 32, false);
    SpriteFrame* frameWithoutTexture =
        SpriteFrame::createWithTexture(nullptr, Rect(0, 0, 4, 4), false, Vec2(), Size(4, 4));
    // Initialised a second time, now with the name of a file that does not exist, so that asking
    // this frame for its texture gives null.
    frameWithoutTexture->initWithTextureFilename("missing.png", Rect(0, 0, 4, 4), false, Vec2(), Size(4, 4));

    struct Refusal {
        const char* label;
        std::function<void(Sprite*)> call;
    };
    const std::vector<Refusal> refusals = {
        {"null frame", [](Sprite* s) { s->setSpriteFrame(static_cast<SpriteFrame*>(nullptr)); }},
        {"null display frame", [](Sprite* s) { s->setDisplayFrame(nullptr); }},
        {"unknown frame name", [](Sprite* s) { s->setSpriteFrame(std::string("nobody.png")); }},
        {"frame whose texture is missing", [&](Sprite* s) { s->setSpriteFrame(frameWithoutTexture); }},
        {"missing file", [](Sprite* s) { s->setTexture(std::string("missing.png")); }},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.label);
        // A region smaller than the texture, so that a refused call which fell back to the whole
        // 32 x 32 would be noticed.
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(4, 4, 8, 8));
        ASSERT_NE(sprite, nullptr);
        // A copy and not a reference, so that the byte comparison at the end sets the state before
        // the call against the state after it.
        const V3F_C4B_T2F_Quad before = sprite->getQuad();
        testing::internal::CaptureStdout();
        refusal.call(sprite);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("kumo: Sprite: "), std::string::npos) << output;
        EXPECT_EQ(sprite->getTexture(), texture);
        EXPECT_TRUE(sprite->getTextureRect().equals(Rect(4, 4, 8, 8)));
        EXPECT_TRUE(sprite->getContentSize().equals(Size(8, 8)));
        EXPECT_EQ(std::memcmp(&before, &sprite->getQuad(), sizeof(before)), 0);
    }

    // The factories answer the same kinds of bad input with null, not with a sprite that shows the
    // white texture.
    EXPECT_EQ(Sprite::create("missing.png"), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(frameWithoutTexture), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("nobody.png"), nullptr);
}

TEST_F(SpriteTest, AFileGivesItsWholeTexture) {
    ASSERT_TRUE(writeSolidPng(resource("a.png"), 20, 10));
    ASSERT_TRUE(writeSolidPng(resource("b.png"), 6, 12));
    Sprite* sprite = Sprite::create("a.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), textures()->getTextureForKey("a.png"));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(20, 10)));

    sprite->setTexture(std::string("b.png"));
    EXPECT_EQ(sprite->getTexture(), textures()->getTextureForKey("b.png"));
    // A new file brings its own full size with it; the region of the old picture, 20 x 10, is not
    // kept.
    EXPECT_TRUE(sprite->getTextureRect().equals(Rect(0, 0, 6, 12)));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(6, 12)));

    sprite->setTag(7);
    // The texture's name is handed out by OpenGL and differs from run to run, so it is read from
    // the texture and not written out.
    EXPECT_EQ(sprite->getDescription(),
              "<Sprite | Tag = 7, TextureID = " + std::to_string(sprite->getTexture()->getName()) + ">");
}

// --- Drawing ---

constexpr int kTarget = 32;

class SpriteDrawingTest : public SpriteTest {
protected:
    // The scene is set up first, then the target that is drawn into, and last the renderer, which
    // is initialised with target and projection in place.
    void SetUp() override {
        SpriteTest::SetUp();
        kumo::test::useVertexArrayObjects(true);
        target = std::make_unique<kumo::test::RenderTarget>(kTarget, kTarget);
        kumo::test::projectPointsToPixels(kTarget, kTarget);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
    }

    // Takes things down from the inside out. The pool goes first, so that autoreleased sprites die
    // while the renderer is still there, and the scene goes last, after what was built on it.
    void TearDown() override {
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        renderer.reset();
        // Read once the renderer is gone, so an OpenGL error raised while it was being destroyed
        // counts as well as one from the test itself.
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        kumo::test::releaseSharedProgramStates();
        SpriteTest::TearDown();
    }

    // One frame: the node's subtree is visited and drawn.
    void drawFrame(Node* node, std::uint32_t flags = Node::FLAGS_TRANSFORM_DIRTY) {
        // visit() gathers the draw commands and render() carries them out, so pixels and batch
        // counts are to be read after this function. Flags of 0 tell the node that nothing above
        // it has moved.
        node->visit(renderer.get(), Mat4::IDENTITY, flags);
        renderer->render();
    }

    // 2 x 2 texels, opaque: red, green on the top row; blue, white below. Sampled nearest.
    Texture2D* quadrantTexture() {
        Texture2D* texture = rawTexture("quadrants", 2, 2, false,
                                        {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
        // The texture is drawn at several times its size. With smoothing, the four colours would
        // run into each other and the quarters could not be compared exactly.
        texture->setAliasTexParameters();
        return texture;
    }

    // Reset by hand in TearDown: left to the fixture's destructor, both would go only after the
    // scene had been torn down.
    std::unique_ptr<kumo::test::RenderTarget> target;
    std::unique_ptr<Renderer> renderer;
};

struct PixelCase {
    const char* label;
    bool rotated;
    bool flippedX;
    bool flippedY;
    // Colours seen at the top-left, top-right, bottom-left and bottom-right quarters.
    std::array<std::uint32_t, 4> quarters;
};

TEST_F(SpriteDrawingTest, DrawnPixelsFollowRotationAndFlips) {
    using kumo::test::kBlue;
    using kumo::test::kGreen;
    using kumo::test::kRed;
    constexpr std::uint32_t kWhite = 0xFFFFFFFF;
    // The texels are red, green over blue, white. Turned counter-clockwise, the right column
    // becomes the top row, green and white, and the left column becomes the bottom row, red and
    // blue. The flips act on that turned picture: flipped in x, its top row reads white, green.
    const std::vector<PixelCase> cases = {
        {"plain", false, false, false, {kRed, kGreen, kBlue, kWhite}},
        {"flipped x", false, true, false, {kGreen, kRed, kWhite, kBlue}},
        {"flipped y", false, false, true, {kBlue, kWhite, kRed, kGreen}},
        // The stored region is turned back counter-clockwise.
        {"rotated", true, false, false, {kGreen, kWhite, kRed, kBlue}},
        {"rotated, flipped x", true, true, false, {kWhite, kGreen, kBlue, kRed}},
        {"rotated, flipped y", true, false, true, {kRed, kBlue, kGreen, kWhite}},
    };
    Texture2D* texture = quadrantTexture();
    for (const PixelCase& pixelCase : cases) {
        SCOPED_TRACE(pixelCase.label);
        // The cases share one target, so the sprite of the case before has to be wiped out.
        glClear(GL_COLOR_BUFFER_BIT);
        Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 2, 2), pixelCase.rotated);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlippedX(pixelCase.flippedX);
        sprite->setFlippedY(pixelCase.flippedY);
        // 16 x 16 pixels from (8, 8) to (24, 24).
        sprite->setScale(8);
        sprite->setPosition(Vec2(16, 16));
        drawFrame(sprite);
        // Pixel rows count from the bottom, so y = 20 lies in the upper half. The points 12 and 20
        // are the middles of the spans 8 to 16 and 16 to 24, well away from the edges between
        // colours.
        EXPECT_EQ(target->pixel(12, 20), pixelCase.quarters[0]);
        EXPECT_EQ(target->pixel(20, 20), pixelCase.quarters[1]);
        EXPECT_EQ(target->pixel(12, 12), pixelCase.quarters[2]);
        EXPECT_EQ(target->pixel(20, 12), pixelCase.quarters[3]);
        // Two points outside the sprite, below and above it, which would show a quad drawn too
        // large.
        EXPECT_EQ(target->pixel(4, 4), kumo::test::kClear);
        EXPECT_EQ(target->pixel(27, 27), kumo::test::kClear);
    }
}

TEST_F(SpriteDrawingTest, ATrimmedFrameIsDrawnAtItsOffset) {
    std::vector<std::uint8_t> red;
    for (int i = 0; i < 64; ++i) {
        red.insert(red.end(), {255, 0, 0, 255});
    }
    Texture2D* texture = rawTexture("opaque red", 8, 8, false, red);
    // An 8 x 8 picture trimmed from 16 x 16, its centre 2 points right of and 3 below the
    // untrimmed centre: drawn from (6, 1) to (14, 9) inside the sprite.
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8), false, Vec2(2, -3), Size(16, 16));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // With the anchor at the corner, the position is the sprite's own bottom-left and the frame's
    // place can simply be added to it.
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(4, 4));
    drawFrame(sprite);
    // The frame covers x from 4 + 6 = 10 up to 4 + 14 = 18 and y from 4 + 1 = 5 up to 4 + 9 = 13,
    // the upper ends not included. The first and last pixels inside must be red, and their
    // neighbours just outside clear.
    EXPECT_EQ(target->pixel(10, 5), kumo::test::kRed);
    EXPECT_EQ(target->pixel(17, 12), kumo::test::kRed);
    EXPECT_EQ(target->pixel(9, 5), kumo::test::kClear);
    EXPECT_EQ(target->pixel(18, 12), kumo::test::kClear);
    EXPECT_EQ(target->pixel(10, 4), kumo::test::kClear);
    EXPECT_EQ(target->pixel(17, 13), kumo::test::kClear);
}

TEST_F(SpriteDrawingTest, SpritesOfOneTextureShareADrawCall) {
    Texture2D* texture = quadrantTexture();
    Texture2D* other = rawTexture("other", 2, 2, false);
    struct BatchCase {
        const char* label;
        Texture2D* second;
        long draws;
    };
    for (const BatchCase& batchCase : {BatchCase{"one texture", texture, 1}, BatchCase{"two textures", other, 2}}) {
        SCOPED_TRACE(batchCase.label);
        Node* parent = Node::create();
        Sprite* first = Sprite::createWithTexture(texture);
        Sprite* second = Sprite::createWithTexture(batchCase.second);
        // Both places lie inside the 32 x 32 target, so neither sprite is culled and left out of
        // the counts.
        first->setPosition(Vec2(4, 4));
        second->setPosition(Vec2(20, 20));
        parent->addChild(first);
        parent->addChild(second);
        drawFrame(parent);
        EXPECT_EQ(renderer->getDrawnBatches(), batchCase.draws);
        // Two quads of two triangles each give 12 vertices in both cases, so the sprites are all
        // drawn and the texture alone decides the number of batches.
        EXPECT_EQ(renderer->getDrawnVertices(), 12);
    }
}

TEST_F(SpriteDrawingTest, ASpriteMadeBeforeAnyContextDrawsTheWhiteTextureOnceThereIsOne) {
    // A program that builds its first screen before its window: no texture can be made yet.
    textures()->removeTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    // Kept so that it can be made current again. The white texture has just been dropped from the
    // cache, so create() cannot fall back on one made earlier.
    host::GLContext* context = host::GLContext::getCurrent();
    ASSERT_TRUE(host::GLContext::setCurrent(nullptr));
    Sprite* sprite = Sprite::create();
    // Restored before the sprite is checked, so that a failure there still leaves TearDown a
    // context for its OpenGL calls.
    ASSERT_TRUE(host::GLContext::setCurrent(context));
    ASSERT_NE(sprite, nullptr);
    // A sprite without a texture has an empty rectangle and would draw nothing. This one covers 2
    // x 4 = 8 pixels each way, from 12 to 20 around (16, 16).
    sprite->setTextureRect(Rect(0, 0, 2, 2));
    sprite->setScale(4);
    sprite->setPosition(Vec2(16, 16));
    drawFrame(sprite);
    // Drawing has to supply the white texture that could not be made at creation.
    EXPECT_EQ(sprite->getTexture(), textures()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
    EXPECT_EQ(target->pixel(16, 16), 0xFFFFFFFFu);
    EXPECT_EQ(target->pixel(4, 4), kumo::test::kClear);
}

TEST_F(SpriteDrawingTest, ASpriteOutsideTheWindowIsCulledUntilItMovesIn) {
    Sprite* sprite = Sprite::createWithTexture(quadrantTexture());
    sprite->setScale(4);
    // The sprite is 8 pixels wide and centred at 100, far outside the 32 x 32 target.
    sprite->setPosition(Vec2(100, 100));
    drawFrame(sprite);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    // Not moved: the earlier answer stands.
    drawFrame(sprite, 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    sprite->setPosition(Vec2(16, 16));
    // The flags are still 0, so the sprite has to notice by its own change of position that its
    // visibility must be worked out again.
    drawFrame(sprite, 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_NE(target->pixel(16, 16), kumo::test::kClear);
    // Not moved since, so the kept answer, visible this time, is used again. The count stays 1
    // because it stands for the latest frame and is not a running total.
    drawFrame(sprite, 0);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

}  // namespace
