#pragma once

#include "kumo/scene/actions/FadeTo.h"

namespace kumo {

/// A fade to a fixed opacity (FadeIn's opaque, FadeOut's transparent) that, linked as the
/// reverse of another fade, returns instead to the opacity that fade started from.
class ReversibleFade : public FadeTo {
public:
    ~ReversibleFade() override;

    void startWithTarget(Node* target) override;

    /// The fade whose starting opacity this one returns to; retained, so the reverse of a
    /// fade may outlive it. Null unlinks.
    void setReverseAction(FadeTo* action);
    FadeTo* getReverseAction() const { return _reverseAction; }

protected:
    explicit ReversibleFade(GLubyte fixedOpacity);

    /// Links `reverse`, when there is one, back to this fade and hands it out.
    FadeTo* linkReverse(ReversibleFade* reverse) const;

    FadeTo* _reverseAction = nullptr;

private:
    GLubyte _fixedOpacity;
};

}  // namespace kumo
