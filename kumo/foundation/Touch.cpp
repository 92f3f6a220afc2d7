/*
 * Stores a touch's start, previous and current points as delivered, and converts them through the
 * Director each time a location is asked for.
 */
#include "kumo/foundation/Touch.h"

#include "kumo/foundation/Director.h"

namespace kumo {

Touch::Touch() : startPoint(0.0f, 0.0f), point(0.0f, 0.0f), prevPoint(0.0f, 0.0f) {}

Touch::~Touch() = default;

void Touch::setTouchInfo(int slotId, float x, float y) {
    id = slotId;
    // Must come before point is overwritten, or getDelta would lose the movement.
    prevPoint = point;
    point = Vec2(x, y);
    if (!startPointCaptured) {
        startPoint = point;
        startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const { return Director::getInstance()->convertToGL(point); }

Vec2 Touch::getPreviousLocation() const { return Director::getInstance()->convertToGL(prevPoint); }

Vec2 Touch::getStartLocation() const { return Director::getInstance()->convertToGL(startPoint); }

// Subtracts converted locations, so the delta is in the same coordinates as getLocation.
Vec2 Touch::getDelta() const {
    Vec2 delta = getLocation();
    delta -= getPreviousLocation();
    return delta;
}

}  // namespace kumo
