/*
 * Makes autoreleased bone data and guards its display list: null never enters it, and an index of
 * -1 or the list's size gives null.
 */
#include "kumo/studio/armature/BoneData.h"

namespace studio {

BoneData* BoneData::create() {
    auto* data = new BoneData();
    data->init();
    data->autorelease();
    return data;
}

void BoneData::addDisplayData(DisplayData* displayData) {
    if (displayData != nullptr) {
        displayDataList.pushBack(displayData);
    }
}

DisplayData* BoneData::getDisplayData(int index) const {
    return index >= 0 && index < displayDataList.size() ? displayDataList.at(index) : nullptr;
}

}  // namespace studio
