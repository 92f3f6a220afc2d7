#pragma once

#include <cstdint>
#include <string>

/// Calendar arithmetic in Japan Standard Time (UTC + 9 h), whatever the device's time zone:
/// the raid plan and its records speak of the player's clock in Japan.
class JapanTime {
public:
    static constexpr std::int64_t kOffset = 32400;

    static bool isLeapYear(int year);
    /// "MM/DD hh:mm" of a time in seconds since the epoch.
    static std::string formatDateTime(std::int64_t seconds);
    /// The hour of the day (0 to 23) `seconds` after `now`.
    static int hourAfter(std::int64_t now, std::int64_t seconds);
    /// Seconds from `now` until the clock next shows hour:00:00 (a full day when it shows
    /// it now). Logs the time of day and the wait.
    static int secondsUntilHour(std::int64_t now, int hour);
};
