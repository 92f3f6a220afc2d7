/*
 * Compares extents within an absolute tolerance per component; a NaN component makes the answer
 * false.
 */
#include "kumo/foundation/Size.h"

#include <cfloat>
#include <cmath>

namespace kumo {

bool Size::equals(const Size& target) const {
    return std::fabs(width - target.width) < FLT_EPSILON &&
           std::fabs(height - target.height) < FLT_EPSILON;
}

}  // namespace kumo
