/*
 * Gives the extern string its single definition, shared by every includer.
 */
#include "kumo/foundation/MouseListenerId.h"

namespace kumo {

const std::string MOUSE_LISTENER_ID = "__km_mouse";

}  // namespace kumo
