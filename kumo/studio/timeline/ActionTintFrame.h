/*
 * Declares the key frame that holds a target colour, white until set.
 */
#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/studio/timeline/ActionFrame.h"

namespace studio {

/// Tints the widget to a colour (TintTo).
class ActionTintFrame : public ActionFrame {
public:
    static ActionTintFrame* create();

    ActionTintFrame();

    void setColor(const kumo::Color3B& color) { _color = color; }
    kumo::Color3B getColor() const { return _color; }

    using ActionFrame::getAction;
    // Overriding one overload would hide the base's two-argument one; the using declaration keeps
    // it callable.
    kumo::ActionInterval* getAction(float duration) override;

private:
    kumo::Color3B _color{255, 255, 255};
};

}  // namespace studio
