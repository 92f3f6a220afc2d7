#pragma once

#include "kumo/scene/FadeTo.h"

namespace kumo {

/// Fades a node in to full opacity; as the reverse of a fade out, back to the opacity that
/// fade started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    ~FadeIn() override;

    /// A new fade in of the same duration, not linked to any other fade.
    FadeIn* clone() const override;
    /// A fade out that returns to the opacity this fade starts from.
    FadeTo* reverse() const override;

    void startWithTarget(Node* target) override;

    /// The fade whose starting opacity this one returns to; retained, so the reverse of a
    /// fade may outlive it. Null unlinks.
    void setReverseAction(FadeTo* action);
    FadeTo* getReverseAction() const { return _reverseAction; }

protected:
    FadeIn() = default;

    FadeTo* _reverseAction = nullptr;
};

}  // namespace kumo
