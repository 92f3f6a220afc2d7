/*
 * Checks what the player finds on coming back after time away. returnAfter sets the number of
 * defenders, moves the virtual clock and calls TimeAway::apply, which pays for the absence at a
 * reduced rate and goes through the raids planned before leaving. The tests then read the
 * counters, raid records and running raid from the store. The leave time in background_time drives
 * it all: apply sets it to 0 when done, so a second absence needs it written again.
 */
#include "game/GameFixture.h"
#include "game/GameTestTables.h"

#include "Classes/rules/GameRandom.h"
#include "Classes/rules/JapanTime.h"
#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "Classes/rules/TimeAway.h"
#include "kumo/platform/host/Clock.h"

#include <limits>
#include <vector>

namespace {

constexpr std::int64_t kLeft = 1715340615;

// Raids planned 2000, 4000 and 6000 s after leaving; a rate of 100 a second, so 3 % of it
// is 2.9999999329447746; 1000 cats now, 5000 in total, 4 raids so far.
class TimeAwayTest : public gametest::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The clock starts at this same moment, so the seconds a test advances are exactly the
        // seconds away.
        SaveData::writeTime("background_time", kLeft);
        const int times[] = {2000, 4000, 6000};
        for (int i = 0; i < 3; ++i) {
            store()->setIntegerForKey(SaveData::numberedKey("raid_notice_time_%02d", i + 1).c_str(), times[i]);
        }
        SaveData::writeDecimal("fecundity", 100.0);
        store()->setStringForKey("current_count", "1000");
        store()->setStringForKey("total_count", "5000");
        store()->setIntegerForKey("raid_count", 4);
        store()->setIntegerForKey("raid_schedule_time", 240);
        store()->setIntegerForKey("class01_count", 3);
        store()->setIntegerForKey("class05_count", 1);
        // Every item draw: 11 of 100 (an item), then the second class with cats (5).
        GameRandom::setSource([this] { return draws[next++ % 2]; });
    }
    void TearDown() override {
        GameRandom::setSource({});
        GameFixture::TearDown();
    }

    double returnAfter(double seconds, int defenders) {
        store()->setIntegerForKey("defense_count", defenders);
        clock.clock().advanceSeconds(seconds);
        // The same small tables serve as both of apply's arguments.
        return TimeAway::apply(tables, tables);
    }
    std::string count(const char* key) { return store()->getStringForKey(key); }
    // The default of -1 tells a key that was never written from a stored 0.
    int integer(const char* key) { return store()->getIntegerForKey(key, -1); }

    host::VirtualClockScope clock{kLeft * 1000000000LL};
    kumo::ValueMap tables = gametest::tinyTables();
    std::uint32_t draws[2] = {10, 1};
    std::size_t next = 0;
};

TEST_F(TimeAwayTest, TenSecondsBeforeAnyRaidPayTenSecondsAtThreePercent) {
    EXPECT_DOUBLE_EQ(returnAfter(10, 0), 29.999999329447746);
    EXPECT_EQ(count("current_count"), "1029.999999");
    EXPECT_EQ(count("total_count"), "5029.999999");
    EXPECT_EQ(integer("raid_count"), 4);
    // The leave time is cleared, which marks the absence as paid.
    EXPECT_EQ(SaveData::readTime("background_time", -1), 0);
}

TEST_F(TimeAwayTest, AnHourWithADefenderRepelsTheFirstRaidAndPaysTheHourOnce) {
    returnAfter(3600, 1);
    // 3600 s at 2.99999993 a second is 10799.999759, on top of the 1000. The raid neither
    // interrupts the pay nor adds to it.
    EXPECT_EQ(count("current_count"), "11799.999759");
    EXPECT_EQ(count("total_count"), "15799.999759");
    EXPECT_EQ(integer("raid_count"), 5);
    EXPECT_EQ(integer("beat_off_pattern_05"), Raids::kRepelledAway);
    // Classes 1 and 5 have cats, so the second of them is class 5.
    EXPECT_EQ(integer("raid_class_item_05"), 5);
    // The record carries the planned time of the raid, 2000 s after leaving, and not the time of
    // return.
    EXPECT_EQ(store()->getStringForKey("raid_datetime_05"), JapanTime::formatDateTime(kLeft + 2000));
    EXPECT_EQ(integer("beat_off_item_count"), 1);
    EXPECT_FALSE(store()->getBoolForKey("raid_now", false));
}

TEST_F(TimeAwayTest, ARaidStillInItsMinuteRunsOnReturn) {
    returnAfter(4030, 0);
    EXPECT_EQ(count("current_count"), "13089.999730");
    EXPECT_EQ(integer("raid_count"), 5) << "raid 1 is long over; raid 2 runs";
    // No outcome is stored yet, because this raid is still running.
    EXPECT_EQ(integer("beat_off_pattern_05"), -1);
    EXPECT_TRUE(store()->getBoolForKey("raid_now", false));
    // The raid is counted from the return and not from its planned start 30 s earlier, so the
    // player gets the full minute.
    EXPECT_EQ(SaveData::readTime("raid_schedule"), kLeft + 4030);
    EXPECT_EQ(integer("raid_schedule_time"), 0);
    EXPECT_DOUBLE_EQ(Raids::remainingOfRunning(), 60);
}

TEST_F(TimeAwayTest, ARaidLostLessThanThreeMinutesAgoIsRecordedWithNoLoss) {
    // Raid 2 was planned 100 s before the return: past its own 60 s, but still within the 180 s.
    returnAfter(4100, 0);
    EXPECT_EQ(count("current_count"), "13299.999725");
    EXPECT_EQ(integer("raid_count"), 5);
    EXPECT_EQ(count("raid_lost_count_05"), "0.000000");
    // The zero is written out as text, and the cats counted above are the full pay for 4100 s.
    EXPECT_EQ(count("raid_lost_total_count"), "0.000000");
    EXPECT_TRUE(store()->getBoolForKey("raid_now", false));
}

TEST_F(TimeAwayTest, ExactlyThreeMinutesAfterARaidEndsTheWalk) {
    // 4180 - 4000 is exactly 180 s, which no longer counts as recent. The raid number therefore
    // stays at 4.
    returnAfter(4180, 0);
    EXPECT_EQ(count("current_count"), "13539.999720");
    EXPECT_EQ(integer("raid_count"), 4);
    EXPECT_FALSE(store()->getBoolForKey("raid_now", false));
}

TEST_F(TimeAwayTest, FiftyThousandSecondsCountAsTenHours) {
    // The absence is cut to 36000 s, worth 107999.997586. All three raids lie within it, and three
    // defenders repel all three.
    returnAfter(50000, 3);
    EXPECT_EQ(count("current_count"), "108999.997586");
    EXPECT_EQ(count("total_count"), "112999.997586");
    EXPECT_EQ(integer("raid_count"), 7);
    for (const char* key : {"beat_off_pattern_05", "beat_off_pattern_06", "beat_off_pattern_07"}) {
        EXPECT_EQ(integer(key), Raids::kRepelledAway) << key;
    }
    EXPECT_EQ(integer("beat_off_item_count"), 3);
}

TEST_F(TimeAwayTest, AnAbsenceIsPaidOnlyOnce) {
    returnAfter(3600, 0);
    const std::string paid = count("current_count");
    clock.clock().advanceSeconds(600);
    // Ten more minutes have passed, but the leave time is 0 since the first call, so nothing is
    // paid.
    EXPECT_EQ(TimeAway::apply(tables, tables), 0);
    EXPECT_EQ(count("current_count"), paid);
}

TEST_F(TimeAwayTest, AClockSetBackCountsAsNoTimeAway) {
    clock.clock().setVirtualTime((kLeft - 7200) * 1000000000LL);
    EXPECT_EQ(TimeAway::apply(tables, tables), 0);
    // Nothing is added, yet the counter is written back, which turns the text 1000 into its
    // six-decimal form.
    EXPECT_EQ(count("current_count"), "1000.000000");
    EXPECT_EQ(integer("raid_count"), 4);
    EXPECT_EQ(SaveData::readTime("background_time", -1), 0);
}

TEST_F(TimeAwayTest, TheRunningBoostIsTakenOutOfTheRateUnlessItsFactorIsNotAboveZero) {
    store()->setIntegerForKey("is_boost", 3);  // x3: the rate without it is 100 x float(1/3)
    returnAfter(3600, 0);
    // The boost's factor of 3 is divided out: about 33.33 a second, of which 3 % is about 1, so an
    // hour pays about 3600.
    EXPECT_EQ(count("current_count"), "4600.000027");

    // The first return cleared the leave time, so the second absence needs a new one.
    SaveData::writeTime("background_time", SaveData::now());
    store()->setStringForKey("current_count", "1000");
    // Dividing by a factor of 0 would make the rate infinite, so the rate stays at 100 and ten
    // seconds pay as without a boost.
    store()->setIntegerForKey("is_boost", 7);  // a factor of 0 is not divided by
    returnAfter(10, 0);
    EXPECT_EQ(count("current_count"), "1029.999999");
}

// Damaged leave times: the earliest 64-bit time counts as the ten hours at most, the latest
// as a clock set back; neither overflows on the way to the raids' times.
TEST_F(TimeAwayTest, ALeaveTimeAtEitherEndOf64BitsStaysWithinTheRules) {
    SaveData::writeTime("background_time", std::numeric_limits<std::int64_t>::min());
    // Added to the earliest time, a negative offset would pass the lower end of the range; the sum
    // has to stop there instead. The raid still counts, which brings the number from 4 to 7.
    store()->setIntegerForKey("raid_notice_time_01", -100);
    returnAfter(0, 3);
    EXPECT_EQ(count("current_count"), "108999.997586");
    EXPECT_EQ(integer("raid_count"), 7);

    store()->setStringForKey("current_count", "1000");
    store()->setIntegerForKey("raid_notice_time_01", 2000);
    // Now the leave time lies far in the future, so the time away is 0, and neither pay nor raids
    // follow.
    SaveData::writeTime("background_time", std::numeric_limits<std::int64_t>::max() - 10);
    EXPECT_EQ(returnAfter(10, 3), 0);
    EXPECT_EQ(count("current_count"), "1000.000000");
    EXPECT_EQ(integer("raid_count"), 7);
}

// Counters kept as "inf", "nan" or "-1e308" come out of a time away as counts: the rate at
// the limit pays the limit, and nothing is infinite, not-a-number or negative.
TEST_F(TimeAwayTest, NonFiniteCountersComeBackAsCounts) {
    store()->setStringForKey("fecundity", "inf");
    store()->setStringForKey("current_count", "nan");
    store()->setStringForKey("total_count", "-1e308");
    returnAfter(3600, 0);
    // The infinite rate reads as the limit; 3 % of it for 3600 s would be 108 times the limit, so
    // the sum is cut back to it.
    EXPECT_EQ(count("current_count"), "9223372036854775808.000000");
    EXPECT_EQ(count("total_count"), "9223372036854775808.000000");

    store()->setStringForKey("fecundity", "nan");
    store()->setStringForKey("current_count", "-inf");
    SaveData::writeTime("background_time", SaveData::now());
    returnAfter(3600, 0);
    // A rate of not-a-number counts as 0, and so does a count of minus infinity; nothing plus
    // nothing is stored as zero.
    EXPECT_EQ(count("current_count"), "0.000000");
}

TEST_F(TimeAwayTest, ARepelledRaidWithoutCatsLeavesNoClassItem) {
    store()->setIntegerForKey("class01_count", 0);
    store()->setIntegerForKey("class05_count", 0);
    returnAfter(2500, 1);
    EXPECT_EQ(integer("beat_off_pattern_05"), Raids::kRepelledAway);
    // The first draw still grants an item, but no class has cats to pick from. The key is written
    // as 0, not left out, or the read would give -1.
    EXPECT_EQ(integer("raid_class_item_05"), 0);
}

}  // namespace
