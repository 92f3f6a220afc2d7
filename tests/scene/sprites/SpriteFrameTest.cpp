/*
 * Checks what a sprite frame does with its texture, mostly by reading the texture's reference
 * count after each step. A frame made from a file name looks the texture up when asked and does
 * not retain it, while a frame given a texture holds it until it is replaced or the frame is
 * destroyed. The texture cache's own reference is the 1 from which the counts start.
 */
#include "kumo/scene/sprites/SpriteFrame.h"

#include "scene/SpriteTestSupport.h"
#include "kumo/graphics/Texture2D.h"

#include <gtest/gtest.h>

namespace {

using kumo::Rect;
using kumo::Size;
using kumo::SpriteFrame;
using kumo::Texture2D;
using kumo::Vec2;
using kumo::test::writeSolidPng;

class SpriteFrameTest : public kumo::test::SceneResources {};

TEST_F(SpriteFrameTest, AFrameWithoutTextureLoadsItsFileWhenAskedWithoutKeepingIt) {
    ASSERT_TRUE(writeSolidPng(resource("t.png"), 8, 8));
    auto* frame = new SpriteFrame();
    frame->initWithTextureFilename("t.png", Rect(1, 2, 3, 4), true, Vec2(5, 6), Size(7, 8));
    Texture2D* texture = frame->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, textures()->getTextureForKey("t.png"));
    // Only the cache holds it.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    frame->release();

    auto* nameless = new SpriteFrame();
    nameless->initWithTextureFilename("", Rect(), false, Vec2(), Size());
    EXPECT_EQ(nameless->getTexture(), nullptr);
    // Run again on the same object, so the new file name has to replace the empty one.
    nameless->initWithTextureFilename("missing.png", Rect(), false, Vec2(), Size());
    EXPECT_EQ(nameless->getTexture(), nullptr);
    nameless->release();
}

TEST_F(SpriteFrameTest, AFrameHoldsItsTextureUntilReplacedOrDestroyed) {
    ASSERT_TRUE(writeSolidPng(resource("a.png"), 8, 8));
    ASSERT_TRUE(writeSolidPng(resource("b.png"), 8, 8));
    Texture2D* a = textures()->addImage("a.png");
    Texture2D* b = textures()->addImage("b.png");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    SpriteFrame* frame = SpriteFrame::createWithTexture(a, Rect(0, 0, 8, 8), false, Vec2(), Size(8, 8));
    // The frame is now held twice, here and by the autorelease pool. Both the release() and the
    // clearing of the pool below are needed before it is destroyed and b falls back to 1.
    frame->retain();
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // Setting the texture it already has must neither add a reference nor drop one.
    frame->setTexture(a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    frame->setTexture(b);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 2u);
    frame->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(b->getReferenceCount(), 1u);
}

TEST_F(SpriteFrameTest, ACloneHasTheSameValuesFileNameAndTexture) {
    ASSERT_TRUE(writeSolidPng(resource("a.png"), 8, 8));
    Texture2D* texture = textures()->addImage("a.png");
    auto* original = new SpriteFrame();
    original->initWithTextureFilename("a.png", Rect(1, 2, 3, 4), true, Vec2(-5, 6), Size(7, 8));
    original->setTexture(texture);

    SpriteFrame* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getTextureFilename(), "a.png");
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_TRUE(copy->getRectInPixels().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->getRect().equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(copy->isRotated());
    EXPECT_TRUE(copy->getOffsetInPixels().equals(Vec2(-5, 6)));
    EXPECT_TRUE(copy->getUntrimmedSizeInPixels().equals(Size(7, 8)));
    // One reference each for the cache, the original and the copy.
    EXPECT_EQ(texture->getReferenceCount(), 3u);
    original->release();
}

}  // namespace
