/*
 * Scales a node along a straight line on each axis: startWithTarget reads the current factors and
 * stores the differences to the end factors, and update sets start + delta * time from them.
 */
#include "kumo/scene/actions/ScaleTo.h"

#include "kumo/scene/nodes/Node.h"

#include <new>

namespace kumo {

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale, scale); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    return create(duration, scaleX, scaleY, 1.0f);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ) {
    auto* action = new (std::nothrow) ScaleTo();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_endScaleX = scaleX;
        action->_endScaleY = scaleY;
        action->_endScaleZ = scaleZ;
        action->autorelease();
    }
    return action;
}

// The overload with four numbers keeps the z factor; the one with three would set it back to 1.
ScaleTo* ScaleTo::clone() const { return create(_duration, _endScaleX, _endScaleY, _endScaleZ); }

ScaleTo* ScaleTo::reverse() const { return nullptr; }

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    // Going from 2 to 0.5 gives a delta of -1.5, so time 0.5 sets 1.25. The deltas depend on the
    // start factors and are therefore worked out again on every start.
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float time) {
    if (_target == nullptr) {
        return;
    }
    _target->setScaleX(_startScaleX + _deltaX * time);
    _target->setScaleY(_startScaleY + _deltaY * time);
    _target->setScaleZ(_startScaleZ + _deltaZ * time);
}

}  // namespace kumo
