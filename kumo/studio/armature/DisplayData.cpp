/*
 * Creates autoreleased display definitions and copies kind and name from one to another, leaving
 * the target unchanged for null or itself.
 */
#include "kumo/studio/armature/DisplayData.h"

namespace studio {

DisplayData* DisplayData::create() {
    auto* data = new DisplayData();
    data->autorelease();
    return data;
}

void DisplayData::copy(DisplayData* displayData) {
    if (displayData == nullptr || displayData == this) {
        return;
    }
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

}  // namespace studio
