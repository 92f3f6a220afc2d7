/*
 * Feeds an inner action the value of a four-value cubic Bezier at the current time. With the
 * default values, time 0.5 gives 0 + 0.125 + 0.25 + 0.125 = 0.5.
 */
#include "kumo/scene/actions/EaseBezierAction.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBezierAction();
    return initEase(ease, action) ? ease : nullptr;
}

// The values are read on each update, so a change made during a run shows at the next step.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
    EaseBezierAction* copy = create(_inner->clone());
    // create starts with the default values, so the copy needs this ease's own set on it.
    if (copy != nullptr) {
        copy->setBezierParamer(_p0, _p1, _p2, _p3);
    }
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const {
    EaseBezierAction* reversed = create(_inner->reverse());
    if (reversed != nullptr) {
        reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    }
    return reversed;
}

void EaseBezierAction::update(float time) {
    _inner->update(tweenfunc::bezieratFunction(_p0, _p1, _p2, _p3, time));
}

}  // namespace kumo
