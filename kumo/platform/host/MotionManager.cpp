/*
 * Holds the accelerometer handler and settings, and calls the handler synchronously from
 * deliver(), with no timer or thread; the interval is only stored and logged.
 */
#include "kumo/platform/host/MotionManager.h"

#include "kumo/platform/host/HostLog.h"

#include <utility>

namespace host {

void MotionManager::startAccelerometerUpdates(Handler handler) {
    _handler = std::move(handler);
    _active = true;
    // A restart without a stop counts too, and its handler replaces the earlier one.
    ++_startCount;
    host::log("MotionManager: accelerometer updates started (interval %g s; no sensor here)", _interval);
}

void MotionManager::stopAccelerometerUpdates() {
    if (_active) {
        host::log("MotionManager: accelerometer updates stopped");
    }
    _active = false;
    _handler = nullptr;
}

void MotionManager::setAccelerometerUpdateInterval(double seconds) {
    _interval = seconds;
    host::log("MotionManager: accelerometer update interval %g s", seconds);
}

bool MotionManager::deliver(const AccelerometerData* sample) {
    // Updates started with an empty handler are active, yet deliver() returns false for them.
    if (!_active || !_handler) {
        return false;
    }
    // A copy: the handler may stop the updates, which drops the stored one.
    Handler handler = _handler;
    handler(sample);
    return true;
}

}  // namespace host
