#pragma once

#include "kumo/studio/timeline/ActionFrame.h"

namespace studio {

/// Fades the widget to an opacity (FadeTo).
class ActionFadeFrame : public ActionFrame {
public:
    static ActionFadeFrame* create();

    ActionFadeFrame();

    /// Held to 0..255.
    void setOpacity(int opacity);
    int getOpacity() const { return static_cast<int>(_opacity); }

    using ActionFrame::getAction;
    kumo::ActionInterval* getAction(float duration) override;

private:
    float _opacity = 255.0f;
};

}  // namespace studio
