#pragma once

#include "kumo/studio/armature/DisplayData.h"

namespace studio {

/// A display that shows another armature, named by `displayName`, nested in the bone.
class ArmatureDisplayData : public DisplayData {
public:
    static ArmatureDisplayData* create();

    ArmatureDisplayData() { displayType = static_cast<int>(DisplayType::ARMATURE); }
    ~ArmatureDisplayData() override = default;
};

}  // namespace studio
