/*
 * Checks that a keyboard listener picks its pressed or released callback from the event's
 * direction, and does nothing when that callback is unset or the event is of another type. The
 * fixture's callbacks append to a shared text log, which shows in one comparison which callback
 * ran, with which key and in what order. Events are fed straight into the function from
 * getOnEventCallback.
 */
#include "kumo/foundation/EventListenerKeyboard.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kumo::Event;
using kumo::EventKeyboard;
using kumo::EventListenerKeyboard;
using Key = kumo::EventKeyboard::KeyCode;

class EventListenerKeyboardTest : public testing::Test {
protected:
    void TearDown() override { kumo::PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A listener whose callbacks note "p<key>" or "r<key>" and the event they were given.
    EventListenerKeyboard* recordingListener(bool withPressed, bool withReleased) {
        // The callbacks are assigned after create returns, so the listener must look them up later
        // and cannot capture them at creation.
        EventListenerKeyboard* l = EventListenerKeyboard::create();
        if (withPressed) {
            l->onKeyPressed = [this](Key key, Event* event) {
                calls += "p" + std::to_string(static_cast<int>(key));
                lastEvent = event;
            };
        }
        if (withReleased) {
            l->onKeyReleased = [this](Key key, Event* event) {
                calls += "r" + std::to_string(static_cast<int>(key));
                lastEvent = event;
            };
        }
        return l;
    }

    // Grows with each call, so an unwanted second call shows up as extra text.
    std::string calls;
    Event* lastEvent = nullptr;
};

TEST_F(EventListenerKeyboardTest, RoutesByKeyDirection) {
    // The last two rows set only the callback for the opposite direction. A release with only
    // onKeyPressed set, for example, must leave the log empty and not fall back to the other
    // callback.
    const struct {
        const char* name;
        bool withPressed;
        bool withReleased;
        bool pressed;
        bool called;
        char expectedKind;
    } cases[] = {
        {"pressed, both set", true, true, true, true, 'p'},
        {"released, both set", true, true, false, true, 'r'},
        {"pressed, only released set", false, true, true, false, 0},
        {"released, only pressed set", true, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and pointer belong to the fixture and outlive a loop pass, so the previous row's
        // result has to be wiped first.
        calls.clear();
        lastEvent = nullptr;
        EventListenerKeyboard* l = recordingListener(c.withPressed, c.withReleased);
        EventKeyboard event(Key::KEY_SPACE, c.pressed);
        l->getOnEventCallback()(&event);
        if (c.called) {
            // A char plus a std::string joins them, giving the direction letter followed by the
            // key's number.
            EXPECT_EQ(calls, c.expectedKind + std::to_string(static_cast<int>(Key::KEY_SPACE)));
            EXPECT_EQ(lastEvent, &event);
        } else {
            EXPECT_EQ(calls, "");
        }
    }
}

TEST_F(EventListenerKeyboardTest, IgnoresACustomEventFiledUnderTheKeyboardIdentifier) {
    EventListenerKeyboard* l = recordingListener(true, true);
    kumo::EventCustom impostor("__km_keyboard");
    l->getOnEventCallback()(&impostor);
    EXPECT_EQ(calls, "");
}

TEST_F(EventListenerKeyboardTest, CloneRoutesToItsOwnCopiesOfTheCallbacks) {
    EventListenerKeyboard* original = recordingListener(true, true);
    EventListenerKeyboard* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    // Raises the copy to two references, one of which the clear takes away.
    copy->retain();
    // The original dies here; the copy must not lean on it.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    // Different keys for the two directions, so the log would reveal a swapped or missing callback
    // in the copy.
    EventKeyboard down(Key::KEY_A, true);
    EventKeyboard up(Key::KEY_B, false);
    copy->getOnEventCallback()(&down);
    copy->getOnEventCallback()(&up);
    EXPECT_EQ(calls, "p" + std::to_string(static_cast<int>(Key::KEY_A)) + "r" +
                         std::to_string(static_cast<int>(Key::KEY_B)));
    copy->release();
}

}  // namespace
