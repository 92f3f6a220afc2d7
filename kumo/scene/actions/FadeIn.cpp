/*
 * Builds fades to full opacity and pairs each reverse with the fade it came from.
 */
#include "kumo/scene/actions/FadeIn.h"

#include "kumo/scene/actions/FadeOut.h"

#include <new>

namespace kumo {

FadeIn* FadeIn::create(float duration) {
    auto* action = new (std::nothrow) FadeIn();
    if (action != nullptr) {
        action->initWithDuration(duration);
        action->autorelease();
    }
    return action;
}

FadeIn* FadeIn::clone() const { return create(_duration); }

// linkReverse ties the new fade out to this fade; a bare FadeOut would go to 0.
FadeTo* FadeIn::reverse() const { return linkReverse(FadeOut::create(_duration)); }

}  // namespace kumo
