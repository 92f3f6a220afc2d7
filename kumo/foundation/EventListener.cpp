/*
 * Holds what the listener kinds share: a subclass passes its identifier and generic entry to init.
 */
#include "kumo/foundation/EventListener.h"

namespace kumo {

const EventListener::ListenerID FOCUS_LISTENER_ID = "__km_focus_event";
const EventListener::ListenerID CONTROLLER_LISTENER_ID = "__km_controller";

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type t, const ListenerID& id, const std::function<void(Event*)>& callback) {
    onEvent = callback;
    type = t;
    listenerID = id;
    isRegisteredFlag = false;
    // Deliveries skip the listener until setPaused(false).
    paused = true;
    isEnabledFlag = true;
    return true;
}

bool EventListener::checkAvailable() const {
    // Touch kinds leave this entry empty, so this test alone would refuse them.
    return static_cast<bool>(onEvent);
}

}  // namespace kumo
