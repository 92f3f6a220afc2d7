#pragma once

#include "kumo/foundation/Value.h"

#include <string>

/// Schedules one local notification `seconds` from now with `text`, the action "Open", the
/// default sound and the device's time zone; its user information holds "ID" = `id`.
void scheduleLocalNotification(const std::string& text, int seconds, int id);
/// Cancels every scheduled notification whose "ID" is `id`.
void cancelLocalNotification(int id);

/// The notifications of a time away. On leaving, the game plans the raids of the coming
/// absence (their times after leaving go into "raid_notice_time_%02d") and announces the
/// first three that fall between 8:00 and 21:59 in Japan, with ids 1 to 3, beside a daily
/// reminder at 21:00 (id 555). On return it cancels them.
class LocalNotices {
public:
    static constexpr int kReminderId = 555;
    static constexpr int kReminderHour = 21;
    static constexpr int kAnnouncedRaids = 3;
    static constexpr int kFirstAnnouncedHour = 8;
    static constexpr int kLastAnnouncedHour = 21;
    /// The most raids a time away plans: their keys have two digits.
    static constexpr int kMostRaids = 99;

    /// Plans and schedules on leaving, with the tables' "notice" section.
    static void planBackground(const kumo::ValueMap& tables);
    /// Cancels ids 1 to "notice"/"local_notice_count" and the reminder, in one walk over the
    /// scheduled notifications.
    static void cancelAll(const kumo::ValueMap& tables);
};
