/*
 * Builds listeners for custom events and hands the base class a route that filters and downcasts
 * each event before calling onCustomEvent. create runs init and deletes the listener if that
 * fails, otherwise it returns an autoreleased one.
 */
#include "kumo/foundation/EventListenerCustom.h"

#include "kumo/foundation/EventCustom.h"

namespace kumo {

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new EventListenerCustom();
    if (!listener->init(eventName, callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom::~EventListenerCustom() = default;

// The route reads onCustomEvent at delivery, so a callback assigned later takes effect without
// another init.
bool EventListenerCustom::init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback) {
    onCustomEvent = callback;
    auto route = [this](Event* event) {
        // A custom listener named like a built-in identifier ("__km_keyboard") would also
        // be reached by that kind's events, which are not custom records.
        if (event == nullptr || event->getType() != Event::Type::CUSTOM || !onCustomEvent) {
            return;
        }
        onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, route);
}

bool EventListenerCustom::checkAvailable() const {
    return EventListener::checkAvailable() && static_cast<bool>(onCustomEvent);
}

// Goes through create because the route captures this: a copied route would still call the
// original listener.
EventListenerCustom* EventListenerCustom::clone() const {
    return create(getListenerID(), onCustomEvent);
}

}  // namespace kumo
