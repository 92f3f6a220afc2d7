#pragma once

#include "kumo/foundation/Map.h"
#include "kumo/foundation/Ref.h"
#include "kumo/studio/armature/MovementBoneData.h"

#include <string>

namespace studio {

/// One named movement (an animation clip): its timing and each bone's key frames.
class MovementData : public kumo::Ref {
public:
    static MovementData* create();

    MovementData() = default;
    ~MovementData() override = default;

    /// Stores the bone's timeline under its name (replacing one already there); null is
    /// ignored.
    void addMovementBoneData(MovementBoneData* movementBoneData);
    /// The timeline of that bone, or null.
    MovementBoneData* getMovementBoneData(const std::string& boneName) const { return movBoneDataDic.at(boneName); }

    std::string name;
    /// Length in frames; 0 makes a single-frame movement.
    int duration = 0;
    /// Playback speed factor.
    float scale = 1.0f;
    /// Frames used to blend from the previous pose into the movement.
    int durationTo = 0;
    /// Frames of one pass; 0 means `duration`.
    int durationTween = 0;
    bool loop = true;
    /// Easing of the frames whose own easing is linear.
    int tweenEasing = 0;
    kumo::Map<std::string, MovementBoneData*> movBoneDataDic;
};

}  // namespace studio
