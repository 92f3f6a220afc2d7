#pragma once

#include "kumo/platform/host/FailureLog.h"
#include "kumo/platform/host/PlistValue.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace host {

/// The user-defaults database: values by key that persist between runs, kept as a property
/// list file (XML, or binary when a text holds characters XML cannot carry). Setting a value
/// changes memory only; `synchronize` writes the file atomically (temporary file, fsync,
/// rename), so a crash during a write leaves the old or the new state on disk, never a torn
/// file. A file that cannot be read as it stands is never thrown away: it is kept beside
/// the new one before anything replaces it. Keys and texts are held as the file holds them:
/// a byte that is no part of valid UTF-8 is U+FFFD as soon as it is set, so that keys that
/// differ only there are one key at once (such a key is logged the first time it is set, up
/// to a few of them), and the next launch reads what this one did. A value set since the
/// load is always saved: when the state would hold more than a read keeps, entries read from
/// the file and not set since are left out to make room (see `synchronize`). All operations
/// are safe from any thread.
class Defaults {
public:
    /// The file of the process-wide database inside the data directory.
    static constexpr const char* kFileName = "Defaults.plist";

    /// A database kept in the file at `path`, holding what the file holds (in the XML or the
    /// binary form). A missing file is an empty database; an unreadable or malformed one is
    /// too, and `lastError` says why. A file that is there but cannot be opened or read (no
    /// permission, an I/O error, too many open files, no memory to read it) is not
    /// unreadable: nothing is known of it, so it stays where it is, untouched,
    /// `cannotOpenFile` answers true and `synchronize` refuses to write over it. Only a
    /// regular file is read, without ever waiting on it, and only up to `Plist::kMaxFileSize`
    /// bytes, of which at most what a read keeps (`PlistLimits`) is kept. An entry whose
    /// value cannot be read (an integer beyond 64 bits, a real beyond the double range, one
    /// that would take the read past what it keeps, a key met before) is left out with a log
    /// line and the rest is kept.
    /// A file that could not be read at all is moved aside at once, as it is (a link stays a
    /// link, nothing is copied), as "<path>.unreadable-<time>". A file read with entries
    /// left out, or read whole in the binary form that the first write turns into XML, stays
    /// in place until that write, which first copies it beside itself as
    /// "<path>.damaged-<time>" or "<path>.binary-<time>": a launch that writes nothing keeps
    /// nothing, and the same file is never kept twice. (UTC, "20240510T113015Z"; a name
    /// already taken gets "-2", "-3", ...; the log names it.) Should keeping it fail, the
    /// file is not replaced (`synchronize` fails) until a later try succeeds; tries are a
    /// minute apart.
    explicit Defaults(std::string path);
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    /// The process-wide database (the standard user defaults), opened on first use from
    /// `standardPath()`.
    static Defaults& standard();
    /// The file of the standard database: the one set, or <data directory>/Defaults.plist.
    static std::string standardPath();
    /// Keeps the standard database in another file (tests, the command line): when it is
    /// open, it reopens from that file, dropping what was not synchronised. An empty path
    /// goes back to the default.
    static void setStandardPath(const std::string& path);

    /// Reopens from another file, dropping what was not synchronised.
    void open(const std::string& path);
    std::string path() const;
    /// A number that changes at every load from a file (the constructor, `open`), unique in
    /// the process: a change says that what was set and not synchronised before is gone.
    uint64_t loadNumber() const;

    /// The object under the key; nothing when there is none.
    std::optional<PlistValue> objectForKey(const std::string& key) const;
    void setObject(const std::string& key, PlistValue value);
    /// Removes the key; nothing happens when it is absent.
    void removeObjectForKey(const std::string& key);
    /// True when the key holds the value read from the file at the last load: it was
    /// neither set nor removed since.
    bool holdsValueFromFile(const std::string& key) const;

    // Typed reads answer as the phone does: a missing key or a value of another kind gives
    // false / 0 / nothing, numbers and numeric text convert (see PlistValue).
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    /// Strings, and the text of numbers; nothing for a missing key or another kind.
    std::optional<std::string> stringForKey(const std::string& key) const;
    /// Data only.
    std::optional<PlistValue::Bytes> dataForKey(const std::string& key) const;

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, int64_t value);
    void setFloat(const std::string& key, float value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, std::string value);
    void setData(const std::string& key, PlistValue::Bytes value);

    /// All keys and values.
    PlistValue::Dictionary dictionaryRepresentation() const;

    /// Writes the changes made since the last write to the file (creating its directory
    /// when needed). True when the file holds the database afterwards or nothing had
    /// changed; false, with the reason in `lastError`, when the write failed or the database
    /// holds more than a load keeps (`PlistLimits`) even without the entries it may leave
    /// out (the changes stay pending and the file keeps its old state). When the database
    /// holds more than a load keeps, entries read from the file and neither set nor removed
    /// since are left out of it, whole, until it holds at most 99% of either limit that it
    /// passed (those not read since either first, then the largest; of equal ones, the
    /// last in byte order): the session's own values are never left out, and the file is
    /// copied beside itself first as
    /// "<path>.full-<time>" unless a copy holding every entry read is kept already. What is
    /// left out is logged once. A failure is logged once until the reason changes or a
    /// write succeeds, which is logged too.
    bool synchronize();
    /// Why the last load or write failed; empty after success.
    std::string lastError() const;
    /// True when the last load found a file it could not open or read (see the
    /// constructor); nothing is written to the file then.
    bool cannotOpenFile() const;
    /// Where the file found at the last load was kept aside (at the load, or at a later
    /// try); empty while it is kept nowhere.
    std::string keptAsidePath() const;

private:
    // Entries taken out of the database to make room, given back should the write not go ahead.
    using TakenOut = std::vector<PlistValue::Dictionary::node_type>;

    void loadLocked();
    // Moves the file that could not be read aside as it is, or where it cannot move, writes
    // `bytes` (what was read of it) beside it.
    bool moveAsideLocked(std::optional<std::string> bytes);
    bool retryMovingAsideLocked();
    // Copies the file as it stands beside itself as `kind`, before a write replaces it.
    bool keepFileBeforeWritingLocked(const std::string& kind, const char* what);
    // Notes and logs where `what` was kept, or that it could not be (tried again a minute later).
    bool notedKeptAsideLocked(bool kept, const char* what, const std::string& keptAs, const std::string& error);
    // Takes out entries read from the file until the database holds what a read keeps;
    // nothing when it holds no more already (or fails for another reason); false, with the
    // reason and taking nothing, when even that is not enough.
    bool makeRoomLocked(TakenOut* taken, std::string* error);
    void giveBackLocked(TakenOut* taken);
    void failedLocked(const std::string& why);

    mutable std::mutex _mutex;
    std::string _path;
    uint64_t _loadNumber = 0;
    PlistValue::Dictionary _values;
    // The values set and those read since the load, by where they lie: an entry stays where
    // it is for as long as it is in the database, and one made since the load is set.
    std::unordered_set<const PlistValue*> _setSinceLoad;
    mutable std::unordered_set<const PlistValue*> _readSinceLoad;
    bool _dirty = false;
    std::string _lastError;
    FailureLog _lastLoggedFailure;
    std::string _keptAside;
    bool _cannotOpen = false;
    std::set<std::string> _reportedKeys;  // keys not UTF-8, logged once each
    // A file that could not be read, still to be moved aside before the first write.
    bool _unreadableToMove = false;
    std::optional<std::string> _unreadableBytes;
    int64_t _nextAsideTry = 0;  // steady nanoseconds
    // The file read at the load, to be copied aside before the first write replaces it:
    // "damaged" (entries were left out), "binary" (when that write is XML), or nothing.
    std::string _copyBeforeFirstWrite;
    // Whether a copy of the file holding every entry the load read has been kept.
    bool _everyEntryReadIsKept = false;
};

}  // namespace host
