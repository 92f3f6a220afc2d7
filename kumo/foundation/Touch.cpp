#include "kumo/foundation/Touch.h"

namespace kumo {

Touch::Touch() : startPoint(0.0f, 0.0f), point(0.0f, 0.0f), prevPoint(0.0f, 0.0f) {}

Touch::~Touch() = default;

void Touch::setTouchInfo(int slotId, float x, float y) {
    id = slotId;
    prevPoint = point;
    point = Vec2(x, y);
    if (!startPointCaptured) {
        startPoint = point;
        startPointCaptured = true;
    }
}

}  // namespace kumo
