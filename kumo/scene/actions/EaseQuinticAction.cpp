/*
 * Runs an inner action on quintic time. Creation relies on initEase to accept or discard the new
 * object, and update passes the mapped time on to _inner. Cloning and reversing build a new ease
 * and leave this one unchanged.
 */
#include "kumo/scene/actions/EaseQuinticAction.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuinticActionIn();
    // After a false result the ease has already been released or was never allocated, so null is
    // the one thing left to return.
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuinticActionIn* EaseQuinticActionIn::clone() const { return create(_inner->clone()); }

// An inner action without a reverse, such as FadeTo, gives null here, and create turns that into a
// null ease.
EaseQuinticActionIn* EaseQuinticActionIn::reverse() const { return EaseQuinticActionIn::create(_inner->reverse()); }

void EaseQuinticActionIn::update(float time) { _inner->update(tweenfunc::quintEaseIn(time)); }

EaseQuinticActionOut* EaseQuinticActionOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuinticActionOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuinticActionOut* EaseQuinticActionOut::clone() const { return create(_inner->clone()); }

// Keeps the out curve, so both directions start fast and end slowly.
EaseQuinticActionOut* EaseQuinticActionOut::reverse() const { return EaseQuinticActionOut::create(_inner->reverse()); }

void EaseQuinticActionOut::update(float time) { _inner->update(tweenfunc::quintEaseOut(time)); }

EaseQuinticActionInOut* EaseQuinticActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuinticActionInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuinticActionInOut* EaseQuinticActionInOut::clone() const { return create(_inner->clone()); }

// In-out has the same shape from either end, so keeping the kind also keeps the timing of a
// rewind.
EaseQuinticActionInOut* EaseQuinticActionInOut::reverse() const { return EaseQuinticActionInOut::create(_inner->reverse()); }

void EaseQuinticActionInOut::update(float time) { _inner->update(tweenfunc::quintEaseInOut(time)); }

}  // namespace kumo
