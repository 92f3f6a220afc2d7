/*
 * Checks that a SpriteBatchNode keeps three things in agreement: its tree of sprites, its flat
 * list of descendants in drawing order, and the quads of its texture atlas. Tests build sprites
 * from small one-colour textures, add, move or remove them, and call drawFrame, which visits the
 * batch and flushes the renderer. Sorting and quad updates take place during that visit, so order
 * and positions are mostly checked after a frame. expectAtlasInStep then compares list and atlas,
 * while pixels read from a 32 x 32 target show what reached the screen.
 */
#include "kumo/scene/sprites/SpriteBatchNode.h"

#include "scene/SpriteTestSupport.h"
#include "graphics/RenderTarget.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/sprites/Sprite.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using kumo::BlendFunc;
using kumo::Director;
using kumo::Image;
using kumo::Mat4;
using kumo::Node;
using kumo::Rect;
using kumo::Renderer;
using kumo::Sprite;
using kumo::SpriteBatchNode;
using kumo::Texture2D;
using kumo::TextureAtlas;
using kumo::V3F_C4B_T2F_Quad;
using kumo::Vec2;
using kumo::test::kClear;
using kumo::test::kGreen;
using kumo::test::kRed;

// Side of the square target. One point is one pixel, so sprite positions can be read as pixel
// coordinates and 31 is the last column and row.
constexpr int kTarget = 32;

// Compares position, texture coordinates and colour of the four corners exactly, with no
// tolerance. That suits a quad copied from sprite to atlas; freshly computed positions after a
// rotation need EXPECT_NEAR instead.
bool sameQuad(const V3F_C4B_T2F_Quad& a, const V3F_C4B_T2F_Quad& b) {
    const auto samePoint = [](const kumo::V3F_C4B_T2F& p, const kumo::V3F_C4B_T2F& q) {
        return p.vertices.x == q.vertices.x && p.vertices.y == q.vertices.y && p.vertices.z == q.vertices.z &&
               p.texCoords.u == q.texCoords.u && p.texCoords.v == q.texCoords.v && p.colors.r == q.colors.r &&
               p.colors.g == q.colors.g && p.colors.b == q.colors.b && p.colors.a == q.colors.a;
    };
    return samePoint(a.bl, b.bl) && samePoint(a.br, b.br) && samePoint(a.tl, b.tl) && samePoint(a.tr, b.tr);
}

// A renderer, a 32 x 32 target whose pixels are points, and textures of raw bytes. The
// director's renderer draws: atlases count their draws there.
class SpriteBatchNodeTest : public kumo::test::SceneResources {
protected:
    // The base class goes first, since the target needs the resources it prepares. The projection
    // is set for the same size as the target, which is what makes a point equal a pixel.
    void SetUp() override {
        kumo::test::SceneResources::SetUp();
        kumo::test::useVertexArrayObjects(true);
        target = std::make_unique<kumo::test::RenderTarget>(kTarget, kTarget);
        kumo::test::projectPointsToPixels(kTarget, kTarget);
        renderer = Director::getInstance()->getRenderer();
        renderer->initGLView();
    }

    void TearDown() override {
        // Emptying the pool frees the autoreleased nodes and their atlases first, so a GL error
        // raised by that cleanup is still caught by the check that follows. The target and the
        // shared program states go before the base class ends its own setup.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        kumo::test::releaseSharedProgramStates();
        kumo::test::SceneResources::TearDown();
    }

    // One frame of the node's subtree.
    void drawFrame(Node* node) {
        // Visiting sorts the batch, updates its quads and queues the draw command; render then
        // issues it. The dirty flag makes the visit treat the parent transform as changed. Nothing
        // is cleared here, so a test that draws a second frame and reads pixels calls glClear
        // itself.
        node->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }

    // A texture of width x height opaque pixels of one colour (0xRRGGBBAA), sampled nearest.
    Texture2D* solidTexture(const std::string& key, int width, int height, std::uint32_t rgba,
                            bool premultiplied = false) {
        std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // The cast keeps the low 8 bits after the shift, so 0x11223344 is stored as the bytes
            // 0x11, 0x22, 0x33, 0x44 in red, green, blue, alpha order, whatever the byte order of
            // the machine.
            pixels[i] = static_cast<std::uint8_t>(rgba >> 24);
            pixels[i + 1] = static_cast<std::uint8_t>(rgba >> 16);
            pixels[i + 2] = static_cast<std::uint8_t>(rgba >> 8);
            pixels[i + 3] = static_cast<std::uint8_t>(rgba);
        }
        auto* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8,
                                           premultiplied));
        Texture2D* texture = textures()->addImage(image, key);
        image->release();
        texture->setAliasTexParameters();
        return texture;
    }

    // A sprite of the region of the texture, anchored at its lower-left corner.
    static Sprite* spriteAt(Texture2D* texture, const Rect& region, Vec2 position) {
        Sprite* sprite = Sprite::createWithTexture(texture, region);
        // With the anchor at the corner, a 4 x 4 sprite at (8, 8) covers (8, 8) to (12, 12), and
        // the position of a child simply adds to that of its parent.
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(position);
        return sprite;
    }

    // Every descendant sits at its own atlas index, and its quad there is the sprite's quad.
    static void expectAtlasInStep(SpriteBatchNode* batch) {
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        TextureAtlas* atlas = batch->getTextureAtlas();
        // Stops before the loop could read past the shorter of the two sequences. An ASSERT leaves
        // only this helper; the calling test runs on.
        ASSERT_EQ(atlas->getTotalQuads(), static_cast<ssize_t>(descendants.size()));
        for (std::size_t i = 0; i < descendants.size(); ++i) {
            EXPECT_EQ(descendants[i]->getAtlasIndex(), static_cast<int>(i));
            EXPECT_EQ(descendants[i]->getBatchNode(), batch);
            EXPECT_TRUE(sameQuad(atlas->getQuads()[i], descendants[i]->getQuad())) << "quad " << i;
        }
    }

    // Held by pointer so that TearDown can destroy it at a chosen moment, ahead of the base class.
    std::unique_ptr<kumo::test::RenderTarget> target;
    // Borrowed from the director and not released by the fixture.
    Renderer* renderer = nullptr;
};

// A hundred quads of one texture make a single batch of 100 * 6 = 600 vertices, two triangles per
// quad. The hundred sprites also outgrow the default atlas of 29, so growth happens on the way.
TEST_F(SpriteBatchNodeTest, ManySpritesOfOneTextureDrawWithOneCall) {
    Texture2D* texture = solidTexture("red", 2, 2, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    ASSERT_NE(batch, nullptr);
    constexpr int kSprites = 100;
    for (int i = 0; i < kSprites; ++i) {
        // The remainder wraps the sprites into 16 columns, 2 points wide, from x = 0 to x = 32 and
        // y = 0 to y = 2. Pixel (31, 1) is therefore in the last column, and (1, 2) lies just
        // above the strip.
        batch->addChild(spriteAt(texture, Rect(0, 0, 2, 2), Vec2(static_cast<float>(i % 16) * 2, 0)));
    }
    drawFrame(batch);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), kSprites * 6);
    EXPECT_EQ(target->pixel(1, 1), kRed);
    EXPECT_EQ(target->pixel(31, 1), kRed);
    EXPECT_EQ(target->pixel(1, 2), kClear);
    expectAtlasInStep(batch);
}

// Covers both ways of being empty: a batch that has not held a sprite yet, and one whose only
// sprite was removed again before a frame.
TEST_F(SpriteBatchNodeTest, AnEmptyBatchQueuesNothing) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(solidTexture("red", 2, 2, kRed));
    drawFrame(batch);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    Sprite* sprite = Sprite::createWithTexture(batch->getTexture());
    batch->addChild(sprite);
    batch->removeChild(sprite, true);
    drawFrame(batch);
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
}

// The expected capacities fit (capacity + 1) * 4 / 3 with the fraction dropped: 29 gives 40, 40
// gives 54 (from 54.67) and 54 gives 73 (from 73.33). Growth happens only when a sprite finds the
// atlas full, so 29 and 40 sprites still fit exactly.
TEST_F(SpriteBatchNodeTest, AFullAtlasGrowsByAThird) {
    Texture2D* texture = solidTexture("red", 2, 2, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    struct GrowthCase {
        int sprites;
        ssize_t capacity;
    };
    // Carries over between the rows, so the sprite counts in the table are running totals and must
    // not decrease.
    int added = 0;
    for (const GrowthCase growth : {GrowthCase{29, 29}, GrowthCase{30, 40}, GrowthCase{40, 40}, GrowthCase{41, 54},
                                    GrowthCase{55, 73}}) {
        while (added < growth.sprites) {
            batch->addChild(Sprite::createWithTexture(texture));
            ++added;
        }
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), growth.capacity) << growth.sprites << " sprites";
    }
    drawFrame(batch);
    expectAtlasInStep(batch);

    // Asking for no capacity gives the default one.
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture, 0)->getTextureAtlas()->getCapacity(), 29);
}

// Fills the atlas to its limit of 16384 quads and then tries to add one more sprite in two ways:
// to the batch itself and to a sprite already in it. Both must leave the newcomer without a
// parent, because a sprite in the tree without a quad would go undrawn.
TEST_F(SpriteBatchNodeTest, SpritesBeyondTheLargestAtlasAreRefusedAndEveryAcceptedOneIsDrawn) {
    Texture2D* texture = solidTexture("red", 1, 1, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    const ssize_t room = TextureAtlas::MAX_CAPACITY;
    // These children have no children of their own, so the child count equals the quads in use.
    // The loop stops at 16382, leaving two free.
    while (batch->getChildrenCount() < room - 2) {
        batch->addChild(Sprite::createWithTexture(texture));
    }
    // A sprite with a child takes the last two quads.
    Sprite* parent = Sprite::createWithTexture(texture);
    // The child is attached before its parent joins, so the two enter the batch together as one
    // subtree.
    parent->addChild(Sprite::createWithTexture(texture));
    batch->addChild(parent);
    ASSERT_EQ(parent->getParent(), batch);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), room);

    // Captured so that the refusal message can be checked. Capturing has to end before the
    // assertions, otherwise their own output would be swallowed.
    testing::internal::CaptureStdout();
    Sprite* late = Sprite::createWithTexture(texture);
    batch->addChild(late);
    Sprite* lateChild = Sprite::createWithTexture(texture);
    parent->addChild(lateChild);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_EQ(lateChild->getParent(), nullptr);
    EXPECT_EQ(late->getBatchNode(), nullptr);
    EXPECT_NE(output.find("kumo: SpriteBatchNode: the atlas holds at most 16384 quads and 16384 are in use; "
                          "the sprite is not added"),
              std::string::npos)
        << output;

    drawFrame(batch);
    expectAtlasInStep(batch);
    EXPECT_EQ(renderer->getDrawnVertices(), room * 6) << "every sprite of the batch is drawn";

    // A subtree that does not fit as a whole is refused whole, even where quads are free.
    batch->removeChild(parent, true);
    Sprite* pair = Sprite::createWithTexture(texture);
    pair->addChild(Sprite::createWithTexture(texture));
    pair->addChild(Sprite::createWithTexture(texture));
    testing::internal::CaptureStdout();
    batch->addChild(pair);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pair->getParent(), nullptr);
    // Still 16382: none of the three got in, not even the two that had room.
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), room - 2);
}

// Drawing order is a walk of the tree: children with negative z come before their sprite, the
// sprite next, then its other children, with siblings ordered by z. Adding or reordering only
// marks the batch for sorting; the list changes on the next frame, which is why drawFrame comes
// before each new expected order.
TEST_F(SpriteBatchNodeTest, TheAtlasFollowsTheDrawingOrderOfTheSubtree) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = Sprite::createWithTexture(texture);
    Sprite* b = Sprite::createWithTexture(texture);
    Sprite* c = Sprite::createWithTexture(texture);
    batch->addChild(a, 0);
    batch->addChild(b, -1);
    batch->addChild(c, 1);
    // New sprites land at the end of the atlas, in order of addition, until the next sort.
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{a, b, c}));

    drawFrame(batch);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{b, a, c}));
    expectAtlasInStep(batch);

    // A child of A below it goes before A; one above it after A.
    Sprite* d = Sprite::createWithTexture(texture);
    Sprite* e = Sprite::createWithTexture(texture);
    a->addChild(d, -1);
    a->addChild(e, 1);
    EXPECT_EQ(d->getBatchNode(), batch);
    drawFrame(batch);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{b, d, a, e, c}));
    expectAtlasInStep(batch);

    // Reordering a child of a sprite re-sorts the whole batch.
    a->reorderChild(e, -2);
    drawFrame(batch);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{b, e, d, a, c}));
    expectAtlasInStep(batch);

    // So does a new local z order given to a child of the batch itself.
    b->setLocalZOrder(5);
    drawFrame(batch);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{e, d, a, c, b}));
    expectAtlasInStep(batch);
}

// All 40 sprites share z 0, so only the order of addition can separate them. With a handful of
// siblings an unstable sort might pass by luck.
TEST_F(SpriteBatchNodeTest, SiblingsOfEqualZKeepTheirOrderAcrossSorts) {
    Texture2D* texture = solidTexture("red", 2, 2, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 40; ++i) {
        sprites.push_back(Sprite::createWithTexture(texture));
        batch->addChild(sprites.back(), 0);
    }
    drawFrame(batch);
    EXPECT_EQ(batch->getDescendants(), sprites);
    // Every sort after the first sees them all with the same stamp.
    batch->reorderBatch(true);
    drawFrame(batch);
    EXPECT_EQ(batch->getDescendants(), sprites);
    expectAtlasInStep(batch);
}

// After the first frame the atlas holds b, d, a, c at 0 to 3. Removing a takes out two
// neighbouring quads, and c has to drop from index 3 to 1 at once, without waiting for a frame.
TEST_F(SpriteBatchNodeTest, RemovingASpriteTakesItsSubtreeOutOfTheAtlas) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = Sprite::createWithTexture(texture);
    Sprite* b = Sprite::createWithTexture(texture);
    Sprite* c = Sprite::createWithTexture(texture);
    Sprite* d = Sprite::createWithTexture(texture);
    batch->addChild(a, 0);
    batch->addChild(b, -1);
    batch->addChild(c, 1);
    a->addChild(d, -1);
    a->setPosition(Vec2(10, 10));
    drawFrame(batch);
    ASSERT_EQ(c->getAtlasIndex(), 3);

    // Keeps a alive past its removal, and d with it as its child, so that both can be inspected
    // afterwards.
    a->retain();
    batch->removeChild(a, true);
    EXPECT_EQ(c->getAtlasIndex(), 1);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{b, c}));
    expectAtlasInStep(batch);
    // A and D draw on their own again, their quads back in their own spaces.
    for (Sprite* loose : {a, d}) {
        EXPECT_EQ(loose->getBatchNode(), nullptr);
        EXPECT_EQ(loose->getTextureAtlas(), nullptr);
        EXPECT_EQ(loose->getAtlasIndex(), -1);
        // Corners from 0 to 4 are those of a 4 x 4 sprite in its own space; the offset of 10 given
        // to a must no longer show.
        EXPECT_EQ(loose->getQuad().bl.vertices.x, 0.0f);
        EXPECT_EQ(loose->getQuad().tr.vertices.x, 4.0f);
    }
    a->release();

    // A sprite removed from a sprite of the batch leaves the atlas as well.
    Sprite* e = Sprite::createWithTexture(texture);
    c->addChild(e);
    drawFrame(batch);
    c->removeChild(e, true);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{b, c}));
    expectAtlasInStep(batch);

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0);
    EXPECT_EQ(b->getBatchNode(), nullptr);
}

// Covers the two calls for owners that manage quads themselves. insertQuadFromSprite places a quad
// but leaves the descendants alone; addSpriteWithoutQuad does the reverse. List and atlas
// therefore differ on purpose here, and expectAtlasInStep would not hold.
TEST_F(SpriteBatchNodeTest, OwnersThatKeepTheirOwnQuadsInsertAndFileSprites) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 1);
    Sprite* first = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(1, 1));
    batch->addChild(first);

    // The quad goes in at once, in the batch's space; the full atlas grows to make room.
    Sprite* inserted = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(6, 2));
    inserted->retain();
    // The atlas was made for one quad and is full, so it grows to (1 + 1) * 4 / 3 = 2. No frame is
    // drawn in this test, so the position is checked straight after the call.
    batch->insertQuadFromSprite(inserted, 1);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 2);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_EQ(inserted->getBatchNode(), batch);
    EXPECT_EQ(inserted->getAtlasIndex(), 1);
    EXPECT_EQ(batch->getTextureAtlas()->getQuads()[1].bl.vertices.x, 6.0f);
    EXPECT_EQ(batch->getDescendants().size(), 1u);  // left to the caller

    // Filed by z among the descendants, without a quad and without a sort.
    Sprite* low = Sprite::createWithTexture(texture);
    Sprite* high = Sprite::createWithTexture(texture);
    // The second argument becomes the sprite's atlas index and also decides its place in the list:
    // 5 lands behind first, which holds index 0, and 0 for the next sprite lands in front of it.
    // The third argument is the tag.
    EXPECT_EQ(batch->addSpriteWithoutQuad(high, 5, 7), batch);
    batch->addSpriteWithoutQuad(low, 0, 8);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{low, first, high}));
    EXPECT_EQ(high->getAtlasIndex(), 5);
    EXPECT_EQ(batch->getChildByTag(7), high);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    // Without a batch node of its own, a filed sprite still leaves the descendants.
    batch->removeChild(high, true);
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{low, first}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
    // This sprite did not join the descendants, so the caller that placed it also detaches it,
    // before giving up its own reference.
    inserted->setBatchNode(nullptr);
    inserted->release();
}

// Removal must act only on direct children. The grandchild is the delicate case: it is among the
// batch's descendants and has a quad, yet its parent is a, so neither the batch nor its sibling b
// may take it out.
TEST_F(SpriteBatchNodeTest, RemovingANodeThatIsNotAChildChangesNothing) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    SpriteBatchNode* other = SpriteBatchNode::createWithTexture(texture);
    Sprite* a = Sprite::createWithTexture(texture);
    Sprite* b = Sprite::createWithTexture(texture);
    Sprite* grandchild = Sprite::createWithTexture(texture);
    Sprite* foreign = Sprite::createWithTexture(texture);
    Sprite* loose = Sprite::createWithTexture(texture);
    batch->addChild(a);
    batch->addChild(b);
    a->addChild(grandchild);
    other->addChild(foreign);
    drawFrame(batch);
    drawFrame(other);

    // A sprite of another batch, a stand-alone sprite, a grandchild and null.
    for (Node* stranger : std::vector<Node*>{foreign, loose, grandchild, nullptr}) {
        batch->removeChild(stranger, true);
        b->removeChild(stranger, true);
    }
    EXPECT_EQ(batch->getDescendants(), (std::vector<Sprite*>{a, grandchild, b}));
    expectAtlasInStep(batch);
    EXPECT_EQ(foreign->getBatchNode(), other);
    EXPECT_EQ(other->getTextureAtlas()->getTotalQuads(), 1);
    EXPECT_EQ(grandchild->getParent(), a);
}

// A plain node has no quad to put into the atlas, so it is refused both by the batch and by a
// sprite that belongs to one. The child count stays at 1.
TEST_F(SpriteBatchNodeTest, OnlySpritesJoinABatch) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* sprite = Sprite::createWithTexture(texture);
    batch->addChild(sprite);
    Node* plain = Node::create();
    batch->addChild(plain);
    sprite->addChild(plain);
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(batch->getChildrenCount(), 1);

    // A sprite that already has a parent is refused without gaining a quad.
    Sprite* owned = Sprite::createWithTexture(texture);
    Node* holder = Node::create();
    holder->addChild(owned);
    batch->addChild(owned);
    EXPECT_EQ(owned->getParent(), holder);
    // The refusal has to come before the atlas is touched; otherwise a quad would remain for a
    // sprite that lives under another parent.
    EXPECT_EQ(owned->getBatchNode(), nullptr);
    expectAtlasInStep(batch);
}

TEST_F(SpriteBatchNodeTest, PixelsFollowZOrderMovesAndVisibility) {
    // Left half red, right half green; sampled nearest.
    std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 255};
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), 8, 2, 1, 8, false));
    Texture2D* texture = textures()->addImage(image, "red green");
    image->release();
    // Nearest sampling keeps the two texels apart. Linear filtering would mix red and green near
    // their shared edge once the sprites are enlarged 8 times.
    texture->setAliasTexParameters();

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* red = spriteAt(texture, Rect(0, 0, 1, 1), Vec2(4, 4));
    Sprite* green = spriteAt(texture, Rect(1, 0, 1, 1), Vec2(8, 8));
    red->setScale(8);    // (4, 4) to (12, 12)
    green->setScale(8);  // (8, 8) to (16, 16)
    batch->addChild(red, 1);
    batch->addChild(green, 0);
    drawFrame(batch);
    EXPECT_EQ(target->pixel(10, 10), kRed);  // the overlap: red is above
    EXPECT_EQ(target->pixel(5, 5), kRed);
    EXPECT_EQ(target->pixel(14, 14), kGreen);
    EXPECT_EQ(target->pixel(20, 20), kClear);

    // One change to the two sprites and the colours expected afterwards at (10, 10), (5, 5) and
    // (20, 20). The steps build on each other: green stays at (16, 16) once moved, so (20, 20) is
    // green from the second step on.
    struct Step {
        const char* label;
        void (*change)(Sprite* red, Sprite* green);
        std::uint32_t overlap;
        std::uint32_t redOnly;
        std::uint32_t farCorner;  // (20, 20)
    };
    const Step steps[] = {
        {"green raised", [](Sprite*, Sprite* g) { g->setLocalZOrder(2); }, kGreen, kRed, kClear},
        {"green moved up", [](Sprite*, Sprite* g) { g->setPosition(Vec2(16, 16)); }, kRed, kRed, kGreen},
        {"red hidden", [](Sprite* r, Sprite*) { r->setVisible(false); }, kClear, kClear, kGreen},
        {"red shown", [](Sprite* r, Sprite*) { r->setVisible(true); }, kRed, kRed, kGreen},
        // The colour reaches the atlas without a move.
        {"red transparent", [](Sprite* r, Sprite*) { r->setOpacity(0); }, kClear, kClear, kGreen},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.label);
        // Wipes the previous frame. Without it a hidden or transparent sprite would still appear
        // in the pixels drawn earlier.
        glClear(GL_COLOR_BUFFER_BIT);
        step.change(red, green);
        drawFrame(batch);
        // Hiding a sprite does not take its quad out of the atlas, so the batch still draws once
        // in the steps where red is invisible.
        EXPECT_EQ(renderer->getDrawnBatches(), 1);
        EXPECT_EQ(target->pixel(10, 10), step.overlap);
        EXPECT_EQ(target->pixel(5, 5), step.redOnly);
        EXPECT_EQ(target->pixel(20, 20), step.farCorner);
        expectAtlasInStep(batch);
    }
}

// Plants a false value in the quad of a sprite that does not change and looks for it after the
// next frame. The other sprite is moved and turned, and its quad must be rewritten in full.
TEST_F(SpriteBatchNodeTest, OnlyTheQuadsOfChangedSpritesAreRewritten) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* moved = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(4, 4));
    Sprite* still = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(20, 4));
    batch->addChild(moved);
    batch->addChild(still);
    drawFrame(batch);
    EXPECT_EQ(target->pixel(5, 5), kRed);

    // A mark in the unchanged sprite's quad: a batch that rewrote every quad would wipe it.
    V3F_C4B_T2F_Quad* quads = batch->getTextureAtlas()->getQuads();
    V3F_C4B_T2F_Quad& stillQuad = quads[still->getAtlasIndex()];
    // The right edge of this sprite lies at 20 + 4 = 24, so recomputing the quad would replace 27
    // with 24. The quad is a reference into the atlas, while the copy taken next keeps the
    // expected values.
    stillQuad.tr.vertices.x = 27.0f;
    const V3F_C4B_T2F_Quad marked = stillQuad;

    // Moved and turned a quarter clockwise about its lower-left corner: (8, 8) to (12, 12).
    moved->setPosition(Vec2(8, 12));
    // A clockwise quarter turn takes an offset (x, y) to (y, -x). Around (8, 12) the lower-right
    // corner (4, 0) becomes (0, -4) and lands on (8, 8), and the upper-right corner (4, 4) becomes
    // (4, -4) and lands on (12, 8).
    moved->setRotation(90);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame(batch);
    EXPECT_TRUE(sameQuad(quads[still->getAtlasIndex()], marked)) << "the unchanged quad was rewritten";
    const V3F_C4B_T2F_Quad& movedQuad = quads[moved->getAtlasIndex()];
    EXPECT_TRUE(sameQuad(movedQuad, moved->getQuad()));
    const struct {
        const char* corner;
        kumo::Vec3 vertex;
        float x, y;
    } corners[] = {{"bl", movedQuad.bl.vertices, 8, 12}, {"br", movedQuad.br.vertices, 8, 8},
                   {"tl", movedQuad.tl.vertices, 12, 12}, {"tr", movedQuad.tr.vertices, 12, 8}};
    for (const auto& corner : corners) {
        // The rotation goes through floating-point sine and cosine, so the corners may miss whole
        // numbers by a tiny amount.
        EXPECT_NEAR(corner.vertex.x, corner.x, 1e-4f) << corner.corner;
        EXPECT_NEAR(corner.vertex.y, corner.y, 1e-4f) << corner.corner;
    }
    EXPECT_EQ(target->pixel(10, 10), kRed) << "at its new place";
    EXPECT_EQ(target->pixel(5, 5), kClear) << "gone from the old one";
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2);
}

// A child's quad is stored in the batch's space, so it has to change when only its parent moves.
// With the child at (8, 8), a parent at (4, 4) puts it at (12, 12), and a parent at (10, 2) puts
// it at (18, 10).
TEST_F(SpriteBatchNodeTest, ASpriteOnASpriteFollowsItsParentsMoves) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(4, 4));
    Sprite* child = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(8, 8));
    batch->addChild(parent);
    drawFrame(batch);
    // Given its child after its own quad was placed, the parent is not marked again.
    parent->addChild(child);
    // The child must get its quad in this frame although its parent did not change, so the update
    // has to descend past a clean parent.
    drawFrame(batch);
    EXPECT_EQ(child->getQuad().bl.vertices.x, 12.0f);
    EXPECT_EQ(child->getQuad().bl.vertices.y, 12.0f);

    parent->setPosition(Vec2(10, 2));
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame(batch);
    // A sprite on the batch itself gives its own matrix as its matrix to the batch.
    EXPECT_EQ(parent->getTransformToBatch().m[12], 10.0f);
    // Element 12 is the x translation of a column-major matrix: 10 from the parent plus 8 of the
    // child's own.
    EXPECT_EQ(child->getTransformToBatch().m[12], 18.0f);
    EXPECT_EQ(child->getQuad().bl.vertices.x, 18.0f);
    EXPECT_EQ(child->getQuad().bl.vertices.y, 10.0f);
    EXPECT_EQ(target->pixel(19, 11), kRed);
    EXPECT_EQ(target->pixel(13, 13), kClear);
    expectAtlasInStep(batch);
}

// Only the parent is hidden; the child's own flag stays on, yet its quad must collapse too. Both
// quads keep their places in the atlas with all corners at (0, 0), so they cover no pixels and the
// other indices need not shift.
TEST_F(SpriteBatchNodeTest, HidingASpriteCollapsesItsSubtreesQuads) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    Sprite* parent = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(4, 4));
    Sprite* child = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(8, 8));
    batch->addChild(parent);
    parent->addChild(child);
    drawFrame(batch);
    // The child sits in the batch's space: its parent's offset plus its own.
    EXPECT_EQ(child->getQuad().bl.vertices.x, 12.0f);
    EXPECT_EQ(target->pixel(13, 13), kRed);

    parent->setVisible(false);
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame(batch);
    for (Sprite* sprite : {parent, child}) {
        const V3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[sprite->getAtlasIndex()];
        for (const auto* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) {
            EXPECT_EQ(corner->vertices.x, 0.0f);
            EXPECT_EQ(corner->vertices.y, 0.0f);
        }
    }
    EXPECT_EQ(target->pixel(5, 5), kClear);
    EXPECT_EQ(target->pixel(13, 13), kClear);
}

// The blend function is taken from the texture's alpha kind when the batch is made, and again when
// the texture is replaced.
TEST_F(SpriteBatchNodeTest, BlendingFollowsTheTexturesAlpha) {
    struct BlendCase {
        bool premultiplied;
        BlendFunc expected;
    };
    for (const BlendCase blend : {BlendCase{true, BlendFunc::ALPHA_PREMULTIPLIED},
                                  BlendCase{false, BlendFunc::ALPHA_NON_PREMULTIPLIED}}) {
        // The two textures have the same pixels and differ in the flag, so they are filed under
        // separate keys.
        Texture2D* texture = solidTexture(blend.premultiplied ? "premultiplied" : "straight", 2, 2, kRed,
                                          blend.premultiplied);
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
        EXPECT_EQ(batch->getBlendFunc().src, blend.expected.src);
        EXPECT_EQ(batch->getBlendFunc().dst, blend.expected.dst);
    }
    // A texture without premultiplied alpha switches the blending over.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(solidTexture("p", 2, 2, kRed, true));
    batch->setTexture(solidTexture("s", 2, 2, kRed, false));
    EXPECT_EQ(batch->getBlendFunc().src, BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
}

// Failing to load the file or to build the atlas yields null instead of a half-made batch. The
// successful case in between shows that the name given to create is also the texture's cache key
// and that the capacity is passed on to the atlas.
TEST_F(SpriteBatchNodeTest, AFileThatCannotBeLoadedMakesNoBatch) {
    EXPECT_EQ(SpriteBatchNode::create("missing.png"), nullptr);

    ASSERT_TRUE(kumo::test::writeSolidPng(resource("sheet.png"), 8, 4));
    SpriteBatchNode* batch = SpriteBatchNode::create("sheet.png", 5);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTexture(), textures()->getTextureForKey("sheet.png"));
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 5);
    batch->setTag(3);
    EXPECT_EQ(batch->getDescription(), "<SpriteBatchNode | tag = 3>");

    // A capacity the atlas cannot hold makes no batch either.
    EXPECT_EQ(SpriteBatchNode::createWithTexture(batch->getTexture(), TextureAtlas::MAX_CAPACITY + 1), nullptr);
}

// A sprite can be held by others after its batch is gone. The batch has to clear the sprite's
// links to itself and its atlas when destroyed, or later changes to the sprite would reach freed
// memory.
TEST_F(SpriteBatchNodeTest, SpritesOutlivingTheirBatchDrawOnTheirOwn) {
    Texture2D* texture = solidTexture("red", 4, 4, kRed);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture);
    batch->retain();
    Sprite* sprite = spriteAt(texture, Rect(0, 0, 4, 4), Vec2(2, 2));
    sprite->retain();
    batch->addChild(sprite);
    drawFrame(batch);
    batch->release();
    // The test's own reference was dropped one line earlier, and the pool holds the last one. Only
    // this step destroys the batch; the sprite survives through its own retain.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    EXPECT_EQ(sprite->getBatchNode(), nullptr);
    EXPECT_EQ(sprite->getTextureAtlas(), nullptr);
    sprite->setOpacity(100);  // would write into the freed atlas
    glClear(GL_COLOR_BUFFER_BIT);
    // Back to full opacity, so that the pixel comes out as plain red instead of a blend with the
    // background.
    sprite->setOpacity(255);
    // The sprite is now the root of the frame and draws itself at (2, 2) to (6, 6), which includes
    // pixel (3, 3).
    drawFrame(sprite);
    EXPECT_EQ(target->pixel(3, 3), kRed);
    sprite->release();
}

}  // namespace
