/*
 * Makes autoreleased particle display records, so a caller that keeps one must retain it.
 */
#include "kumo/studio/armature/ParticleDisplayData.h"

namespace studio {

ParticleDisplayData* ParticleDisplayData::create() {
    auto* data = new ParticleDisplayData();
    data->autorelease();
    return data;
}

}  // namespace studio
