/*
 * Turns a node to a fixed angle by working out, at the start, a signed difference for each
 * rotation skew and then adding a share of it on every update. startWithTarget fills the start and
 * difference fields through prepareTurn, and update only reads them, so a restart measures afresh
 * from the node's current angles.
 */
#include "kumo/scene/actions/RotateTo.h"

#include "kumo/scene/nodes/Node.h"

#include <cmath>
#include <new>

namespace kumo {

namespace {

// The start angle within one turn (keeping its sign) and the shorter turn to `dst`.
void prepareTurn(float current, float dst, float* start, float* diff) {
    *start = current > 0.0f ? std::fmod(current, 360.0f) : std::fmod(current, -360.0f);
    *diff = dst - *start;
    // From 10 to 350 the difference of 340 becomes -20; exactly 180 stays as it is.
    if (*diff > 180.0f) {
        *diff -= 360.0f;
    }
    // From 350 to 10 the difference of -340 becomes 20, so the angle runs up to 370, the same
    // heading as 10.
    if (*diff < -180.0f) {
        *diff += 360.0f;
    }
}

}  // namespace

RotateTo* RotateTo::create(float duration, float dstAngle) {
    auto* action = new (std::nothrow) RotateTo();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_dstAngleX = dstAngle;
        action->_dstAngleY = dstAngle;
        action->autorelease();
    }
    return action;
}

RotateTo* RotateTo::clone() const {
    // Built by hand because create takes a single angle, while the two stored ones are copied
    // separately.
    auto* action = new (std::nothrow) RotateTo();
    if (action != nullptr) {
        action->initWithDuration(_duration);
        action->_dstAngleX = _dstAngleX;
        action->_dstAngleY = _dstAngleY;
        action->autorelease();
    }
    return action;
}

RotateTo* RotateTo::reverse() const { return nullptr; }

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    prepareTurn(target->getRotationSkewX(), _dstAngleX, &_startAngleX, &_diffAngleX);
    prepareTurn(target->getRotationSkewY(), _dstAngleY, &_startAngleY, &_diffAngleY);
}

void RotateTo::update(float time) {
    if (_target == nullptr) {
        return;
    }
    if (_startAngleX == _startAngleY && _diffAngleX == _diffAngleY) {
        _target->setRotation(_startAngleX + _diffAngleX * time);
    } else {
        _target->setRotationSkewX(_startAngleX + _diffAngleX * time);
        _target->setRotationSkewY(_startAngleY + _diffAngleY * time);
    }
}

}  // namespace kumo
