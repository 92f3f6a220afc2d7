/*
 * Loops one retained inner action: startWithTarget starts it on the node, and step advances it
 * and, once it is done, starts it again on the same node with the time left over.
 */
#include "kumo/scene/actions/RepeatForever.h"

#include <cmath>
#include <new>

namespace kumo {

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (action == nullptr) {
        return nullptr;
    }
    auto* repeat = new (std::nothrow) RepeatForever();
    if (repeat == nullptr) {
        return nullptr;
    }
    action->retain();
    repeat->_innerAction = action;
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() {
    if (_innerAction != nullptr) {
        _innerAction->release();
    }
}

// A null from the inner action's clone passes through create as null.
RepeatForever* RepeatForever::clone() const { return create(_innerAction->clone()); }

RepeatForever* RepeatForever::reverse() const { return create(_innerAction->reverse()); }

bool RepeatForever::isDone() const { return false; }

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    _innerAction->step(dt);
    if (_innerAction->isDone()) {
        const float duration = _innerAction->getDuration();
        float diff = _innerAction->getElapsed() - duration;
        // With a duration of 1 and an elapsed time of 3.25, diff is 2.25 and becomes 0.25, so the
        // two whole cycles in between are skipped.
        if (diff > duration) {
            diff = std::fmod(diff, duration);
        }
        _innerAction->startWithTarget(_target);
        // The first tick applies time 0; the second carries the overshoot.
        _innerAction->step(0.0f);
        _innerAction->step(diff);
    }
}

void RepeatForever::update(float /*time*/) {}

}  // namespace kumo
