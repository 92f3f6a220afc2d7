/*
 * Adapts the dispatcher's generic event call to a callback taking an acceleration sample: init
 * gives the base a routing lambda that checks the event, unpacks the sample and calls the stored
 * callback.
 */
#include "kumo/foundation/EventListenerAcceleration.h"

#include "kumo/foundation/EventAcceleration.h"

namespace kumo {

const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__km_acceleration";

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback) {
    auto* listener = new EventListenerAcceleration();
    if (!listener->init(callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    // Captures this and reads onAccelerationEvent at call time, so the callback can be stored
    // after the base init.
    auto route = [this](Event* event) {
        // Only acceleration records carry a sample; and an empty callback must not
        // bring the program down through std::bad_function_call.
        if (event == nullptr || event->getType() != Event::Type::ACCELERATION || !onAccelerationEvent) {
            return;
        }
        auto* accelerationEvent = static_cast<EventAcceleration*>(event);
        onAccelerationEvent(accelerationEvent->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, route)) {
        return false;
    }
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() const {
    // A listener with an empty callback is still accepted; its route just returns.
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone() const {
    // Going through create makes the copy's route capture the copy, not this listener.
    return create(onAccelerationEvent);
}

}  // namespace kumo
