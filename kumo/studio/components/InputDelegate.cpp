/*
 * Switches touch, keyboard and accelerometer input on and off by creating event listeners and
 * handing them to the director's dispatcher. Each listener's callbacks capture this delegate and
 * forward to its virtual handlers, so a subclass receives input just by overriding them. Each kind
 * has a flag and a listener pointer that change together: the pointer is set only while the flag
 * is on. Touch mode and priority are read when the touch listener is made, which is why changing
 * either one rebuilds it.
 */
#include "kumo/studio/components/InputDelegate.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerAcceleration.h"
#include "kumo/foundation/EventListenerKeyboard.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/platform/Device.h"

namespace studio {

namespace {

kumo::EventDispatcher* dispatcher() { return kumo::Director::getInstance()->getEventDispatcher(); }

// Kept (retained) by the delegate too, so that it can always be taken back.
kumo::EventListener* addAtFixedPriority(kumo::EventListener* listener, int priority) {
    // This extra reference is paired with the release in removeListener; registering a listener by
    // another route would unbalance the count.
    listener->retain();
    dispatcher()->addEventListenerWithFixedPriority(listener, priority);
    return listener;
}

}  // namespace

// The callbacks hold a raw pointer to this object, so the listeners must leave the dispatcher
// before it is gone.
InputDelegate::~InputDelegate() {
    removeListener(_touchListener);
    removeListener(_keyboardListener);
    removeListener(_accelerometerListener);
    kumo::Device::setAccelerometerEnabled(false);
}

// Taking the pointer by reference lets the caller's field be cleared, so a second call finds null
// and returns.
void InputDelegate::removeListener(kumo::EventListener*& listener) {
    if (listener == nullptr) {
        return;
    }
    // Asks for an existing director only, so that destroying a delegate late does not create a new
    // one. Without a director there is nothing to unregister from, and just the reference is
    // dropped.
    if (kumo::Director* director = kumo::Director::getInstanceIfCreated()) {
        director->getEventDispatcher()->removeEventListener(listener);
    }
    listener->release();
    listener = nullptr;
}

void InputDelegate::setTouchEnabled(bool enabled) {
    // Besides saving work, this guard keeps a repeated enable from overwriting _touchListener and
    // losing track of the listener already registered.
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled) {
        removeListener(_touchListener);
        return;
    }
    if (_touchMode == kumo::Touch::DispatchMode::ONE_BY_ONE) {
        auto* listener = kumo::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        // The only callback here with a result: the handler's bool goes back to the listener, and
        // the default handler returns true.
        listener->onTouchBegan = [this](kumo::Touch* touch, kumo::Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](kumo::Touch* touch, kumo::Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](kumo::Touch* touch, kumo::Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](kumo::Touch* touch, kumo::Event* event) { onTouchCancelled(touch, event); };
        _touchListener = addAtFixedPriority(listener, _touchPriority);
    } else {
        auto* listener = kumo::EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<kumo::Touch*>& touches, kumo::Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<kumo::Touch*>& touches, kumo::Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<kumo::Touch*>& touches, kumo::Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<kumo::Touch*>& touches, kumo::Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = addAtFixedPriority(listener, _touchPriority);
    }
}

void InputDelegate::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The old listener goes first in both directions; when switching on, the field is normally
    // null and this does nothing.
    removeListener(_accelerometerListener);
    kumo::Device::setAccelerometerEnabled(enabled);
    if (enabled) {
        _accelerometerListener = addAtFixedPriority(
            kumo::EventListenerAcceleration::create(
                [this](kumo::Acceleration* acceleration, kumo::Event* event) { onAcceleration(acceleration, event); }),
            -1);
    }
}

void InputDelegate::setKeypadEnabled(bool enabled) {
    if (_keypadEnabled == enabled) {
        return;
    }
    _keypadEnabled = enabled;
    removeListener(_keyboardListener);
    if (enabled) {
        auto* listener = kumo::EventListenerKeyboard::create();
        listener->onKeyPressed = [this](kumo::EventKeyboard::KeyCode key, kumo::Event* event) { onKeyPressed(key, event); };
        listener->onKeyReleased = [this](kumo::EventKeyboard::KeyCode key, kumo::Event* event) {
            onKeyReleased(key, event);
        };
        _keyboardListener = addAtFixedPriority(listener, -1);
    }
}

void InputDelegate::setTouchMode(kumo::Touch::DispatchMode mode) {
    if (_touchMode == mode) {
        return;
    }
    _touchMode = mode;
    // Off and then on, because setTouchEnabled ignores a call that does not change the flag. The
    // new mode is already stored, so the rebuilt listener uses it. While touch is off the mode is
    // just remembered for the next enable.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchPriority(int priority) {
    if (_touchPriority == priority) {
        return;
    }
    // Stored before the rebuild for the same reason: going from -1 to -5 removes the listener
    // registered at -1 and adds a new one at -5.
    _touchPriority = priority;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

}  // namespace studio
