/*
 * Fades a node by recording its opacity at the start and setting a value between that and the goal
 * on each update.
 */
#include "kumo/scene/actions/FadeTo.h"

#include "kumo/scene/actions/ColorByte.h"
#include "kumo/scene/nodes/Node.h"

#include <new>

namespace kumo {

FadeTo* FadeTo::create(float duration, GLubyte opacity) {
    auto* action = new (std::nothrow) FadeTo();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->_toOpacity = opacity;
        action->autorelease();
    }
    return action;
}

FadeTo* FadeTo::clone() const { return create(_duration, _toOpacity); }

// An ease around this action therefore has no reverse either.
FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target != nullptr) {
        _fromOpacity = target->getOpacity();
        // The flag is needed because 0 is a valid opacity and cannot stand for "not started".
        _fromOpacityRecorded = true;
    }
}

void FadeTo::update(float time) {
    if (_target == nullptr) {
        return;
    }
    // Computed from the recorded start, not the current opacity, so changes made by others
    // meanwhile are overwritten.
    _target->setOpacity(interpolateColorByte(_fromOpacity, _toOpacity, time));
}

}  // namespace kumo
