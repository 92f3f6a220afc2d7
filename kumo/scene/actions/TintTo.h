#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/scene/actions/ActionInterval.h"

#include <GLES2/gl2.h>

namespace kumo {

/// Tints a node from the colour it has when the action starts to a given colour.
class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, GLubyte red, GLubyte green, GLubyte blue);

    TintTo* clone() const override;
    /// None: null.
    TintTo* reverse() const override;

    void startWithTarget(Node* target) override;
    void update(float time) override;

protected:
    TintTo() = default;

    Color3B _to;
    Color3B _from = Color3B::BLACK;
};

}  // namespace kumo
