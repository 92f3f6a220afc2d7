/*
 * Builds frame animations from shared entries and keeps a running total of their delay units, so
 * that the length of a loop is known without walking the list.
 */
#include "kumo/scene/sprites/Animation.h"

#include <new>

namespace kumo {

Animation* Animation::create() {
    auto* animation = new (std::nothrow) Animation();
    if (animation != nullptr) {
        animation->autorelease();
    }
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops) {
    auto* animation = new (std::nothrow) Animation();
    if (animation != nullptr) {
        animation->initWithAnimationFrames(frames, delayPerUnit, loops);
        animation->autorelease();
    }
    return animation;
}

Animation::~Animation() = default;

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    // In a new animation, entries of 1, 2 and 1 units total 4, and at 0.1 seconds per unit
    // getDuration gives 0.4.
    for (AnimationFrame* entry : _frames) {
        _totalDelayUnits += entry->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* spriteFrame) {
    AnimationFrame* entry = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
    if (entry == nullptr) {
        return;
    }
    _frames.pushBack(entry);
    // Must match the units of the entry just added, because getDuration reads this total and not
    // the entries.
    _totalDelayUnits += 1.0f;
}

Animation* Animation::clone() const {
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    if (copy != nullptr) {
        // create has no parameter for this flag, so it is carried over separately.
        copy->_restoreOriginalFrame = _restoreOriginalFrame;
    }
    return copy;
}

}  // namespace kumo
