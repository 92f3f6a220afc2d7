/*
 * Turns a colour key frame into an eased TintTo; the target is absolute, so the previous frame
 * plays no part here.
 */
#include "kumo/studio/timeline/ActionTintFrame.h"

#include "kumo/scene/actions/TintTo.h"

namespace studio {

ActionTintFrame* ActionTintFrame::create() { return make<ActionTintFrame>(); }

ActionTintFrame::ActionTintFrame() { _frameType = kKeyframeTint; }

kumo::ActionInterval* ActionTintFrame::getAction(float duration) {
    return getEasingAction(kumo::TintTo::create(duration, _color.r, _color.g, _color.b));
}

}  // namespace studio
