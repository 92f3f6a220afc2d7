/*
 * Checks the calendar arithmetic of JapanTime with fixed Unix times and literal results. Two
 * parameterized suites feed tables of cases to formatDateTime and secondsUntilHour, and plain
 * tests cover the leap year rule and hourAfter.
 */
#include "Classes/rules/JapanTime.h"

#include <gtest/gtest.h>

namespace {

TEST(JapanTime, LeapYears) {
    EXPECT_TRUE(JapanTime::isLeapYear(2000));
    // 1900 divides by 100 but not by 400, so it has no leap day; 2000 divides by 400 and has one.
    EXPECT_FALSE(JapanTime::isLeapYear(1900));
    EXPECT_TRUE(JapanTime::isLeapYear(2016));
    EXPECT_FALSE(JapanTime::isLeapYear(2015));
}

struct DateCase {
    const char* name;
    std::int64_t seconds;
    const char* expected;
};

class JapanDates : public ::testing::TestWithParam<DateCase> {};

TEST_P(JapanDates, AreInJapanStandardTime) { EXPECT_EQ(JapanTime::formatDateTime(GetParam().seconds), GetParam().expected); }

// Japan is nine hours ahead of UTC, so second 0 reads 09:00. The Offset case is 30 h + 9 h = 39 h,
// which is 15:00 on the second day.
INSTANTIATE_TEST_SUITE_P(Dates, JapanDates,
                         ::testing::Values(DateCase{"Epoch", 0, "01/01 09:00"},
                                           DateCase{"LastSecondOfTheYear", 1451573999, "12/31 23:59"},
                                           DateCase{"NewYear", 1451574000, "01/01 00:00"},
                                           DateCase{"LeapDay", 1456714800, "02/29 12:00"},
                                           DateCase{"NoLeapDayIn2100", 4107542400, "03/01 09:00"},
                                           DateCase{"Offset", 3600 * 30, "01/02 15:00"}),
                         [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

struct UntilCase {
    const char* name;
    std::int64_t now;
    int expected;
};

class SecondsUntilNine : public ::testing::TestWithParam<UntilCase> {};

// The target is the next 21:00 strictly after now: 29 min 45 s away gives 1785, exactly on the
// hour gives a whole day, and 22:10 gives 22 h 50 min.
TEST_P(SecondsUntilNine, PM) { EXPECT_EQ(JapanTime::secondsUntilHour(GetParam().now, 21), GetParam().expected); }

// 20:30:15, 21:00:00 and 22:10:00 in Japan on 10 May 2024.
INSTANTIATE_TEST_SUITE_P(Times, SecondsUntilNine,
                         ::testing::Values(UntilCase{"HalfAnHourBefore", 1715340615, 1785},
                                           UntilCase{"OnTheHour", 1715342400, 86400},
                                           UntilCase{"After", 1715346600, 82200}),
                         [](const ::testing::TestParamInfo<UntilCase>& info) { return std::string(info.param.name); });

TEST(JapanTime, HourAfterASpan) {
    EXPECT_EQ(JapanTime::hourAfter(1715340615, 0), 20);
    // Four hours after 20:30:15 is 00:30:15, so the hour wraps past midnight to 0.
    EXPECT_EQ(JapanTime::hourAfter(1715340615, 3600 * 4), 0);
}

}  // namespace
