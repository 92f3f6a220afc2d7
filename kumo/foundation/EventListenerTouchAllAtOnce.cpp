/*
 * Builds listeners that hold four callbacks for whole groups of touches. init registers the type
 * and identifier with a null entry, so events reach the callbacks directly and not through a route
 * as in the keyboard and custom listeners.
 */
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"

namespace kumo {

const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__km_touch_all_at_once";

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new EventListenerTouchAllAtOnce();
    if (!listener->init()) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() = default;

bool EventListenerTouchAllAtOnce::init() {
    // No generic entry: the dispatcher calls the four callbacks itself.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

// One callback is enough, so a caller must test each one before invoking it.
bool EventListenerTouchAllAtOnce::checkAvailable() const {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() const {
    EventListenerTouchAllAtOnce* copy = create();
    if (copy == nullptr) {
        return nullptr;
    }
    // Each std::function is copied, so reassigning a callback on one listener later leaves the
    // other unchanged.
    copy->onTouchesBegan = onTouchesBegan;
    copy->onTouchesMoved = onTouchesMoved;
    copy->onTouchesEnded = onTouchesEnded;
    copy->onTouchesCancelled = onTouchesCancelled;
    return copy;
}

}  // namespace kumo
