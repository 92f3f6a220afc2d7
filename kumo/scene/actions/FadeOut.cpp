/*
 * Builds fades to transparent and pairs each reverse with the fade it came from.
 */
#include "kumo/scene/actions/FadeOut.h"

#include "kumo/scene/actions/FadeIn.h"

#include <new>

namespace kumo {

FadeOut* FadeOut::create(float duration) {
    auto* action = new (std::nothrow) FadeOut();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->autorelease();
    }
    return action;
}

FadeOut* FadeOut::clone() const { return create(_duration); }

// linkReverse ties the new fade in to this fade; a bare FadeIn would go to 255.
FadeTo* FadeOut::reverse() const { return linkReverse(FadeIn::create(_duration)); }

}  // namespace kumo
