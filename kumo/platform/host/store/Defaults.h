#pragma once

#include "kumo/platform/host/FailureLog.h"
#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace host {

enum class ReadFailure;

/// The user-defaults database: values by key that persist between runs, kept as a property
/// list file (XML, or binary when a text holds characters XML cannot carry). Setting a value
/// changes memory only; `synchronize` writes the file atomically (temporary file, fsync,
/// rename), so a crash during a write leaves the old or the new state on disk, never a torn
/// file. A file that cannot be read as it stands is never thrown away: it is kept beside
/// the new one before anything replaces it. Keys and texts are held as the file holds them:
/// a byte that is no part of valid UTF-8 is U+FFFD as soon as it is set, so that keys that
/// differ only there are one key at once (such a key is logged the first time it is set, up
/// to a few of them), and the next launch reads what this one did. A value set since the
/// load is always saved: a value the file could never hold is refused when it is set (see
/// `setObject`), and when the state would hold more than a read keeps, entries read from
/// the file and not set since are left out to make room (see `synchronize`). All operations
/// are safe from any thread.
class Defaults {
public:
    /// The file of the process-wide database inside the data directory.
    static constexpr const char* kFileName = "Defaults.plist";
    /// Copies kept beside the file of each kind ("full", "damaged", "binary", "unreadable"):
    /// keeping one more removes the oldest of its kind.
    static constexpr size_t kCopiesKept = 3;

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
    /// nothing. (UTC, "20240510T113015Z"; a name already taken gets "-2", "-3", ...; the log
    /// names it.) The same bytes are never kept twice, across launches too: a copy of any
    /// kind beside the file that holds them already is used instead (the log says so). At
    /// most `kCopiesKept` copies of a kind stay: keeping one more removes the oldest of that
    /// kind (by the time in the name, then the number), which the log names; a copy the
    /// session relies on for entries it left out stays, and a "full" copy goes only once
    /// what only it holds is in the new one (see `synchronize`). Should keeping it fail, the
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

    /// The object under the key; nothing when there is none. An entry a save left out for
    /// room is read as if it were there, and is back in the state from then on, to be saved
    /// again (see `synchronize`).
    std::optional<PlistValue> objectForKey(const std::string& key) const;
    /// Sets the value; true when it is set. A value the file could never hold is refused
    /// and the key keeps what it held: one nested deeper than `PlistLimits::kMaxDepth` (the
    /// value lies at depth 1, under the file's dictionary), a date outside the years 0 to
    /// 9999, or one that would take the values set since the load (their keys and the
    /// file's dictionary counted) past what a read keeps (`PlistLimits`). A refusal is
    /// logged once for each key, for the first few keys. Setting the value a key holds
    /// already writes nothing.
    bool setObject(const std::string& key, PlistValue value);
    /// Removes the key; nothing happens when it is absent.
    void removeObjectForKey(const std::string& key);
    /// True when the key holds the value read from the file at the last load: it was
    /// neither set nor removed since (left out for room or not).
    bool holdsValueFromFile(const std::string& key) const;

    /// Marks every key `isInUse` accepts as in use, as a read of it would (see `objectForKey`):
    /// an entry left out for room is back in the state, and a save that must make room
    /// leaves these out only after every entry nothing has read. A program calls it at
    /// launch, before its first save, with the keys of its own state. `isInUse` must not
    /// call the database. The number of keys marked.
    size_t markInUse(const std::function<bool(std::string_view)>& isInUse);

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

    // Typed sets: true when set, as `setObject`.
    bool setBool(const std::string& key, bool value);
    bool setInteger(const std::string& key, int64_t value);
    bool setFloat(const std::string& key, float value);
    bool setDouble(const std::string& key, double value);
    bool setString(const std::string& key, std::string value);
    bool setData(const std::string& key, PlistValue::Bytes value);

    /// All keys and values, those left out for room too (they stay where they are).
    PlistValue::Dictionary dictionaryRepresentation() const;

    /// Writes the changes made since the last write to the file (creating its directory
    /// when needed). True when the file holds the database afterwards or nothing had
    /// changed; false, with the reason in `lastError`, when the write failed or the database
    /// holds more than a load keeps (`PlistLimits`) even without the entries it may leave
    /// out (the changes stay pending and the file keeps its old state). When the database
    /// holds more than a load keeps, entries read from the file and neither set nor removed
    /// since are left out of it, whole, until it holds at most 99% of either limit that it
    /// passed (those not read since either first, then the largest; of equal ones, the
    /// last in byte order): the session's own values are never left out. Nothing is left
    /// out that no file beside it holds: the file is copied beside itself first as
    /// "<path>.full-<time>" while it is still the one the load read (the same size, time and
    /// bytes); when it is not (removed, or replaced by another writer), the entries left out
    /// are kept there instead, as a dictionary of their own. A copy that holds them already
    /// is not made again. Where one more copy removes the oldest "full" copy, the entries
    /// only that one holds (no state of the session holds their keys) are taken over: the
    /// new copy is made of them and the entries left out, within what a read keeps; an old
    /// copy that cannot be opened, or whose entries do not fit, stays past the count, and
    /// the log says why. What is left out is logged once, with the file holding it. An
    /// entry left out stays readable for the session (`objectForKey`,
    /// `dictionaryRepresentation`); read or set, it is saved again at the next write, which
    /// makes room from entries nothing has touched. A failure is logged once until the
    /// reason changes or a write succeeds, which is logged too. A write refused memory at any
    /// step fails as any other ("out of memory"): the file as it was, nothing held lost, the
    /// changes still pending. The file is copied and hashed a block at a time, never held
    /// whole by a write.
    bool synchronize();
    /// Why the last load or write failed; empty after success.
    std::string lastError() const;
    /// True when the last load found a file it could not open or read (see the
    /// constructor); nothing is written to the file then.
    bool cannotOpenFile() const;
    /// Where the file found at the last load was kept aside (at the load, or at a later
    /// try); empty while it is kept nowhere.
    std::string keptAsidePath() const;

    /// What the last load made of the file it found, and where that file is now: what the
    /// program tells the player of a saved state that could not be read whole.
    struct LoadReport {
        enum class Read {
            NoFile,          // nothing there: a first run
            Whole,           // read whole, in either form: nothing was lost
            EntriesLeftOut,  // read with entries, or spots between them, left out
            Unreadable,      // nothing could be read: the database started empty
            CannotOpen,      // there but not opened or read (see `cannotOpenFile`)
        };
        Read read = Read::NoFile;
        /// The file the load looked for.
        std::string path;
        /// Unreadable, CannotOpen: why, as "line 185: malformed XML: mismatched tag" or "the
        /// file is larger than ..." (the file is not named by its path).
        std::string reason;
        /// EntriesLeftOut: how many entries and spots were left out, and the first as the
        /// log describes it (besides the break).
        size_t leftOutCount = 0;
        std::string firstLeftOut;
        /// EntriesLeftOut: where the XML broke, when the rest of the file from there was
        /// left out, as "line 185: malformed XML: mismatched tag; nothing from line 170 on is
        /// read"; else empty. The rest counts `brokenCount` of `leftOutCount`: each entry it held.
        std::string broken;
        size_t brokenCount = 0;
        /// Where the file found is kept beside the database (see `keptAsidePath`); empty
        /// while it is kept nowhere.
        std::string keptAs;
        /// True while the file found stands where it was, to be kept beside itself before a
        /// write replaces it: an unreadable file not moved aside yet, a file read with entries
        /// left out before the first write.
        bool toBeKept = false;
    };
    LoadReport loadReport() const;

private:
    // Entries taken out of the database to make room, given back should the write not go ahead.
    using TakenOut = std::vector<PlistValue::Dictionary::node_type>;

    void loadLocked();
    // Moves the file that could not be read aside as it is, or where it cannot move, writes
    // `bytes` (what was read of it) beside it.
    bool moveAsideLocked(std::optional<std::string> bytes);
    bool retryMovingAsideLocked();
    bool synchronizeLocked(TakenOut* taken);
    // Copies the file as it stands beside itself as `kind`, before a write replaces it.
    // `taken`: the entries left out for room by this save.
    bool keepFileBeforeWritingLocked(const std::string& kind, const char* what, const TakenOut& taken);
    // Keeps `bytes` beside the file as `kind`, or finds them kept already (`already`).
    bool keepBytesLocked(const std::string& kind, std::string_view bytes, std::string* keptAs, std::string* error,
                         bool* already);
    // Keeps the file as it stands beside itself as `kind`, a block at a time, or finds it kept
    // already; `asRead` says whether the copy holds the bytes the load read, `failure` why
    // nothing could be kept (see `keepFileAside`).
    bool keepFileLocked(const std::string& kind, std::string* keptAs, std::string* error, bool* already,
                        bool* asRead, ReadFailure* failure);
    // Makes sure a file beside the database holds each entry taken out; the files that do.
    bool keepTakenOutLocked(TakenOut* taken, std::vector<std::string>* heldBy);
    // Whether the file at the path is still the one the load read (size, time and hash), or
    // looks it (size and time: what a copy of it, hashed as it is copied, then tells).
    bool fileIsAsReadLocked() const;
    bool fileLooksAsReadLocked() const;
    // Notes and logs where `what` was kept as `kind`, or that it could not be (tried again a
    // minute later); a new copy removes the oldest of its kind past `kCopiesKept`.
    // `staying`: old copies of the kind that stay past the count (see takeOverFromOldestLocked).
    bool notedKeptAsideLocked(bool kept, const std::string& kind, const char* what, const std::string& keptAs,
                              const std::string& error, bool already, const std::set<std::string>& staying = {});
    void removeOldCopiesLocked(const std::string& kind, const std::string& newest,
                               const std::set<std::string>& staying);
    // The copies this session relies on: none of them is removed.
    std::set<std::string> sparedCopiesLocked() const;
    // Before one more full copy is kept beside the entries `taken[unheld]`: reads the oldest
    // copies it would remove and moves what only they hold (what no state of this session
    // holds) into `takenOver`, for the new copy, within what a read keeps. A copy whose
    // entries cannot all be taken over (it cannot be read whole, or they do not fit) stays,
    // in `staying`, past the count; `from` names those taken over from.
    void takeOverFromOldestLocked(const TakenOut& taken, const std::vector<size_t>& unheld,
                                  PlistValue::Dictionary* takenOver, std::set<std::string>* staying,
                                  std::vector<std::string>* from);
    // The same for the copies `going`, within `room` (what the new copy holds already); keys
    // in `takenKeys` are held by this session too.
    void takeOverFromCopiesLocked(const std::vector<std::string>& going, const std::set<std::string>& takenKeys,
                                  plist::Keeping* room, PlistValue::Dictionary* takenOver,
                                  std::set<std::string>* staying, std::vector<std::string>* from);
    // Before one more copy of the file as it stood (`kind`, kept as `newest`) removes the
    // oldest of its kind: what only those hold is kept in a full copy of its own; the copies
    // that stay past the count, should that fail.
    std::set<std::string> keepWhatOldestAloneHoldLocked(const std::string& kind, const std::string& newest,
                                                        const std::set<std::string>& takenKeys);
    // Logs why a set is refused, once a key for the first few keys.
    void refusedLocked(const std::string& key, const std::string& why);
    // Takes out entries read from the file until the database holds what a read keeps;
    // nothing when it holds no more already (or fails for another reason); false, with the
    // reason and taking nothing, when even that is not enough.
    bool makeRoomLocked(TakenOut* taken, std::string* error);
    void giveBackLocked(TakenOut* taken);
    void failedLocked(const std::string& why);
    // The same for a save that ran out of memory, allocating nothing.
    void outOfMemoryLocked() noexcept;

    mutable std::mutex _mutex;
    std::string _path;
    uint64_t _loadNumber = 0;
    // Mutable: a read brings back an entry left out for room, to be saved again.
    mutable PlistValue::Dictionary _values;
    // Entries read from the file that a save left out for room: still the session's.
    mutable PlistValue::Dictionary _leftOut;
    // The values set and those read since the load, by where they lie: an entry stays where
    // it is for as long as it is in the database (left out or not), and one made since the
    // load is set. A value set holds its extent and its key's.
    std::unordered_map<const PlistValue*, plist::Extent> _setSinceLoad;
    mutable std::unordered_set<const PlistValue*> _readSinceLoad;
    // What the values set since the load hold, with the file's dictionary: what they alone
    // take of the limits, which no set may pass.
    plist::Extent _setExtent{1, 0};
    mutable bool _dirty = false;
    std::string _lastError;
    FailureLog _lastLoggedFailure;
    std::string _keptAside;
    // What the load made of the file (`read`, `reason`, what it left out); the rest of the
    // report is filled in when asked.
    LoadReport _loaded;
    bool _cannotOpen = false;
    std::set<std::string> _reportedKeys;  // keys not UTF-8, logged once each
    std::set<std::string> _refusedKeys;   // keys whose value was refused, logged once each
    // A file that could not be read, still to be moved aside before the first write.
    bool _unreadableToMove = false;
    std::optional<std::string> _unreadableBytes;
    int64_t _nextAsideTry = 0;  // steady nanoseconds
    // The file read at the load, to be copied aside before the first write replaces it:
    // "damaged" (entries were left out), "binary" (when that write is XML), or nothing.
    std::string _copyBeforeFirstWrite;
    // The file as the load read it: its size, modification time and a hash of its bytes.
    bool _readFileKnown = false;
    uint64_t _readFileSize = 0;
    int64_t _readFileModified = 0;  // nanoseconds
    uint64_t _readFileHash = 0;
    // Where the file as read is kept, holding every entry the load read; empty while none is.
    std::string _fileAsReadKeptAs;
    // Entries left out for room by the copies of them alone that hold them.
    std::map<std::string, std::string> _leftOutKeptIn;
};

}  // namespace host
