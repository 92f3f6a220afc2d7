/*
 * Overwrites all four components of a 4D vector at once.
 */
#include "kumo/foundation/Vec4.h"

namespace kumo {

void Vec4::set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

}  // namespace kumo
