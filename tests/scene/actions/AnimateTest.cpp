/*
 * Checks how an Animate turns a time fraction into the sprite frame on show, through loops,
 * reversal, cloning, overshooting times and targets that are not sprites. The fixture builds four
 * cells of one texture and a sprite with a smaller frame of its own; tests build animations from
 * the cells and read the result back as a cell index. Most drive startWithTarget, update and stop
 * by hand, while one lets the director's main loop do so on a virtual clock. A derived fixture
 * adds a listener that records the events sent for frames with user information. Objects needed
 * past a pool clear must be retained, and teardown gives those references back before the director
 * ends.
 */
#include "kumo/scene/actions/Animate.h"

#include "scene/SpriteTestSupport.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/sprites/Animation.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrame.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;

/// Sprites on a texture of four 4 x 4 cells, frames of those cells, and the director's
/// frame loop on the virtual clock.
class AnimateTest : public SceneResources {
protected:
    // The LL suffixes keep the product in 64 bits: 1704067200 * 10^9 is about 1.7e18, under the
    // signed limit of about 9.2e18.
    static constexpr std::int64_t kStartNanoseconds = 1704067200LL * 1000000000LL;

    void SetUp() override {
        SceneResources::SetUp();
        // 16 x 4 pixels of 4 bytes make 256 bytes, opaque white. The cells look alike, so tests
        // tell them apart by frame rectangle and not by colour.
        std::vector<std::uint8_t> rgba(16 * 4 * 4, 0xFF);
        auto* image = new Image();
        ASSERT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), 16, 4, 8, true));
        Texture2D* texture = textures()->addImage(image, "animate-cells");
        image->release();
        ASSERT_NE(texture, nullptr);
        // An extra cell below the strip's height is the sprite's own frame before animating.
        for (int cell = 0; cell < 4; ++cell) {
            frames.push_back(SpriteFrame::createWithTexture(texture, Rect(static_cast<float>(cell * 4), 0, 4, 4),
                                                            false, Vec2(), Size(4, 4)));
        }
        // The rectangle starts in the same corner as cell 0 but is 2 x 2 instead of 4 x 4, so a
        // comparison of rectangles never takes the original for a cell.
        original = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2), false, Vec2(), Size(2, 2));
        sprite = Sprite::createWithSpriteFrame(original);
        // The assertion comes before the retains, so a non-null sprite in TearDown also means that
        // the frames and the original were retained.
        ASSERT_NE(sprite, nullptr);
        // Held here: the frame loop clears the autorelease pool on every tick.
        for (SpriteFrame* frame : frames) {
            frame->retain();
        }
        original->retain();
        sprite->retain();
    }

    void TearDown() override {
        if (sprite != nullptr) {
            // Cleanup runs before the release, so actions still attached to the sprite are dropped
            // while it is certainly alive.
            sprite->cleanup();
            sprite->release();
            original->release();
            for (SpriteFrame* frame : frames) {
                frame->release();
            }
        }
        // The cache is a singleton, so an animation stored by one test would otherwise still be
        // found by the next.
        AnimationCache::destroyInstance();
        SceneResources::TearDown();
        if (Director* director = Director::getInstanceIfCreated()) {
            director->end();
            // One more pass of the loop follows end(), so that a shutdown put off to the next pass
            // is carried out before the next test.
            director->mainLoop();
        }
    }

    /// An animation of the four cells, `units` delay units each.
    Animation* animationOf(std::vector<float> units, float delayPerUnit, unsigned int loops,
                           std::vector<ValueMap> infos = {}) {
        Vector<AnimationFrame*> entries;
        // Shorter lists are padded with empty maps, so infos[i] below is valid for each unit and
        // callers may leave out the information altogether.
        infos.resize(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            // The modulo reuses the cells from the start when there are more than four units: a
            // fifth entry would show cell 0.
            entries.pushBack(AnimationFrame::create(frames[i % frames.size()], units[i], infos[i]));
        }
        return Animation::create(entries, delayPerUnit, loops);
    }

    /// The index of the cell the sprite shows, -1 for the original frame, -2 for neither.
    int shownCell() const {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (sprite->isFrameDisplayed(frames[i])) {
                return static_cast<int>(i);
            }
        }
        return sprite->isFrameDisplayed(original) ? -1 : -2;
    }

    void tick() {
        // The clock moves first, so the main loop measures a step of 1/60 s. Without it the loop
        // would see no time pass.
        clockScope.clock().advanceFraction(1, 60);
        Director::getInstance()->mainLoop();
    }

    // A member initializer, so the virtual clock is in place before SetUp and the first use of the
    // director.
    host::VirtualClockScope clockScope{kStartNanoseconds};
    std::vector<SpriteFrame*> frames;
    SpriteFrame* original = nullptr;
    Sprite* sprite = nullptr;
};

TEST_F(AnimateTest, FrameLoopShowsEachCellAtItsTickAndLoopsBackToTheFirst) {
    Director* director = Director::getInstance();
    director->runWithScene(Scene::create());
    tick();  // the first tick after the start is skipped

    // 0.105 s per frame puts every frame change between two ticks of 1/60 s.
    Animate* animate = Animate::create(animationOf({1, 1, 1, 1}, 0.105f, 2));
    ASSERT_NE(animate, nullptr);
    // 4 units * 0.105 s * 2 loops = 0.84 s.
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.84f);
    director->getActionManager()->addAction(animate, sprite, false);

    std::string shown;
    // The action's first tick counts as time 0, so tick k stands at k/60 s. Cell 1 is due at 0.105
    // s, or 6.3 ticks, which gives cell 0 the seven ticks 0 to 6. The end at 0.84 s is 50.4 ticks,
    // so tick 51, the 52nd, finishes the action and the manager has none left.
    for (int frame = 0; frame < 52; ++frame) {
        tick();
        shown += std::to_string(shownCell());
    }
    EXPECT_EQ(shown, "0000000111111222222333333300000011111122222223333333");
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(sprite), 0u);
}

TEST_F(AnimateTest, StopPutsBackTheOriginalFrameOnlyWhenTheAnimationAsks) {
    for (bool restore : {false, true}) {
        Animation* animation = animationOf({1, 1}, 0.1f, 1);
        animation->setRestoreOriginalFrame(restore);
        Animate* animate = Animate::create(animation);
        animate->startWithTarget(sprite);
        animate->update(0.0f);
        animate->update(1.0f);
        EXPECT_EQ(shownCell(), 1) << "restore " << restore;
        animate->stop();
        EXPECT_EQ(shownCell(), restore ? -1 : 1) << "restore " << restore;
        // The pass without restoring leaves cell 1 on the sprite. Unless the original is put back,
        // the next pass would start from cell 1 and have that as the frame to return to.
        sprite->setSpriteFrame(original);
    }
}

TEST_F(AnimateTest, UnequalDelayUnitsGiveEachFrameItsShareOfTheLoop) {
    // Units 1, 2 and 1 at 0.05 s: 0.2 s, the second frame from 0.05 s to 0.15 s.
    Animate* animate = Animate::create(animationOf({1, 2, 1}, 0.05f, 1));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.2f);
    animate->startWithTarget(sprite);
    // Times are fractions of the whole action, so the changes fall at 0.05 / 0.2 = 0.25 and 0.15 /
    // 0.2 = 0.75. A frame is due exactly at its split time, and 1.0 stays on the last frame.
    const struct {
        float time;
        int cell;
    } cases[] = {{0.0f, 0}, {0.2f, 0}, {0.25f, 1}, {0.7f, 1}, {0.75f, 2}, {0.99f, 2}, {1.0f, 2}};
    for (const auto& c : cases) {
        animate->update(c.time);
        EXPECT_EQ(shownCell(), c.cell) << "t = " << c.time;
    }
}

TEST_F(AnimateTest, LastFrameOfALoopGivesWayToTheFirstOfTheNext) {
    // Four frames of 0.25 s, two loops: 2 s, split times 0, 0.25, 0.5, 0.75 of a loop.
    Animate* animate = Animate::create(animationOf({1, 1, 1, 1}, 0.25f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 2.0f);
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    // With two loops, 0.49 is 0.98 of the first loop, past the last split at 0.75. At 0.5 the
    // second loop begins, and 0.6 is 0.2 of it, still short of the split at 0.25.
    animate->update(0.49f);
    EXPECT_EQ(shownCell(), 3);
    animate->update(0.5f);
    EXPECT_EQ(shownCell(), 0);
    animate->update(0.6f);
    EXPECT_EQ(shownCell(), 0);
    // The end counts as the end of the second loop and not as the start of a third, which would
    // show cell 0.
    animate->update(1.0f);
    EXPECT_EQ(shownCell(), 3);
}

// Records the sprite and the name carried by each frame event, in two parallel lists, so tests can
// check both the order and the sender.
class AnimateEventTest : public AnimateTest {
protected:
    void SetUp() override {
        AnimateTest::SetUp();
        listener = EventListenerCustom::create("KMAnimationFrameDisplayedNotification", [this](EventCustom* event) {
            // The event's user data is an untyped pointer, so the cast relies on Animate being the
            // sender under this event name.
            auto* info = static_cast<Animate::FrameDisplayedEventInfo*>(event->getUserData());
            targets.push_back(info->target);
            received.push_back(info->userInfo->at("name").asString());
        });
        // The dispatcher is switched on with a GL view, which these tests have none of.
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to leave the dispatcher before the fixture
        // goes away.
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        AnimateTest::TearDown();
    }

    static ValueMap named(const std::string& name) { return ValueMap{{"name", Value(name)}}; }

    EventListenerCustom* listener = nullptr;
    std::vector<Node*> targets;
    std::vector<std::string> received;
};

TEST_F(AnimateEventTest, FramesWithUserInformationAreAnnouncedWithTheSpriteInOrder) {
    // The second entry has no user information and is shown without an event.
    Animate* animate =
        Animate::create(animationOf({1, 1, 1, 1}, 0.1f, 1, {named("a"), ValueMap(), named("c"), named("d")}));
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    EXPECT_THAT(received, ElementsAre("a"));
    // A long frame shows every frame it passed over, each announced.
    animate->update(0.9f);
    EXPECT_EQ(shownCell(), 3);
    EXPECT_THAT(received, ElementsAre("a", "c", "d"));
    EXPECT_THAT(targets, ElementsAre(sprite, sprite, sprite));
}

// The manager's hold is the only one left: removing the action mid-walk must not free it
// under its own update.
TEST_F(AnimateEventTest, ListenerThatRemovesTheRunningAnimationDoesNotFreeItMidWalk) {
    Animate* animate = Animate::create(animationOf({1, 1}, 0.1f, 1, {named("a"), named("b")}));
    Director::getInstance()->getActionManager()->addAction(animate, sprite, false);
    // Replaces the callback set up by the fixture, so targets stays empty here and only the names
    // are recorded.
    listener->onCustomEvent = [this](EventCustom* event) {
        auto* info = static_cast<Animate::FrameDisplayedEventInfo*>(event->getUserData());
        received.push_back(info->userInfo->at("name").asString());
        sprite->stopAllActions();
    };
    // Gives up the pool's reference to the action. The sprite and the frames survive through the
    // fixture's own retains.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // This single update passes both frames. The callback for "a" already takes the action off the
    // manager, yet "b" must still be announced. The action may be gone afterwards, so the check
    // below reads only the recorded names.
    animate->update(1.0f);
    EXPECT_THAT(received, ElementsAre("a", "b"));
}

TEST_F(AnimateTest, ReverseShowsClonesOfTheFramesBackwards) {
    Animation* animation = animationOf({1, 2, 3}, 0.1f, 3);
    animation->setRestoreOriginalFrame(true);
    Animate* reversed = Animate::create(animation)->reverse();
    ASSERT_NE(reversed, nullptr);
    Animation* backwards = reversed->getAnimation();
    ASSERT_EQ(backwards->getFrames().size(), 3);
    EXPECT_EQ(backwards->getLoops(), 3u);
    EXPECT_FLOAT_EQ(backwards->getDelayPerUnit(), 0.1f);
    EXPECT_TRUE(backwards->getRestoreOriginalFrame());
    // An Animation's duration covers one loop, 6 units * 0.1 s = 0.6 s, while the action's covers
    // its three loops, 1.8 s.
    EXPECT_FLOAT_EQ(reversed->getDuration(), animation->getDuration() * 3);
    for (std::ptrdiff_t i = 0; i < 3; ++i) {
        AnimationFrame* entry = backwards->getFrames().at(i);
        AnimationFrame* source = animation->getFrames().at(2 - i);
        EXPECT_NE(entry, source);
        // The sprite frames are copies as well as the entries, so the pairs are compared by
        // rectangle and delay instead of by pointer.
        EXPECT_NE(entry->getSpriteFrame(), source->getSpriteFrame());
        EXPECT_FLOAT_EQ(entry->getDelayUnits(), source->getDelayUnits());
        EXPECT_TRUE(entry->getSpriteFrame()->getRect().equals(source->getSpriteFrame()->getRect()));
    }

    reversed->startWithTarget(sprite);
    reversed->update(0.0f);
    // The frame on show is a clone, so this match with frames[2] rests on what the frame holds and
    // not on its address.
    EXPECT_EQ(shownCell(), 2);
}

TEST_F(AnimateTest, CloneShareTheEntriesOfACopiedAnimation) {
    Animate* animate = Animate::create(animationOf({1, 1}, 0.1f, 2));
    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), animate->getAnimation());
    // The copy has an Animation of its own, but its list of entries compares equal to the
    // source's, unlike the cloned entries of a reversed action.
    EXPECT_TRUE(copy->getAnimation()->getFrames() == animate->getAnimation()->getFrames());
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
}

// Three ways to have no length: no animation, one without entries, and entries whose units add up
// to zero, 0 * 0.1 s.
TEST_F(AnimateTest, AnimationsWithoutLengthAreRefused) {
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_EQ(Animate::create(Animation::create()), nullptr);
    EXPECT_EQ(Animate::create(animationOf({0, 0}, 0.1f, 1)), nullptr);
}

TEST_F(AnimateTest, FramesAddedAfterCreationAreLeftOut) {
    Animation* animation = animationOf({1, 1}, 0.1f, 1);
    Animate* animate = Animate::create(animation);
    // The entry joins the animation after the action was built for two frames, so the end of the
    // action still shows cell 1 and not cell 3.
    animation->addSpriteFrame(frames[3]);
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    EXPECT_NO_THROW(animate->update(1.0f));
    EXPECT_EQ(shownCell(), 1);
}

TEST_F(AnimateTest, TargetThatIsNotASpriteIsLeftAlone) {
    Node* node = Node::create();
    Animation* animation = animationOf({1, 1}, 0.1f, 1);
    // Restoring is switched on so that stop() also goes through the step that would write a frame
    // back, here with no sprite to write to.
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);
    animate->startWithTarget(node);
    animate->update(0.5f);
    animate->update(1.0f);
    animate->stop();
    EXPECT_EQ(animate->getTarget(), nullptr);
}

TEST_F(AnimateTest, OvershootingTimesShowNoFrameBeforeTheStart) {
    Animate* animate = Animate::create(animationOf({1, 1}, 0.1f, 4));
    animate->startWithTarget(sprite);
    // A time below zero lies before the first frame's split, so the sprite keeps its own frame.
    animate->update(-0.3f);
    EXPECT_EQ(shownCell(), -1);
    // Past the end the walk stops at the last frame of the fourth loop instead of going on into a
    // fifth.
    animate->update(1.5f);
    EXPECT_EQ(shownCell(), 1);
}

TEST_F(AnimateTest, SpriteShowsAFrameOfACachedAnimationByIndex) {
    AnimationCache::getInstance()->addAnimation(animationOf({1, 1, 1}, 0.1f, 1), "walk");
    sprite->setDisplayFrameWithAnimationName("walk", 2);
    EXPECT_EQ(shownCell(), 2);
    // Missing animations and entries leave the sprite as it was.
    for (auto [name, index] : {std::pair<const char*, std::ptrdiff_t>{"run", 0}, {"walk", 3}, {"walk", -1}}) {
        // Index 3 is one past the last of three entries and -1 is below the first; both must be
        // turned down without reading the list.
        sprite->setDisplayFrameWithAnimationName(name, index);
        EXPECT_EQ(shownCell(), 2) << name << " " << index;
    }
}

}  // namespace
}  // namespace kumo::test
