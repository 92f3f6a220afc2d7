/*
 * Feeds accelerometer samples to the engine as events. Enabling hands the motion manager a
 * callback into accelerometer, which copies the sample into one reused Acceleration, remaps x and
 * y for the status bar orientation and dispatches the result before returning. The z axis and the
 * timestamp pass through unchanged.
 */
#include "kumo/platform/ios/KMAccelerometerDispatcher.h"

#include "kumo/foundation/Acceleration.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventAcceleration.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/platform/host/InterfaceOrientation.h"
#include "kumo/platform/host/MotionManager.h"
#include "kumo/platform/ios/PlatformAssert.h"

namespace kumo {

namespace {
KMAccelerometerDispatcher* s_sharedDispatcher = nullptr;
}

KMAccelerometerDispatcher* KMAccelerometerDispatcher::sharedAccelerometerDispather() {
    if (s_sharedDispatcher == nullptr) {
        s_sharedDispatcher = new KMAccelerometerDispatcher();
    }
    return s_sharedDispatcher;
}

KMAccelerometerDispatcher::KMAccelerometerDispatcher()
    : _acceleration(new Acceleration()), _motionManager(std::make_unique<host::MotionManager>()) {}

KMAccelerometerDispatcher::~KMAccelerometerDispatcher() {
    if (s_sharedDispatcher == this) {
        s_sharedDispatcher = nullptr;
    }
    // The update callback captures this dispatcher, so updates stop before the acceleration it
    // writes to is released.
    _motionManager->stopAccelerometerUpdates();
    _acceleration->release();
}

void KMAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) {
    if (isEnabled) {
        _motionManager->startAccelerometerUpdates(
            [this](const host::AccelerometerData* data) { accelerometer(data); });
    } else {
        _motionManager->stopAccelerometerUpdates();
    }
}

void KMAccelerometerDispatcher::setAccelerometerInterval(float interval) {
    _motionManager->setAccelerometerUpdateInterval(static_cast<double>(interval));
}

void KMAccelerometerDispatcher::accelerometer(const host::AccelerometerData* data) {
    _acceleration->x = data != nullptr ? data->x : 0.0;
    _acceleration->y = data != nullptr ? data->y : 0.0;
    _acceleration->z = data != nullptr ? data->z : 0.0;
    _acceleration->timestamp = data != nullptr ? data->timestamp : 0.0;

    // The raw values are copied first, because the cases below overwrite x and y while still
    // needing both.
    const double x = _acceleration->x;
    const double y = _acceleration->y;
    switch (host::InterfaceOrientation::statusBarOrientation()) {
        case host::InterfaceOrientation::kPortrait:
            break;
        case host::InterfaceOrientation::kPortraitUpsideDown:
            _acceleration->x = -y;
            _acceleration->y = -x;
            break;
        case host::InterfaceOrientation::kLandscapeRight:
            // A quarter turn swaps the axes and negates one: a raw sample of x 0.1, y -0.9 becomes
            // x 0.9, y 0.1 here, and x -0.9, y -0.1 in landscape left.
            _acceleration->x = -y;
            _acceleration->y = x;
            break;
        case host::InterfaceOrientation::kLandscapeLeft:
            _acceleration->x = y;
            _acceleration->y = -x;
            break;
        default:
            KM_PLATFORM_ASSERT(false, "unknow orientation");
    }

    // The event lives on the stack, so a listener must not keep a pointer to it after
    // dispatchEvent returns.
    EventAcceleration event(*_acceleration);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

}  // namespace kumo
