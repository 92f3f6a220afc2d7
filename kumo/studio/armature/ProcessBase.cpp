/*
 * Turns elapsed seconds into a frame position and a percent of the current phase. play or
 * gotoFrame sets the phase length in _nextFrameIndex, update moves _currentFrame through it, and
 * updateHandler then lets a subclass act on the percent. A paused or completed clock ignores
 * update.
 */
#include "kumo/studio/armature/ProcessBase.h"

#include "kumo/studio/armature/FrameMath.h"

#include <cmath>

namespace studio {

void ProcessBase::play(int durationTo, int /*durationTween*/, int /*loop*/, int tweenEasing) {
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0;
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause() {
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume() {
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop() {
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt) {
    if (_isComplete || _isPause || dt > 1.0f) {
        return;
    }
    // A movement without duration has nothing to advance, but still completes.
    if (_rawDuration <= 0 && _loopType != AnimationType::SINGLE_FRAME) {
        return;
    }
    if (_nextFrameIndex <= 0) {
        _currentPercent = 1;
        _currentFrame = 0;
    } else {
        // At speed 1 with 10 frames, a 1/60 s step from frame 9.5 reaches 10.5, so the percent is
        // 1.05 while _currentFrame wraps to 0.5. The percent is taken before the wrap so that
        // updateHandler can see the end.
        _currentFrame += _processScale * (dt / _animationInterval);
        _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
    }
    updateHandler();
}

int ProcessBase::updateFrameIndex() {
    // With _rawDuration 11, percent 0.5 gives frame 5.
    _curFrameIndex = truncateToInt((static_cast<double>(_rawDuration) - 1) * _currentPercent);
    return _curFrameIndex;
}

void ProcessBase::gotoFrame(int frameIndex) {
    if (_loopType == AnimationType::NO_LOOP) {
        _loopType = AnimationType::FINISHED;
    } else if (_loopType == AnimationType::TO_LOOP) {
        _loopType = AnimationType::LOOP;
    }
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

}  // namespace studio
