/*
 * Checks the game's arithmetic: the rate from classes, levels and boosts, the ticks that turn it
 * into cats, spending, prices, a new run and the number texts. Most tests write raw values into
 * the store, call one Economy function and compare the stored text, so the written format counts
 * as well as the value. The running counts have six decimals after a tick, while a function that
 * pays a whole number may write plain digits. Several groups feed in damaged or extreme saves to
 * hold the limits in place.
 */
#include "game/GameFixture.h"
#include "game/GameTestTables.h"

#include "Classes/rules/Boosts.h"
#include "Classes/rules/Economy.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/SaveData.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace {

using gametest::GameFixture;

class EconomyTest : public GameFixture {
protected:
    // Writes all three keys each time, so leaving out the last arguments also clears an earlier
    // item boost and earlier power-ups of that class. The count's key pads the class number to two
    // digits, the other two do not.
    void setClass(int n, int count, bool itemBoost = false, int powerUps = 0) {
        store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), count);
        store()->setBoolForKey(SaveData::numberedKey("is_item_boost%d", n).c_str(), itemBoost);
        store()->setIntegerForKey(SaveData::numberedKey("class_toso_count%d", n).c_str(), powerUps);
    }

    kumo::ValueMap tables = gametest::tinyTables();
};

// Class 1: 25 cats (x2 from 20 on); class 2: 3 cats under an item boost (x2); class 3: 2
// cats with 3 power-ups (x1.3). 50 + 36 + 72 x 1.30000000447 = 179.60000032186508.
TEST_F(EconomyTest, RateFromClassesBoostsAndPowerUps) {
    setClass(1, 25);
    setClass(2, 3, true);
    setClass(3, 2, false, 3);
    // Compared within a few units in the last place, as the result depends on the order of the
    // floating-point steps.
    EXPECT_DOUBLE_EQ(Economy::computeFecundity(tables), 179.60000032186508);

    // Level 2 (x1.2999999523), two reincarnations (x1.2000000030) and the share boost (x1.5).
    store()->setIntegerForKey("fecundity_level", 2);
    // The factors apply to the whole sum one after the other: about 179.6 x 1.3 = 233.48, then x
    // 1.2 = 280.18, then x 1.5 = 420.26.
    EXPECT_DOUBLE_EQ(Economy::computeFecundity(tables), 233.47999185442922);
    store()->setIntegerForKey("reincarnation", 2);
    EXPECT_DOUBLE_EQ(Economy::computeFecundity(tables), 280.17599092113966);
    store()->setIntegerForKey("is_boost", 99);
    // Unlike computeFecundity, this also stores the rate, rounded to six decimals.
    EXPECT_DOUBLE_EQ(Economy::updateFecundity(tables), 420.2639863817095);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "420.263986");
}

struct LevelCase {
    int level;
    double factor;
};

class LevelFactors : public ::testing::TestWithParam<LevelCase> {};

// Compared exactly, because the factors are single-precision numbers widened to double. Level 2 is
// 1.2999999523162842; a factor written as the double 1.3 would fail, and would shift the rates by
// a small amount.
TEST_P(LevelFactors, AreTheSinglePrecisionSteps) { EXPECT_EQ(Economy::levelFactor(GetParam().level), GetParam().factor); }

// Level 0 falls through to the top factor of 2 here. The rate does not show this, since it brings
// the level into 1 to 8 before the lookup, as the damaged saves below check.
INSTANTIATE_TEST_SUITE_P(Levels, LevelFactors,
                         ::testing::Values(LevelCase{1, 1.0}, LevelCase{2, 1.2999999523162842},
                                           LevelCase{3, 1.399999976158142}, LevelCase{4, 1.5},
                                           LevelCase{5, 1.7000000476837158}, LevelCase{6, 1.7999999523162842},
                                           LevelCase{7, 1.899999976158142}, LevelCase{8, 2.0}, LevelCase{0, 2.0}));

TEST_F(EconomyTest, ANewProductionLevelEntersTheRateAtOnce) {
    setClass(1, 10);
    Economy::updateFecundity(tables);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "10.000000");
    // Level 4 has the factor 1.5, so ten cats go from 10 to 15 without a separate update call.
    Economy::setProductionLevel(4, tables);
    EXPECT_EQ(store()->getIntegerForKey("fecundity_level", 0), 4);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "15.000000");
}

TEST_F(EconomyTest, AMinuteOfTicksAddsSixtyTimesTheRate) {
    SaveData::writeDecimal("fecundity", 30.0);
    SaveData::writeDecimalInteger("current_count", 100);
    SaveData::writeDecimalInteger("total_count", 500);
    SaveData::writeDecimalInteger("highest_count", 200);
    // A tick is a twentieth of a second: 30 / 20 = 1.5 cats.
    EXPECT_FALSE(Economy::tick());
    EXPECT_EQ(store()->getStringForKey("current_count"), "101.500000");
    EXPECT_EQ(store()->getStringForKey("total_count"), "501.500000");
    // The highest count keeps its old text without decimals, because 101.5 has not passed 200 and
    // nothing is written.
    EXPECT_EQ(store()->getStringForKey("highest_count"), "200");
    // Starts at 1 since one tick has already run. 1200 ticks of 1.5 add 1800, and as 1.5 is exact
    // in binary no rounding error builds up.
    for (int i = 1; i < 1200; ++i) {
        Economy::tick();
    }
    EXPECT_EQ(store()->getStringForKey("current_count"), "1900.000000");
    EXPECT_EQ(store()->getStringForKey("total_count"), "2300.000000");
    EXPECT_EQ(store()->getStringForKey("highest_count"), "1900.000000");
}

// The doubling starts at twenty cats exactly; with a per-cat rate of 1 the class gives its
// count a second below that and twice its count from it.
struct DoublingCase {
    int cats;
    double rate;
    long long output;
};

class TwentyCatsDoubling : public GameFixture, public ::testing::WithParamInterface<DoublingCase> {
protected:
    kumo::ValueMap tables = gametest::tinyTables();
};

// The rate and the class output are worked out by separate functions, so both are checked at the
// threshold; if they parted, the shown output of a class would not fit what it earns.
TEST_P(TwentyCatsDoubling, StartsAtTheTwentiethCat) {
    store()->setIntegerForKey("class01_count", GetParam().cats);
    EXPECT_EQ(Economy::computeFecundity(tables), GetParam().rate) << GetParam().cats << " cats";
    EXPECT_EQ(Boosts::classOutput(tables, 1, false), GetParam().output) << GetParam().cats << " cats";
}

INSTANTIATE_TEST_SUITE_P(Boundary, TwentyCatsDoubling,
                         ::testing::Values(DoublingCase{1, 1, 1}, DoublingCase{19, 19, 19}, DoublingCase{20, 40, 40},
                                           DoublingCase{21, 42, 42}));

// A damaged save gives a rate of at least 0: what is below 0 counts as 0, the level stays
// within 1 to 8, and a class count past 32 bits is read whole. Class 1 yields 1 a cat.
struct DamagedRateCase {
    const char* name;
    const char* key;
    // Wider than int, so that a case can store what a 32-bit read would cut.
    std::int64_t stored;
    double rate;  // with 10 cats of class 1 unless the key is the count
};

class DamagedRates : public GameFixture, public ::testing::WithParamInterface<DamagedRateCase> {
protected:
    kumo::ValueMap tables = gametest::tinyTables();
};

TEST_P(DamagedRates, AreNeverNegative) {
    store()->setIntegerForKey("class01_count", 10);
    // When the case's key is the class count, this replaces the 10 written above.
    store()->setInteger64ForKey(GetParam().key, GetParam().stored);
    EXPECT_EQ(Economy::updateFecundity(tables), GetParam().rate);
    EXPECT_GE(SaveData::readDecimalInteger("fecundity"), 0);
}

// A count of 2147483648 is one past the int range and doubles to 4294967296. The level 4294967297
// would be 1 if cut to 32 bits and give a rate of 10; the expected 20 shows that the whole value
// is read first and then held at 8. Negative power-ups and reincarnations add nothing, which
// leaves the plain 10.
INSTANTIATE_TEST_SUITE_P(
    Saves, DamagedRates,
    ::testing::Values(DamagedRateCase{"NegativeCount", "class01_count", -5, 0},
                      DamagedRateCase{"LowestCount", "class01_count", std::numeric_limits<std::int64_t>::min(), 0},
                      DamagedRateCase{"CountPast32Bits", "class01_count", 2147483648LL, 4294967296.0},
                      DamagedRateCase{"CountOfThe64BitLimit", "class01_count", std::numeric_limits<std::int64_t>::max(),
                                      SaveData::kCountLimit},
                      DamagedRateCase{"NegativePowerUps", "class_toso_count1", -100, 10},
                      DamagedRateCase{"NegativeReincarnations", "reincarnation", -30, 10},
                      DamagedRateCase{"LevelZero", "fecundity_level", 0, 10},
                      DamagedRateCase{"NegativeLevel", "fecundity_level", -4, 10},
                      DamagedRateCase{"LevelAboveTheTop", "fecundity_level", 99, 20},
                      DamagedRateCase{"LevelPast32Bits", "fecundity_level", 4294967297LL, 20}),
    [](const ::testing::TestParamInfo<DamagedRateCase>& info) { return std::string(info.param.name); });

// Counters kept as "nan", "inf" or "1e308" tick on to numbers: the limit at most, never
// infinite or not-a-number.
TEST_F(EconomyTest, NonFiniteCountersTickOnToFiniteCounts) {
    store()->setStringForKey("fecundity", "1e308");
    store()->setStringForKey("current_count", "nan");
    store()->setStringForKey("total_count", "inf");
    store()->setStringForKey("highest_count", "-inf");
    Economy::tick();
    // This is 2 to the power of 63. A double cannot hold 9223372036854775807, the largest 64-bit
    // integer, and the nearest one it can hold is one higher.
    const std::string limit = "9223372036854775808.000000";
    const std::string share = SaveData::fixedText(SaveData::kCountLimit / 20);
    // The "nan" count starts from 0, and the rate is held at the limit before a twentieth of it is
    // added.
    EXPECT_EQ(store()->getStringForKey("current_count"), share);
    EXPECT_EQ(store()->getStringForKey("total_count"), limit);
    EXPECT_EQ(store()->getStringForKey("highest_count"), share);
    // Twenty shares reach the limit; the 41 ticks in total go well past it, so the count has to
    // stop there.
    for (int i = 0; i < 40; ++i) {
        Economy::tick();
    }
    EXPECT_EQ(store()->getStringForKey("current_count"), limit);
    // Read as an integer, the stored value is brought down to the largest one that fits, one below
    // the text.
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), std::numeric_limits<long long>::max());

    // A reward video on a rate at the limit pays the limit, and the counts stay there.
    EXPECT_EQ(Economy::payMovieGift(tables), std::numeric_limits<long long>::max());
    EXPECT_EQ(store()->getStringForKey("total_count"), limit);
}

TEST_F(EconomyTest, SpendingExactlyTheCountSucceedsAndOneMoreFails) {
    store()->setStringForKey("current_count", "250.500000");
    // 251 is more than 250.5, so the call refuses and leaves the text untouched; a refusal takes
    // no part of the price.
    EXPECT_FALSE(Economy::spendCount(251));
    EXPECT_EQ(store()->getStringForKey("current_count"), "250.500000");
    EXPECT_TRUE(Economy::spendCount(250));
    // Spending a whole number keeps the fraction, so half a cat already earned is not lost.
    EXPECT_EQ(store()->getStringForKey("current_count"), "0.500000");
    store()->setStringForKey("current_count", "250");
    EXPECT_TRUE(Economy::spendCount(250));
    EXPECT_EQ(store()->getStringForKey("current_count"), "0.000000");

    // The defense items follow the same rule: all of the price or nothing.
    store()->setIntegerForKey("defense_count", 3);
    EXPECT_FALSE(Economy::spendDefense(4));
    EXPECT_EQ(store()->getIntegerForKey("defense_count", -1), 3);
    EXPECT_TRUE(Economy::spendDefense(3));
    EXPECT_EQ(store()->getIntegerForKey("defense_count", -1), 0);
}

TEST_F(EconomyTest, ReincarnationStartsARunWithOneCatAndTenPercentMore) {
    setClass(1, 40);
    setClass(3, 5, true, 2);
    store()->setIntegerForKey("item_boost_time3", 90);
    store()->setStringForKey("current_count", "123456.000000");
    store()->setStringForKey("total_count", "999999.000000");
    store()->setIntegerForKey("fecundity_level", 2);
    store()->setBoolForKey("raid_now", true);
    SaveData::writeTime("raid_schedule", 1700000000);
    store()->setIntegerForKey("raid_schedule_time", 240);
    store()->setIntegerForKey("reincarnation", 1);
    store()->setBoolForKey("reincarnation_possible", true);

    // Clears what belongs to the run: the current count, the cats, item boosts and the raid. The
    // total count, the power-ups and the production level stay, and the reincarnation counter goes
    // up by one within the call.
    Economy::resetRun();
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    EXPECT_EQ(store()->getStringForKey("total_count"), "999999.000000");
    // The fallback of -1 tells a stored 0 from a key that was removed, here and in the checks
    // below.
    EXPECT_EQ(store()->getIntegerForKey("class01_count", -1), 1);
    EXPECT_EQ(store()->getIntegerForKey("class03_count", -1), 0);
    EXPECT_FALSE(store()->getBoolForKey("is_item_boost3", true));
    EXPECT_EQ(store()->getIntegerForKey("item_boost_time3", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("class_toso_count3", -1), 2);
    EXPECT_FALSE(store()->getBoolForKey("raid_now", true));
    EXPECT_EQ(SaveData::readTime("raid_schedule", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("reincarnation", -1), 2);
    EXPECT_FALSE(store()->getBoolForKey("reincarnation_possible", true));

    // One cat of class 1 at level 2 with two reincarnations: 1 x 1.2999999523 x 1.2000000030.
    EXPECT_DOUBLE_EQ(Economy::updateFecundity(tables), 1.2999999523162842 * 1.2000000029802322);
}

TEST_F(EconomyTest, ARewardVideoPaysTheGiftSecondsOnTheIntegerParts) {
    SaveData::writeDecimal("fecundity", 2.5);
    store()->setStringForKey("current_count", "10.750000");
    store()->setStringForKey("total_count", "20.250000");
    // 2.5 a second over the 600 seconds of the test tables.
    EXPECT_EQ(Economy::payMovieGift(tables), 1500);
    // The fraction is dropped before the gift is added: 10.75 counts as 10, and 10 + 1500 = 1510.
    // The total goes from 20.25 to 1520 in the same way.
    EXPECT_EQ(store()->getStringForKey("current_count"), "1510.000000");
    EXPECT_EQ(store()->getStringForKey("total_count"), "1520.000000");
}

TEST_F(EconomyTest, CountersSaturateAtTheLimitsOf64Bits) {
    constexpr long long kMax = std::numeric_limits<long long>::max();
    // Twenty digits do not fit into 64 bits, so the read stops at the largest value.
    store()->setStringForKey("current_count", "99999999999999999999.000000");
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), kMax);
    Economy::addTutorialBonus();
    EXPECT_EQ(store()->getStringForKey("current_count"), std::to_string(kMax));
    // A missing counter counts as 0 and gets the whole bonus, although the other one was already
    // full.
    EXPECT_EQ(store()->getStringForKey("total_count"), "100");

    // Converting a double outside the integer's range is undefined in C++, so toCount has to test
    // the range and not-a-number before it casts.
    EXPECT_EQ(Economy::toCount(1e30), kMax);
    EXPECT_EQ(Economy::toCount(-1e30), std::numeric_limits<long long>::min());
    EXPECT_EQ(Economy::toCount(std::numeric_limits<double>::quiet_NaN()), 0);
    // Cut towards zero, not rounded down to -13.
    EXPECT_EQ(Economy::toCount(-12.9), -12);
    EXPECT_EQ(Economy::addSaturating(kMax - 5, 100), kMax);
}

TEST_F(EconomyTest, PricesRiseBy15PercentACatAndSaturate) {
    EXPECT_EQ(Economy::releasePrice(1000, 0), 1000);
    // 1000 x 1.15 x 1.15 = 1322.5, with the fraction dropped.
    EXPECT_EQ(Economy::releasePrice(1000, 2), 1322);
    EXPECT_EQ(Economy::releasePrice(1000, 100), 1174313450);
    EXPECT_EQ(Economy::releasePrice(1000000000000LL, 300), std::numeric_limits<long long>::max());
    // The power itself leaves the range of a double here, so the price has to hold for an infinite
    // intermediate result too.
    EXPECT_EQ(Economy::releasePrice(5, 100000000), std::numeric_limits<long long>::max());
}

TEST_F(EconomyTest, ClassDrawsOnlyClassesWithCats) {
    // Class numbers start at 1, so 0 means that no class has cats.
    EXPECT_EQ(Economy::drawOwnedClass(), 0);
    setClass(4, 1);
    setClass(9, 2);
    // With classes 4 and 9 owned, even numbers pick the first and odd ones the second, which fits
    // the remainder by the number of owned classes. A class's number of cats does not weigh in.
    std::vector<std::uint32_t> draws = {0, 1, 2, 7};
    std::size_t next = 0;
    GameRandom::setSource([&] { return draws[next++ % draws.size()]; });
    EXPECT_EQ(Economy::drawOwnedClass(), 4);
    EXPECT_EQ(Economy::drawOwnedClass(), 9);
    EXPECT_EQ(Economy::drawOwnedClass(), 4);
    EXPECT_EQ(Economy::drawOwnedClass(), 9);
    // The source holds references to draws and next, so it has to be taken back before they go out
    // of scope. The checks above are EXPECTs, which do not return early and skip this line.
    GameRandom::setSource({});
    EXPECT_EQ(Economy::countReleasedClasses(), 2);
}

struct TextCase {
    const char* name;
    // Lets one table cover both formatters, as they share a signature.
    std::string (*format)(long long, const std::string&);
    long long n;
    std::string unit;
    std::string expected;
};

class NumberTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTexts, MatchTheTable) {
    const TextCase& c = GetParam();
    EXPECT_EQ(c.format(c.n, c.unit), c.expected);
}

// formatNumber groups from 1000 on and then puts a space before the unit, even an empty one.
// formatMyriad keeps just the largest step of ten thousand and cuts the rest: 123456789 /
// 100000000 gives 1億, and 99999999 stays at 9999万 without rounding up. Both leave negative numbers
// ungrouped.
INSTANTIATE_TEST_SUITE_P(
    Formats, NumberTexts,
    ::testing::Values(TextCase{"Number999", Economy::formatNumber, 999, "U", "999U"},
                      TextCase{"Number1000", Economy::formatNumber, 1000, "U", "1,000 U"},
                      TextCase{"NumberMillion", Economy::formatNumber, 1000000, "U", "1,000,000 U"},
                      TextCase{"NumberEmptyUnit", Economy::formatNumber, 12345, "", "12,345 "},
                      TextCase{"NumberNegative", Economy::formatNumber, -123456, "U", "-123456U"},
                      TextCase{"NumberPadded", Economy::formatNumber, 1002003, "匹", "1,002,003 匹"},
                      TextCase{"NumberLargest", Economy::formatNumber, std::numeric_limits<long long>::max(), "U",
                               "9,223,372,036,854,775,807 U"},
                      TextCase{"Myriad9999", Economy::formatMyriad, 9999, "U", "9999U"},
                      TextCase{"Myriad10000", Economy::formatMyriad, 10000, "U", "1万U"},
                      TextCase{"Myriad99999999", Economy::formatMyriad, 99999999, "U", "9999万U"},
                      TextCase{"Myriad123456789", Economy::formatMyriad, 123456789, "U", "1億U"},
                      TextCase{"MyriadTrillions", Economy::formatMyriad, 56780000000000LL, "U", "56兆U"},
                      TextCase{"MyriadLargest", Economy::formatMyriad, std::numeric_limits<long long>::max(), "U",
                               "922京U"},
                      TextCase{"MyriadNegative", Economy::formatMyriad, -50000, "U", "-50000U"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct DecimalCase {
    const char* name;
    double x;
    std::string expected;
};

class DecimalTexts : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTexts, RoundToOneDecimalWithTheCarry) {
    EXPECT_EQ(Economy::formatDecimal(GetParam().x, "U"), GetParam().expected);
}

// Rounding has to come before grouping: 999.96 becomes 1000.0 and only then needs a comma.
// -2500.25 lies exactly between two texts and goes to the even digit, 2. 1e20 is beyond 64 bits,
// so the grouping cannot pass through a long long.
INSTANTIATE_TEST_SUITE_P(Formats, DecimalTexts,
                         ::testing::Values(DecimalCase{"Grouped", 1234.56, "1,234.6 U"},
                                           DecimalCase{"Small", 12.34, "12.3U"},
                                           DecimalCase{"CarryIntoTheUnits", 1234.96, "1,235.0 U"},
                                           DecimalCase{"CarryIntoAGroup", 999.96, "1,000.0 U"},
                                           DecimalCase{"CarryIntoMillions", 999999.96, "1,000,000.0 U"},
                                           DecimalCase{"Negative", -2500.25, "-2500.2U"},
                                           DecimalCase{"Huge", 1e20, "100,000,000,000,000,000,000.0 U"}),
                         [](const ::testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.name); });

}  // namespace
