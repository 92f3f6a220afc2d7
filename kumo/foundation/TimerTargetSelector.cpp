/*
 * Binds the timing inherited from Timer to a member function of a target. Timer::update calls
 * trigger when a period is due, and cancel once the repeats are used up.
 */
#include "kumo/foundation/TimerTargetSelector.h"

#include "kumo/foundation/Scheduler.h"

namespace kumo {

TimerTargetSelector::TimerTargetSelector() = default;

TimerTargetSelector::~TimerTargetSelector() = default;

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    // _elapsed still includes the period here, since Timer subtracts it after this returns.
    if (_target != nullptr && _selector != nullptr) {
        (_target->*_selector)(_elapsed);
    }
}

void TimerTargetSelector::cancel() {
    if (_scheduler != nullptr) {
        _scheduler->unschedule(_selector, _target);
    }
}

}  // namespace kumo
