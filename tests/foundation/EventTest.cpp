/*
 * Checks the event records, small objects that carry a kind and a payload to listeners. The first
 * tests cover what the records share: the type number, the stop flag and the current target. The
 * later ones cover each kind's own payload and whether it is copied or merely pointed at. The
 * records are built on the stack, so no pool or director is needed.
 */
#include "kumo/foundation/Acceleration.h"
#include "kumo/foundation/Event.h"
#include "kumo/foundation/EventAcceleration.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventFocus.h"
#include "kumo/foundation/EventKeyboard.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/Touch.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Stand-ins for scene objects the events only point at, never dereference.
kumo::Node* fakeNode(std::uintptr_t address) { return reinterpret_cast<kumo::Node*>(address); }
// The value is only compared as a pointer, so two different numbers are enough to tell two widgets
// apart.
kumo::ui::Widget* fakeWidget(std::uintptr_t address) { return reinterpret_cast<kumo::ui::Widget*>(address); }

TEST(Event, TypeNumbersAreFixed) {
    using T = kumo::Event::Type;
    // The expected numbers are written out instead of derived from the enum, so inserting or
    // reordering an enumerator fails here even though the code would still compile.
    const struct {
        T type;
        int number;
    } cases[] = {{T::TOUCH, 0}, {T::KEYBOARD, 1}, {T::ACCELERATION, 2}, {T::MOUSE, 3},
                 {T::FOCUS, 4}, {T::GAME_CONTROLLER, 5}, {T::CUSTOM, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.type), c.number);
    }
}

TEST(Event, EachRecordCarriesItsKind) {
    kumo::Acceleration sample;
    const kumo::EventTouch touch;
    const kumo::EventCustom custom("c");
    const kumo::EventAcceleration acceleration(sample);
    // A focus event accepts null for both widgets; its type does not depend on them.
    const kumo::EventFocus focus(nullptr, nullptr);
    const kumo::EventKeyboard keyboard(kumo::EventKeyboard::KeyCode::KEY_A, true);
    EXPECT_EQ(touch.getType(), kumo::Event::Type::TOUCH);
    EXPECT_EQ(custom.getType(), kumo::Event::Type::CUSTOM);
    EXPECT_EQ(acceleration.getType(), kumo::Event::Type::ACCELERATION);
    EXPECT_EQ(focus.getType(), kumo::Event::Type::FOCUS);
    EXPECT_EQ(keyboard.getType(), kumo::Event::Type::KEYBOARD);
}

TEST(Event, StartsRunningWithoutTargetAndStopsOnRequest) {
    kumo::EventCustom event("e");
    EXPECT_FALSE(event.isStopped());
    EXPECT_EQ(event.getCurrentTarget(), nullptr);

    event.setCurrentTarget(fakeNode(0x40));
    EXPECT_EQ(event.getCurrentTarget(), fakeNode(0x40));

    // Stopping is a one-way step in this test: the flag starts false and is true after the call.
    event.stopPropagation();
    EXPECT_TRUE(event.isStopped());
}

TEST(EventCustom, CopiesItsNameAndHoldsUserDataWithoutOwningIt) {
    std::string name = "director_after_draw";
    kumo::EventCustom event(name);
    // The caller's string is changed after construction. Had the event kept a reference to it, the
    // next check would read the new text.
    name = "changed";
    EXPECT_EQ(event.getEventName(), "director_after_draw");
    EXPECT_EQ(event.getUserData(), nullptr);

    int payload = 7;
    // User data is a plain pointer to a local int, so the event must not try to free it.
    event.setUserData(&payload);
    EXPECT_EQ(event.getUserData(), &payload);
}

TEST(EventTouch, StartsAsBeganWithRoomForFiveTouches) {
    kumo::EventTouch event;
    EXPECT_EQ(event.getEventCode(), kumo::EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(event.getTouches().empty());
    // The check is for at least five because a vector may reserve more room than it is asked for.
    EXPECT_GE(event.getTouches().capacity(), 5u);
}

TEST(EventTouch, CodeNumbersAreFixed) {
    using C = kumo::EventTouch::EventCode;
    EXPECT_EQ(static_cast<int>(C::BEGAN), 0);
    EXPECT_EQ(static_cast<int>(C::MOVED), 1);
    EXPECT_EQ(static_cast<int>(C::ENDED), 2);
    EXPECT_EQ(static_cast<int>(C::CANCELLED), 3);
}

TEST(EventTouch, KeepsTouchesInTheOrderGivenWithoutRetainingThem) {
    kumo::Touch first;
    kumo::Touch second;
    kumo::EventTouch event;
    event.setEventCode(kumo::EventTouch::EventCode::MOVED);
    event.addTouch(&first);
    event.addTouch(&second);
    ASSERT_EQ(event.getTouches().size(), 2u);
    EXPECT_EQ(event.getTouches()[0], &first);
    EXPECT_EQ(event.getTouches()[1], &second);
    EXPECT_EQ(event.getEventCode(), kumo::EventTouch::EventCode::MOVED);
    // A Touch on the stack starts with a count of 1. Were the event to retain it, the count would
    // be 2 here, and the touch could go out of scope while still referenced.
    EXPECT_EQ(first.getReferenceCount(), 1u);

    // Setting replaces the list instead of adding to it: two entries become one.
    event.setTouches({&second});
    ASSERT_EQ(event.getTouches().size(), 1u);
    EXPECT_EQ(event.getTouches()[0], &second);
}

TEST(EventAcceleration, HoldsACopyOfTheSample) {
    kumo::Acceleration sample;
    sample.x = 0.25;
    sample.y = -1.0;
    sample.z = 0.5;
    sample.timestamp = 12.5;
    kumo::EventAcceleration event(sample);
    // Changing the sample after construction shows that the event holds its own values: x must
    // still read 0.25, not 9.
    sample.x = 9.0;

    const kumo::Acceleration* held = event.getAcceleration();
    EXPECT_NE(held, &sample);
    EXPECT_EQ(held->x, 0.25);
    EXPECT_EQ(held->y, -1.0);
    EXPECT_EQ(held->z, 0.5);
    EXPECT_EQ(held->timestamp, 12.5);
}

TEST(EventFocus, TakesTheLosingWidgetFirst) {
    // The two addresses differ, so swapped constructor arguments would be caught.
    const kumo::EventFocus event(fakeWidget(0x10), fakeWidget(0x20));
    EXPECT_EQ(event.getWidgetLoseFocus(), fakeWidget(0x10));
    EXPECT_EQ(event.getWidgetGetFocus(), fakeWidget(0x20));
}

TEST(EventKeyboard, CarriesKeyAndDirection) {
    const kumo::EventKeyboard released(kumo::EventKeyboard::KeyCode::KEY_BACK, false);
    EXPECT_EQ(released.getKeyCode(), kumo::EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_FALSE(released.isPressed());
}

}  // namespace
