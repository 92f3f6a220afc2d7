/*
 * Checks how LabelAtlas turns each byte of its text into a cell of a fixed grid, counted from a
 * start character, and writes one quad for it. The first tests read positions, texture coordinates
 * and colours straight from the texture atlas. The drawing fixture then renders a label into a
 * small target and looks at the pixels. Labels are autoreleased, so each teardown empties the pool
 * before it takes down what the labels use.
 */
#include "kumo/scene/text/LabelAtlas.h"

#include "scene/SpriteTestSupport.h"
#include "graphics/RenderTarget.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/platform/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kumo::test {
namespace {

// Absolute slack for float quotients such as 4/40, far below the smallest step between cells used
// here, 0.05.
constexpr float kTolerance = 1e-6f;

// The expected position of a corner in label space and its texture coordinates. expectQuad takes z
// to be 0.
struct Corner {
    float x;
    float y;
    float u;
    float v;
};

// Corners in the quad's order: top-left, bottom-left, top-right, bottom-right.
void expectQuad(const V3F_C4B_T2F_Quad& quad, const std::array<Corner, 4>& expected) {
    // Pairs each corner with its name, so that a failure says which corner is off.
    const V3F_C4B_T2F* corners[] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    const char* names[] = {"tl", "bl", "tr", "br"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i]->vertices.x, expected[i].x, kTolerance) << names[i];
        EXPECT_NEAR(corners[i]->vertices.y, expected[i].y, kTolerance) << names[i];
        EXPECT_NEAR(corners[i]->vertices.z, 0.0f, kTolerance) << names[i];
        EXPECT_NEAR(corners[i]->texCoords.u, expected[i].u, kTolerance) << names[i];
        EXPECT_NEAR(corners[i]->texCoords.v, expected[i].v, kTolerance) << names[i];
    }
}

void expectColour(const V3F_C4B_T2F_Quad& quad, std::array<int, 4> rgba) {
    for (const V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        // Comparing as ints prints the channels as numbers on failure. The extra parentheses keep
        // the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ((std::array<int, 4>{corner->colors.r, corner->colors.g, corner->colors.b, corner->colors.a}),
                  rgba);
    }
}

class LabelAtlasTest : public SceneResources {
protected:
    void TearDown() override {
        // The labels go first, while the textures and the director's settings they were made with
        // are still in place.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The director is shared by all tests, so a factor of 2 left behind would change the
        // layouts of the next one.
        Director::getInstance()->setContentScaleFactor(1.0f);
        SceneResources::TearDown();
        releaseSharedProgramStates();
    }

    // Makes a texture from raw RGBA bytes. Pixels that are not given become opaque white, so a
    // test that only looks at coordinates can leave the bytes out.
    Texture2D* rawTexture(const std::string& key, int width, int height, std::vector<std::uint8_t> rgba = {}) {
        rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0xFF);
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, false));
        Texture2D* texture = textures()->addImage(image, key);
        // Gives up the reference from new. The texture returned is not retained for the caller.
        image->release();
        return texture;
    }

    LabelAtlas* label(const std::string& text, Texture2D* texture, int width, int height, int start) {
        LabelAtlas* created = LabelAtlas::create();
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(created->initWithString(text, texture, width, height, start));
        return created;
    }
};

// A 40 x 20 map of 4 x 10 cells: ten across, two down.
TEST_F(LabelAtlasTest, DigitsSelectTheirCellsFromTheStartCharacter) {
    LabelAtlas* digits = label("12", rawTexture("digits", 40, 20), 4, 10, '0');
    TextureAtlas* atlas = digits->getTextureAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(digits->getQuadsToDraw(), 2);
    EXPECT_TRUE(digits->getContentSize().equals(Size(8, 10)));
    EXPECT_EQ(digits->getString(), "12");
    // Cell 1: u from 4/40 to 8/40; cell 2: 8/40 to 12/40; the top row spans v 0 to 0.5.
    expectQuad(atlas->getQuads()[0], {{{0, 10, 0.1f, 0.0f}, {0, 0, 0.1f, 0.5f}, {4, 10, 0.2f, 0.0f}, {4, 0, 0.2f, 0.5f}}});
    expectQuad(atlas->getQuads()[1], {{{4, 10, 0.2f, 0.0f}, {4, 0, 0.2f, 0.5f}, {8, 10, 0.3f, 0.0f}, {8, 0, 0.3f, 0.5f}}});
    expectColour(atlas->getQuads()[0], {255, 255, 255, 255});
}

TEST_F(LabelAtlasTest, CellsOnLaterRowsAndBytesBelowTheStartWrap) {
    Texture2D* texture = rawTexture("map", 40, 20);
    // "A" is 17 cells after "0": row 1, column 7.
    LabelAtlas* letter = label("A", texture, 4, 10, '0');
    // 65 - 48 = 17 and a row holds 10 cells, so u starts at 7 x 4 / 40 = 0.7 and v at 1 x 10 / 20
    // = 0.5.
    expectQuad(letter->getTextureAtlas()->getQuads()[0],
               {{{0, 10, 0.7f, 0.5f}, {0, 0, 0.7f, 1.0f}, {4, 10, 0.8f, 0.5f}, {4, 0, 0.8f, 1.0f}}});

    // From "." (46) a space (32) is cell 242 as an 8-bit value: row 24, column 2. Its
    // coordinates lie outside the map, and stay finite.
    LabelAtlas* space = label(" ", texture, 4, 10, '.');
    // 32 - 46 = -14, which is 242 modulo 256. Row 24 gives v = 24 x 10 / 20 = 12, and column 2
    // gives u = 0.2.
    expectQuad(space->getTextureAtlas()->getQuads()[0],
               {{{0, 10, 0.2f, 12.0f}, {0, 0, 0.2f, 12.5f}, {4, 10, 0.3f, 12.0f}, {4, 0, 0.3f, 12.5f}}});
}

TEST_F(LabelAtlasTest, ContentScaleSizesCellsInPixelsUnlessIgnored) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    // 80 x 40 pixels are 40 x 20 points: ten 4 x 10 cells across in points.
    Texture2D* texture = rawTexture("map", 80, 40);
    LabelAtlas* scaled = label("1", texture, 4, 10, '0');
    EXPECT_EQ(scaled->getItemsPerRow(), 10);
    // A cell of 4 x 10 points is 8 x 20 pixels, so it spans 8/80 = 0.1 across and 20/40 = 0.5
    // down. The quad itself keeps its size in points.
    expectQuad(scaled->getTextureAtlas()->getQuads()[0],
               {{{0, 10, 0.1f, 0.0f}, {0, 0, 0.1f, 0.5f}, {4, 10, 0.2f, 0.0f}, {4, 0, 0.2f, 0.5f}}});

    // Ignoring the scale, cells are pixels: twenty 4 x 10 cells across.
    LabelAtlas* pixels = LabelAtlas::create();
    // Has to come before the initialisation, which works out the cells per row and lays out the
    // text.
    pixels->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(pixels->initWithString("1", texture, 4, 10, '0'));
    EXPECT_EQ(pixels->getItemsPerRow(), 20);
    // The quad is as large as before but covers a quarter of the texture area: 4/80 = 0.05 across
    // and 10/40 = 0.25 down.
    expectQuad(pixels->getTextureAtlas()->getQuads()[0],
               {{{0, 10, 0.05f, 0.0f}, {0, 0, 0.05f, 0.25f}, {4, 10, 0.1f, 0.0f}, {4, 0, 0.1f, 0.25f}}});
}

TEST_F(LabelAtlasTest, LongerTextGrowsTheAtlasAndShorterDrawsLess) {
    LabelAtlas* text = label("1", rawTexture("map", 40, 20), 4, 10, '0');
    text->setString("98765");
    TextureAtlas* atlas = text->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    EXPECT_EQ(text->getQuadsToDraw(), 5);
    EXPECT_TRUE(text->getContentSize().equals(Size(20, 10)));
    // The fifth character is "5": it stands at x = 4 x 4 = 16 and shows cell 5, from u = 0.5.
    expectQuad(atlas->getQuads()[4], {{{16, 10, 0.5f, 0.0f}, {16, 0, 0.5f, 0.5f}, {20, 10, 0.6f, 0.0f}, {20, 0, 0.6f, 0.5f}}});

    text->setString("3");
    // The atlas keeps its room for five quads. The number of quads to draw is what holds back the
    // old ones.
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_EQ(text->getQuadsToDraw(), 1);
    EXPECT_TRUE(text->getContentSize().equals(Size(4, 10)));
    text->setString("");
    EXPECT_EQ(text->getQuadsToDraw(), 0);
    // An empty text has no width but keeps the height of one cell.
    EXPECT_TRUE(text->getContentSize().equals(Size(0, 10)));
}

TEST_F(LabelAtlasTest, ColourAndOpacityReachEveryQuad) {
    LabelAtlas* text = label("12", rawTexture("map", 40, 20), 4, 10, '0');
    text->setColor(Color3B(10, 20, 30));
    text->setOpacity(200);
    text->updateColor();
    for (ssize_t i = 0; i < 2; ++i) {
        // The colour is stored as set, not multiplied by the opacity: at 200 the red is still 10.
        expectColour(text->getTextureAtlas()->getQuads()[i], {10, 20, 30, 200});
    }
    // A new text writes its quads afresh, and they have to pick up the current colour without
    // another updateColor().
    text->setString("21");
    expectColour(text->getTextureAtlas()->getQuads()[1], {10, 20, 30, 200});
}

TEST_F(LabelAtlasTest, DescriptionAndAnEmptyLabel) {
    LabelAtlas* text = label("12", rawTexture("map", 40, 20), 4, 10, '0');
    text->setTag(3);
    EXPECT_EQ(text->getDescription(), "<LabelAtlas | Tag = 3, Label = '12'>");

    // Without a texture nothing is laid out and nothing is drawn.
    LabelAtlas* empty = LabelAtlas::create();
    empty->setString("12");
    EXPECT_EQ(empty->getString(), "12");
    EXPECT_EQ(empty->getTextureAtlas(), nullptr);
    empty->updateColor();
    Renderer renderer;
    empty->draw(&renderer, Mat4::IDENTITY, 0);

    // A cell width of 0 is refused, since no number of cells per row fits it.
    EXPECT_FALSE(LabelAtlas::create()->initWithString("1", rawTexture("map2", 8, 8), 0, 8, '0'));
}

// Adds an off-screen target of 32 x 32 pixels and a renderer, with points projected one to one
// onto pixels.
class LabelAtlasDrawingTest : public LabelAtlasTest {
protected:
    void SetUp() override {
        LabelAtlasTest::SetUp();
        useVertexArrayObjects(true);
        target = std::make_unique<RenderTarget>(32, 32);
        projectPointsToPixels(32, 32);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
    }

    void TearDown() override {
        // Labels go before the renderer and the renderer before the target. The error check sits
        // between them, so it also catches GL errors raised while those two are being torn down.
        PoolManager::getInstance()->getCurrentPool()->clear();
        renderer.reset();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        LabelAtlasTest::TearDown();
    }

    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(LabelAtlasDrawingTest, EachCharacterShowsItsCell) {
    // Four 1 x 1 cells from "a": red, green, blue, white.
    Texture2D* texture = rawTexture("cells", 4, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
    // Without smoothing, a one-pixel cell blown up to 8 x 8 keeps its pure colour instead of
    // blending with its neighbours.
    texture->setAliasTexParameters();
    LabelAtlas* text = label("cab", texture, 1, 1, 'a');
    // Each character 8 x 8 pixels, from (0, 0) to (24, 8).
    text->setScale(8);
    text->visit(renderer.get(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    // All three characters share one texture and go out in a single draw.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // "c" is cell 2, "a" cell 0 and "b" cell 1. The samples at x = 4, 12 and 20 are the middles of
    // the three characters, and 28 is past the last.
    EXPECT_EQ(target->pixel(4, 4), kBlue);
    EXPECT_EQ(target->pixel(12, 4), kRed);
    EXPECT_EQ(target->pixel(20, 4), kGreen);
    EXPECT_EQ(target->pixel(28, 4), kClear);
    EXPECT_EQ(target->pixel(4, 12), kClear);

    // Tinted and shortened: one yellow-filtered cell.
    glClear(GL_COLOR_BUFFER_BIT);
    // "d" is the white cell, so the tint shows unchanged.
    text->setString("d");
    text->setColor(Color3B(255, 255, 0));
    text->updateColor();
    text->visit(renderer.get(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    renderer->render();
    // The value reads red, green, blue, alpha from the top byte down, so this is opaque yellow.
    // The place of the old second character must stay clear.
    EXPECT_EQ(target->pixel(4, 4), 0xFFFF00FFu);
    EXPECT_EQ(target->pixel(12, 4), kClear);
}

}  // namespace
}  // namespace kumo::test
