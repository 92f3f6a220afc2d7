#pragma once

#include "kumo/foundation/Ref.h"

#include <new>
#include <vector>

namespace kumo {
class ActionInterval;
}

namespace studio {

/// The kinds of key frame, in the order their lists are numbered.
enum FrameType {
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

/// One key frame of a layout timeline: a frame index on the timeline, an easing and, in
/// each subclass, the value the widget reaches at this frame. `getAction` makes the action
/// that moves a widget from the previous frame's value to this one over a duration.
class ActionFrame : public kumo::Ref {
public:
    ActionFrame() = default;
    ~ActionFrame() override = default;

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _frameTime = time; }
    float getFrameTime() const { return _frameTime; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    /// The tween type: 0 none, 1 to 30 the engine's eases, -1 a cubic Bezier.
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }

    /// The action of this frame over `duration`, eased; null in the base class (logged).
    virtual kumo::ActionInterval* getAction(float duration);
    /// The same, starting from `source`, the list's previous frame.
    virtual kumo::ActionInterval* getAction(float duration, ActionFrame* source);
    /// Replaces the easing parameters with a copy.
    virtual void setEasingParameter(std::vector<float>& parameter);

protected:
    /// A new autoreleased frame of a subclass.
    template <class Frame>
    static Frame* make() {
        auto* frame = new (std::nothrow) Frame();
        if (frame != nullptr) {
            frame->autorelease();
        }
        return frame;
    }

    /// The action wrapped in the ease of the tween type; null for a null action.
    virtual kumo::ActionInterval* getEasingAction(kumo::ActionInterval* action);

    int _frameType = 0;
    int _frameIndex = 0;
    float _frameTime = 0.0f;
    int _easingType = 0;
    std::vector<float> _parameter;
};

}  // namespace studio
