/*
 * Reserves room up front so adding up to MAX_TOUCHES touches needs no reallocation.
 */
#include "kumo/foundation/EventTouch.h"

namespace kumo {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    touches.reserve(MAX_TOUCHES);
}

EventTouch::~EventTouch() = default;

}  // namespace kumo
