/*
 * Runs an inner action on quadratic time. Creation relies on initEase to accept or discard the new
 * object, and update passes the mapped time on to _inner. Reversing turns only the inner action
 * round and keeps the curve.
 */
#include "kumo/scene/actions/EaseQuadraticAction.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseQuadraticActionIn* EaseQuadraticActionIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuadraticActionIn();
    return initEase(ease, action) ? ease : nullptr;
}

// The inner action is cloned too, so the copy does not share its running state with this ease.
EaseQuadraticActionIn* EaseQuadraticActionIn::clone() const { return create(_inner->clone()); }

// The way back also starts slowly, so it is no exact rewind. With time squared, a quarter into the
// reverse the inner action has gone back 0.0625 of its way, where a rewind would have gone back
// 0.4375.
EaseQuadraticActionIn* EaseQuadraticActionIn::reverse() const { return EaseQuadraticActionIn::create(_inner->reverse()); }

void EaseQuadraticActionIn::update(float time) { _inner->update(tweenfunc::quadraticIn(time)); }

EaseQuadraticActionOut* EaseQuadraticActionOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuadraticActionOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuadraticActionOut* EaseQuadraticActionOut::clone() const { return create(_inner->clone()); }

// Staying an out ease, the way back slows towards its end as the way forward does.
EaseQuadraticActionOut* EaseQuadraticActionOut::reverse() const { return EaseQuadraticActionOut::create(_inner->reverse()); }

void EaseQuadraticActionOut::update(float time) { _inner->update(tweenfunc::quadraticOut(time)); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuadraticActionInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuadraticActionInOut* EaseQuadraticActionInOut::clone() const { return create(_inner->clone()); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::reverse() const { return EaseQuadraticActionInOut::create(_inner->reverse()); }

void EaseQuadraticActionInOut::update(float time) { _inner->update(tweenfunc::quadraticInOut(time)); }

}  // namespace kumo
