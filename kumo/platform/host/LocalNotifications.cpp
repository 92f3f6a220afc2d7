/*
 * Keeps the list of notifications still to come in a plist file, with no copy of the list held in
 * memory between calls. An operation that changes the list reads the whole file through load(),
 * edits the result and hands it to save(), which writes it all again. Entries whose time has
 * passed are filtered out on reading, so they leave the file itself only at the next save.
 * Requests to schedule or cancel are also recorded in the journal, whether or not the file could
 * be changed.
 */
#include "kumo/platform/host/LocalNotifications.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/store/Plist.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace host {

namespace {

// A missing key and a value without a string both give an empty text, so a partly filled record
// still loads.
std::string textOf(const PlistValue::Dictionary& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() ? found->second.stringValue().value_or("") : "";
}

// The user information as "{ID=1}", keys in byte order.
std::string describeInfo(const PlistValue::Dictionary& info) {
    std::string out = "{";
    for (const auto& [key, value] : info) {
        // The size test holds once something follows the brace, so the first key gets no comma:
        // two keys give "{a=1,b=2}". A value without a string form shows as "?".
        out += (out.size() > 1 ? "," : "") + key + "=" + value.stringValue().value_or("?");
    }
    return out + "}";
}

}  // namespace

LocalNotifications& LocalNotifications::shared() {
    // Never deleted, so code that runs during static destruction at exit can still use it.
    static LocalNotifications* notifications = new LocalNotifications();
    return *notifications;
}

LocalNotifications::LocalNotifications() : _journal("notifications", kJournalFile) {}

std::string LocalNotifications::defaultTimeZoneName() {
    if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
        // POSIX lets the value begin with a colon: ":Asia/Tokyo" gives "Asia/Tokyo".
        return *tz == ':' ? std::string(tz + 1) : std::string(tz);
    }
    std::ifstream file("/etc/timezone");
    std::string name;
    if (std::getline(file, name) && !name.empty()) {
        return name;
    }
    return "UTC";
}

std::string LocalNotifications::storePath() const { return Paths::dataDirectory() + "/" + kStoreFile; }

bool LocalNotifications::load(std::vector<LocalNotification>* out) const {
    // Emptied before anything can fail: cancel() and scheduled() ignore the result and count on an
    // empty list then.
    out->clear();
    // What an interrupted write of an earlier run left beside the list goes at the first look.
    removeStaleTemporaryFilesOnce(storePath());
    if (!Paths::fileExistsAtPath(storePath())) {
        return true;
    }
    std::string bytes;
    std::string error;
    ReadFailure failure = ReadFailure::CannotAccess;
    if (!readRegularFile(storePath(), Plist::kMaxFileSize, &bytes, &error, &failure)) {
        // A file that cannot be opened may still hold a good list, so false keeps schedule() and
        // cancelAll() from writing over it. The failures below return true with an empty list, and
        // the next save replaces the file.
        if (failure == ReadFailure::CannotAccess) {
            log("notifications: %s cannot be opened (%s); it is left as it is and nothing is scheduled", kStoreFile,
                error.c_str());
            return false;
        }
        log("notifications: %s is unreadable (%s); no notification is scheduled", kStoreFile, error.c_str());
        return true;
    }
    PlistValue stored;
    if (!Plist::parse(bytes, &stored, &error) || stored.asArray() == nullptr) {
        log("notifications: %s is unreadable (%s); no notification is scheduled", kStoreFile, error.c_str());
        return true;
    }
    const std::int64_t now = Clock::current().secondsSinceEpoch();
    for (const PlistValue& item : *stored.asArray()) {
        const PlistValue::Dictionary* record = item.asDictionary();
        if (record == nullptr) {
            continue;
        }
        LocalNotification n;
        const auto fire = record->find("fireDate");
        n.fireDate = fire != record->end() ? fire->second.integerValue() : 0;
        n.timeZone = textOf(*record, "timeZone");
        n.alertBody = textOf(*record, "alertBody");
        n.alertAction = textOf(*record, "alertAction");
        n.soundName = textOf(*record, "soundName");
        const auto info = record->find("userInfo");
        if (info != record->end() && info->second.asDictionary() != nullptr) {
            n.userInfo = *info->second.asDictionary();
        }
        // Fired: the system has shown it and forgotten it.
        if (n.fireDate > now) {
            out->push_back(std::move(n));
        }
    }
    return true;
}

void LocalNotifications::save(const std::vector<LocalNotification>& notifications) {
    PlistValue::Array records;
    for (const LocalNotification& n : notifications) {
        PlistValue::Dictionary record;
        record["fireDate"] = static_cast<long long>(n.fireDate);
        record["timeZone"] = n.timeZone;
        record["alertBody"] = n.alertBody;
        record["alertAction"] = n.alertAction;
        record["soundName"] = n.soundName;
        record["userInfo"] = n.userInfo;
        records.emplace_back(std::move(record));
    }
    std::string error;
    // The directory comes first, as the write needs it; `error` carries the message of whichever
    // step failed.
    if (Paths::createDirectories(Paths::dataDirectory(), &error) &&
        Plist::writeFile(storePath(), PlistValue(std::move(records)), &error)) {
        _saveFailures.succeeded(std::string("notifications: ") + kStoreFile + " is written again");
    } else {
        _saveFailures.failed(std::string("notifications: ") + kStoreFile + " cannot be written (" + error + ")");
    }
}

std::string LocalNotifications::describe(const LocalNotification& n) {
    // Negative once the date has passed: 990 with the clock at 1000 gives "in=-10s".
    const std::int64_t in = n.fireDate - Clock::current().secondsSinceEpoch();
    return "fireDate=" + std::to_string(n.fireDate) + " in=" + std::to_string(in) + "s timeZone=" +
           Journal::quoted(n.timeZone) + " body=" + Journal::quoted(n.alertBody) +
           " action=" + Journal::quoted(n.alertAction) + " sound=" + Journal::quoted(n.soundName) +
           " userInfo=" + describeInfo(n.userInfo);
}

void LocalNotifications::schedule(const LocalNotification& notification) {
    std::vector<LocalNotification> all;
    if (load(&all)) {
        // The date is not checked here: a notification already due is written, then dropped by the
        // next load().
        all.push_back(notification);
        save(all);
    }
    _journal.record("schedule " + describe(notification));
}

std::vector<LocalNotification> LocalNotifications::scheduled() const {
    std::vector<LocalNotification> all;
    load(&all);
    return all;
}

void LocalNotifications::cancel(const LocalNotification& notification) {
    std::vector<LocalNotification> all;
    // The result can be ignored: when the file cannot be opened the list is empty, so nothing is
    // found and nothing is saved.
    load(&all);
    // Equality covers every field, userInfo included, so a notification that differs only there is
    // not a match.
    const auto found = std::find(all.begin(), all.end(), notification);
    const bool cancelled = found != all.end();
    if (cancelled) {
        all.erase(found);
        save(all);
    }
    _journal.record(std::string("cancel ") + describe(notification) + " found=" + (cancelled ? "1" : "0"));
}

void LocalNotifications::cancelAll() {
    std::vector<LocalNotification> all;
    if (load(&all)) {
        save({});
    }
    // `all` still holds what was read before the save, so this counts the pending entries removed,
    // or 0 when the file could not be opened.
    _journal.record("cancelAll count=" + std::to_string(all.size()));
}

}  // namespace host
