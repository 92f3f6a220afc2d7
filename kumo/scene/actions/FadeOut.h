#pragma once

#include "kumo/scene/actions/ReversibleFade.h"

namespace kumo {

/// Fades a node out to transparent; as the reverse of a fade in, back to the opacity that
/// fade started from.
class FadeOut : public ReversibleFade {
public:
    static FadeOut* create(float duration);

    /// A new fade out of the same duration, not linked to any other fade.
    FadeOut* clone() const override;
    /// A fade in that returns to the opacity this fade starts from.
    FadeTo* reverse() const override;

protected:
    FadeOut() : ReversibleFade(0) {}
};

}  // namespace kumo
