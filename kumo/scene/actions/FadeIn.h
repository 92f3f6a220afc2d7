#pragma once

#include "kumo/scene/actions/ReversibleFade.h"

namespace kumo {

/// Fades a node in to full opacity; as the reverse of a fade out, back to the opacity that
/// fade started from.
class FadeIn : public ReversibleFade {
public:
    static FadeIn* create(float duration);

    /// A new fade in of the same duration, not linked to any other fade.
    FadeIn* clone() const override;
    /// A fade out that returns to the opacity this fade starts from.
    FadeTo* reverse() const override;

protected:
    FadeIn() : ReversibleFade(255) {}
};

}  // namespace kumo
