#pragma once

#include "kumo/foundation/Acceleration.h"
#include "kumo/foundation/Event.h"

namespace kumo {

/// Carries its own copy of one accelerometer sample.
class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acceleration);
    ~EventAcceleration() override;

    Acceleration* getAcceleration() { return &acceleration; }
    const Acceleration* getAcceleration() const { return &acceleration; }

private:
    Acceleration acceleration;
};

}  // namespace kumo
