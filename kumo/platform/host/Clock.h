#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace host {

/// A time of day as gettimeofday gives it: whole seconds since the Unix epoch and the
/// microseconds into that second (always 0 to 999,999, also before 1970).
struct TimeOfDay {
    int64_t seconds = 0;
    int64_t microseconds = 0;
};

/// The program's one source of time. A real clock reads the system clock; a virtual clock
/// stands still until it is advanced (by the display link, 1/60 s per refresh, or by a
/// test), which makes frame timing, timers and time away exact and fast to test.
///
/// Nothing else in the program reads the system time: code asks `Clock::current()`.
/// All operations are safe from any thread.
class Clock {
public:
    enum class Mode { Real, Virtual };

    /// A real clock.
    Clock();
    /// A clock of the given mode; a virtual one starts at the system time of now.
    explicit Clock(Mode mode);
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;

    /// The process-wide clock. It starts real; the command line or a test makes it virtual.
    static Clock& current();

    Mode mode() const;
    bool isVirtual() const { return mode() == Mode::Virtual; }
    /// Switching to virtual starts the virtual time at the reading of now, so time goes on
    /// without a jump; switching to real forgets the virtual time.
    void setMode(Mode mode);

    /// What gettimeofday answers. False (and `out` left as it was) when the time cannot
    /// be read or `out` is null.
    bool timeOfDay(TimeOfDay* out) const;
    /// What time() answers: whole seconds since the epoch, rounded down; -1 when the time
    /// cannot be read.
    int64_t secondsSinceEpoch() const;
    /// Nanoseconds since the epoch; 0 when the time cannot be read.
    int64_t nanosecondsSinceEpoch() const;
    /// A reading that never goes backwards, for pacing and measuring intervals: the
    /// system's monotonic clock, or for a virtual clock the sum of all advances.
    int64_t steadyNanoseconds() const;

    // Driving a virtual clock. A real clock ignores these and answers false.

    /// Sets the virtual time of day; it may go backwards, as a system clock can.
    bool setVirtualTime(int64_t nanosecondsSinceEpoch);
    bool setVirtualTime(const TimeOfDay& time);
    /// Moves the virtual time forward. False for a negative step or one that overflows.
    bool advance(std::chrono::nanoseconds step);
    /// Moves the virtual time forward by numerator / denominator seconds, carrying the
    /// part below a nanosecond so that 60 steps of 1/60 s make exactly one second.
    /// False for a negative numerator or a denominator below 1.
    bool advanceFraction(int64_t numerator, int64_t denominator);
    /// Moves the virtual time forward by a number of seconds, rounded to nanoseconds.
    /// False for a negative, infinite or not-a-number step.
    bool advanceSeconds(double seconds);

private:
    bool addVirtualLocked(int64_t nanoseconds);

    mutable std::mutex _mutex;
    Mode _mode = Mode::Real;
    int64_t _virtualNanoseconds = 0;  // since the epoch
    int64_t _virtualSteady = 0;       // sum of the advances
    // Part of a nanosecond still owed by advanceFraction, in units of 1 / _carryDenominator.
    int64_t _carry = 0;
    int64_t _carryDenominator = 1;
};

/// Makes the process-wide clock virtual at a given time for its lifetime and then puts
/// back the mode (and virtual time) it had. For tests.
class VirtualClockScope {
public:
    explicit VirtualClockScope(int64_t nanosecondsSinceEpoch);
    ~VirtualClockScope();
    VirtualClockScope(const VirtualClockScope&) = delete;
    VirtualClockScope& operator=(const VirtualClockScope&) = delete;

    Clock& clock() { return Clock::current(); }

private:
    Clock::Mode _previousMode;
    int64_t _previousTime;
};

}  // namespace host
