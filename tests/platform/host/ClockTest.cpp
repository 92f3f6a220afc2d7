/*
 * Pins down how the clock behaves in its two modes. In real mode it must follow the system clock
 * and refuse to be driven; in virtual mode time moves only when a test sets or advances it. Wall
 * time may be set to any point, while steady time counts only what was advanced. Most tests build
 * their own clock, set a start and compare exact nanoseconds, and the last goes through the shared
 * current clock that a scope swaps.
 */
#include "kumo/platform/host/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using host::Clock;
using host::TimeOfDay;

constexpr int64_t kSecond = 1000000000;

TEST(Clock, RealClockFollowsTheSystemAndRefusesToBeDriven) {
    Clock clock;
    EXPECT_FALSE(clock.isVirtual());
    // std::time reads the coarse clock, which may lag a tick behind the one
    // the clock reads; the system clock reads the same source.
    const auto wallSeconds = [] {
        return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
    };
    // The clock's reading is bracketed by two system readings, so the check holds even when a
    // second ticks over between the calls.
    const int64_t before = wallSeconds();
    const int64_t now = clock.secondsSinceEpoch();
    const int64_t after = wallSeconds();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    TimeOfDay tod;
    ASSERT_TRUE(clock.timeOfDay(&tod));
    EXPECT_GE(tod.microseconds, 0);
    EXPECT_LT(tod.microseconds, 1000000);
    EXPECT_FALSE(clock.advance(std::chrono::seconds(5)));
    EXPECT_FALSE(clock.setVirtualTime(0));
    EXPECT_FALSE(clock.timeOfDay(nullptr));
}

TEST(Clock, VirtualClockStandsStillUntilAdvanced) {
    Clock clock(Clock::Mode::Virtual);
    ASSERT_TRUE(clock.setVirtualTime(1700000000 * kSecond + 250000000));
    TimeOfDay tod;
    ASSERT_TRUE(clock.timeOfDay(&tod));
    EXPECT_EQ(tod.seconds, 1700000000);
    EXPECT_EQ(tod.microseconds, 250000);
    EXPECT_EQ(clock.secondsSinceEpoch(), 1700000000);

    // 250 ms plus 800 ms is 1050 ms, so one second carries over and 50,000 microseconds remain.
    // The steady reading is 800 ms alone, because setting the time does not count as time passed.
    ASSERT_TRUE(clock.advance(std::chrono::milliseconds(800)));
    ASSERT_TRUE(clock.timeOfDay(&tod));
    EXPECT_EQ(tod.seconds, 1700000001);
    EXPECT_EQ(tod.microseconds, 50000);
    EXPECT_EQ(clock.steadyNanoseconds(), 800000000);
}

TEST(Clock, SixtyRefreshesMakeExactlyOneSecond) {
    Clock clock(Clock::Mode::Virtual);
    clock.setVirtualTime(0);
    // One sixtieth of a second is 16,666,666.67 ns. Dropping the fraction at each of the 6000
    // steps would end about 4000 ns short of 100 seconds, so the clock has to carry the remainder
    // from step to step.
    for (int i = 0; i < 60 * 100; ++i) {
        ASSERT_TRUE(clock.advanceFraction(1, 60));
    }
    EXPECT_EQ(clock.nanosecondsSinceEpoch(), 100 * kSecond);
    EXPECT_EQ(clock.steadyNanoseconds(), 100 * kSecond);
}

TEST(Clock, FrameDeltasFromTimeOfDayAddUpWithoutDrift) {
    // What a frame loop computes from two readings, in microseconds.
    Clock clock(Clock::Mode::Virtual);
    clock.setVirtualTime(1000 * kSecond);
    TimeOfDay last;
    clock.timeOfDay(&last);
    int64_t total = 0;
    for (int frame = 0; frame < 600; ++frame) {
        clock.advanceFraction(1, 60);
        TimeOfDay now;
        clock.timeOfDay(&now);
        // The seconds must be part of the difference because the microseconds fall back at each
        // new second: from 1000 s 983,333 to 1001 s 0 gives 1,000,000 - 983,333 = 16,667.
        const int64_t delta = (now.seconds - last.seconds) * 1000000 + (now.microseconds - last.microseconds);
        EXPECT_GE(delta, 16666);
        EXPECT_LE(delta, 16667);
        total += delta;
        last = now;
    }
    EXPECT_EQ(total, 10 * 1000000);
}

TEST(Clock, VirtualTimeMayJumpBackwardsButSteadyTimeNever) {
    Clock clock(Clock::Mode::Virtual);
    clock.setVirtualTime(500 * kSecond);
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(clock.setVirtualTime(100 * kSecond));
    EXPECT_EQ(clock.secondsSinceEpoch(), 100);
    EXPECT_EQ(clock.steadyNanoseconds(), 2 * kSecond);
}

TEST(Clock, TimesBeforeTheEpochKeepAPositiveFraction) {
    Clock clock(Clock::Mode::Virtual);
    // A quarter second before the epoch is -1 s plus 750,000 microseconds: the seconds round down,
    // not toward zero, so the fraction stays positive. The other way round, -3 s plus half a
    // second is -2.5 s.
    clock.setVirtualTime(-kSecond / 4);
    TimeOfDay tod;
    ASSERT_TRUE(clock.timeOfDay(&tod));
    EXPECT_EQ(tod.seconds, -1);
    EXPECT_EQ(tod.microseconds, 750000);
    ASSERT_TRUE(clock.setVirtualTime(TimeOfDay{-3, 500000}));
    EXPECT_EQ(clock.nanosecondsSinceEpoch(), -2 * kSecond - kSecond / 2);
}

TEST(Clock, RefusesBadSteps) {
    struct Case {
        const char* name;
        bool (*step)(Clock&);
    };
    const Case cases[] = {
        {"negative duration", [](Clock& c) { return c.advance(std::chrono::nanoseconds(-1)); }},
        {"negative fraction", [](Clock& c) { return c.advanceFraction(-1, 60); }},
        {"zero denominator", [](Clock& c) { return c.advanceFraction(1, 0); }},
        {"negative seconds", [](Clock& c) { return c.advanceSeconds(-0.5); }},
        {"not a number", [](Clock& c) { return c.advanceSeconds(std::nan("")); }},
        {"infinite", [](Clock& c) { return c.advanceSeconds(HUGE_VAL); }},
        {"past the range", [](Clock& c) { return c.advanceSeconds(1e300); }},
        {"overflowing", [](Clock& c) { return c.advance(std::chrono::nanoseconds(INT64_MAX)); }},
        {"microseconds out of range", [](Clock& c) { return c.setVirtualTime(TimeOfDay{5, 1000000}); }},
    };
    for (const Case& c : cases) {
        Clock clock(Clock::Mode::Virtual);
        // The start of 10 s matters to the overflow case: INT64_MAX nanoseconds added to zero
        // would still fit. It also gives a known value to show that a refused step changes
        // nothing.
        clock.setVirtualTime(10 * kSecond);
        EXPECT_FALSE(c.step(clock)) << c.name;
        EXPECT_EQ(clock.nanosecondsSinceEpoch(), 10 * kSecond) << c.name;
    }
}

TEST(Clock, SwitchingToVirtualContinuesFromNow) {
    Clock clock;
    const int64_t before = clock.nanosecondsSinceEpoch();
    clock.setMode(Clock::Mode::Virtual);
    const int64_t start = clock.nanosecondsSinceEpoch();
    EXPECT_GE(start, before);
    // The five seconds are slack for a slow machine; the switch itself must not jump the time.
    EXPECT_LT(start - before, 5 * kSecond);
    EXPECT_EQ(clock.nanosecondsSinceEpoch(), start);
}

TEST(Clock, ScopeMakesTheCurrentClockVirtualAndRestoresIt) {
    ASSERT_FALSE(Clock::current().isVirtual());
    {
        host::VirtualClockScope scope(42 * kSecond);
        EXPECT_TRUE(Clock::current().isVirtual());
        EXPECT_EQ(Clock::current().secondsSinceEpoch(), 42);
        scope.clock().advanceSeconds(1.5);
        EXPECT_EQ(Clock::current().nanosecondsSinceEpoch(), 43 * kSecond + kSecond / 2);
    }
    EXPECT_FALSE(Clock::current().isVirtual());
    EXPECT_GT(Clock::current().secondsSinceEpoch(), 1600000000);
}

}  // namespace
