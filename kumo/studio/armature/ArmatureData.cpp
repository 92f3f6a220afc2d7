/*
 * Builds autoreleased armature definitions and files bones under their names; a name joins the
 * order list only once, so replacing a bone keeps its place.
 */
#include "kumo/studio/armature/ArmatureData.h"

#include <algorithm>

namespace studio {

ArmatureData* ArmatureData::create() {
    auto* data = new ArmatureData();
    data->init();
    data->autorelease();
    return data;
}

void ArmatureData::addBoneData(BoneData* boneData) {
    if (boneData == nullptr) {
        return;
    }
    if (boneDataDic.at(boneData->name) == nullptr) {
        boneNames.push_back(boneData->name);
    }
    boneDataDic.insert(boneData->name, boneData);
}

}  // namespace studio
