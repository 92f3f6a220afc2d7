#include "kumo/foundation/DisplayLinkDirector.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"

namespace kumo {

DisplayLinkDirector::DisplayLinkDirector() = default;

DisplayLinkDirector::~DisplayLinkDirector() = default;

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

void DisplayLinkDirector::stopAnimation() { _invalid = true; }

void DisplayLinkDirector::startAnimation() {
    host::TimeOfDay now;
    if (host::Clock::current().timeOfDay(&now)) {
        _lastUpdate = now;
    }
    _invalid = false;
    // The application hands the interval to the display link once it exists.
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        purgeDirector();
        return;
    }
    if (_invalid) {
        return;
    }
    drawScene();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace kumo
