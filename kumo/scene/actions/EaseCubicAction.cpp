/*
 * Reshapes the time of an inner action with the cubic curves and hands it on in the same call. No
 * state is kept between updates beyond the inner action itself, so the result depends only on the
 * time passed in.
 */
#include "kumo/scene/actions/EaseCubicAction.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseCubicActionIn* EaseCubicActionIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCubicActionIn();
    return initEase(ease, action) ? ease : nullptr;
}

EaseCubicActionIn* EaseCubicActionIn::clone() const { return create(_inner->clone()); }

// The kind is kept, so the reversed action also starts slowly: a cubic ease-in has covered only
// 0.125 of the way at time 0.5.
EaseCubicActionIn* EaseCubicActionIn::reverse() const { return EaseCubicActionIn::create(_inner->reverse()); }

void EaseCubicActionIn::update(float time) { _inner->update(tweenfunc::cubicEaseIn(time)); }

EaseCubicActionOut* EaseCubicActionOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCubicActionOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseCubicActionOut* EaseCubicActionOut::clone() const { return create(_inner->clone()); }

// Kept as out: at time 0.5 the reversed run is already 0.875 of the way.
EaseCubicActionOut* EaseCubicActionOut::reverse() const { return EaseCubicActionOut::create(_inner->reverse()); }

void EaseCubicActionOut::update(float time) { _inner->update(tweenfunc::cubicEaseOut(time)); }

EaseCubicActionInOut* EaseCubicActionInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseCubicActionInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseCubicActionInOut* EaseCubicActionInOut::clone() const { return create(_inner->clone()); }

// A null reverse of the inner action makes create return null here too.
EaseCubicActionInOut* EaseCubicActionInOut::reverse() const { return EaseCubicActionInOut::create(_inner->reverse()); }

void EaseCubicActionInOut::update(float time) { _inner->update(tweenfunc::cubicEaseInOut(time)); }

}  // namespace kumo
