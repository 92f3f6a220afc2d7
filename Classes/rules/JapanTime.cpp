/*
 * Shifts epoch seconds to Japan's clock and splits them by integer division into days, hours and
 * minutes. The clock methods all go through local(), which never returns a negative number, so
 * their remainders stay in range.
 */
#include "Classes/rules/JapanTime.h"

#include "kumo/foundation/Log.h"

#include <cstdio>
#include <limits>

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kDaysIn400Years = 146097;

// Whole units of a non-negative time in Japan.
std::int64_t local(std::int64_t seconds) {
    std::int64_t shifted = 0;
    if (__builtin_add_overflow(seconds, JapanTime::kOffset, &shifted)) {
        return seconds > 0 ? std::numeric_limits<std::int64_t>::max() : 0;  // a damaged time
    }
    return shifted > 0 ? shifted : 0;
}

}  // namespace

// 2000 and 2024 are leap years, 1900 is not.
bool JapanTime::isLeapYear(int year) {
    if (year % 4 != 0) {
        return false;
    }
    if (year % 100 != 0) {
        return true;
    }
    return year % 400 == 0;
}

std::string JapanTime::formatDateTime(std::int64_t seconds) {
    const std::int64_t s = local(seconds);
    // The calendar repeats every 400 years; whole cycles change neither month nor day.
    std::int64_t days = s / kDay % kDaysIn400Years;
    const std::int64_t inDay = s % kDay;
    int year = 1970;
    // Ends after fewer than 400 rounds, because `days` is below the length of one cycle. Day 365
    // becomes day 0 of 1971.
    for (;;) {
        const int length = isLeapYear(year) ? 366 : 365;
        if (days < length) {
            break;
        }
        days -= length;
        ++year;
    }
    const int lengths[] = {31, isLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (month < 11 && days >= lengths[month]) {
        days -= lengths[month];
        ++month;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", month + 1, static_cast<int>(days) + 1,
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay % 3600 / 60));
    return text;
}

int JapanTime::hourAfter(std::int64_t now, std::int64_t seconds) {
    return static_cast<int>(local(now + seconds) / 3600 % 24);
}

int JapanTime::secondsUntilHour(std::int64_t now, int hour) {
    const std::int64_t s = local(now);
    const int a = static_cast<int>(s / 3600 % 24);
    const int m = static_cast<int>(s / 60 % 60);
    const int x = static_cast<int>(s % 60);
    kumo::log("現在時刻:%d:%d:%d", a, m, x);
    // Whole hours left beside the started one. From 20:15:30 to 21 it is -1 + 21 - 20 = 0, and the
    // result 44 * 60 - 30 + 60 = 2670. At 21:00:00 it is 23, and the result 86400.
    const int hoursLeft = (a < hour ? -1 : 23) + hour - a;
    kumo::log("通知時刻まで:%d:%d:%d", hoursLeft, 59 - m, 60 - x);
    return hoursLeft * 3600 + (59 - m) * 60 - x + 60;
}
