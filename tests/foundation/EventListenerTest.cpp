/*
 * Checks the contract that the five concrete listener kinds share through the EventListener base:
 * identifier, type, availability, ownership and cloning. Most tests loop over a table from
 * allKinds, whose factories build a listener with usable callbacks and hand it back as a base
 * pointer. Availability has its own table, because there the callbacks are deliberately left out.
 * Each listener made in a loop stays in the current autorelease pool until TearDown clears it, so
 * the raw pointers remain valid for the whole test.
 */
#include "kumo/foundation/EventListener.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/EventListenerAcceleration.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/foundation/EventListenerKeyboard.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/MouseListenerId.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using kumo::EventListener;
using Type = kumo::EventListener::Type;

kumo::AutoreleasePool* currentPool() { return kumo::PoolManager::getInstance()->getCurrentPool(); }

class EventListenerTest : public testing::Test {
protected:
    void TearDown() override { currentPool()->clear(); }
};

// Every kind, built with usable callbacks.
struct Kind {
    const char* name;
    // Each call builds a new listener. The lambdas return pointers to the concrete class, which
    // std::function converts to the base pointer.
    std::function<EventListener*()> make;
    Type type;
    // Spelled out in the table instead of read from LISTENER_ID, so a changed constant makes the
    // comparison fail.
    std::string listenerID;
};

// Returned by value; a range-for over the call keeps the temporary vector alive until the loop
// ends, so references to its elements are good throughout.
std::vector<Kind> allKinds() {
    return {
        {"one-by-one",
         [] {
             auto* l = kumo::EventListenerTouchOneByOne::create();
             // The one callback this kind needs before checkAvailable returns true.
             l->onTouchBegan = [](kumo::Touch*, kumo::Event*) { return true; };
             return l;
         },
         Type::TOUCH_ONE_BY_ONE, "__km_touch_one_by_one"},
        {"all-at-once",
         [] {
             auto* l = kumo::EventListenerTouchAllAtOnce::create();
             l->onTouchesBegan = [](const std::vector<kumo::Touch*>&, kumo::Event*) {};
             return l;
         },
         Type::TOUCH_ALL_AT_ONCE, "__km_touch_all_at_once"},
        {"keyboard",
         [] {
             auto* l = kumo::EventListenerKeyboard::create();
             l->onKeyPressed = [](kumo::EventKeyboard::KeyCode, kumo::Event*) {};
             return l;
         },
         Type::KEYBOARD, "__km_keyboard"},
        {"acceleration",
         [] { return kumo::EventListenerAcceleration::create([](kumo::Acceleration*, kumo::Event*) {}); },
         Type::ACCELERATION, "__km_acceleration"},
        {"custom",
         [] { return kumo::EventListenerCustom::create("game_paused", [](kumo::EventCustom*) {}); },
         Type::CUSTOM, "game_paused"},
    };
}

// Shared by the creation and clone tests, since a clone must start out like a newly created
// listener. Paused and enabled are separate flags: a fresh listener is both paused and enabled.
void expectFreshRegistrationState(const EventListener* l) {
    EXPECT_FALSE(l->isRegistered());
    EXPECT_TRUE(l->isPaused());
    EXPECT_TRUE(l->isEnabled());
    EXPECT_EQ(l->getFixedPriority(), 0);
    EXPECT_EQ(l->getAssociatedNode(), nullptr);
}

TEST_F(EventListenerTest, EachKindFilesUnderItsIdentifierAndType) {
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.name);
        EventListener* l = kind.make();
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->getType(), kind.type);
        EXPECT_EQ(l->getListenerID(), kind.listenerID);
    }
}

TEST_F(EventListenerTest, IdentifiersAndTypeNumbersAreFixed) {
    EXPECT_EQ(kumo::EventListenerTouchOneByOne::LISTENER_ID, "__km_touch_one_by_one");
    EXPECT_EQ(kumo::EventListenerTouchAllAtOnce::LISTENER_ID, "__km_touch_all_at_once");
    EXPECT_EQ(kumo::EventListenerKeyboard::LISTENER_ID, "__km_keyboard");
    EXPECT_EQ(kumo::EventListenerAcceleration::LISTENER_ID, "__km_acceleration");
    // No row of allKinds uses these three identifiers, so they are pinned only here.
    EXPECT_EQ(kumo::MOUSE_LISTENER_ID, "__km_mouse");
    EXPECT_EQ(kumo::FOCUS_LISTENER_ID, "__km_focus_event");
    EXPECT_EQ(kumo::CONTROLLER_LISTENER_ID, "__km_controller");

    // The numbers have gaps, at 4, 6 and 7. The other tests compare enumerators with enumerators
    // and would not notice a renumbering, so the plain integers are checked here.
    EXPECT_EQ(static_cast<int>(Type::TOUCH_ONE_BY_ONE), 1);
    EXPECT_EQ(static_cast<int>(Type::TOUCH_ALL_AT_ONCE), 2);
    EXPECT_EQ(static_cast<int>(Type::KEYBOARD), 3);
    EXPECT_EQ(static_cast<int>(Type::ACCELERATION), 5);
    EXPECT_EQ(static_cast<int>(Type::CUSTOM), 8);
}

TEST_F(EventListenerTest, NewListenerIsAutoreleasedUnregisteredPausedAndEnabled) {
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.name);
        EventListener* l = kind.make();
        // One reference together with pool membership means the pool holds the only one. A caller
        // who wants the listener to survive the next clear must retain it first.
        EXPECT_EQ(l->getReferenceCount(), 1u);
        EXPECT_TRUE(currentPool()->contains(l));
        expectFreshRegistrationState(l);
    }
}

TEST_F(EventListenerTest, CheckAvailableFollowsEachKindsRule) {
    using kumo::Event;
    using kumo::Touch;
    using Touches = std::vector<Touch*>;
    // One no-op serves the moved, ended and cancelled callbacks, which share a signature;
    // onTouchBegan returns bool and needs its own.
    const auto touchMoved = [](Touch*, Event*) {};
    // The rule differs by kind. One-by-one depends on onTouchBegan, all-at-once is satisfied by a
    // lone ended or cancelled callback, and keyboard by a lone released one. Custom needs its
    // callback, while acceleration is available even with an empty one.
    const struct {
        const char* name;
        std::function<EventListener*()> make;
        bool available;
    } cases[] = {
        {"one-by-one with only began",
         [] {
             auto* l = kumo::EventListenerTouchOneByOne::create();
             // Returns false on purpose: availability depends on the callback being set, not on
             // what it would answer.
             l->onTouchBegan = [](Touch*, Event*) { return false; };
             return l;
         },
         true},
        {"one-by-one with all but began",
         [touchMoved] {
             auto* l = kumo::EventListenerTouchOneByOne::create();
             // Three callbacks are set and the listener is still unavailable, because none of them
             // makes up for the missing onTouchBegan.
             l->onTouchMoved = touchMoved;
             l->onTouchEnded = touchMoved;
             l->onTouchCancelled = touchMoved;
             return l;
         },
         false},
        {"all-at-once with none", [] { return kumo::EventListenerTouchAllAtOnce::create(); }, false},
        {"all-at-once with only ended",
         [] {
             auto* l = kumo::EventListenerTouchAllAtOnce::create();
             l->onTouchesEnded = [](const Touches&, Event*) {};
             return l;
         },
         true},
        {"all-at-once with only cancelled",
         [] {
             auto* l = kumo::EventListenerTouchAllAtOnce::create();
             l->onTouchesCancelled = [](const Touches&, Event*) {};
             return l;
         },
         true},
        {"keyboard with none", [] { return kumo::EventListenerKeyboard::create(); }, false},
        {"keyboard with only released",
         [] {
             auto* l = kumo::EventListenerKeyboard::create();
             l->onKeyReleased = [](kumo::EventKeyboard::KeyCode, Event*) {};
             return l;
         },
         true},
        {"acceleration with an empty callback", [] { return kumo::EventListenerAcceleration::create(nullptr); },
         true},
        {"custom with a callback", [] { return kumo::EventListenerCustom::create("x", [](kumo::EventCustom*) {}); },
         true},
        {"custom with an empty callback", [] { return kumo::EventListenerCustom::create("x", nullptr); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make()->checkAvailable(), c.available);
    }
}

TEST_F(EventListenerTest, CloneIsANewAutoreleasedListenerOfTheSameKindWithFreshRegistrationState) {
    int node = 0;
    for (const Kind& kind : allKinds()) {
        SCOPED_TRACE(kind.name);
        EventListener* original = kind.make();
        // As the dispatcher leaves a listener it serves.
        original->setRegistered(true);
        original->setPaused(false);
        // Every value set in this block differs from the fresh state, for instance priority -3
        // against 0 and enabled false against true. Anything the clone carried over would
        // therefore fail in expectFreshRegistrationState.
        original->setEnabled(false);
        original->setFixedPriority(-3);
        original->setAssociatedNode(reinterpret_cast<kumo::Node*>(&node));

        // Called through the base pointer, so the type and identifier checks below also show that
        // the copy is of the concrete kind.
        EventListener* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, original);
        EXPECT_EQ(copy->getType(), kind.type);
        EXPECT_EQ(copy->getListenerID(), kind.listenerID);
        // Shows that the needed callbacks were copied, except for acceleration, which is available
        // without one.
        EXPECT_TRUE(copy->checkAvailable());
        EXPECT_EQ(copy->getReferenceCount(), 1u);
        EXPECT_TRUE(currentPool()->contains(copy));
        expectFreshRegistrationState(copy);

        // The original is left as it was.
        EXPECT_TRUE(original->isRegistered());
        // Cloning must not reset its source, which may still be registered: the priority stays -3
        // while the copy reports 0.
        EXPECT_EQ(original->getFixedPriority(), -3);
    }
}

}  // namespace
