/*
 * Turns a node by computing start + angle * time on every update, so no error builds up from one
 * update to the next. The start angles are read from the node in startWithTarget, which must run
 * before update. The _is3D flag, set only by the Vec3 create, decides which group of fields is
 * live, and clone, reverse, startWithTarget and update all branch on it.
 */
#include "kumo/scene/actions/RotateBy.h"

#include "kumo/scene/nodes/Node.h"

#include <new>

namespace kumo {

RotateBy* RotateBy::create(float duration, float deltaAngle) { return create(duration, deltaAngle, deltaAngle); }

RotateBy* RotateBy::create(float duration, float deltaAngleZ_X, float deltaAngleZ_Y) {
    auto* action = new (std::nothrow) RotateBy();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_angleZ_X = deltaAngleZ_X;
        action->_angleZ_Y = deltaAngleZ_Y;
        action->autorelease();
    }
    return action;
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    auto* action = new (std::nothrow) RotateBy();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_angle3D = deltaAngle3D;
        action->_is3D = true;
        action->autorelease();
    }
    return action;
}

RotateBy* RotateBy::clone() const {
    return _is3D ? create(_duration, _angle3D) : create(_duration, _angleZ_X, _angleZ_Y);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? create(_duration, Vec3(-_angle3D.x, -_angle3D.y, -_angle3D.z))
                 : create(_duration, -_angleZ_X, -_angleZ_Y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_is3D) {
        _startAngle3D = target->getRotation3D();
    } else {
        _startAngleZ_X = target->getRotationSkewX();
        _startAngleZ_Y = target->getRotationSkewY();
    }
}

void RotateBy::update(float time) {
    if (_target == nullptr) {
        return;
    }
    if (_is3D) {
        _target->setRotation3D(Vec3(_startAngle3D.x + _angle3D.x * time, _startAngle3D.y + _angle3D.y * time,
                                    _startAngle3D.z + _angle3D.z * time));
    } else if (_startAngleZ_X == _startAngleZ_Y && _angleZ_X == _angleZ_Y) {
        // Both skews share their start and their turn here, so one value serves for both: from 30
        // with an angle of 90, time 0.5 gives 75.
        _target->setRotation(_startAngleZ_X + _angleZ_X * time);
    } else {
        // Each skew follows its own line: starts of 0 and 20 with 90 for both give 45 and 65 at
        // time 0.5.
        _target->setRotationSkewX(_startAngleZ_X + _angleZ_X * time);
        _target->setRotationSkewY(_startAngleZ_Y + _angleZ_Y * time);
    }
}

}  // namespace kumo
