/*
 * Builds autoreleased texture records and guards their polygon list against null entries and bad
 * indices.
 */
#include "kumo/studio/armature/TextureData.h"

namespace studio {

TextureData* TextureData::create() {
    auto* data = new TextureData();
    data->init();
    data->autorelease();
    return data;
}

void TextureData::addContourData(ContourData* contourData) {
    if (contourData != nullptr) {
        contourDataList.pushBack(contourData);
    }
}

// With two polygons, indices 0 and 1 return an entry, while -1 and 2 return null.
ContourData* TextureData::getContourData(int index) const {
    return index >= 0 && index < contourDataList.size() ? contourDataList.at(index) : nullptr;
}

}  // namespace studio
