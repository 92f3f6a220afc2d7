/*
 * Checks the timing, sharing and ownership of animations and of the frame entries they are made
 * of. An animation's length is its total of delay units times the delay per unit, and the total is
 * stored rather than summed on demand. Entries are shared by reference between an animation, its
 * source list and its clones, while cloning an entry itself gives an independent one. The
 * ownership tests drain the pool first, so that reference counts show only lasting owners.
 */
#include "kumo/scene/sprites/Animation.h"

#include "scene/ActionRecorder.h"
#include "kumo/scene/sprites/AnimationFrame.h"
#include "kumo/scene/sprites/SpriteFrame.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

class AnimationTest : public ActionFixture {
protected:
    // No texture is needed, since nothing is drawn; x makes the rectangles differ.
    static SpriteFrame* frame(float x) {
        return SpriteFrame::createWithTexture(nullptr, Rect(x, 0, 4, 4), false, Vec2(), Size(4, 4));
    }
};

TEST_F(AnimationTest, EmptyAnimationPlaysOnceWithoutFrames) {
    Animation* animation = Animation::create();
    EXPECT_TRUE(animation->getFrames().empty());
    EXPECT_EQ(animation->getTotalDelayUnits(), 0.0f);
    EXPECT_EQ(animation->getDelayPerUnit(), 0.0f);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_FALSE(animation->getRestoreOriginalFrame());
}

TEST_F(AnimationTest, AddedSpriteFramesLastOneUnitEach) {
    Animation* animation = Animation::create();
    animation->setDelayPerUnit(0.1f);
    for (float x : {0.0f, 4.0f, 8.0f}) {
        animation->addSpriteFrame(frame(x));
    }
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3.0f);
    // 3 units of 0.1 s each.
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.3f);
    for (AnimationFrame* entry : animation->getFrames()) {
        EXPECT_EQ(entry->getDelayUnits(), 1.0f);
        EXPECT_TRUE(entry->getUserInfo().empty());
    }
}

TEST_F(AnimationTest, EntriesSumTheirUnitsIntoOneLoop) {
    Vector<AnimationFrame*> entries;
    for (float units : {1.0f, 2.0f, 1.0f}) {
        entries.pushBack(AnimationFrame::create(frame(0), units, ValueMap()));
    }
    // Taken after the list holds the entry, so the difference below is the animation's own
    // reference.
    const unsigned int heldBefore = entries.at(1)->getReferenceCount();
    Animation* animation = Animation::create(entries, 0.05f, 3);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4.0f);
    // 1 + 2 + 1 = 4 units of 0.05 s make one loop; the 3 loops are not counted in.
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.2f);
    EXPECT_EQ(animation->getLoops(), 3u);
    // Shared, not copied.
    EXPECT_EQ(animation->getFrames().at(1), entries.at(1));
    EXPECT_EQ(entries.at(1)->getReferenceCount(), heldBefore + 1);
}

TEST_F(AnimationTest, CloneSharesEntriesButKeepsItsOwnTotal) {
    Animation* animation = Animation::create();
    animation->addSpriteFrame(frame(0));
    animation->addSpriteFrame(frame(4));
    animation->setDelayPerUnit(0.5f);
    animation->setRestoreOriginalFrame(true);
    animation->setLoops(4);

    Animation* copy = animation->clone();
    ASSERT_NE(copy, animation);
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.5f);
    EXPECT_EQ(copy->getLoops(), 4u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());

    // Changed through the original, the entry changes in the clone as well, but both totals stay
    // at the 2 units they had when the frames were added.
    animation->getFrames().at(0)->setDelayUnits(5.0f);
    EXPECT_EQ(copy->getFrames().at(0)->getDelayUnits(), 5.0f);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 2.0f);
}

TEST_F(AnimationTest, EntryHoldsItsSpriteFrameUntilReplacedOrDestroyed) {
    SpriteFrame* first = frame(0);
    SpriteFrame* second = frame(4);
    first->retain();
    second->retain();
    drainPool();

    AnimationFrame* entry = AnimationFrame::create(first, 2.0f, ValueMap());
    entry->retain();
    drainPool();
    // One reference from the test and one from the entry.
    EXPECT_EQ(first->getReferenceCount(), 2u);

    entry->setSpriteFrame(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    // Setting the frame it holds keeps it alive.
    entry->setSpriteFrame(second);
    EXPECT_EQ(second->getReferenceCount(), 2u);

    // The last reference to the entry, so it is destroyed and lets go of its frame.
    entry->release();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();
}

TEST_F(AnimationTest, EntryCloneCopiesTheFrameAndTheUserInformation) {
    ValueMap info{{"sound", Value("meow.wav")}};
    AnimationFrame* entry = AnimationFrame::create(frame(8), 1.5f, info);
    AnimationFrame* copy = entry->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getSpriteFrame(), entry->getSpriteFrame());
    EXPECT_TRUE(copy->getSpriteFrame()->getRect().equals(Rect(8, 0, 4, 4)));
    EXPECT_EQ(copy->getDelayUnits(), 1.5f);
    // Written after cloning, so the copy must still have the old value.
    entry->getUserInfo()["sound"] = Value("purr.wav");
    EXPECT_EQ(copy->getUserInfo().at("sound").asString(), "meow.wav");

    // An entry without a sprite frame has nothing to clone there, and the copy stays empty too.
    AnimationFrame* empty = AnimationFrame::create(nullptr, 1.0f, ValueMap());
    ASSERT_NE(empty->clone(), nullptr);
    EXPECT_EQ(empty->clone()->getSpriteFrame(), nullptr);
}

}  // namespace
}  // namespace kumo::test
