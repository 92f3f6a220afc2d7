/*
 * Sets, compares and hit-tests rectangles by plain float arithmetic, without normalising the size.
 */
#include "kumo/foundation/Rect.h"

#include <cfloat>
#include <cmath>

namespace kumo {

void Rect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) &&
           std::fabs(size.width - rect.size.width) < FLT_EPSILON &&
           std::fabs(size.height - rect.size.height) < FLT_EPSILON;
}

bool Rect::containsPoint(const Vec2& point) const {
    // A negative size contains nothing: x 0 with width -2 would need x >= 0 and x <= -2.
    return point.x >= getMinX() && point.x <= getMaxX() &&
           point.y >= getMinY() && point.y <= getMaxY();
}

}  // namespace kumo
