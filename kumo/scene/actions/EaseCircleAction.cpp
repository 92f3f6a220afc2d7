/*
 * Reshapes the time of an inner action with the circular curves before passing it on. The three
 * classes differ only in the curve that update applies, and clone and reverse rebuild the same
 * class around a cloned or reversed inner action.
 */
#include "kumo/scene/actions/EaseCircleAction.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseCircleActionIn* EaseCircleActionIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCircleActionIn();
    return initEase(ease, action) ? ease : nullptr;
}

EaseCircleActionIn* EaseCircleActionIn::clone() const { return create(_inner->clone()); }

// Unlike the back and bounce eases, in does not become out here: the reversed action still starts
// slowly and ends fast.
EaseCircleActionIn* EaseCircleActionIn::reverse() const { return EaseCircleActionIn::create(_inner->reverse()); }

void EaseCircleActionIn::update(float time) { _inner->update(tweenfunc::circEaseIn(time)); }

EaseCircleActionOut* EaseCircleActionOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCircleActionOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseCircleActionOut* EaseCircleActionOut::clone() const { return create(_inner->clone()); }

// Likewise stays an out ease, so the reversed run starts fast and slows towards its end.
EaseCircleActionOut* EaseCircleActionOut::reverse() const { return EaseCircleActionOut::create(_inner->reverse()); }

void EaseCircleActionOut::update(float time) { _inner->update(tweenfunc::circEaseOut(time)); }

EaseCircleActionInOut* EaseCircleActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCircleActionInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseCircleActionInOut* EaseCircleActionInOut::clone() const { return create(_inner->clone()); }

EaseCircleActionInOut* EaseCircleActionInOut::reverse() const { return EaseCircleActionInOut::create(_inner->reverse()); }

void EaseCircleActionInOut::update(float time) { _inner->update(tweenfunc::circEaseInOut(time)); }

}  // namespace kumo
