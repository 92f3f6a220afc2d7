/*
 * Fixes an event's type at construction; no setter changes it later.
 */
#include "kumo/foundation/Event.h"

namespace kumo {

Event::Event(Type type) : type(type) {}

Event::~Event() = default;

}  // namespace kumo
