#include "Classes/rules/Raids.h"

#include "Classes/rules/SaveData.h"
#include "kumo/foundation/UserDefault.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

void setSchedule(std::int64_t from, int seconds) {
    SaveData::writeTime("raid_schedule", from);
    store()->setIntegerForKey("raid_schedule_time", seconds);
}

}  // namespace

int Raids::begin() {
    kumo::UserDefault* defaults = store();
    defaults->setBoolForKey("raid_now", true);
    const int number = SaveData::nextCount(defaults->getIntegerForKey("raid_count", 0));
    defaults->setIntegerForKey("raid_count", number);
    defaults->setStringForKey(SaveData::numberedKey("raid_datetime_%02d", number).c_str(), dateTimeText());
    setSchedule(SaveData::now(), 0);
    defaults->flush();
    return number;
}

int Raids::lose() {
    kumo::UserDefault* defaults = store();
    const int number = defaults->getIntegerForKey("raid_count", 0);
    defaults->setBoolForKey("tab_batch_home", false);
    defaults->setBoolForKey("raid_now", false);
    setSchedule(SaveData::now(), kInterval);
    defaults->setIntegerForKey(SaveData::numberedKey("beat_off_pattern_%02d", number).c_str(), kLost);
    defaults->flush();
    return number;
}

double Raids::armNext() {
    const std::int64_t now = SaveData::now();
    // The stored seconds pass through single precision, as they always have.
    const float stored = static_cast<float>(store()->getIntegerForKey("raid_schedule_time", 0));
    const double remaining =
        static_cast<double>(SaveData::timeDifference(SaveData::readTime("raid_schedule"), now)) + static_cast<double>(stored);
    // No raid is ever more than an interval away: a schedule far ahead (a damaged save, a
    // clock set back) comes back to the interval instead of stopping the raids. A start
    // already past keeps its negative rest (the raid comes at the next frame), held where
    // an int and the timers take it.
    const double kept = std::clamp(remaining, -2147483648.0, static_cast<double>(kInterval));
    setSchedule(now, static_cast<int>(kept));
    store()->flush();
    return kept;
}

double Raids::remainingOfRunning() {
    const std::int64_t start = SaveData::readTime("raid_schedule");
    if (start == 0) {
        return kDuration;
    }
    const double began = static_cast<double>(start) + store()->getIntegerForKey("raid_schedule_time", 0);
    return std::clamp(began + kDuration - static_cast<double>(SaveData::now()), 0.0, static_cast<double>(kDuration));
}

void Raids::scheduleAfterReturn() {
    setSchedule(SaveData::now(), kInterval);
    store()->flush();
}

std::string Raids::dateTimeText() {
    const std::time_t now = static_cast<std::time_t>(SaveData::now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min);
    return text;
}
