/*
 * Gives wall-clock and steady time, read either from the system or from virtual values that move
 * only when told to. The virtual wall time and steady time advance together through
 * `addVirtualLocked`, while `setVirtualTime` jumps the wall time alone. A mutex guards the mode
 * and the virtual values; it is not recursive, so methods that lock must not call each other while
 * holding it. `VirtualClockScope` switches the shared clock to virtual time for its lifetime.
 */
#include "kumo/platform/host/Clock.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace host {

namespace {

constexpr int64_t kNanosPerSecond = 1000000000;

bool readSystem(clockid_t id, int64_t* nanoseconds) {
    timespec ts{};
    if (clock_gettime(id, &ts) != 0) {
        return false;
    }
    *nanoseconds = static_cast<int64_t>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
    return true;
}

// Division that rounds towards minus infinity, so times before 1970 keep a
// non-negative fraction of a second.
int64_t floorDiv(int64_t a, int64_t b) {
    // C++ division truncates towards zero, so a negative inexact quotient is lowered by one. One
    // nanosecond before 1970, -1 / 1000000000 gives 0 and then -1; `timeOfDay` turns that into
    // second -1 and microsecond 999999.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

}  // namespace

Clock::Clock() = default;

Clock::Clock(Mode mode) { setMode(mode); }

Clock& Clock::current() {
    static Clock clock;
    return clock;
}

Clock::Mode Clock::mode() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _mode;
}

void Clock::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Asking for virtual mode again must not restart the virtual time, so an unchanged mode leaves
    // everything as it is.
    if (mode == _mode) {
        return;
    }
    // Virtual time starts from the present wall time, or from 0 if that cannot be read, and steady
    // time from 0.
    if (mode == Mode::Virtual) {
        int64_t now = 0;
        readSystem(CLOCK_REALTIME, &now);
        _virtualNanoseconds = now;
        _virtualSteady = 0;
        _carry = 0;
        _carryDenominator = 1;
    }
    _mode = mode;
}

int64_t Clock::nanosecondsSinceEpoch() const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_mode == Mode::Virtual) {
        return _virtualNanoseconds;
    }
    int64_t now = 0;
    return readSystem(CLOCK_REALTIME, &now) ? now : 0;
}

bool Clock::timeOfDay(TimeOfDay* out) const {
    if (out == nullptr) {
        return false;
    }
    int64_t now = 0;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_mode == Mode::Virtual) {
            now = _virtualNanoseconds;
        } else if (!readSystem(CLOCK_REALTIME, &now)) {
            return false;
        }
    }
    out->seconds = floorDiv(now, kNanosPerSecond);
    out->microseconds = (now - out->seconds * kNanosPerSecond) / 1000;
    return true;
}

int64_t Clock::secondsSinceEpoch() const {
    TimeOfDay now;
    return timeOfDay(&now) ? now.seconds : -1;
}

int64_t Clock::steadyNanoseconds() const {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_mode == Mode::Virtual) {
        return _virtualSteady;
    }
    int64_t now = 0;
    return readSystem(CLOCK_MONOTONIC, &now) ? now : 0;
}

bool Clock::setVirtualTime(int64_t nanosecondsSinceEpoch) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_mode != Mode::Virtual) {
        return false;
    }
    _virtualNanoseconds = nanosecondsSinceEpoch;
    // The owed fraction belonged to the old time. The steady time is left alone, so a jump of the
    // wall time, even backwards, does not disturb measured intervals.
    _carry = 0;
    return true;
}

bool Clock::setVirtualTime(const TimeOfDay& time) {
    // This is 9223372035: one second below the largest whole second that fits, which leaves room
    // for the microseconds added below.
    constexpr int64_t kMaxSeconds = std::numeric_limits<int64_t>::max() / kNanosPerSecond - 1;
    if (time.seconds > kMaxSeconds || time.seconds < -kMaxSeconds || time.microseconds < 0 ||
        time.microseconds >= 1000000) {
        return false;
    }
    return setVirtualTime(time.seconds * kNanosPerSecond + time.microseconds * 1000);
}

// The caller holds the mutex. Both sums are worked out before either is stored, so an overflow in
// one leaves both times unchanged.
bool Clock::addVirtualLocked(int64_t nanoseconds) {
    if (_mode != Mode::Virtual || nanoseconds < 0) {
        return false;
    }
    int64_t time = 0;
    int64_t steady = 0;
    if (__builtin_add_overflow(_virtualNanoseconds, nanoseconds, &time) ||
        __builtin_add_overflow(_virtualSteady, nanoseconds, &steady)) {
        return false;
    }
    _virtualNanoseconds = time;
    _virtualSteady = steady;
    return true;
}

bool Clock::advance(std::chrono::nanoseconds step) {
    std::lock_guard<std::mutex> lock(_mutex);
    return addVirtualLocked(step.count());
}

bool Clock::advanceFraction(int64_t numerator, int64_t denominator) {
    if (numerator < 0 || denominator < 1) {
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    if (_mode != Mode::Virtual) {
        return false;
    }
    if (denominator != _carryDenominator) {
        // A new step size: what is owed from the old one is below a nanosecond; drop it.
        _carry = 0;
        _carryDenominator = denominator;
    }
    // The remainder of each step is carried into the next, so repeated fractions do not drift.
    // Steps of 1/60 second give 16666666 ns (40 carried), 16666667 (20 carried) and 16666667 (0
    // carried): exactly 50 ms after three. The product needs 128 bits, since a numerator above
    // about 9.2 billion would overflow 64.
    const __int128 total = static_cast<__int128>(numerator) * kNanosPerSecond + _carry;
    const __int128 whole = total / denominator;
    if (whole > std::numeric_limits<int64_t>::max()) {
        return false;
    }
    if (!addVirtualLocked(static_cast<int64_t>(whole))) {
        return false;
    }
    // Stored only once the time has moved, so a refused step does not change what is owed by a
    // fraction that was never added.
    _carry = static_cast<int64_t>(total % denominator);
    return true;
}

bool Clock::advanceSeconds(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) {
        return false;
    }
    // Rounds to the nearest nanosecond and carries nothing over, so many small steps can drift
    // where `advanceFraction` would not.
    const double nanos = std::round(seconds * static_cast<double>(kNanosPerSecond));
    // 2^63 is the first double past the int64 range.
    if (nanos >= 9223372036854775808.0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    return addVirtualLocked(static_cast<int64_t>(nanos));
}

// Mode and time are saved before the switch. If the clock is already virtual, `setMode` does
// nothing and only the wall time jumps.
VirtualClockScope::VirtualClockScope(int64_t nanosecondsSinceEpoch)
    : _previousMode(Clock::current().mode()), _previousTime(Clock::current().nanosecondsSinceEpoch()) {
    Clock::current().setMode(Clock::Mode::Virtual);
    Clock::current().setVirtualTime(nanosecondsSinceEpoch);
}

VirtualClockScope::~VirtualClockScope() {
    Clock& clock = Clock::current();
    // The saved wall time returns, dropping what passed inside the scope, but the steady time
    // keeps its advances. Nested scopes must end in reverse order for each to restore the right
    // state.
    if (_previousMode == Clock::Mode::Virtual) {
        clock.setVirtualTime(_previousTime);
    } else {
        clock.setMode(Clock::Mode::Real);
    }
}

}  // namespace host
