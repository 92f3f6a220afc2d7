/*
 * Turns display link ticks into frames: starting records the time, clears the stop flag and passes
 * the interval to the application, and each tick then purges, skips or draws. Stopping merely sets
 * a flag, so ticks may still arrive.
 */
#include "kumo/foundation/DisplayLinkDirector.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/Application.h"

namespace kumo {

DisplayLinkDirector::DisplayLinkDirector() = default;

DisplayLinkDirector::~DisplayLinkDirector() = default;

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    // While stopped, the interval is just stored; the next start hands it on.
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
    // Programs without an application object (tools, tests) have no display link to tell.
    if (Application* application = Application::getInstance()) {
        application->setAnimationInterval(_animationInterval);
    }
    _nextDeltaTimeZero = true;
}

void DisplayLinkDirector::mainLoop() {
    if (_purgeDirectorInNextLoop) {
        // Cleared first, so one request purges once.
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
