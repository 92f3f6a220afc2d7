/*
 * Builds the move step of a timeline: a MoveTo towards the stored position over the given
 * duration, wrapped in the frame's ease.
 */
#include "kumo/studio/timeline/ActionMoveFrame.h"

#include "kumo/scene/actions/MoveTo.h"

namespace studio {

ActionMoveFrame* ActionMoveFrame::create() { return make<ActionMoveFrame>(); }

ActionMoveFrame::ActionMoveFrame() { _frameType = kKeyframeMove; }

kumo::ActionInterval* ActionMoveFrame::getAction(float duration) {
    return getEasingAction(kumo::MoveTo::create(duration, _position));
}

}  // namespace studio
