/*
 * Creates autoreleased image display records and copies them, placement included.
 */
#include "kumo/studio/armature/SpriteDisplayData.h"

namespace studio {

SpriteDisplayData* SpriteDisplayData::create() {
    auto* data = new SpriteDisplayData();
    data->autorelease();
    return data;
}

void SpriteDisplayData::copy(DisplayData* displayData) {
    DisplayData::copy(displayData);
    // A source of another display type, or this object itself, leaves skinData as it is.
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData); sprite != nullptr && sprite != this) {
        skinData.copy(&sprite->skinData);
    }
}

}  // namespace studio
