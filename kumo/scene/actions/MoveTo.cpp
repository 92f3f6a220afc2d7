/*
 * Turns a goal position into a delta at the start and leaves the moving to MoveBy.
 */
#include "kumo/scene/actions/MoveTo.h"

#include "kumo/scene/nodes/Node.h"

#include <new>

namespace kumo {

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new (std::nothrow) MoveTo();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_endPosition = position;
        action->autorelease();
    }
    return action;
}

// Copies the goal, not the delta, so the clone measures its own distance when it starts.
MoveTo* MoveTo::clone() const { return create(_duration, _endPosition); }

MoveBy* MoveTo::reverse() const { return MoveBy::reverse(); }

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    const Vec2& position = target->getPosition();
    // From x 30 to a goal of 100 the delta is 70, and reverse then moves by -70.
    _positionDelta = Vec2(_endPosition.x - position.x, _endPosition.y - position.y);
}

}  // namespace kumo
