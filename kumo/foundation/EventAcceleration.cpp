/*
 * Builds an acceleration event around a copied sample, tagging the base accordingly.
 */
#include "kumo/foundation/EventAcceleration.h"

namespace kumo {

EventAcceleration::EventAcceleration(const Acceleration& acceleration)
    : Event(Type::ACCELERATION), acceleration(acceleration) {}

EventAcceleration::~EventAcceleration() = default;

}  // namespace kumo
