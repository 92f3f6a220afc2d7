#pragma once

#include "kumo/platform/host/FailureLog.h"
#include "kumo/platform/host/Journal.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

/// A notification the application asks the system to show at a time of day.
struct LocalNotification {
    /// Seconds since the epoch.
    std::int64_t fireDate = 0;
    std::string timeZone;
    std::string alertBody;
    std::string alertAction;
    std::string soundName;
    PlistValue::Dictionary userInfo;

    bool operator==(const LocalNotification&) const = default;
};

/// What stands in for the system's local notifications: the notifications scheduled and not
/// yet fired, kept across runs in "LocalNotifications.plist" in the data directory (as the
/// phone keeps them for the application), with every schedule and cancellation written to
/// a journal there ("notifications-journal.txt") and to the log. Nothing is shown: a
/// notification whose time has come (on the program's clock) leaves the list, as a
/// delivered one does. A list that is there but cannot be opened is left as it is: nothing
/// is scheduled or cancelled in it (the journal still says what was asked). Main thread only.
class LocalNotifications {
public:
    static constexpr const char* kJournalFile = "notifications-journal.txt";
    static constexpr const char* kStoreFile = "LocalNotifications.plist";
    /// The sound name that asks for the system's default notification sound.
    static constexpr const char* kDefaultSoundName = "UILocalNotificationDefaultSoundName";

    static LocalNotifications& shared();

    /// The device's time zone: $TZ, else /etc/timezone, else "UTC".
    static std::string defaultTimeZoneName();

    void schedule(const LocalNotification& notification);
    /// The notifications not fired yet, in the order they were scheduled.
    std::vector<LocalNotification> scheduled() const;
    /// Cancels the first scheduled notification equal to this one.
    void cancel(const LocalNotification& notification);
    void cancelAll();

    std::string journalPath() const { return _journal.path(); }
    std::string storePath() const;

private:
    LocalNotifications();
    // The notifications still to come; false, with nothing in `out`, when the list is there
    // but cannot be opened (no permission, an I/O error): it must not be written over then.
    bool load(std::vector<LocalNotification>* out) const;
    void save(const std::vector<LocalNotification>& notifications);
    static std::string describe(const LocalNotification& notification);

    Journal _journal;
    // A list that cannot be written is logged once until the cause changes or it is written.
    FailureLog _saveFailures;
};

}  // namespace host
