#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/studio/armature/BaseData.h"

#include <string>
#include <vector>

namespace studio {

/// One key frame of one bone in one movement. Frame numbers count frames of the 1/60 s
/// animation clock.
class FrameData : public BaseData {
public:
    /// The easing value that holds a pose: no interpolation at all.
    static constexpr int kHoldEasing = 10000;

    static FrameData* create();

    FrameData() = default;
    ~FrameData() override = default;

    /// The transform and colour; from another key frame also its length, display, easing
    /// with its parameters, blend pair and tween flag (not its start or its texts).
    void copy(const BaseData* node) override;

    /// The parameters in use: the first `easingParamNumber` entries, never more than
    /// there are.
    const float* getEasingParams() const { return easingParams.empty() ? nullptr : easingParams.data(); }
    int getEasingParamCount() const;

    int frameID = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamNumber = 0;
    std::vector<float> easingParams;
    /// False: shown as is, without interpolation towards the next frame.
    bool isTween = true;
    /// Which display of the bone to show; -1 hides the bone.
    int displayIndex = 0;
    kumo::BlendFunc blendFunc = kumo::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    std::string strEvent;
    std::string strMovement;
    std::string strSound;
    std::string strSoundEffect;
};

}  // namespace studio
