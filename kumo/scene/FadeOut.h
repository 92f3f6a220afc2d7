#pragma once

#include "kumo/scene/FadeTo.h"

namespace kumo {

/// Fades a node out to transparent; as the reverse of a fade in, back to the opacity that
/// fade started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    ~FadeOut() override;

    /// A new fade out of the same duration, not linked to any other fade.
    FadeOut* clone() const override;
    /// A fade in that returns to the opacity this fade starts from.
    FadeTo* reverse() const override;

    void startWithTarget(Node* target) override;

    /// The fade whose starting opacity this one returns to; retained, so the reverse of a
    /// fade may outlive it. Null unlinks.
    void setReverseAction(FadeTo* action);
    FadeTo* getReverseAction() const { return _reverseAction; }

protected:
    FadeOut() = default;

    FadeTo* _reverseAction = nullptr;
};

}  // namespace kumo
