/*
 * Returns a string literal, so callers must never free it.
 */
#include "kumo/platform/KumoVersion.h"

namespace kumo {

const char* kumoVersion() { return "kumo 3.2"; }

}  // namespace kumo
