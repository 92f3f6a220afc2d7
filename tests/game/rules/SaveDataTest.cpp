/*
 * Checks how the game's progress is written to and read from the key-value store.
 * writeFirstLaunchData lays down the starting values until tutorial_end is set. The decimal
 * functions keep counters as text and hold them between zero and a limit in both directions, so a
 * damaged save cannot spread bad numbers. Times are handled as 64-bit values whose sums and
 * differences stop at the ends of the range. A last test looks at the initial values of the
 * GameState singleton.
 */
#include "game/GameFixture.h"

#include "Classes/rules/GameState.h"
#include "Classes/rules/SaveData.h"
#include "kumo/platform/host/Clock.h"

#include <limits>

namespace {

using gametest::GameFixture;

class SaveDataTest : public GameFixture {};

TEST_F(SaveDataTest, FirstRunDefaults) {
    host::VirtualClockScope clock(1700000000LL * 1000000000LL);
    // A value that differs from the starting one shows that the first launch overwrites what is
    // stored.
    store()->setIntegerForKey("play_bgm_id", 2);
    SaveData::writeFirstLaunchData();
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", -1), 0);
    EXPECT_EQ(SaveData::readTime("game_start_time"), 1700000000LL);
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    // The text form differs by key: this one is written as a real number with six decimals,
    // current_count as a plain integer.
    EXPECT_EQ(store()->getStringForKey("fecundity"), "0.000000");
    // Reads in this test pass a default unlike the expected value, so a key that was never written
    // fails.
    EXPECT_EQ(store()->getIntegerForKey("class12_count", -1), 0);
    EXPECT_FALSE(store()->getBoolForKey("class01_item", true));
    EXPECT_FALSE(store()->getBoolForKey("is_item_boost12", true));
    EXPECT_EQ(store()->getIntegerForKey("defense_count", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("defense_max", -1), 1);
}

TEST_F(SaveDataTest, TwoLaunchesBeforeTheTutorialEndsStartAfreshButKeepTheStartTime) {
    host::VirtualClockScope clock(1700000000LL * 1000000000LL);
    SaveData::writeFirstLaunchData();
    store()->setStringForKey("current_count", "5000");
    store()->setIntegerForKey("class03_count", 4);
    clock.clock().advanceSeconds(3600);
    // tutorial_end is not set yet, so the counters are reset again. The start time is left alone,
    // although the clock is an hour further on.
    SaveData::writeFirstLaunchData();
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    EXPECT_EQ(store()->getIntegerForKey("class03_count", -1), 0);
    EXPECT_EQ(SaveData::readTime("game_start_time"), 1700000000LL);
}

TEST_F(SaveDataTest, AfterTheTutorialLaunchesKeepTheRun) {
    SaveData::writeFirstLaunchData();
    store()->setBoolForKey("tutorial_end", true);
    store()->setStringForKey("current_count", "5000");
    // With tutorial_end set the same call leaves the 5000 in place.
    SaveData::writeFirstLaunchData();
    EXPECT_EQ(store()->getStringForKey("current_count"), "5000");
}

TEST_F(SaveDataTest, DecimalFormsReadWithAtofAndAtoll) {
    SaveData::writeDecimal("current_count", 12.5);
    EXPECT_EQ(store()->getStringForKey("current_count"), "12.500000");
    // The integer read drops the fraction: 12.500000 gives 12.
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), 12);
    EXPECT_DOUBLE_EQ(SaveData::readDecimal("current_count"), 12.5);
    // This number needs more than 32 bits, so it shows that nothing on the way narrows it to an
    // int.
    SaveData::writeDecimalInteger("total_count", 9000000000123LL);
    EXPECT_EQ(store()->getStringForKey("total_count"), "9000000000123");
    EXPECT_EQ(SaveData::readDecimalInteger("total_count"), 9000000000123LL);
    EXPECT_EQ(SaveData::readDecimalInteger("absent"), 0);
}

// A damaged counter reads as a count the game can go on with: never below 0, never past the
// 64-bit limit, never not-a-number.
struct DamagedCounter {
    const char* stored;
    double real;
    long long integer;
};

// GameFixture already is a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class DamagedCounters : public GameFixture, public ::testing::WithParamInterface<DamagedCounter> {};

// This is 2^63 - 1. A double cannot hold it exactly, and the nearest one is 2^63, the text
// expected when infinity is written below. That value does not fit a long long, so the integer
// read has to stop at this constant rather than convert it.
constexpr long long kMax = std::numeric_limits<long long>::max();

TEST_P(DamagedCounters, ReadWithinZeroAndTheLimit) {
    store()->setStringForKey("current_count", GetParam().stored);
    // Not-a-number is unequal to everything, itself included, so this comparison would fail if one
    // came through.
    EXPECT_EQ(SaveData::readDecimal("current_count"), GetParam().real) << GetParam().stored;
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), GetParam().integer) << GetParam().stored;
}

// The case 1.5e3 expects 1500 from both reads; parsing digits alone would stop at the point and
// give 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, DamagedCounters,
    ::testing::Values(DamagedCounter{"nan", 0, 0}, DamagedCounter{"-nan", 0, 0},
                      DamagedCounter{"inf", SaveData::kCountLimit, kMax},
                      DamagedCounter{"-inf", 0, 0}, DamagedCounter{"1e308", SaveData::kCountLimit, kMax},
                      DamagedCounter{"1.5e3", 1500, 1500}, DamagedCounter{"-5", 0, 0},
                      DamagedCounter{"-57543972858.250000", 0, 0},
                      DamagedCounter{"99999999999999999999", SaveData::kCountLimit, kMax},
                      DamagedCounter{"12.750000", 12.75, 12}, DamagedCounter{"cats", 0, 0}));

TEST_F(SaveDataTest, WritesHoldTheCounterWithinZeroAndTheLimit) {
    SaveData::writeDecimal("current_count", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(store()->getStringForKey("current_count"), "0.000000");
    SaveData::writeDecimal("current_count", std::numeric_limits<double>::infinity());
    // Infinity is stored as the limit, so the next read finds an ordinary number.
    EXPECT_EQ(store()->getStringForKey("current_count"), "9223372036854775808.000000");
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), kMax);
    SaveData::writeDecimal("current_count", -3.5);
    EXPECT_EQ(store()->getStringForKey("current_count"), "0.000000");
    SaveData::writeDecimalInteger("total_count", -7);
    EXPECT_EQ(store()->getStringForKey("total_count"), "0");
}

TEST_F(SaveDataTest, SumsAndDifferencesOfTimesSaturate) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    // The plain sum would be 170 past the limit, which is undefined for signed integers; the
    // result stays at the limit instead.
    EXPECT_EQ(SaveData::timeSum(kMax - 10, 180), kMax);
    EXPECT_EQ(SaveData::timeSum(kMin + 10, -180), kMin);
    EXPECT_EQ(SaveData::timeSum(1700000000, 180), 1700000180);
    // Subtracting the smallest value would mean adding more than the type can hold, so this order
    // stops at the top and the reverse one at the bottom.
    EXPECT_EQ(SaveData::timeDifference(1700000000, kMin), kMax);
    EXPECT_EQ(SaveData::timeDifference(kMin, 1700000000), kMin);
    EXPECT_EQ(SaveData::timeDifference(1700000180, 1700000000), 180);
    EXPECT_EQ(SaveData::nextCount(2147483647), 2147483647);
    EXPECT_EQ(SaveData::nextCount(41), 42);
}

TEST_F(SaveDataTest, TimesAre64Bit) {
    // Beyond 2147483647, the last second a signed 32-bit time can hold.
    const std::int64_t after2038 = 4102444800LL;  // 2100-01-01
    SaveData::writeTime("background_time", after2038);
    EXPECT_EQ(SaveData::readTime("background_time"), after2038);
    // A time stored through the plain integer setter has to stay readable by readTime.
    store()->setIntegerForKey("raid_schedule", 1700000000);  // written by an older version
    EXPECT_EQ(SaveData::readTime("raid_schedule"), 1700000000);
}

TEST_F(SaveDataTest, NumberedKeys) {
    // The pattern is filled in printf style: %02d pads 1 to 01, while %d leaves 3 as it is.
    EXPECT_EQ(SaveData::numberedKey("class%02d_count", 1), "class01_count");
    EXPECT_EQ(SaveData::numberedKey("class_toso_count%d", 3), "class_toso_count3");
}

TEST(GameStateTest, StartsWithTheInitialValues) {
    GameState* state = GameState::getInstance();
    // Both calls have to give the same object, because its state is shared by all callers.
    EXPECT_EQ(state, GameState::getInstance());
    EXPECT_EQ(state->useBitmapFont, 1);
    EXPECT_NE(state->storyReturnTab, 4);
}

}  // namespace
