/*
 * Checks the listener that handles touches singly and remembers which ones it has claimed. The
 * claim list, the swallow flag and the four callbacks are set on one listener and then read back
 * from it or from a clone. Touches live on the test's stack and are passed by address, while
 * listeners come from create() and clone() and are left to the pool that the fixture clears after
 * each test.
 */
#include "kumo/foundation/EventListenerTouchOneByOne.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Touch.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kumo::Event;
using kumo::EventListenerTouchOneByOne;
using kumo::Touch;

class EventListenerTouchOneByOneTest : public testing::Test {
protected:
    void TearDown() override { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(EventListenerTouchOneByOneTest, HasNoGenericEntryAndDoesNotSwallowByDefault) {
    EventListenerTouchOneByOne* l = EventListenerTouchOneByOne::create();
    EXPECT_FALSE(l->getOnEventCallback());
    EXPECT_FALSE(l->isSwallowTouches());
    EXPECT_TRUE(l->getClaimedTouches().empty());
    l->setSwallowTouches(true);
    EXPECT_TRUE(l->isSwallowTouches());
}

TEST_F(EventListenerTouchOneByOneTest, ClaimsAreKeptInOrderAndReleasedOneByOne) {
    Touch first;
    Touch second;
    Touch stranger;
    EventListenerTouchOneByOne* l = EventListenerTouchOneByOne::create();
    l->addClaimedTouch(&first);
    l->addClaimedTouch(&second);
    EXPECT_TRUE(l->hasClaimedTouch(&first));
    EXPECT_FALSE(l->hasClaimedTouch(&stranger));

    // Removing a touch that was not claimed reports false and leaves the list as it was. Removing
    // the first then leaves just the second, so the list closes up without a gap.
    EXPECT_FALSE(l->removeClaimedTouch(&stranger));
    EXPECT_TRUE(l->removeClaimedTouch(&first));
    EXPECT_FALSE(l->hasClaimedTouch(&first));
    EXPECT_EQ(l->getClaimedTouches(), std::vector<Touch*>{&second});
}

TEST_F(EventListenerTouchOneByOneTest, CloneCopiesCallbacksClaimsAndSwallowButNotRegistration) {
    Touch first;
    Touch second;
    std::vector<const char*> calls;
    EventListenerTouchOneByOne* original = EventListenerTouchOneByOne::create();
    original->onTouchBegan = [&calls](Touch*, Event*) {
        calls.push_back("began");
        return true;
    };
    original->onTouchMoved = [&calls](Touch*, Event*) { calls.push_back("moved"); };
    original->onTouchEnded = [&calls](Touch*, Event*) { calls.push_back("ended"); };
    original->onTouchCancelled = [&calls](Touch*, Event*) { calls.push_back("cancelled"); };
    // Swallowing is off by default, so it is turned on here; a clone that merely kept the default
    // would fail the check below.
    original->setSwallowTouches(true);
    original->addClaimedTouch(&first);
    original->addClaimedTouch(&second);
    // Both flags are set to the opposite of what the clone must report. A clone starts
    // unregistered and paused whatever the state of its original.
    original->setRegistered(true);
    original->setPaused(false);

    EventListenerTouchOneByOne* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{&first, &second}));
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());

    kumo::EventTouch event;
    // The return value matters too: the copied callback has to hand back the true of the original
    // lambda.
    EXPECT_TRUE(copy->onTouchBegan(&first, &event));
    copy->onTouchMoved(&first, &event);
    copy->onTouchEnded(&first, &event);
    copy->onTouchCancelled(&first, &event);
    EXPECT_EQ(calls, (std::vector<const char*>{"began", "moved", "ended", "cancelled"}));

    // The claims are the copy's own from now on.
    copy->removeClaimedTouch(&first);
    EXPECT_TRUE(original->hasClaimedTouch(&first));
}

}  // namespace
