/*
 * Passes an inner action its time reshaped by the bounce curves. Each create returns null if
 * initEase refuses the inner action, which is how a missing clone or reverse of it ends up as a
 * null result.
 */
#include "kumo/scene/actions/EaseBounce.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBounceIn();
    return initEase(ease, action) ? ease : nullptr;
}

EaseBounceIn* EaseBounceIn::clone() const { return create(_inner->clone()); }

// The bounces that end an out run must open the reversed one, hence the swap. The shared base
// EaseBounce is the return type because the two kinds are separate classes.
EaseBounce* EaseBounceIn::reverse() const { return EaseBounceOut::create(_inner->reverse()); }

void EaseBounceIn::update(float time) { _inner->update(tweenfunc::bounceEaseIn(time)); }

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBounceOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseBounceOut* EaseBounceOut::clone() const { return create(_inner->clone()); }

EaseBounce* EaseBounceOut::reverse() const { return EaseBounceIn::create(_inner->reverse()); }

void EaseBounceOut::update(float time) { _inner->update(tweenfunc::bounceEaseOut(time)); }

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseBounceInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseBounceInOut* EaseBounceInOut::clone() const { return create(_inner->clone()); }

// Its two halves mirror each other, so no other kind is needed.
EaseBounceInOut* EaseBounceInOut::reverse() const { return EaseBounceInOut::create(_inner->reverse()); }

void EaseBounceInOut::update(float time) { _inner->update(tweenfunc::bounceEaseInOut(time)); }

}  // namespace kumo
