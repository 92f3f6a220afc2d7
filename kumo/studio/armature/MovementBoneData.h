#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/studio/armature/FrameData.h"

#include <string>

namespace studio {

/// The key frames of one bone in one movement.
class MovementBoneData : public kumo::Ref {
public:
    static MovementBoneData* create();

    MovementBoneData() = default;
    ~MovementBoneData() override = default;

    virtual bool init() { return true; }
    /// Appends a key frame (retained); null is ignored.
    void addFrameData(FrameData* frameData);
    /// The key frame at the index, or null outside the list.
    FrameData* getFrameData(int index) const;

    /// Phase shift of this bone's loop, as a fraction of the movement.
    float delay = 0.0f;
    /// Factor on the movement's pass length for this bone.
    float scale = 1.0f;
    /// Movement length in frames; playback sets it to the movement's at each start.
    float duration = 0.0f;
    std::string name;
    /// In ascending start frame.
    kumo::Vector<FrameData*> frameList;
};

}  // namespace studio
