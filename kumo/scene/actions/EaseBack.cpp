/*
 * Bends the time given to an inner action with the back curves, then passes it on. The result can
 * leave the range 0 to 1, so inner actions must cope with such times.
 */
#include "kumo/scene/actions/EaseBack.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseBackIn* EaseBackIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBackIn();
    return initEase(ease, action) ? ease : nullptr;
}

EaseBackIn* EaseBackIn::clone() const { return create(_inner->clone()); }

// In and out swap because the reversed inner action already runs backwards: the curve that ended
// the forward run must now begin it, mirrored.
ActionEase* EaseBackIn::reverse() const { return EaseBackOut::create(_inner->reverse()); }

void EaseBackIn::update(float time) { _inner->update(tweenfunc::backEaseIn(time)); }

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBackOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseBackOut* EaseBackOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseBackOut::reverse() const { return EaseBackIn::create(_inner->reverse()); }

void EaseBackOut::update(float time) { _inner->update(tweenfunc::backEaseOut(time)); }

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBackInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseBackInOut* EaseBackInOut::clone() const { return create(_inner->clone()); }

// The in-out curve is its own mirror image, so the kind stays the same.
EaseBackInOut* EaseBackInOut::reverse() const { return EaseBackInOut::create(_inner->reverse()); }

void EaseBackInOut::update(float time) { _inner->update(tweenfunc::backEaseInOut(time)); }

}  // namespace kumo
