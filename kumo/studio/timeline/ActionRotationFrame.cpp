/*
 * Turns a rotation key frame into an eased action, absolute on its own or relative when the
 * previous frame is a rotation frame too.
 */
#include "kumo/studio/timeline/ActionRotationFrame.h"

#include "kumo/scene/actions/RotateBy.h"
#include "kumo/scene/actions/RotateTo.h"

namespace studio {

ActionRotationFrame* ActionRotationFrame::create() { return make<ActionRotationFrame>(); }

ActionRotationFrame::ActionRotationFrame() { _frameType = kKeyframeRotate; }

kumo::ActionInterval* ActionRotationFrame::getAction(float duration) {
    return getEasingAction(kumo::RotateTo::create(duration, _rotation));
}

// From 30 to 90 degrees this turns by 60, from 10 to 370 by a full 360. A null source, or one of
// another frame type, falls back to the absolute turn.
kumo::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* source) {
    auto* from = dynamic_cast<ActionRotationFrame*>(source);
    if (from == nullptr) {
        return getAction(duration);
    }
    return getEasingAction(kumo::RotateBy::create(duration, _rotation - from->getRotation()));
}

}  // namespace studio
