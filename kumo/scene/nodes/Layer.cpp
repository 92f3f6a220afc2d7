/*
 * Provides a node of the window's size that turns touch, acceleration and keyboard input into
 * calls on its own handler methods. Each kind of input has an enabled flag and a listener pointer:
 * switching it on builds a listener whose lambdas call the handlers and registers it with the
 * event dispatcher, and switching it off removes the listener and clears the pointer. Touch mode
 * and swallowing are read only while a touch listener is being built, so changing either one
 * rebuilds an active listener.
 */
#include "kumo/scene/nodes/Layer.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerAcceleration.h"
#include "kumo/foundation/EventListenerKeyboard.h"
#include "kumo/foundation/EventListenerTouchAllAtOnce.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"

#include <cstdio>
#include <new>

namespace kumo {

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() = default;

Layer* Layer::create() {
    Layer* layer = new (std::nothrow) Layer();
    if (layer != nullptr && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

bool Layer::init() {
    // The size is taken once, here; nothing in this class follows a later change of the window
    // size.
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    // Ample room: the fixed text takes 16 characters, an int at most 11 and the terminator 1,
    // which makes 28.
    char text[64];
    std::snprintf(text, sizeof text, "<Layer | Tag = %d>", _tag);
    return text;
}

// Touches

bool Layer::onTouchBegan(Touch* /*touch*/, Event* /*event*/) { return true; }
// The defaults are empty, so a subclass overrides just the events it needs. The singular handlers
// serve the one-by-one mode, the plural ones the all-at-once mode.
void Layer::onTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}
void Layer::onTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::onTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}

void Layer::setTouchEnabled(bool enabled) {
    // Repeating the current state does nothing, so a second enable cannot register a second
    // listener.
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled) {
        _eventDispatcher->removeEventListener(_touchListener);
        // Must be cleared, or the next enable would stop at the null check below and register
        // nothing.
        _touchListener = nullptr;
        return;
    }
    if (_touchListener != nullptr) {
        return;
    }
    // The handlers are called through the table, so a screen's overrides receive them.
    if (_touchMode == Touch::DispatchMode::ONE_BY_ONE) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Swallowing applies to this mode alone; the all-at-once listener below never reads the
        // setting.
        listener->setSwallowTouches(_swallowsTouches);
        // The lambdas hold a bare pointer to the layer and do not retain it, so the listener must
        // not be called once the layer is gone. This one also passes the handler's answer back to
        // the dispatcher.
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        _touchListener = listener;
    } else {
        auto* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        _touchListener = listener;
    }
    // Registered last, when all its handlers are in place, and tied to this layer as its node.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(Touch::DispatchMode mode) {
    if (mode == _touchMode) {
        return;
    }
    _touchMode = mode;
    // While touch is off, the mode is just stored and takes effect at the next enable.
    if (_touchEnabled) {
        // Off and then on, because setTouchEnabled(true) alone would return at once with the flag
        // already true. Going from one-by-one to all-at-once, the first call removes the old
        // listener and the second builds one of the other kind.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (swallowsTouches == _swallowsTouches) {
        return;
    }
    _swallowsTouches = swallowsTouches;
    // The same off-and-on rebuild as for the mode. In all-at-once mode the new listener behaves
    // like the old one, as swallowing is not used there.
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// Accelerometer

void Layer::onAcceleration(Acceleration* /*acceleration*/, Event* /*event*/) {}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The device's accelerometer is switched with the listener once the platform has one.
    _eventDispatcher->removeEventListener(_accelerationListener);
    // Cleared in both directions, so after a disable no pointer to the removed listener is left
    // behind.
    _accelerationListener = nullptr;
    if (enabled) {
        _accelerationListener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
    }
}

void Layer::setAccelerometerInterval(double /*interval*/) {
    // Passed to the device's accelerometer once the platform has one.
}

// Keyboard

void Layer::onKeyPressed(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}
void Layer::onKeyReleased(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}

// Follows the accelerometer's pattern: drop the current listener first, then build a new one only
// when enabling.
void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) {
        return;
    }
    _keyboardEnabled = enabled;
    _eventDispatcher->removeEventListener(_keyboardListener);
    _keyboardListener = nullptr;
    if (enabled) {
        auto* listener = EventListenerKeyboard::create();
        listener->onKeyPressed = [this](EventKeyboard::KeyCode keyCode, Event* event) { onKeyPressed(keyCode, event); };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode keyCode, Event* event) {
            onKeyReleased(keyCode, event);
        };
        _keyboardListener = listener;
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_keyboardListener, this);
    }
}

// Keypad and keyboard share one flag and one listener, so turning either off turns off both.
void Layer::setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }

}  // namespace kumo
