/*
 * Fills in the key record at construction; code and state have no setters.
 */
#include "kumo/foundation/EventKeyboard.h"

namespace kumo {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), keyCode(keyCode), pressed(isPressed) {}

EventKeyboard::~EventKeyboard() = default;

}  // namespace kumo
