#pragma once

#include "kumo/foundation/Ref.h"

#include <cstdint>

namespace kumo {

class Scheduler;

/// The repeat count of a timer that never stops by itself (one less than the largest
/// unsigned 32-bit value).
constexpr unsigned int KM_REPEAT_FOREVER = 0xFFFFFFFEu;

/// A timer the scheduler steps once per frame: it fires after an optional initial delay,
/// then every interval, repeat + 1 times in all (or forever).
///
/// Time left over when a timer fires carries into the next period, so a timer keeps its
/// rate whatever the frame lengths (a 0.05 s timer at 60 frames a second fires 20 times a
/// second, not 15 to 20 by frame jitter).
class Timer : public Ref {
public:
    ~Timer() override;

    /// Fires the timer's callback.
    virtual void trigger() = 0;
    /// Removes the timer from its scheduler.
    virtual void cancel() = 0;

    /// Arms the timer: the first update after this only starts the clock.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    /// One step with the (already scaled) frame delta.
    void update(float dt);

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

    /// Time accumulated towards the next firing; -1 until the first update. While the
    /// callback runs it is the time that made the timer fire (at least the interval or
    /// the delay).
    float getElapsed() const { return _elapsed; }
    unsigned int getTimesExecuted() const { return _timesExecuted; }
    unsigned int getRepeat() const { return _repeat; }
    float getDelay() const { return _delay; }
    bool isRunForever() const { return _runForever; }

protected:
    Timer();

    Scheduler* _scheduler = nullptr;  // not retained: the scheduler owns its timers
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    std::uint32_t _timesExecuted = 0;
    std::uint32_t _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;

private:
    friend class Scheduler;

    /// Takes one period off the accumulated time, keeping the remainder.
    void consumePeriod(float period);

    // Set by the scheduler when it lets go of the timer, possibly while the timer is
    // being stepped: the step then ends without touching the timer's schedule again.
    bool _unscheduled = false;
};

}  // namespace kumo
