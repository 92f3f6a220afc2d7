/*
 * Plays one bone's key frames by turning the clock percent from ProcessBase into a pose. play
 * selects a timeline and sets up a blend-in. On later updates updateHandler moves the loop state
 * on, updateFrameData finds the key frame pair and the eased fraction, and tweenNodeTo writes the
 * pose into _tweenData, the working pose fetched from the bone. setBetween prepares each pair as a
 * start pose in _from and a difference in _between, so it must run before tweenNodeTo.
 */
#include "kumo/studio/armature/Tween.h"

#include "kumo/scene/actions/TweenFunction.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureAnimation.h"
#include "kumo/studio/armature/Bone.h"
#include "kumo/studio/armature/FrameMath.h"

#include <algorithm>
#include <cmath>

namespace studio {

namespace {
constexpr float kHalfPi = 1.5707964f;
}  // namespace

Tween* Tween::create(Bone* bone) {
    auto* tween = new Tween();
    if (!tween->init(bone)) {
        delete tween;
        return nullptr;
    }
    tween->autorelease();
    return tween;
}

Tween::~Tween() {
    if (_from != nullptr) {
        _from->release();
    }
    if (_between != nullptr) {
        _between->release();
    }
}

bool Tween::init(Bone* bone) {
    if (_from == nullptr) {
        _from = new FrameData();
    }
    if (_between == nullptr) {
        _between = new FrameData();
    }
    _bone = bone;
    _tweenData = bone->getTweenData();
    _tweenData->displayIndex = -1;
    _animation = bone->getArmature() != nullptr ? bone->getArmature()->getAnimation() : nullptr;
    return true;
}

// movementBoneData must not be null, as it is read straight after being stored. With no key frame
// in it the method stops early, with the clock started but the pose unchanged.
void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing) {
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    _loopType = loop != 0 ? AnimationType::TO_LOOP : AnimationType::NO_LOOP;
    // _totalDuration and _betweenDuration are the start and length of the cached key frame pair.
    // An empty range at index 0 makes the next updateFrameData search from the first key frame
    // instead of reusing the former pair.
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = 0;
    _toIndex = 0;

    const bool sameTimeline = movementBoneData == _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = truncateToInt(_movementBoneData->duration);

    FrameData* firstFrame = _movementBoneData->getFrameData(0);
    if (firstFrame == nullptr) {
        return;
    }
    // The working pose is in the key frames' terms already (the bone adds the rest pose
    // where it composes its transform).
    _tweenData->displayIndex = firstFrame->displayIndex;

    if (_rawDuration == 0) {
        _loopType = AnimationType::SINGLE_FRAME;
        if (durationTo == 0) {
            setBetween(firstFrame, firstFrame);
        } else {
            setBetween(_tweenData, firstFrame);
        }
        _frameTweenEasing = kumo::tweenfunc::Linear;
    } else {
        if (_movementBoneData->frameList.size() > 1) {
            _durationTween = truncateToInt(static_cast<double>(durationTween) * _movementBoneData->scale);
        }
        if (_movementBoneData->frameList.size() > 1 && loop != 0 && _movementBoneData->delay != 0.0f) {
            // With a delay of 0.25 the loop starts at 0.75 of the timeline. The pose there is
            // worked out into _between as scratch space, then setBetween replaces it with the
            // difference from the working pose.
            setBetween(_tweenData, tweenNodeTo(updateFrameData(1 - _movementBoneData->delay), _between));
        } else if (sameTimeline || durationTo == 0) {
            setBetween(firstFrame, firstFrame);
        } else {
            // Blends from the current pose into the first frame (a single key frame too,
            // which the search of the first step then holds).
            setBetween(_tweenData, firstFrame);
        }
    }
    tweenNodeTo(0);
}

void Tween::gotoAndPlay(int frameIndex) {
    ProcessBase::gotoFrame(frameIndex);
    _totalDuration = 0;
    _betweenDuration = 0;
    _fromIndex = 0;
    _toIndex = 0;
    _isPlaying = true;
    _isPause = false;
    _isComplete = false;
    // A one-frame timeline has nowhere to go.
    _currentPercent =
        _rawDuration > 1 ? static_cast<float>(_curFrameIndex) / static_cast<float>(_rawDuration - 1) : 0.0f;
    // With _rawDuration 11 and _nextFrameIndex 20, frame 5 gives percent 0.5 and clock frame 10,
    // so the next update goes on from there.
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler() {
    if (_currentPercent >= 1) {
        switch (_loopType) {
            case AnimationType::NO_LOOP:
                _loopType = AnimationType::FINISHED;
                if (_durationTween <= 0) {
                    _currentPercent = 1;
                } else {
                    // Carries the overrun of the blend-in into the movement: percent 1.05 of 10
                    // frames is 0.5 frames over, which is 0.025 of a 20-frame pass. An overrun of
                    // a full pass or more ends the movement here.
                    _currentPercent = (_currentPercent - 1) * static_cast<float>(_nextFrameIndex) /
                                      static_cast<float>(_durationTween);
                }
                if (_currentPercent >= 1) {
                    _currentPercent = 1;
                    _isComplete = true;
                    _isPlaying = false;
                    break;
                }
                _nextFrameIndex = _durationTween;
                _currentFrame = _currentPercent * static_cast<float>(_nextFrameIndex);
                _totalDuration = 0;
                _betweenDuration = 0;
                _fromIndex = 0;
                _toIndex = 0;
                break;
            case AnimationType::FINISHED:
            case AnimationType::SINGLE_FRAME:
                // Held at 1 so that the code below still handles the end pose in the step that
                // completes.
                _currentPercent = 1;
                _isComplete = true;
                _isPlaying = false;
                break;
            case AnimationType::TO_LOOP: {
                _loopType = AnimationType::LOOP;
                _nextFrameIndex = std::max(_durationTween, 1);
                const float delay = _movementBoneData != nullptr ? _movementBoneData->delay : 0.0f;
                if (delay != 0.0f) {
                    _currentFrame = (1 - delay) * static_cast<float>(_nextFrameIndex);
                    _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
                } else {
                    _currentPercent = 0;
                    _currentFrame = 0;
                }
                _totalDuration = 0;
                _betweenDuration = 0;
                _fromIndex = 0;
                _toIndex = 0;
                break;
            }
            // Without a delay, a looping pass keeps its percent at 1 or more for this step, so the
            // last key frame is still reached; the wrapped _currentFrame starts the next pass on
            // the next update.
            default:
                if (_nextFrameIndex > 0) {
                    _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
                }
                break;
        }
    }

    // The blend-in eases out.
    if (_currentPercent < 1 && isBlendingIn()) {
        // Halfway gives about 0.707. update computes the percent afresh from _currentFrame, so the
        // easing does not build up from step to step.
        _currentPercent = std::sin(_currentPercent * kHalfPi);
    }
    float percent = _currentPercent;
    if (!isBlendingIn()) {
        percent = updateFrameData(percent);
    }
    if (_frameTweenEasing != FrameData::kHoldEasing) {
        tweenNodeTo(percent);
    }
}

float Tween::updateFrameData(float currentPercent) {
    if (_movementBoneData == nullptr || _movementBoneData->frameList.empty()) {
        return currentPercent;
    }
    if (currentPercent > 1 && _movementBoneData->delay != 0.0f) {
        currentPercent = std::fmod(currentPercent, 1.0f);
    }
    const float playedTime = static_cast<float>((static_cast<double>(_rawDuration) - 1) * currentPercent);

    const kumo::Vector<FrameData*>& frames = _movementBoneData->frameList;
    const int length = static_cast<int>(frames.size());
    // The cached pair serves while the time stays in its half-open range: with start 10 and length
    // 10, time 19.9 reuses it and 20 searches again.
    if (playedTime < static_cast<float>(_totalDuration) ||
        playedTime >= static_cast<float>(_totalDuration) + static_cast<float>(_betweenDuration)) {
        if (playedTime < static_cast<float>(frames.at(0)->frameID)) {
            setBetween(frames.at(0), frames.at(0));
            return _currentPercent;
        }
        if (playedTime >= static_cast<float>(frames.at(length - 1)->frameID)) {
            // The first step at or past the last key frame sets the flag and still walks, so
            // events up to that key frame are raised. Later steps hold it without walking, and so
            // without raising its event again.
            if (_passLastFrame) {
                setBetween(frames.at(length - 1), frames.at(length - 1));
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        FrameData* from = nullptr;
        FrameData* to = nullptr;
        // Every key frame passed over raises its event. Frames out of order in a damaged
        // file could make this walk circle; one round is the most it may take.
        for (int step = 0; step <= length; ++step) {
            // Steps on from the old target, wrapping from the last key frame to the first. With
            // key frames at 0, 10 and 20 and time 12, a walk from the start passes 0 and stops at
            // the pair 10 to 20.
            _fromIndex = std::clamp(_toIndex, 0, length - 1);
            from = frames.at(_fromIndex);
            _totalDuration = from->frameID;
            _toIndex = _fromIndex + 1 >= length ? 0 : _fromIndex + 1;
            to = frames.at(_toIndex);

            if (!from->strEvent.empty() && _animation != nullptr && !_animation->isIgnoreFrameEvent()) {
                _animation->frameEvent(_bone, from->strEvent, from->frameID, truncateToInt(playedTime));
            }
            // The last key frame needs a test of its own: its target is the first key frame, so
            // the range test below would not stop there.
            if (playedTime == static_cast<float>(from->frameID) || (_passLastFrame && _fromIndex == length - 1)) {
                break;
            }
            if (!(playedTime < static_cast<float>(from->frameID) || playedTime >= static_cast<float>(to->frameID))) {
                break;
            }
        }
        _betweenDuration = truncateToInt(static_cast<double>(to->frameID) - from->frameID);
        _frameTweenEasing = from->tweenEasing;
        setBetween(from, to, false);
    }

    // Time 12 in the pair 10 to 20 gives 0.2; two key frames on the same frame give 0 in place of
    // a division by zero.
    float fraction = _betweenDuration == 0
                         ? 0.0f
                         : (playedTime - static_cast<float>(_totalDuration)) / static_cast<float>(_betweenDuration);

    int easing = _frameTweenEasing != kumo::tweenfunc::Linear ? _frameTweenEasing : _tweenEasing;
    if (easing != kumo::tweenfunc::Linear && easing != FrameData::kHoldEasing && !_passLastFrame) {
        const FrameData* keyFrame = frames.at(std::clamp(_fromIndex, 0, length - 1));
        // A curve without the parameters it needs is linear (tweenTo reads only what
        // there is).
        fraction = kumo::tweenfunc::tweenTo(fraction, static_cast<kumo::tweenfunc::TweenType>(easing),
                                            keyFrame->getEasingParams(), keyFrame->getEasingParamCount());
    }
    return fraction;
}

void Tween::setBetween(FrameData* from, FrameData* to, bool limit) {
    // The pose of a hidden key frame is not blended with a visible one. The visible one supplies
    // the start pose and the target is subtracted from itself, so the image does not slide in
    // from, or out to, the hidden position.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    if (!from->isTween) {
        // A key frame that does not tween is copied over whole. The flag is then set back because
        // the working pose may be the start of a later blend, where false would make tweenNodeTo
        // hold the percent at 0.
        _tweenData->copy(from);
        _tweenData->isTween = true;
    }
    arriveKeyFrame(from);
}

void Tween::arriveKeyFrame(FrameData* keyFrame) {
    if (keyFrame == nullptr) {
        return;
    }
    DisplayManager* displayManager = _bone->getDisplayManager();
    // A forced display stays when key frames ask for another.
    if (!displayManager->isForceChangeDisplay()) {
        _bone->changeDisplayWithIndex(keyFrame->displayIndex, false);
    }
    _tweenData->zOrder = keyFrame->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrame->blendFunc);
    Armature* childArmature = _bone->getChildArmature();
    if (childArmature != nullptr && !keyFrame->strMovement.empty()) {
        childArmature->getAnimation()->play(keyFrame->strMovement, -1, -1);
    }
}

FrameData* Tween::tweenNodeTo(float percent, FrameData* node) {
    if (node == nullptr) {
        node = _tweenData;
    }
    // Percent 0 holds the start pose until another pair is set.
    if (!_from->isTween) {
        percent = 0;
    }
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    _bone->setBoneTransformDirty(true);
    if (_between->isUseColorInfo) {
        tweenColorTo(percent, node);
    }
    return node;
}

void Tween::tweenColorTo(float percent, FrameData* node) {
    const auto channel = [percent](int from, int between) {
        // The sum is made in float and cut back to an int: 200 with a difference of -100 gives 175
        // at percent 0.25.
        return truncateToInt(static_cast<float>(from) + percent * static_cast<float>(between));
    };
    node->a = channel(_from->a, _between->a);
    node->r = channel(_from->r, _between->r);
    node->g = channel(_from->g, _between->g);
    node->b = channel(_from->b, _between->b);
    _bone->updateColor();
}

}  // namespace studio
