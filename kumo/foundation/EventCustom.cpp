/*
 * Builds custom events, copying the name that selects their listeners.
 */
#include "kumo/foundation/EventCustom.h"

namespace kumo {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), eventName(eventName) {}

EventCustom::~EventCustom() = default;

}  // namespace kumo
