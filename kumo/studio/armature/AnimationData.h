#pragma once

#include "kumo/foundation/Map.h"
#include "kumo/foundation/Ref.h"
#include "kumo/studio/armature/MovementData.h"

#include <string>
#include <vector>

namespace studio {

/// All movements of one armature.
class AnimationData : public kumo::Ref {
public:
    static AnimationData* create();

    AnimationData() = default;
    ~AnimationData() override = default;

    /// Stores the movement under its name and lists the name (a repeated name replaces the
    /// stored movement and is listed again); null is ignored.
    void addMovement(MovementData* movementData);
    /// The movement of that name, or null.
    MovementData* getMovement(const std::string& movementName) const { return movementDataDic.at(movementName); }
    std::ptrdiff_t getMovementCount() const { return movementDataDic.size(); }

    std::string name;
    kumo::Map<std::string, MovementData*> movementDataDic;
    /// In the order added; playing by index uses it.
    std::vector<std::string> movementNames;
};

}  // namespace studio
