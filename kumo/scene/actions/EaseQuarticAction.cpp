/*
 * Runs an inner action on quartic time. Creation relies on initEase to accept or discard the new
 * object, and update passes the mapped time on to _inner.
 */
#include "kumo/scene/actions/EaseQuarticAction.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseQuarticActionIn* EaseQuarticActionIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuarticActionIn();
    // initEase also copes with a null ease from a failed nothrow new, so one test covers both
    // failures.
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuarticActionIn* EaseQuarticActionIn::clone() const { return create(_inner->clone()); }

// Keeps the in curve, so the reversed run starts slowly as well instead of rewinding the forward
// timing.
EaseQuarticActionIn* EaseQuarticActionIn::reverse() const { return EaseQuarticActionIn::create(_inner->reverse()); }

void EaseQuarticActionIn::update(float time) { _inner->update(tweenfunc::quartEaseIn(time)); }

EaseQuarticActionInOut* EaseQuarticActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuarticActionInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuarticActionInOut* EaseQuarticActionInOut::clone() const { return create(_inner->clone()); }

EaseQuarticActionInOut* EaseQuarticActionInOut::reverse() const { return EaseQuarticActionInOut::create(_inner->reverse()); }

void EaseQuarticActionInOut::update(float time) { _inner->update(tweenfunc::quartEaseInOut(time)); }

}  // namespace kumo
