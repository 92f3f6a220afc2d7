#pragma once

#include "kumo/foundation/Value.h"
#include "kumo/scene/actions/ActionInterval.h"

#include <cstdint>
#include <vector>

namespace kumo {

class Animation;
class EventCustom;
class Sprite;
class SpriteFrame;

/// Plays a frame animation on a sprite: each entry is shown when its share of the loop's
/// time is reached, and the loop is played as many times as the animation says. An entry
/// with user information is announced, when shown, as the custom event
/// "KMAnimationFrameDisplayedNotification" through the director's event dispatcher, with a
/// FrameDisplayedEventInfo as its user data.
///
/// A target that is not a sprite is left alone (the action only takes its time). Entries
/// added to the animation after the action was made are not shown by it.
class Animate : public ActionInterval {
public:
    /// The name of the event sent for entries with user information.
    static const char* const FRAME_DISPLAYED_EVENT_NAME;

    /// The user data of the frame-displayed event, valid while the event is dispatched.
    struct FrameDisplayedEventInfo {
        Node* target = nullptr;
        const ValueMap* userInfo = nullptr;
    };

    /// Null for a null animation or one whose delay units add up to nothing.
    static Animate* create(Animation* animation);

    ~Animate() override;

    /// False for a null animation or one whose total of delay units is not above 0.
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() const { return _animation; }
    /// Retains the new animation, then releases the old one.
    void setAnimation(Animation* animation);

    /// Plays a clone of the animation.
    Animate* clone() const override;
    /// Plays clones of the entries in reverse order.
    Animate* reverse() const override;

    void startWithTarget(Node* target) override;
    /// Puts back the sprite's frame from before the start when the animation asks for it.
    void stop() override;
    void update(float time) override;

protected:
    Animate() = default;

    void announceFrame(const ValueMap& userInfo);

    /// For each entry, the fraction of one loop at which it is shown.
    std::vector<float> _splitTimes;
    std::int32_t _nextFrame = 0;
    SpriteFrame* _origFrame = nullptr;
    unsigned int _executedLoops = 0;
    Animation* _animation = nullptr;
    EventCustom* _frameDisplayedEvent = nullptr;
    FrameDisplayedEventInfo _frameDisplayedEventInfo;
    /// The target when it is a sprite, else null.
    Sprite* _sprite = nullptr;
};

}  // namespace kumo
