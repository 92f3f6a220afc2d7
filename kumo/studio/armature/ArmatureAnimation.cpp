/*
 * Plays the movements of one armature by running a tween per bone, and reports progress through
 * queued events. play() looks a movement up in the animation data, starts its own ProcessBase
 * clock and fills _tweenList with the tweens of the bones that have frames in that movement.
 * Pausing, resuming, stopping, jumping and stepping then all go through that list. update() steps
 * the clock and the tweens first, and only then hands the queued events to the listeners. A list
 * of movements runs on the same path: when one completes, updateMovementList() calls play() for
 * the next.
 */
#include "kumo/studio/armature/ArmatureAnimation.h"

#include "kumo/foundation/Log.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/Bone.h"
#include "kumo/studio/armature/RetainedField.h"

#include <cmath>

namespace studio {

// The result is autoreleased, so a caller that keeps it must retain it.
ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new ArmatureAnimation();
    if (!animation->init(armature)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

ArmatureAnimation::~ArmatureAnimation() {
    _tweenList.clear();
    setRetained<AnimationData>(_animationData, nullptr);
    setRetained<MovementData>(_movementData, nullptr);
    setRetained<kumo::Ref>(_userObject, nullptr);
}

// The armature is stored as a plain pointer and is not retained.
bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::pause() {
    for (Tween* tween : _tweenList) {
        tween->pause();
    }
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweenList) {
        tween->resume();
    }
    ProcessBase::resume();
}

// Unlike pause(), this empties the list, so resume() finds no tweens to restart; another play()
// has to fill it again.
void ArmatureAnimation::stop() {
    for (Tween* tween : _tweenList) {
        tween->stop();
    }
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == _speedScale) {
        return;
    }
    _speedScale = speedScale;
    // The process scale is the product of both scales: a speed scale of 2 on a movement with scale
    // 0.5 gives 1. Without a movement the speed scale stands alone, and play() works out the
    // product later.
    _processScale = _movementData != nullptr ? speedScale * _movementData->scale : speedScale;
    if (_armature == nullptr) {
        return;
    }
    // Goes over every bone, not just those in _tweenList. A nested armature receives the finished
    // product as its process scale; a play() on the nested one computes it afresh from its own
    // speed scale.
    for (Bone* bone : _armature->getBoneList()) {
        bone->getTween()->setProcessScale(_processScale);
        if (Armature* child = bone->getChildArmature()) {
            child->getAnimation()->setProcessScale(_processScale);
        }
    }
}

// Stops at the first missing name and logs it. An empty list passes, even without animation data.
bool ArmatureAnimation::hasMovements(const std::vector<std::string>& names) const {
    for (const std::string& name : names) {
        if (_animationData == nullptr || _animationData->getMovement(name) == nullptr) {
            kumo::log("ArmatureAnimation: \"%s\" has no movement named \"%s\"",
                      _armature != nullptr ? _armature->getName().c_str() : "", name.c_str());
            return false;
        }
    }
    return true;
}

// Leaves the current movement untouched when the name is unknown. A durationTo of -1 and a
// negative loop both mean "as the movement data says". The closing update(0) on the armature steps
// this animation too, so waiting events may reach their listeners before play() returns.
void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    // A copy: the name may live in a list that a callback run from here replaces.
    const std::string name = animationName;
    if (_armature == nullptr || !hasMovements({name})) {
        return;
    }
    MovementData* movement = _animationData->getMovement(name);
    setRetained(_movementData, movement);
    _rawDuration = movement->duration;
    _movementID = name;
    _processScale = _speedScale * movement->scale;

    if (durationTo == -1) {
        durationTo = movement->durationTo;
    }
    // A tween duration of 0 means the movement's own length: duration 20 with durationTween 0
    // gives 20, with durationTween 40 it gives 40.
    const int durationTween = movement->durationTween == 0 ? _rawDuration : movement->durationTween;
    const int tweenEasing = movement->tweenEasing;
    if (loop < 0) {
        loop = movement->loop ? 1 : 0;
    }

    // A direct play() thereby ends a running movement list. updateMovementList() sets the flag
    // again after its own call to play(), so a step within the list does not.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    // Set after ProcessBase::play(), so this choice of _loopType is the one that stands. NO_LOOP
    // and TO_LOOP cover the first pass, which updateHandler() turns into FINISHED or LOOP.
    if (_rawDuration == 0) {
        _loopType = AnimationType::SINGLE_FRAME;
    } else {
        _loopType = loop != 0 ? AnimationType::TO_LOOP : AnimationType::NO_LOOP;
        _durationTween = durationTween;
    }

    _tweenList.clear();
    const std::vector<Bone*>& bones = _armature->getBoneList();
    for (std::size_t i = 0; i < bones.size(); ++i) {
        Bone* bone = bones[i];
        Tween* tween = bone->getTween();
        MovementBoneData* timeline = movement->getMovementBoneData(bone->getName());
        // A timeline without frames counts as no timeline. Such a bone gets display index -1 and a
        // stopped tween, unless it ignores missing movement data, in which case it is left as it
        // is.
        if (timeline != nullptr && !timeline->frameList.empty()) {
            _tweenList.pushBack(tween);
            timeline->duration = static_cast<float>(movement->duration);
            tween->play(timeline, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            if (Armature* child = bone->getChildArmature()) {
                child->getAnimation()->setProcessScale(_processScale);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // The first pose shows at once.
    _armature->update(0);
}

void ArmatureAnimation::playByIndex(int animationIndex, int durationTo, int loop) {
    playWithIndex(animationIndex, durationTo, loop);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    if (_animationData == nullptr || animationIndex < 0 ||
        static_cast<std::size_t>(animationIndex) >= _animationData->movementNames.size()) {
        kumo::log("ArmatureAnimation: \"%s\" has no movement at index %d",
                  _armature != nullptr ? _armature->getName().c_str() : "", animationIndex);
        return;
    }
    play(_animationData->movementNames[static_cast<std::size_t>(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
    // Every name is checked before any field changes, so one unknown name leaves the earlier list
    // and its position intact.
    if (!hasMovements(movementNames)) {
        return;
    }
    _movementList = movementNames;
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    // The index names the next movement to play, not the current one.
    _movementIndex = 0;
    updateMovementList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    for (int index : movementIndexes) {
        if (_animationData == nullptr || index < 0 ||
            static_cast<std::size_t>(index) >= _animationData->movementNames.size()) {
            kumo::log("ArmatureAnimation: \"%s\" has no movement at index %d",
                      _armature != nullptr ? _armature->getName().c_str() : "", index);
            return;
        }
        names.push_back(_animationData->movementNames[static_cast<std::size_t>(index)]);
    }
    playWithNames(names, durationTo, loop);
}

// Valid frames run from 0 to duration - 1: a movement of 10 frames accepts 0 to 9, and one of
// duration 0 accepts none.
bool ArmatureAnimation::isFrameOfMovement(int frameIndex) const {
    if (_movementData == nullptr || frameIndex < 0 || frameIndex >= _movementData->duration) {
        kumo::log("ArmatureAnimation: frame %d is outside the movement playing", frameIndex);
        return false;
    }
    return true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!isFrameOfMovement(frameIndex)) {
        return;
    }
    // Remembered and put back at the end rather than simply cleared, because the jump may come
    // from a frame event callback, during which update() holds the flag at true.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = false;
    _isPause = false;

    ProcessBase::gotoFrame(frameIndex);
    // A one-frame movement has nowhere to go.
    const int lastFrame = _movementData->duration - 1;
    // The last frame stands for 100 percent, hence the division by duration - 1: at _curFrameIndex
    // 5 of an 11-frame movement the result is 5 / 10 = 0.5, and a _nextFrameIndex of 10 then gives
    // a _currentFrame of 5.
    _currentPercent = lastFrame > 0 ? static_cast<float>(_curFrameIndex) / static_cast<float>(lastFrame) : 0.0f;
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;

    for (std::ptrdiff_t i = 0; i < _tweenList.size(); ++i) {
        _tweenList.at(i)->gotoAndPlay(frameIndex);
    }
    _armature->update(0);
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    // Checked here as well, since gotoAndPlay() does not report a refusal and pause() would
    // otherwise stop the movement on a bad index.
    if (!isFrameOfMovement(frameIndex)) {
        return;
    }
    gotoAndPlay(frameIndex);
    pause();
}

void ArmatureAnimation::setAnimationData(AnimationData* data) { setRetained(_animationData, data); }

void ArmatureAnimation::setUserObject(kumo::Ref* userObject) { setRetained(_userObject, userObject); }

// The target is stored without being retained, so it has to outlive its registration; passing null
// ends it.
void ArmatureAnimation::setMovementEventCallFunc(kumo::Ref* target, SEL_MovementEventCallFunc callFunc) {
    _movementEventTarget = target;
    _movementEventCallFunc = callFunc;
}

void ArmatureAnimation::setFrameEventCallFunc(kumo::Ref* target, SEL_FrameEventCallFunc callFunc) {
    _frameEventTarget = target;
    _frameEventCallFunc = callFunc;
}

std::ptrdiff_t ArmatureAnimation::getMovementCount() const {
    return _animationData != nullptr ? _animationData->getMovementCount() : 0;
}

// The other tweens play on. The bone's tween can come back with the next play(), which rebuilds
// the list from the armature's bones.
void ArmatureAnimation::removeTweenOf(Bone* bone) {
    if (bone != nullptr && bone->getTween() != nullptr) {
        _tweenList.eraseObject(bone->getTween());
    }
}

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);
    for (std::ptrdiff_t i = 0; i < _tweenList.size(); ++i) {
        _tweenList.at(i)->update(dt);
    }
    if (_armature == nullptr || (_frameEventQueue.empty() && _movementEventQueue.empty())) {
        return;
    }

    // The armature outlives callbacks that take it out of the scene, and this animation
    // those that replace it.
    _armature->retain();
    _armature->autorelease();
    retain();

    // Both queues are swapped out first: a callback that starts a movement raises events of
    // its own, which it delivers itself, without disturbing this delivery.
    std::deque<FrameEvent> frameEvents;
    frameEvents.swap(_frameEventQueue);
    std::deque<MovementEvent> movementEvents;
    movementEvents.swap(_movementEventQueue);
    for (const FrameEvent& event : frameEvents) {
        // Held at true only while the callbacks for this event run. Frame events are all delivered
        // before the movement events.
        _ignoreFrameEvent = true;
        if (_frameEventTarget != nullptr && _frameEventCallFunc != nullptr) {
            (_frameEventTarget->*_frameEventCallFunc)(event.bone, event.frameEventName, event.originFrameIndex,
                                                      event.currentFrameIndex);
        }
        // A copy: the callback may replace the listener.
        if (FrameEventListener listener = _frameEventListener) {
            listener(event.bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
        }
        _ignoreFrameEvent = false;
    }

    for (const MovementEvent& event : movementEvents) {
        if (_movementEventTarget != nullptr && _movementEventCallFunc != nullptr) {
            (_movementEventTarget->*_movementEventCallFunc)(event.armature, event.type, event.movementID);
        }
        if (MovementEventListener listener = _movementEventListener) {
            listener(event.armature, event.type, event.movementID);
        }
    }
    // Must stay last: it may drop the final reference to this animation, after which no member may
    // be touched.
    release();
}

// Acts once the current phase is full, that is at a percent of 1 or more, and moves _loopType on
// to the next phase.
void ArmatureAnimation::updateHandler() {
    if (_currentPercent < 1) {
        return;
    }
    switch (_loopType) {
        case AnimationType::NO_LOOP:
            _loopType = AnimationType::FINISHED;
            // Carries the overshoot of the first phase into the movement itself. With percent
            // 1.25, _nextFrameIndex 8 and _durationTween 20, the frame becomes 0.25 * 8 = 2 and
            // the percent 2 / 20 = 0.1.
            _currentFrame = (_currentPercent - 1) * static_cast<float>(_nextFrameIndex);
            _currentPercent = _durationTween > 0 ? _currentFrame / static_cast<float>(_durationTween) : 1.0f;
            // Still at the end: the movement completes at the next step.
            if (_currentPercent >= 1.0f) {
                break;
            }
            _nextFrameIndex = _durationTween;
            movementEvent(_armature, MovementEventType::START, _movementID);
            break;
        case AnimationType::FINISHED:
        case AnimationType::SINGLE_FRAME:
            _currentPercent = 1;
            _isComplete = true;
            _isPlaying = false;
            // Queued before the list advances, because play() overwrites _movementID and the event
            // has to carry the movement that ended.
            movementEvent(_armature, MovementEventType::COMPLETE, _movementID);
            updateMovementList();
            break;
        case AnimationType::TO_LOOP:
            _loopType = AnimationType::LOOP;
            _currentPercent = std::fmod(_currentPercent, 1.0f);
            // Wraps by the old _nextFrameIndex, so this must come before the next line replaces
            // it: frame 10 of 8 becomes 2. The zero check avoids a NaN from fmod, and the new
            // value is kept at 1 or more.
            _currentFrame = _nextFrameIndex == 0 ? 0.0f : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            movementEvent(_armature, MovementEventType::START, _movementID);
            break;
        default:
            if (_nextFrameIndex > 0) {
                _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            }
            movementEvent(_armature, MovementEventType::LOOP_COMPLETE, _movementID);
            break;
    }
}

void ArmatureAnimation::updateMovementList() {
    if (!_onMovementList || _movementList.empty()) {
        return;
    }
    // With the names a and b, a looping list plays a, b, a and so on, the index wrapping from 2 to
    // 0. Without looping the index stays at 2 after b, and later completions start nothing.
    if (_movementListLoop) {
        if (_movementIndex >= _movementList.size()) {
            _movementIndex = 0;
        }
        const std::string name = _movementList[_movementIndex];
        ++_movementIndex;
        if (_movementIndex >= _movementList.size()) {
            _movementIndex = 0;
        }
        // Loop is forced to 0 even for a movement whose data says it loops: only a movement that
        // finishes gets back here to start the next.
        play(name, _movementListDurationTo, 0);
    } else if (_movementIndex < _movementList.size()) {
        const std::string name = _movementList[_movementIndex];
        ++_movementIndex;
        play(name, _movementListDurationTo, 0);
    }
    _onMovementList = true;
}

// Queued rather than called at once, so that listeners run after update() has gone through
// _tweenList, which a callback's play() or stop() would change. Without a listener at this moment
// the event is dropped.
void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType type, const std::string& movementID) {
    if ((_movementEventTarget != nullptr && _movementEventCallFunc != nullptr) || _movementEventListener) {
        _movementEventQueue.push_back({armature, type, movementID});
    }
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    if ((_frameEventTarget != nullptr && _frameEventCallFunc != nullptr) || _frameEventListener) {
        _frameEventQueue.push_back({bone, frameEventName, originFrameIndex, currentFrameIndex});
    }
}

}  // namespace studio
