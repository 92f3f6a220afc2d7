/*
 * Builds the fade step of a timeline: a FadeTo towards the stored opacity, wrapped in the frame's
 * ease.
 */
#include "kumo/studio/timeline/ActionFadeFrame.h"

#include "kumo/scene/actions/FadeTo.h"

#include <algorithm>

namespace studio {

ActionFadeFrame* ActionFadeFrame::create() { return make<ActionFadeFrame>(); }

ActionFadeFrame::ActionFadeFrame() { _frameType = kKeyframeFade; }

void ActionFadeFrame::setOpacity(int opacity) { _opacity = static_cast<float>(std::clamp(opacity, 0, 255)); }

kumo::ActionInterval* ActionFadeFrame::getAction(float duration) {
    // The cast cannot wrap, since setOpacity holds the value to 0..255.
    return getEasingAction(kumo::FadeTo::create(duration, static_cast<GLubyte>(_opacity)));
}

}  // namespace studio
