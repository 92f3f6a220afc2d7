#pragma once

#include "kumo/foundation/Timer.h"

namespace kumo {

/// A member function of a timer's target that receives the time that made the timer fire.
using SEL_SCHEDULE = void (Ref::*)(float);

/// A timer that calls a member function on its target. The target is not retained: it
/// must unschedule its timers before it goes away.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector();
    ~TimerTargetSelector() override;

    /// Sets the timer up for the target's selector; always succeeds.
    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    /// Calls the selector on the target with the elapsed time, when both are set.
    void trigger() override;
    /// Asks the scheduler to unschedule this selector of the target.
    void cancel() override;

private:
    Ref* _target = nullptr;
    SEL_SCHEDULE _selector = nullptr;
};

}  // namespace kumo
