/*
 * Runs an inner action on sine time. Creation relies on initEase to accept or discard the new
 * object, and update passes the mapped time on to _inner. The in and out eases reverse into each
 * other, the in-out ease into its own kind.
 */
#include "kumo/scene/actions/EaseSine.h"

#include "kumo/scene/actions/TweenFunction.h"

#include <new>

namespace kumo {

EaseSineIn* EaseSineIn::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseSineIn();
    return initEase(ease, action) ? ease : nullptr;
}

EaseSineIn* EaseSineIn::clone() const { return create(_inner->clone()); }

// The swap makes the reverse an exact rewind. Halfway, the in curve stands at about 0.293; the out
// curve stands at about 0.707, which on the reversed inner action is again 0.293.
ActionEase* EaseSineIn::reverse() const { return EaseSineOut::create(_inner->reverse()); }

void EaseSineIn::update(float time) { _inner->update(tweenfunc::sineEaseIn(time)); }

EaseSineOut* EaseSineOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseSineOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseSineOut* EaseSineOut::clone() const { return create(_inner->clone()); }

ActionEase* EaseSineOut::reverse() const { return EaseSineIn::create(_inner->reverse()); }

void EaseSineOut::update(float time) { _inner->update(tweenfunc::sineEaseOut(time)); }

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) {
    auto* ease = new (std::nothrow) EaseSineInOut();
    return initEase(ease, action) ? ease : nullptr;
}

EaseSineInOut* EaseSineInOut::clone() const { return create(_inner->clone()); }

EaseSineInOut* EaseSineInOut::reverse() const { return EaseSineInOut::create(_inner->reverse()); }

void EaseSineInOut::update(float time) { _inner->update(tweenfunc::sineEaseInOut(time)); }

}  // namespace kumo
