/*
 * Runs an inner action on exponential time. Creation relies on initEase to accept or discard the
 * new object, and update passes the mapped time on to _inner. Cloning and reversing go back
 * through create, with a copied or reversed inner action.
 */
#include "kumo/scene/actions/EaseExponential.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseExponentialIn();
    return initEase(ease, action) ? ease : nullptr;
}

EaseExponentialIn* EaseExponentialIn::clone() const { return create(_inner->clone()); }

// The kind is swapped because an in curve played backwards has its slow part at the end, as an out
// curve does.
ActionEase* EaseExponentialIn::reverse() const { return EaseExponentialOut::create(_inner->reverse()); }

// Since the curve ends at 0.999, an inner MoveBy of 100 points finishes this run at 99.9.
void EaseExponentialIn::update(float time) { _inner->update(tweenfunc::expoEaseIn(time)); }

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseExponentialOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseExponentialOut* EaseExponentialOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseExponentialOut::reverse() const { return EaseExponentialIn::create(_inner->reverse()); }

void EaseExponentialOut::update(float time) { _inner->update(tweenfunc::expoEaseOut(time)); }

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseExponentialInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseExponentialInOut* EaseExponentialInOut::clone() const { return create(_inner->clone()); }

// In-out is slow at both ends, so it needs no partner of another kind.
EaseExponentialInOut* EaseExponentialInOut::reverse() const { return EaseExponentialInOut::create(_inner->reverse()); }

void EaseExponentialInOut::update(float time) { _inner->update(tweenfunc::expoEaseInOut(time)); }

}  // namespace kumo
