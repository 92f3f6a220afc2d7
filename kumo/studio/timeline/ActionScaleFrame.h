/*
 * Declares the key frame that holds separate horizontal and vertical scale factors, both 1 until
 * set.
 */
#pragma once

#include "kumo/studio/timeline/ActionFrame.h"

namespace studio {

/// Scales the widget to a pair of factors (ScaleTo).
class ActionScaleFrame : public ActionFrame {
public:
    static ActionScaleFrame* create();

    ActionScaleFrame();

    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }

    using ActionFrame::getAction;
    // Overriding one overload would hide the base's two-argument one; the using declaration keeps
    // it callable.
    kumo::ActionInterval* getAction(float duration) override;

private:
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
};

}  // namespace studio
