#include "kumo/scene/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kumo {

bool ActionInterval::initWithDuration(float d) {
    _duration = d == 0.0f ? FLT_EPSILON : d;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

bool ActionInterval::isDone() const { return _elapsed >= _duration; }

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }

    float time = _elapsed / std::max(_duration, FLT_EPSILON);
    // A time that is not a number (an infinite elapsed over an infinite duration) ends the run.
    if (std::isnan(time) || time >= 1.0f) {
        time = 1.0f;
    } else if (time <= 0.0f) {
        time = 0.0f;
    }
    update(time);
}

}  // namespace kumo
