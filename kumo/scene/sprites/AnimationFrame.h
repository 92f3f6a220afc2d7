#pragma once

#include "kumo/foundation/Clonable.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Value.h"

namespace kumo {

class SpriteFrame;

/// One entry of a frame animation: a sprite frame, how many delay units it stays on screen,
/// and user information that is announced when the frame is shown.
class AnimationFrame : public Ref, public Clonable {
public:
    /// A new autoreleased entry; the frame is retained.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return _spriteFrame; }
    /// Retains the new frame, then releases the old one.
    void setSpriteFrame(SpriteFrame* spriteFrame);

    float getDelayUnits() const { return _delayUnits; }
    void setDelayUnits(float delayUnits) { _delayUnits = delayUnits; }

    const ValueMap& getUserInfo() const { return _userInfo; }
    ValueMap& getUserInfo() { return _userInfo; }
    void setUserInfo(const ValueMap& userInfo) { _userInfo = userInfo; }

    /// A new autoreleased entry on a clone of the sprite frame, with the same delay units
    /// and a copy of the user information.
    AnimationFrame* clone() const override;

protected:
    AnimationFrame() = default;

    SpriteFrame* _spriteFrame = nullptr;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

}  // namespace kumo
