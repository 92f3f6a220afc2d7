#pragma once

#include "kumo/studio/armature/BaseData.h"
#include "kumo/studio/armature/DisplayData.h"

namespace studio {

/// An image display: a sprite frame, placed inside its bone by `skinData`.
class SpriteDisplayData : public DisplayData {
public:
    static SpriteDisplayData* create();

    SpriteDisplayData() { displayType = static_cast<int>(DisplayType::SPRITE); }
    ~SpriteDisplayData() override = default;

    /// Also the skin data when the source is an image display.
    void copy(DisplayData* displayData) override;

    /// The image's own offset, skew and scale inside the bone.
    BaseData skinData;
};

}  // namespace studio
