/*
 * Builds keyboard listeners whose route, given to the base class in init, turns a key event into a
 * call of onKeyPressed or onKeyReleased. The route reads both members at delivery, so they can be
 * assigned after create.
 */
#include "kumo/foundation/EventListenerKeyboard.h"

namespace kumo {

const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__km_keyboard";

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new EventListenerKeyboard();
    if (!listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard::~EventListenerKeyboard() = default;

bool EventListenerKeyboard::init() {
    auto route = [this](Event* event) {
        // A custom event may carry this listener's identifier as its name; only key
        // records can be read as one.
        if (event == nullptr || event->getType() != Event::Type::KEYBOARD) {
            return;
        }
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        const auto& callback = keyEvent->isPressed() ? onKeyPressed : onKeyReleased;
        // One callback alone makes the listener available, so the one chosen here may be empty,
        // and calling an empty std::function throws.
        if (callback) {
            callback(keyEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, route);
}

bool EventListenerKeyboard::checkAvailable() const {
    return onKeyPressed || onKeyReleased;
}

EventListenerKeyboard* EventListenerKeyboard::clone() const {
    EventListenerKeyboard* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    // create has already bound a route to the copy itself, so just the callbacks need carrying
    // over.
    copy->onKeyPressed = onKeyPressed;
    copy->onKeyReleased = onKeyReleased;
    return copy;
}

}  // namespace kumo
