#pragma once

#include "kumo/foundation/Ref.h"

namespace studio {

/// The loop state of a playback clock. Negative states are the blend-in into a movement
/// (or a movement without duration).
enum class AnimationType : int {
    SINGLE_FRAME = -4,
    NO_LOOP = -3,
    TO_LOOP = -2,
    LOOP = 0,
    LOOP_DEFAULT = 1,
    FINISHED = 2,
};

/// The frame clock shared by an armature's animation and each bone's tween: frames of the
/// fixed 1/60 s animation clock, a blend-in phase, then passes of the movement.
class ProcessBase : public kumo::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    /// Starts: not complete, not paused; the blend-in lasts `durationTo` frames.
    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    /// Advances by `dt` seconds times the speed factor; a step above 1 s (a stall) is
    /// dropped, not caught up.
    virtual void update(float dt);
    /// The frame index reached: (rawDuration - 1) x percent.
    virtual int updateFrameIndex();

    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setIsPause(bool pause) { _isPause = pause; }
    virtual bool isPause() const { return _isPause; }
    virtual void setIsComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setIsPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }

    AnimationType getLoopType() const { return _loopType; }
    int getNextFrameIndex() const { return _nextFrameIndex; }
    float getCurrentFrame() const { return _currentFrame; }
    int getDurationTween() const { return _durationTween; }

protected:
    /// Jumps to a frame, skipping the blend-in.
    virtual void gotoFrame(int frameIndex);
    /// What happens as the clock moves; nothing here.
    virtual void updateHandler() {}

    bool isBlendingIn() const { return static_cast<int>(_loopType) < 0; }

    float _processScale = 1.0f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.0f;
    int _rawDuration = 0;
    AnimationType _loopType = AnimationType::LOOP_DEFAULT;
    int _tweenEasing = 0;
    float _animationInterval = 1.0f / 60.0f;
    int _durationTween = 0;
    float _currentFrame = 0.0f;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
};

}  // namespace studio
