/*
 * Declares a key frame that holds the position a widget reaches, from which getAction makes an
 * eased MoveTo.
 */
#pragma once

#include "kumo/foundation/Vec2.h"
#include "kumo/studio/timeline/ActionFrame.h"

namespace studio {

/// Moves the widget to a position (MoveTo).
class ActionMoveFrame : public ActionFrame {
public:
    static ActionMoveFrame* create();

    ActionMoveFrame();

    void setPosition(const kumo::Vec2& position) { _position = position; }
    kumo::Vec2 getPosition() const { return _position; }

    using ActionFrame::getAction;
    // The using declaration above keeps the two-argument getAction visible, which this override
    // would otherwise hide.
    kumo::ActionInterval* getAction(float duration) override;

private:
    kumo::Vec2 _position;
};

}  // namespace studio
