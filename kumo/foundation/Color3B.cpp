/*
 * Compares a colour without alpha to one with alpha, treating the missing alpha as 255.
 */
#include "kumo/foundation/Color3B.h"

namespace kumo {

bool Color3B::operator!=(const Color4B& right) const {
    return r != right.r || g != right.g || b != right.b || right.a != 255;
}

}  // namespace kumo
