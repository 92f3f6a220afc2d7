/*
 * Pairs a sprite frame with its delay and user information, holding one reference to the frame
 * from setSpriteFrame until it is replaced or the entry is destroyed.
 */
#include "kumo/scene/sprites/AnimationFrame.h"

#include "kumo/scene/sprites/SpriteFrame.h"

#include <new>

namespace kumo {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    auto* entry = new (std::nothrow) AnimationFrame();
    if (entry != nullptr) {
        entry->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
        entry->autorelease();
    }
    return entry;
}

AnimationFrame::~AnimationFrame() {
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo) {
    // Goes through the setter so that the reference counts stay right, also when an entry is
    // initialised again.
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    _userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* spriteFrame) {
    // Retaining comes first because both may be the same frame, which releasing first could
    // destroy.
    if (spriteFrame != nullptr) {
        spriteFrame->retain();
    }
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
    _spriteFrame = spriteFrame;
}

AnimationFrame* AnimationFrame::clone() const {
    SpriteFrame* frame = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(frame, _delayUnits, _userInfo);
}

}  // namespace kumo
