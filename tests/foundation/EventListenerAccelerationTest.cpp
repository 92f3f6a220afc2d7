/*
 * Checks how an acceleration listener turns a generic event into a call to the user's callback.
 * The tests fetch the function from getOnEventCallback and call it by hand, so no dispatcher takes
 * part. What reached the callback is read back from fixture members, and the listeners belong to
 * the autorelease pool that TearDown clears.
 */
#include "kumo/foundation/EventListenerAcceleration.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/EventAcceleration.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

namespace {

using kumo::Acceleration;
using kumo::Event;
using kumo::EventAcceleration;
using kumo::EventListenerAcceleration;

class EventListenerAccelerationTest : public testing::Test {
protected:
    // The callbacks capture the fixture, so their listeners are dropped here, before the fixture
    // is destroyed.
    void TearDown() override { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }

    EventListenerAcceleration* recordingListener() {
        return EventListenerAcceleration::create([this](Acceleration* sample, Event* event) {
            ++calls;
            lastSample = sample;
            lastEvent = event;
        });
    }

    int calls = 0;
    // Borrowed pointers into an event on the test's stack, valid only inside that test body.
    Acceleration* lastSample = nullptr;
    Event* lastEvent = nullptr;
};

TEST_F(EventListenerAccelerationTest, PassesTheEventsOwnSampleAndTheEvent) {
    EventListenerAcceleration* l = recordingListener();
    Acceleration sample;
    sample.y = -0.5;
    EventAcceleration event(sample);
    l->getOnEventCallback()(&event);
    EXPECT_EQ(calls, 1);
    // Compares addresses, so passing on an equal copy of the sample would fail.
    EXPECT_EQ(lastSample, event.getAcceleration());
    EXPECT_EQ(lastSample->y, -0.5);
    EXPECT_EQ(lastEvent, &event);
}

TEST_F(EventListenerAccelerationTest, IgnoresEventsWithoutASample) {
    EventListenerAcceleration* l = recordingListener();
    // Carries the acceleration identifier but is no EventAcceleration, so matching the name alone
    // must not lead to a cast.
    kumo::EventCustom impostor("__km_acceleration");
    l->getOnEventCallback()(&impostor);
    EXPECT_EQ(calls, 0);
}

TEST_F(EventListenerAccelerationTest, AnEmptyCallbackDoesNotBringTheProgramDown) {
    EventListenerAcceleration* l = EventListenerAcceleration::create(nullptr);
    EventAcceleration event{Acceleration()};
    EXPECT_NO_THROW(l->getOnEventCallback()(&event));
}

TEST_F(EventListenerAccelerationTest, CloneRoutesToItsOwnCopyOfTheCallback) {
    EventListenerAcceleration* copy = recordingListener()->clone();
    ASSERT_NE(copy, nullptr);
    // The copy goes from one reference to two, so the clear destroys the original but leaves the
    // copy alive.
    copy->retain();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    EventAcceleration event{Acceleration()};
    copy->getOnEventCallback()(&event);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastSample, event.getAcceleration());
    copy->release();
}

}  // namespace
