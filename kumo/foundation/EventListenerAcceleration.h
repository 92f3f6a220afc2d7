#pragma once

#include "kumo/foundation/EventListener.h"

#include <functional>

namespace kumo {

class Acceleration;

/// Receives accelerometer samples while the accelerometer is on.
class EventListenerAcceleration : public EventListener {
public:
    /// "__km_acceleration".
    static const ListenerID LISTENER_ID;

    /// The callback receives the event's own sample and the event.
    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    ~EventListenerAcceleration() override;

    /// Always available: the callback is given at creation.
    bool checkAvailable() const override;
    EventListenerAcceleration* clone() const override;

    std::function<void(Acceleration*, Event*)> onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const std::function<void(Acceleration*, Event*)>& callback);
};

}  // namespace kumo
