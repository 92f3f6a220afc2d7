/*
 * Schedules and cancels notifications through the host's shared service, and plans the raids of a
 * time away. The number stored under "ID" joins the two sides: scheduling writes it and both ways
 * of cancelling search for it. planBackground() draws the raid times from GameRandom, keeps them
 * in the user defaults and schedules the notices; cancelAll() removes these notices but leaves the
 * kept times.
 */
#include "Classes/rules/LocalNotices.h"

#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/JapanTime.h"
#include "Classes/rules/SaveData.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/host/LocalNotifications.h"

#include <algorithm>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

constexpr const char* kIdKey = "ID";

}  // namespace

void scheduleLocalNotification(const std::string& text, int seconds, int id) {
    host::LocalNotification notification;
    notification.fireDate = SaveData::now() + seconds;
    notification.timeZone = host::LocalNotifications::defaultTimeZoneName();
    notification.alertBody = text;
    notification.alertAction = "Open";
    notification.soundName = host::LocalNotifications::kDefaultSoundName;
    notification.userInfo[kIdKey] = host::PlistValue(id);
    host::LocalNotifications::shared().schedule(notification);
}

void cancelLocalNotification(int id) {
    host::LocalNotifications& notifications = host::LocalNotifications::shared();
    for (const host::LocalNotification& notification : notifications.scheduled()) {
        const auto found = notification.userInfo.find(kIdKey);
        const std::int64_t* value = found != notification.userInfo.end() ? found->second.asInteger() : nullptr;
        // Notifications without an integer "ID" are left alone.
        if (value != nullptr && *value == id) {
            notifications.cancel(notification);
        }
    }
}

// The reminder is scheduled before "enemy_delete" is tested, so it comes even when that flag stops
// the raids.
void LocalNotices::planBackground(const kumo::ValueMap& tables) {
    const std::int64_t now = SaveData::now();
    scheduleLocalNotification(GameTables::text(tables, {"notice", "routine_notice_text"}),
                              JapanTime::secondsUntilHour(now, kReminderHour), kReminderId);
    if (store()->getBoolForKey("enemy_delete", false)) {
        return;
    }
    // The spread is a divisor: below 1 it is taken as 1.
    const auto spread = static_cast<std::uint32_t>(std::max(GameTables::integer(tables, {"notice", "notice_time"}), 1));
    const std::int64_t gap = GameTables::integer(tables, {"notice", "notice_time_sum"});
    // A count of 0 or less plans no raid, and the loop below does not run.
    const int raids = std::min(GameTables::integer(tables, {"notice", "background-raid_count"}), kMostRaids);
    const std::string text = GameTables::text(tables, {"notice", "notice_text"});
    // The loop adds a second draw and gap before the first raid. With a spread of 600 and a gap of
    // 3600, that raid comes 7200 to 8398 seconds after leaving. The number and order of draws
    // decide what a seeded run repeats.
    std::int64_t t = GameRandom::below(spread) + gap;
    for (int i = 1; i <= raids; ++i) {
        const int defenders = store()->getIntegerForKey("defense_count", 0);
        t += GameRandom::below(spread) + gap;
        // Just the stored and scheduled value is held to the range of an int; `t` itself goes on
        // in 64 bits.
        const int seconds = static_cast<int>(std::clamp<std::int64_t>(t, INT32_MIN, INT32_MAX));
        store()->setIntegerForKey(SaveData::numberedKey("raid_notice_time_%02d", i).c_str(), seconds);
        const int hour = JapanTime::hourAfter(now, t);
        kumo::log("noticeTime:%d", seconds);
        kumo::log("notice time:%s", JapanTime::formatDateTime(t).c_str());
        kumo::log("notice hour:%d", hour);
        // A raid outside these hours is not replaced: if raid 2 falls at 3:00, ids 1 and 3 are
        // scheduled and raid 4 stays unannounced. An hour of 21 includes 21:59.
        if (i <= kAnnouncedRaids && hour >= kFirstAnnouncedHour && hour <= kLastAnnouncedHour) {
            scheduleLocalNotification(text, seconds, i);
            // A raid without a defender leaves an item box to collect; a defender takes it.
            kumo::log(defenders < i ? "アイテム出現！%d秒" : "アイテム自動で取得！%d秒", seconds);
        }
        // Keeps the next raid at least 180 seconds plus the gap after this one.
        t += 180;
    }
    // The planned times are written together: one flush, however many raids.
    store()->flush();
}

void LocalNotices::cancelAll(const kumo::ValueMap& tables) {
    // When the count is missing it reads as 0, and the reminder alone is cancelled.
    const int last = GameTables::integer(tables, {"notice", "local_notice_count"});
    // One walk over what is scheduled, however many ids the tables name.
    host::LocalNotifications& notifications = host::LocalNotifications::shared();
    for (const host::LocalNotification& notification : notifications.scheduled()) {
        const auto found = notification.userInfo.find(kIdKey);
        const std::int64_t* id = found != notification.userInfo.end() ? found->second.asInteger() : nullptr;
        if (id != nullptr && ((*id >= 1 && *id <= last) || *id == kReminderId)) {
            notifications.cancel(notification);
        }
    }
}
