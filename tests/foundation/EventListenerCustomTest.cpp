/*
 * Checks that a custom listener files under the name it was created with and passes on only events
 * that really are EventCustom objects. Each test calls the function from getOnEventCallback
 * directly and looks at what the fixture's vector collected. Listeners are owned by the
 * autorelease pool, so a test that clears the pool midway has to retain what it still needs.
 */
#include "kumo/foundation/EventListenerCustom.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventKeyboard.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kumo::EventCustom;
using kumo::EventListenerCustom;

class EventListenerCustomTest : public testing::Test {
protected:
    void TearDown() override { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }

    EventListenerCustom* recordingListener(const std::string& name) {
        return EventListenerCustom::create(name, [this](EventCustom* event) { received.push_back(event); });
    }

    // Holds addresses of events local to a test, in call order; the vector owns none of them.
    std::vector<EventCustom*> received;
};

TEST_F(EventListenerCustomTest, FilesUnderExactlyTheNameGiven) {
    EXPECT_EQ(recordingListener("event_come_to_foreground")->getListenerID(), "event_come_to_foreground");
    EXPECT_EQ(recordingListener("")->getListenerID(), "");
}

TEST_F(EventListenerCustomTest, HandsTheEventWithItsUserDataToTheCallback) {
    EventListenerCustom* l = recordingListener("director_after_update");
    int director = 0;
    EventCustom event("director_after_update");
    event.setUserData(&director);
    l->getOnEventCallback()(&event);
    // ASSERT rather than EXPECT, because indexing an empty vector on the next line would be
    // undefined behaviour.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], &event);
    EXPECT_EQ(received[0]->getUserData(), &director);
}

TEST_F(EventListenerCustomTest, WithoutACallbackIsUnavailableAndCallsNothing) {
    EventListenerCustom* l = EventListenerCustom::create("x", nullptr);
    // An empty callback makes this kind unavailable, yet the event function must still tolerate
    // being called, since calling an empty std::function throws.
    EXPECT_FALSE(l->checkAvailable());
    EventCustom event("x");
    EXPECT_NO_THROW(l->getOnEventCallback()(&event));
}

TEST_F(EventListenerCustomTest, NamedLikeTheKeyboardIdentifierIgnoresKeyRecords) {
    // The name equals the keyboard listener's identifier, so a key event could match by name. It
    // must be turned away by its actual type.
    EventListenerCustom* l = recordingListener("__km_keyboard");
    kumo::EventKeyboard key(kumo::EventKeyboard::KeyCode::KEY_A, true);
    l->getOnEventCallback()(&key);
    EXPECT_TRUE(received.empty());
}

TEST_F(EventListenerCustomTest, CloneKeepsTheNameAndRoutesToItsOwnCopyOfTheCallback) {
    EventListenerCustom* copy = recordingListener("KMAnimationFrameDisplayedNotification")->clone();
    ASSERT_NE(copy, nullptr);
    // Without this extra reference the clear below would destroy the copy together with the
    // original, and the later calls would use freed memory.
    copy->retain();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    EXPECT_EQ(copy->getListenerID(), "KMAnimationFrameDisplayedNotification");
    EventCustom event("KMAnimationFrameDisplayedNotification");
    copy->getOnEventCallback()(&event);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], &event);
    copy->release();
}

}  // namespace
