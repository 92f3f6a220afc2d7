/*
 * Wraps an interval action and bends its progress along a quartic ease-out; copies and reverses
 * wrap a clone or reverse of the inner action.
 */
#include "kumo/studio/timeline/EaseQuarticOut.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace studio {

EaseQuarticOut* EaseQuarticOut::create(kumo::ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseQuarticOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseQuarticOut* EaseQuarticOut::clone() const { return create(_inner->clone()); }

EaseQuarticOut* EaseQuarticOut::reverse() const { return create(_inner->reverse()); }

// Halfway through, at 0.5, the inner action is already at 1 - 0.5^4 = 0.9375.
void EaseQuarticOut::update(float time) {
    _inner->update(kumo::tweenfunc::tweenTo(time, kumo::tweenfunc::Quart_EaseOut));
}

}  // namespace studio
