/*
 * Turns a scale key frame into an eased ScaleTo; the target is absolute, so the previous frame
 * plays no part here.
 */
#include "kumo/studio/timeline/ActionScaleFrame.h"

#include "kumo/scene/actions/ScaleTo.h"

namespace studio {

ActionScaleFrame* ActionScaleFrame::create() { return make<ActionScaleFrame>(); }

ActionScaleFrame::ActionScaleFrame() { _frameType = kKeyframeScale; }

kumo::ActionInterval* ActionScaleFrame::getAction(float duration) {
    return getEasingAction(kumo::ScaleTo::create(duration, _scaleX, _scaleY));
}

}  // namespace studio
