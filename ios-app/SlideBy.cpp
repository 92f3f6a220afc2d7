/*
 * Slides a node by a fixed offset, measured from where it stands when the action starts.
 */
#include "SlideBy.h"

#include "kumo/scene/nodes/Node.h"

SlideBy* SlideBy::create(float duration, const kumo::Vec2& offset) {
    auto* action = new SlideBy();
    action->initWithDuration(duration);
    action->_offset = offset;
    action->autorelease();
    return action;
}

SlideBy* SlideBy::clone() const { return create(_duration, _offset); }

SlideBy* SlideBy::reverse() const { return create(_duration, kumo::Vec2(-_offset.x, -_offset.y)); }

void SlideBy::startWithTarget(kumo::Node* target) {
    ActionInterval::startWithTarget(target);
    // Read anew at each start, so a repeated slide carries on from the node's current place.
    _start = target->getPosition();
}

void SlideBy::update(float time) {
    if (_target != nullptr) {
        _target->setPosition(_start.x + _offset.x * time, _start.y + _offset.y * time);
    }
}
