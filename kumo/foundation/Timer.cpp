#include "kumo/foundation/Timer.h"

namespace kumo {

Timer::Timer() = default;

Timer::~Timer() = default;

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = delay > 0.0f;
    _repeat = repeat;
    _runForever = repeat == KM_REPEAT_FOREVER;
    _timesExecuted = 0;
}

void Timer::consumePeriod(float period) {
    // A period of 0 (every frame) has nothing to carry: keep the next firing's time
    // the frame's own delta.
    _elapsed = period > 0.0f ? _elapsed - period : 0.0f;
}

void Timer::update(float dt) {
    if (_elapsed == -1.0f) {
        // The tick of scheduling: start the clock, count nothing.
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger();
            if (_unscheduled) {
                return;
            }
            consumePeriod(_interval);
        }
        return;
    }

    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            if (_unscheduled) {
                return;
            }
            consumePeriod(_delay);
            _timesExecuted += 1;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        if (_unscheduled) {
            return;
        }
        consumePeriod(_interval);
        _timesExecuted += 1;
    }

    if (!_runForever && _timesExecuted > _repeat) {
        cancel();
    }
}

}  // namespace kumo
