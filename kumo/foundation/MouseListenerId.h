#pragma once
// The listener identifier of mouse listeners, read by the event dispatcher. No mouse
// events are produced on this platform; only the identifier exists.

#include <string>

namespace kumo {

/// "__km_mouse", built before the program's entry.
extern const std::string MOUSE_LISTENER_ID;

}  // namespace kumo
