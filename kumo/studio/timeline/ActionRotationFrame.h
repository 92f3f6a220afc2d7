#pragma once

#include "kumo/studio/timeline/ActionFrame.h"

namespace studio {

/// Turns the widget to an angle: RotateTo alone, or RotateBy the difference from the
/// previous rotation frame.
class ActionRotationFrame : public ActionFrame {
public:
    static ActionRotationFrame* create();

    ActionRotationFrame();

    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }

    kumo::ActionInterval* getAction(float duration) override;
    kumo::ActionInterval* getAction(float duration, ActionFrame* source) override;

private:
    float _rotation = 0.0f;
};

}  // namespace studio
