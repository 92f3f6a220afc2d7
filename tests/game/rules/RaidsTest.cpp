/*
 * Checks the life of a raid through the values it leaves in the store: begin numbers and dates it,
 * lose records the defeat and sets the wait for the next one, armNext works out what is left of
 * that wait, and remainingOfRunning what is left of the raid itself. Time comes from a virtual
 * clock that the tests move by hand. The key raid_schedule holds the moment a span is counted
 * from, and raid_schedule_time the length of the wait.
 */
#include "game/GameFixture.h"

#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "kumo/platform/host/Clock.h"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::int64_t kNow = 1715340615;  // 2024-05-10 11:30:15 UTC

// Local time is UTC while a test runs, so that the recorded dates are known.
class RaidsTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The value is copied into a string before setenv below, which may invalidate the pointer
        // getenv returned.
        if (const char* tz = std::getenv("TZ")) {
            savedTz = tz;
        }
        setenv("TZ", "UTC", 1);
        // The C library keeps its own copy of the zone, and tzset makes it read the changed
        // variable.
        tzset();
    }
    void TearDown() override {
        if (savedTz) {
            setenv("TZ", savedTz->c_str(), 1);
        } else {
            // An unset variable is not the same as an empty one, so it is removed again rather
            // than set to nothing.
            unsetenv("TZ");
        }
        tzset();
        GameFixture::TearDown();
    }

    // As a member the clock is in place before SetUp runs and stays until after TearDown.
    host::VirtualClockScope clock{kNow * 1000000000LL};
    std::optional<std::string> savedTz;
};

TEST_F(RaidsTest, ARaidStartsWithTheNextNumberAndItsDate) {
    store()->setIntegerForKey("raid_count", 3);
    EXPECT_EQ(Raids::begin(), 4);
    EXPECT_TRUE(store()->getBoolForKey("raid_now", false));
    EXPECT_EQ(store()->getIntegerForKey("raid_count", 0), 4);
    EXPECT_EQ(store()->getStringForKey("raid_datetime_04"), "05/10 11:30");
}

TEST_F(RaidsTest, ALostRaidIsRecordedAndTheNextComesIn240Seconds) {
    Raids::begin();
    clock.clock().advanceSeconds(60);
    store()->setBoolForKey("tab_batch_home", true);
    EXPECT_EQ(Raids::lose(), 1);
    // The defaults here are the opposite of the expected values, so a missing key would fail the
    // check.
    EXPECT_FALSE(store()->getBoolForKey("raid_now", true));
    EXPECT_FALSE(store()->getBoolForKey("tab_batch_home", true));
    EXPECT_EQ(store()->getIntegerForKey("beat_off_pattern_01", 0), Raids::kLost);
    EXPECT_EQ(SaveData::readTime("raid_schedule"), kNow + 60);
    EXPECT_EQ(store()->getIntegerForKey("raid_schedule_time", 0), 240);

    clock.clock().advanceSeconds(100);
    // Due at 60 + 240 = 300 s and now at 160 s, so 140 s remain. Both keys are rewritten together,
    // the start to now and the length to the rest, which keeps the due time the same if armNext is
    // called again.
    EXPECT_DOUBLE_EQ(Raids::armNext(), 140);
    EXPECT_EQ(SaveData::readTime("raid_schedule"), kNow + 160);
    EXPECT_EQ(store()->getIntegerForKey("raid_schedule_time", 0), 140);
}

TEST_F(RaidsTest, ASchedulePastStartsTheRaidAtOnceAndKeepsTheNegativeRest) {
    SaveData::writeTime("raid_schedule", kNow - 500);
    store()->setIntegerForKey("raid_schedule_time", 240);
    // Due 500 s ago plus 240 s is 260 s in the past.
    EXPECT_DOUBLE_EQ(Raids::armNext(), -260);
    EXPECT_EQ(store()->getIntegerForKey("raid_schedule_time", 0), -260);
}

// A schedule far ahead (a damaged save) brings the next raid back to the interval; one far
// behind starts it at once. Neither overflows on its way.
TEST_F(RaidsTest, AScheduleFarAheadOrBehindIsHeldToTheInterval) {
    struct Case {
        std::int64_t schedule;
        int seconds;
        double remaining;
    };
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // Past the top the result is cut to 240. At the bottom it stops at the smallest int, so that
    // it still fits the integer key it is stored under. The case of 100 + 40 s lies between the
    // limits and passes unchanged.
    for (const Case& c : {Case{kMax - 5, 240, 240.0}, Case{kMax, 2147483647, 240.0}, Case{kNow + 3600, 0, 240.0},
                          Case{kNow + 100, 40, 140.0}, Case{kMin, 240, -2147483648.0},
                          Case{kMin + 1, -2147483647 - 1, -2147483648.0}}) {
        SaveData::writeTime("raid_schedule", c.schedule);
        store()->setIntegerForKey("raid_schedule_time", c.seconds);
        EXPECT_DOUBLE_EQ(Raids::armNext(), c.remaining) << c.schedule << " + " << c.seconds;
        EXPECT_EQ(SaveData::readTime("raid_schedule"), kNow);
        EXPECT_EQ(store()->getIntegerForKey("raid_schedule_time", 0), static_cast<int>(c.remaining));
    }
}

TEST_F(RaidsTest, TheRaidNumberDoesNotWrap) {
    store()->setIntegerForKey("raid_count", std::numeric_limits<int>::max());
    // At the largest int the number stays where it is, since one more would overflow.
    EXPECT_EQ(Raids::begin(), std::numeric_limits<int>::max());
}

TEST_F(RaidsTest, ARunningRaidKeepsItsSixtySeconds) {
    Raids::begin();
    clock.clock().advanceSeconds(45);
    EXPECT_DOUBLE_EQ(Raids::remainingOfRunning(), 15);
    clock.clock().advanceSeconds(30);
    // 75 s after the start the rest is 0, not -15.
    EXPECT_DOUBLE_EQ(Raids::remainingOfRunning(), 0);
    clock.clock().setVirtualTime((kNow - 3600) * 1000000000LL);
    EXPECT_DOUBLE_EQ(Raids::remainingOfRunning(), 60) << "a clock set back gives no more than the raid's 60 s";
    // A start time of 0 gives the full minute, although counting from 1970 would leave nothing.
    SaveData::writeTime("raid_schedule", 0);
    EXPECT_DOUBLE_EQ(Raids::remainingOfRunning(), 60);
}

}  // namespace
