/*
 * Copies key frames and limits how many easing parameters count as in use, so that a declared
 * number larger than the stored list is never read past its end.
 */
#include "kumo/studio/armature/FrameData.h"

#include <algorithm>

namespace studio {

FrameData* FrameData::create() {
    auto* data = new FrameData();
    data->autorelease();
    return data;
}

void FrameData::copy(const BaseData* node) {
    // Copying onto itself would clear easingParams before they are read and lose them.
    if (node == this) {
        return;
    }
    BaseData::copy(node);
    const auto* frame = dynamic_cast<const FrameData*>(node);
    if (frame == nullptr) {
        return;
    }
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    easingParamNumber = frame->easingParamNumber;
    easingParams.clear();
    // The count is clamped: 5 declared with 2 stored gives 2, and -1 gives 0.
    const int count = frame->getEasingParamCount();
    if (count > 0) {
        easingParams.assign(frame->easingParams.begin(), frame->easingParams.begin() + count);
    }
    blendFunc = frame->blendFunc;
    isTween = frame->isTween;
}

int FrameData::getEasingParamCount() const {
    return std::clamp(easingParamNumber, 0, static_cast<int>(easingParams.size()));
}

}  // namespace studio
