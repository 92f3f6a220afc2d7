/*
 * Makes autoreleased nested-armature displays; a caller that keeps one must retain it.
 */
#include "kumo/studio/armature/ArmatureDisplayData.h"

namespace studio {

ArmatureDisplayData* ArmatureDisplayData::create() {
    auto* data = new ArmatureDisplayData();
    data->autorelease();
    return data;
}

}  // namespace studio
