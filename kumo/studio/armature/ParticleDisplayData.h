#pragma once

#include "kumo/studio/armature/DisplayData.h"

namespace studio {

/// A display that shows a particle system; `displayName` is its property-list path.
class ParticleDisplayData : public DisplayData {
public:
    static ParticleDisplayData* create();

    ParticleDisplayData() { displayType = static_cast<int>(DisplayType::PARTICLE); }
    ~ParticleDisplayData() override = default;
};

}  // namespace studio
