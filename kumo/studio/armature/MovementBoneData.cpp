/*
 * Keeps one bone's key frames in the order they are added, without sorting, so callers must append
 * them by ascending start frame.
 */
#include "kumo/studio/armature/MovementBoneData.h"

namespace studio {

MovementBoneData* MovementBoneData::create() {
    auto* data = new MovementBoneData();
    data->init();
    data->autorelease();
    return data;
}

void MovementBoneData::addFrameData(FrameData* frameData) {
    if (frameData != nullptr) {
        frameList.pushBack(frameData);
    }
}

FrameData* MovementBoneData::getFrameData(int index) const {
    return index >= 0 && index < frameList.size() ? frameList.at(index) : nullptr;
}

}  // namespace studio
