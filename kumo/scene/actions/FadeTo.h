#pragma once

#include "kumo/scene/actions/ActionInterval.h"

#include <GLES2/gl2.h>

namespace kumo {

/// Fades a node from the opacity it has when the action starts to a given opacity.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, GLubyte opacity);

    FadeTo* clone() const override;
    /// None: null.
    FadeTo* reverse() const override;

    void startWithTarget(Node* target) override;
    void update(float time) override;

    GLubyte getToOpacity() const { return _toOpacity; }
    /// The node's opacity at the last start.
    GLubyte getFromOpacity() const { return _fromOpacity; }
    /// Whether a start has recorded the node's opacity yet.
    bool hasFromOpacity() const { return _fromOpacityRecorded; }

protected:
    FadeTo() = default;

    GLubyte _toOpacity = 0;
    GLubyte _fromOpacity = 0;
    bool _fromOpacityRecorded = false;
};

}  // namespace kumo
