/*
 * Slides a node from where it stands at the start to a fixed position.
 */
#include "SlideTo.h"

#include "kumo/scene/nodes/Node.h"

SlideTo* SlideTo::create(float duration, const kumo::Vec2& position) {
    auto* action = new SlideTo();
    action->initWithDuration(duration);
    action->_end = position;
    action->autorelease();
    return action;
}

SlideTo* SlideTo::clone() const { return create(_duration, _end); }

void SlideTo::startWithTarget(kumo::Node* target) {
    ActionInterval::startWithTarget(target);
    _start = target->getPosition();
}

// Blends the two ends: from 100 to 300, a time of 0.25 gives 150, and 1 gives the end.
void SlideTo::update(float time) {
    if (_target != nullptr) {
        _target->setPosition(_start.x + (_end.x - _start.x) * time, _start.y + (_end.y - _start.y) * time);
    }
}
