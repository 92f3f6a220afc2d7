/*
 * Files bone timelines under the name each has when added, so the name must be set before that.
 */
#include "kumo/studio/armature/MovementData.h"

namespace studio {

MovementData* MovementData::create() {
    auto* data = new MovementData();
    data->autorelease();
    return data;
}

void MovementData::addMovementBoneData(MovementBoneData* movementBoneData) {
    if (movementBoneData != nullptr) {
        movBoneDataDic.insert(movementBoneData->name, movementBoneData);
    }
}

}  // namespace studio
