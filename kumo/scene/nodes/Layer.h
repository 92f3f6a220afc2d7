#pragma once

#include "kumo/foundation/EventKeyboard.h"
#include "kumo/foundation/Touch.h"
#include "kumo/scene/nodes/Node.h"

#include <string>
#include <vector>

namespace kumo {

class Acceleration;
class Event;
class EventListener;

/// A full-window node that receives input: it registers touch, keyboard and accelerometer
/// listeners for itself with the event dispatcher and routes them to its own handlers,
/// which screens override. Layers drawn in front receive touches first.
///
/// Like a scene it ignores its anchor point for positioning: at (0, 0) its lower-left
/// corner sits at the parent's origin.
class Layer : public Node {
public:
    /// A new autoreleased layer over the window, or null when init fails.
    static Layer* create();

    ~Layer() override;

    /// "<Layer | Tag = %d>".
    std::string getDescription() const override;
    /// Content size = the director's window size.
    bool init() override;

    // One finger at a time. The default claims every touch that reaches the layer.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // All fingers in one call.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void onAcceleration(Acceleration* acceleration, Event* event);

    /// Changing the mode or the swallowing of an enabled layer registers a new listener.
    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    /// Seconds between samples; only while the accelerometer is on and the layer runs.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    /// The keyboard under its older name.
    virtual bool isKeypadEnabled() const { return _keyboardEnabled; }
    virtual void setKeypadEnabled(bool enabled);

    bool isTouchEnabled() const { return _touchEnabled; }
    /// Registers (or removes) this layer's touch listener with scene-graph priority.
    void setTouchEnabled(bool enabled);

protected:
    Layer();

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    // Held by the event dispatcher; kept here to remove them.
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

}  // namespace kumo
