/*
 * Creates autoreleased animation data and files each movement under its name, keeping the order of
 * addition in a separate name list.
 */
#include "kumo/studio/armature/AnimationData.h"

namespace studio {

AnimationData* AnimationData::create() {
    auto* data = new AnimationData();
    data->autorelease();
    return data;
}

void AnimationData::addMovement(MovementData* movementData) {
    if (movementData == nullptr) {
        return;
    }
    movementDataDic.insert(movementData->name, movementData);
    movementNames.push_back(movementData->name);
}

}  // namespace studio
