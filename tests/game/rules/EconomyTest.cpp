#include "game/GameFixture.h"
#include "game/GameTestTables.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/SaveData.h"

#include <limits>
#include <vector>

namespace {

using gametest::GameFixture;

class EconomyTest : public GameFixture {
protected:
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
    EXPECT_DOUBLE_EQ(Economy::computeFecundity(tables), 179.60000032186508);

    // Level 2 (x1.2999999523), two reincarnations (x1.2000000030) and the share boost (x1.5).
    store()->setIntegerForKey("fecundity_level", 2);
    EXPECT_DOUBLE_EQ(Economy::computeFecundity(tables), 233.47999185442922);
    store()->setIntegerForKey("reincarnation", 2);
    EXPECT_DOUBLE_EQ(Economy::computeFecundity(tables), 280.17599092113966);
    store()->setIntegerForKey("is_boost", 99);
    EXPECT_DOUBLE_EQ(Economy::updateFecundity(tables), 420.2639863817095);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "420.263986");
}

struct LevelCase {
    int level;
    double factor;
};

class LevelFactors : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelFactors, AreTheSinglePrecisionSteps) { EXPECT_EQ(Economy::levelFactor(GetParam().level), GetParam().factor); }

INSTANTIATE_TEST_SUITE_P(Levels, LevelFactors,
                         ::testing::Values(LevelCase{1, 1.0}, LevelCase{2, 1.2999999523162842},
                                           LevelCase{3, 1.399999976158142}, LevelCase{4, 1.5},
                                           LevelCase{5, 1.7000000476837158}, LevelCase{6, 1.7999999523162842},
                                           LevelCase{7, 1.899999976158142}, LevelCase{8, 2.0}, LevelCase{0, 2.0}));

TEST_F(EconomyTest, ANewProductionLevelEntersTheRateAtOnce) {
    setClass(1, 10);
    Economy::updateFecundity(tables);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "10.000000");
    Economy::setProductionLevel(4, tables);
    EXPECT_EQ(store()->getIntegerForKey("fecundity_level", 0), 4);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "15.000000");
}

TEST_F(EconomyTest, AMinuteOfTicksAddsSixtyTimesTheRate) {
    SaveData::writeDecimal("fecundity", 30.0);
    SaveData::writeDecimalInteger("current_count", 100);
    SaveData::writeDecimalInteger("total_count", 500);
    SaveData::writeDecimalInteger("highest_count", 200);
    EXPECT_FALSE(Economy::tick());
    EXPECT_EQ(store()->getStringForKey("current_count"), "101.500000");
    EXPECT_EQ(store()->getStringForKey("total_count"), "501.500000");
    EXPECT_EQ(store()->getStringForKey("highest_count"), "200");
    for (int i = 1; i < 1200; ++i) {
        Economy::tick();
    }
    EXPECT_EQ(store()->getStringForKey("current_count"), "1900.000000");
    EXPECT_EQ(store()->getStringForKey("total_count"), "2300.000000");
    EXPECT_EQ(store()->getStringForKey("highest_count"), "1900.000000");
}

TEST_F(EconomyTest, SpendingExactlyTheCountSucceedsAndOneMoreFails) {
    store()->setStringForKey("current_count", "250.500000");
    EXPECT_FALSE(Economy::spendCount(251));
    EXPECT_EQ(store()->getStringForKey("current_count"), "250.500000");
    EXPECT_TRUE(Economy::spendCount(250));
    EXPECT_EQ(store()->getStringForKey("current_count"), "0.500000");
    store()->setStringForKey("current_count", "250");
    EXPECT_TRUE(Economy::spendCount(250));
    EXPECT_EQ(store()->getStringForKey("current_count"), "0.000000");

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

    Economy::resetRun();
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    EXPECT_EQ(store()->getStringForKey("total_count"), "999999.000000");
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
    EXPECT_EQ(Economy::payMovieGift(tables), 1500);
    EXPECT_EQ(store()->getStringForKey("current_count"), "1510.000000");
    EXPECT_EQ(store()->getStringForKey("total_count"), "1520.000000");
}

TEST_F(EconomyTest, CountersSaturateAtTheLimitsOf64Bits) {
    constexpr long long kMax = std::numeric_limits<long long>::max();
    store()->setStringForKey("current_count", "99999999999999999999.000000");
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), kMax);
    Economy::addTutorialBonus();
    EXPECT_EQ(store()->getStringForKey("current_count"), std::to_string(kMax));
    EXPECT_EQ(store()->getStringForKey("total_count"), "100");

    EXPECT_EQ(Economy::toCount(1e30), kMax);
    EXPECT_EQ(Economy::toCount(-1e30), std::numeric_limits<long long>::min());
    EXPECT_EQ(Economy::toCount(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(Economy::toCount(-12.9), -12);
    EXPECT_EQ(Economy::addSaturating(kMax - 5, 100), kMax);
}

TEST_F(EconomyTest, PricesRiseBy15PercentACatAndSaturate) {
    EXPECT_EQ(Economy::releasePrice(1000, 0), 1000);
    EXPECT_EQ(Economy::releasePrice(1000, 2), 1322);
    EXPECT_EQ(Economy::releasePrice(1000, 100), 1174313450);
    EXPECT_EQ(Economy::releasePrice(1000000000000LL, 300), std::numeric_limits<long long>::max());
    EXPECT_EQ(Economy::releasePrice(5, 100000000), std::numeric_limits<long long>::max());
}

TEST_F(EconomyTest, ClassDrawsOnlyClassesWithCats) {
    EXPECT_EQ(Economy::drawOwnedClass(), 0);
    setClass(4, 1);
    setClass(9, 2);
    std::vector<std::uint32_t> draws = {0, 1, 2, 7};
    std::size_t next = 0;
    GameRandom::setSource([&] { return draws[next++ % draws.size()]; });
    EXPECT_EQ(Economy::drawOwnedClass(), 4);
    EXPECT_EQ(Economy::drawOwnedClass(), 9);
    EXPECT_EQ(Economy::drawOwnedClass(), 4);
    EXPECT_EQ(Economy::drawOwnedClass(), 9);
    GameRandom::setSource({});
    EXPECT_EQ(Economy::countReleasedClasses(), 2);
}

struct TextCase {
    const char* name;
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
