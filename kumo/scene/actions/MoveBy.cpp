/*
 * Moves a node by a delta while keeping whatever else moves it. The start point is recorded at the
 * start and shifted on each update by any movement this action did not make.
 */
#include "kumo/scene/actions/MoveBy.h"

#include "kumo/scene/nodes/Node.h"

#include <new>

namespace kumo {

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    auto* action = new (std::nothrow) MoveBy();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_positionDelta = deltaPosition;
        action->autorelease();
    }
    return action;
}

MoveBy* MoveBy::clone() const { return create(_duration, _positionDelta); }

MoveBy* MoveBy::reverse() const { return create(_duration, Vec2(-_positionDelta.x, -_positionDelta.y)); }

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _previousPosition = _startPosition = target->getPosition();
}

void MoveBy::update(float time) {
    if (_target == nullptr) {
        return;
    }
    const Vec2& current = _target->getPosition();
    // Say the start is 0, the delta 100 and the last update left x at 50. If something else pushes
    // the node to 60, the start becomes 10, and at time 0.6 the node goes to 70.
    _startPosition.x += current.x - _previousPosition.x;
    _startPosition.y += current.y - _previousPosition.y;
    const Vec2 next(_startPosition.x + _positionDelta.x * time, _startPosition.y + _positionDelta.y * time);
    _target->setPosition(next);
    // Must hold exactly what was set, or the next update would take this action's own step for
    // outside movement.
    _previousPosition = next;
}

}  // namespace kumo
