/*
 * Plays a frame animation by mapping the action's normalized time onto the animation's loops.
 * initWithAnimation turns the entries' delay units into split times, each the fraction of one loop
 * at which its entry is due. startWithTarget remembers the sprite and, if asked, its current
 * frame, and update then shows the entries that have come due since the last call. _nextFrame and
 * _executedLoops carry the progress between updates, so both go back to 0 on each start. stop
 * restores the remembered frame.
 */
#include "kumo/scene/actions/Animate.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/Log.h"
#include "kumo/scene/sprites/Animation.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrame.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

namespace kumo {

const char* const Animate::FRAME_DISPLAYED_EVENT_NAME = "KMAnimationFrameDisplayedNotification";

Animate* Animate::create(Animation* animation) {
    auto* action = new (std::nothrow) Animate();
    if (action == nullptr) {
        return nullptr;
    }
    if (!action->initWithAnimation(animation)) {
        // The action has not been autoreleased yet, so a refused animation means deleting it
        // directly.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

Animate::~Animate() {
    if (_animation != nullptr) {
        _animation->release();
    }
    if (_origFrame != nullptr) {
        _origFrame->release();
    }
    if (_frameDisplayedEvent != nullptr) {
        _frameDisplayedEvent->release();
    }
}

bool Animate::initWithAnimation(Animation* animation) {
    if (animation == nullptr) {
        log("Animate: no animation to play");
        return false;
    }
    // The negated comparison below also turns away a total that is not a number, which a test for
    // <= 0 would let through.
    const float totalUnits = animation->getTotalDelayUnits();
    // Without a positive length the entries have no place in the loop.
    if (!(totalUnits > 0.0f)) {
        log("Animate: the animation's frames last no delay units; nothing to play");
        return false;
    }
    // Units adding up to 4 at 0.25 seconds each make a loop of 1 second, and 3 loops make an
    // action of 3 seconds.
    const float oneLoop = totalUnits * animation->getDelayPerUnit();
    initWithDuration(oneLoop * static_cast<float>(animation->getLoops()));

    _nextFrame = 0;
    setAnimation(animation);
    if (_origFrame != nullptr) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    _executedLoops = 0;

    // Each entry's share of the loop, from the units alone, so that a delay per unit of 0
    // still gives defined split times.
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Units of 1, 2 and 1 give split times of 0, 0.25 and 0.75: an entry's own delay only moves
    // the entries after it.
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<std::size_t>(frames.size()));
    float accumulatedUnits = 0.0f;
    for (AnimationFrame* entry : frames) {
        _splitTimes.push_back(accumulatedUnits / totalUnits);
        accumulatedUnits += entry->getDelayUnits();
    }
    return true;
}

void Animate::setAnimation(Animation* animation) {
    // Retaining first keeps the animation alive when the one already held is passed in again.
    if (animation != nullptr) {
        animation->retain();
    }
    if (_animation != nullptr) {
        _animation->release();
    }
    _animation = animation;
}

Animate* Animate::clone() const { return create(_animation->clone()); }

// The entries are cloned from last to first and keep their own delays, so units of 1 and 3 become
// 3 and 1, and the second entry is due at 0.75 of the loop instead of 0.25.
Animate* Animate::reverse() const {
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        AnimationFrame* entry = (*it)->clone();
        if (entry == nullptr) {
            break;
        }
        reversed.pushBack(entry);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (animation == nullptr) {
        return nullptr;
    }
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _sprite = dynamic_cast<Sprite*>(target);
    if (_sprite == nullptr) {
        log("Animate: the target is not a sprite; no frame is shown");
    }

    // stop leaves the saved frame retained, so a frame from an earlier run is let go of here
    // before a new one is taken.
    if (_origFrame != nullptr) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (_sprite != nullptr && _animation->getRestoreOriginalFrame()) {
        _origFrame = _sprite->getSpriteFrame();
        if (_origFrame != nullptr) {
            _origFrame->retain();
        }
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    // The restore needs _sprite, so it comes before the pointer is cleared. The flag is read again
    // here: turning it off during the run cancels the restore.
    if (_animation->getRestoreOriginalFrame() && _target != nullptr && _sprite != nullptr &&
        _origFrame != nullptr) {
        _sprite->setSpriteFrame(_origFrame);
    }
    _sprite = nullptr;
    ActionInterval::stop();
}

void Animate::update(float time) {
    if (_target == nullptr || _sprite == nullptr) {
        return;
    }

    // With 3 loops, a time of 0.5 becomes 1.5: the second loop begins and its local time is 0.5. A
    // time of 1 must skip this, since it would wrap to 0 and the last loop's remaining entries
    // would not be shown.
    if (time < 1.0f) {
        time *= static_cast<float>(_animation->getLoops());
        // Compared as floating point: an overshooting ease may give a negative time.
        if (std::floor(static_cast<double>(time)) > static_cast<double>(_executedLoops)) {
            _nextFrame = 0;
            ++_executedLoops;
        }
        time = std::fmod(time, 1.0f);
    }

    // A listener may stop this action or drop the animation while a frame is announced.
    retain();
    // The pass works on this local pointer because a listener may call setAnimation and replace
    // the member.
    Animation* animation = _animation;
    animation->retain();
    // Entries added after the split times were computed have no place in the loop.
    for (std::size_t i = static_cast<std::size_t>(std::max(_nextFrame, 0));; ++i) {
        const Vector<AnimationFrame*>& frames = animation->getFrames();
        // Checked again for each entry, because the listener told of the previous one may have
        // stopped the action or shortened the list.
        if (_target == nullptr || i >= _splitTimes.size() || i >= static_cast<std::size_t>(frames.size())) {
            break;
        }
        // One update can pass several entries: with split times 0, 0.25 and 0.75, a first time of
        // 0.8 sets all three in turn and the last stays visible. A negative time shows none.
        if (_splitTimes[i] > time) {
            break;
        }
        AnimationFrame* entry = frames.at(static_cast<std::ptrdiff_t>(i));
        entry->retain();
        if (_sprite != nullptr && entry->getSpriteFrame() != nullptr) {
            _sprite->setSpriteFrame(entry->getSpriteFrame());
        }
        if (!entry->getUserInfo().empty()) {
            announceFrame(entry->getUserInfo());
        }
        entry->release();
        _nextFrame = static_cast<std::int32_t>(i + 1);
    }
    animation->release();
    release();
}

void Animate::announceFrame(const ValueMap& userInfo) {
    // The event is made for the first announcement and reused afterwards. If it can't be
    // allocated, the frame is still shown but not announced.
    if (_frameDisplayedEvent == nullptr) {
        _frameDisplayedEvent = new (std::nothrow) EventCustom(FRAME_DISPLAYED_EVENT_NAME);
        if (_frameDisplayedEvent == nullptr) {
            return;
        }
    }
    _frameDisplayedEventInfo.target = _target;
    _frameDisplayedEventInfo.userInfo = &userInfo;
    _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
}

}  // namespace kumo
