/*
 * Checks a touch listener whose callbacks receive a whole vector of touches at once: it has no
 * generic event callback, and a clone carries working copies of its four callbacks. The tests take
 * listeners from create() and clone() without releasing them; the fixture clears the current
 * autorelease pool after each test instead.
 */
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kumo::Event;
using kumo::EventListenerTouchAllAtOnce;
using kumo::Touch;
using Touches = std::vector<Touch*>;

class EventListenerTouchAllAtOnceTest : public testing::Test {
protected:
    void TearDown() override { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(EventListenerTouchAllAtOnceTest, HasNoGenericEntry) {
    EXPECT_FALSE(EventListenerTouchAllAtOnce::create()->getOnEventCallback());
}

TEST_F(EventListenerTouchAllAtOnceTest, CloneCopiesTheFourCallbacks) {
    std::string calls;
    Touch touch;
    EventListenerTouchAllAtOnce* original = EventListenerTouchAllAtOnce::create();
    original->onTouchesBegan = [&calls](const Touches& t, Event*) { calls += "b" + std::to_string(t.size()); };
    original->onTouchesMoved = [&calls](const Touches& t, Event*) { calls += "m" + std::to_string(t.size()); };
    original->onTouchesEnded = [&calls](const Touches& t, Event*) { calls += "e" + std::to_string(t.size()); };
    original->onTouchesCancelled = [&calls](const Touches& t, Event*) { calls += "c" + std::to_string(t.size()); };

    // The callbacks are run through the clone, not the original. Each adds its own letter, so two
    // callbacks swapped while cloning would change the string.
    EventListenerTouchAllAtOnce* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    kumo::EventTouch event;
    // Only the vector's size is recorded, so one touch can be listed twice.
    const Touches two{&touch, &touch};
    copy->onTouchesBegan(two, &event);
    copy->onTouchesMoved(two, &event);
    copy->onTouchesEnded(two, &event);
    copy->onTouchesCancelled(two, &event);
    EXPECT_EQ(calls, "b2m2e2c2");
}

}  // namespace
