#pragma once

#include "kumo/foundation/Acceleration.h"
#include "kumo/foundation/Event.h"
#include "kumo/foundation/EventKeyboard.h"
#include "kumo/foundation/EventListener.h"
#include "kumo/foundation/Touch.h"

#include <vector>

namespace studio {

/// Touch, keyboard and accelerometer input for a studio controller: each kind is switched
/// on by registering a listener with the director's event dispatcher, whose callbacks call
/// the handlers below. The handlers do nothing here.
class InputDelegate {
public:
    virtual ~InputDelegate();

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    /// On: a one-by-one (swallowing) or all-at-once listener at the touch priority.
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    /// Also switches the device's accelerometer.
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const { return _keypadEnabled; }
    virtual void setKeypadEnabled(bool enabled);
    /// A change while touch is on replaces the listener.
    virtual void setTouchMode(kumo::Touch::DispatchMode mode);
    virtual kumo::Touch::DispatchMode getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    // Handlers no listener calls.
    virtual void didAccelerate(kumo::Acceleration* /*acceleration*/) {}
    virtual bool unusedTouchBegan(kumo::Touch* /*touch*/, kumo::Event* /*event*/) { return false; }
    virtual void unusedTouchMoved(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}
    virtual void unusedTouchEnded(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}
    virtual void unusedTouchCancelled(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}
    virtual void unusedTouchesBegan(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}
    virtual void unusedTouchesMoved(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}
    virtual void unusedTouchesEnded(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}
    virtual void unusedTouchesCancelled(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}

    // Handlers the listeners call.
    virtual void onAcceleration(kumo::Acceleration* /*acceleration*/, kumo::Event* /*event*/) {}
    virtual void onKeyPressed(kumo::EventKeyboard::KeyCode /*keyCode*/, kumo::Event* /*event*/) {}
    virtual void onKeyReleased(kumo::EventKeyboard::KeyCode /*keyCode*/, kumo::Event* /*event*/) {}
    virtual bool onTouchBegan(kumo::Touch* /*touch*/, kumo::Event* /*event*/) { return true; }
    virtual void onTouchMoved(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}
    virtual void onTouchEnded(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}
    virtual void onTouchCancelled(kumo::Touch* /*touch*/, kumo::Event* /*event*/) {}
    virtual void onTouchesBegan(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}
    virtual void onTouchesMoved(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}
    virtual void onTouchesEnded(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}
    virtual void onTouchesCancelled(const std::vector<kumo::Touch*>& /*touches*/, kumo::Event* /*event*/) {}

    kumo::EventListener* getTouchListener() const { return _touchListener; }
    kumo::EventListener* getAccelerometerListener() const { return _accelerometerListener; }
    kumo::EventListener* getKeyboardListener() const { return _keyboardListener; }

protected:
    InputDelegate() = default;

    bool _touchEnabled = false;
    kumo::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    kumo::EventListener* _accelerometerListener = nullptr;
    bool _keypadEnabled = false;
    kumo::EventListener* _keyboardListener = nullptr;

private:
    /// Unregisters the listener (if any) and forgets it.
    static void removeListener(kumo::EventListener*& listener);

    int _touchPriority = -1;
    kumo::Touch::DispatchMode _touchMode = kumo::Touch::DispatchMode::ALL_AT_ONCE;
};

}  // namespace studio
