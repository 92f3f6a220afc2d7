#pragma once

#include "kumo/studio/armature/FrameData.h"
#include "kumo/studio/armature/MovementBoneData.h"
#include "kumo/studio/armature/ProcessBase.h"

namespace studio {

class ArmatureAnimation;
class Bone;

/// One bone's playback: finds the pair of key frames around the played time, eases
/// between them and writes the bone's working pose. The key frames themselves are shared
/// data and never written.
class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);

    ~Tween() override;

    /// Keeps the bone and its working pose (hidden until a key frame shows it) and the
    /// animation of its armature; true.
    virtual bool init(Bone* bone);
    /// Starts the bone's timeline: blends from the current pose into the first key frame
    /// over `durationTo` frames, or starts at the timeline's delayed phase.
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    using ProcessBase::play;
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual void setMovementBoneData(MovementBoneData* data) { _movementBoneData = data; }
    virtual MovementBoneData* getMovementBoneData() const { return _movementBoneData; }

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    Tween() = default;

    void updateHandler() override;
    /// The eased fraction between the key frames around `currentPercent`, moving to the
    /// next pair (and raising the frame events passed) when needed.
    virtual float updateFrameData(float currentPercent);
    /// The interpolation now runs from `from` towards `to`.
    virtual void setBetween(FrameData* from, FrameData* to, bool limit = true);
    /// Writes from + percent x between into `node` (the working pose by default).
    virtual FrameData* tweenNodeTo(float percent, FrameData* node = nullptr);
    virtual void tweenColorTo(float percent, FrameData* node);
    /// What reaching a key frame does: display, z order, blend pair, nested movement.
    virtual void arriveKeyFrame(FrameData* keyFrame);

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;
    FrameData* _from = nullptr;
    FrameData* _between = nullptr;
    Bone* _bone = nullptr;
    int _frameTweenEasing = 0;
    int _betweenDuration = 0;
    int _totalDuration = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passLastFrame = false;
};

}  // namespace studio
