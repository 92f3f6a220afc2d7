#include "kumo/platform/host/store/Defaults.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/store/KeptCopies.h"
#include "kumo/platform/host/store/OneLineText.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistShared.h"

#include <sys/stat.h>
#include <unistd.h>
// The streaming hash's state is held on the stack: nothing to allocate for it.
#define XXH_STATIC_LINKING_ONLY
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <new>

namespace host {

namespace {

struct Standard {
    std::mutex mutex;
    std::string path;  // empty: the default file in the data directory
    std::unique_ptr<Defaults> defaults;
};

Standard& standardState() {
    static Standard s;
    return s;
}

// The time of now for a file name: "20240510T113015Z" (UTC), on the program's clock.
std::string timeStamp() {
    const std::time_t now = static_cast<std::time_t>(Clock::current().secondsSinceEpoch());
    std::tm parts{};
    char text[32] = "unknown-time";
    if (gmtime_r(&now, &parts) != nullptr) {
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    }
    return text;
}

// A file that could not be kept aside is tried again no sooner than this: not at every
// write, which the game asks for many times a second.
constexpr int64_t kAsideRetryNanoseconds = 60LL * 1000 * 1000 * 1000;

// The values as one property-list value while it lives, moved there and back rather than
// copied: a write of the whole state then costs no second copy of it.
class LentValues {
public:
    explicit LentValues(PlistValue::Dictionary* values) : _values(values), _root(std::move(*values)) {}
    ~LentValues() { *_values = std::move(*_root.asDictionary()); }
    LentValues(const LentValues&) = delete;
    LentValues& operator=(const LentValues&) = delete;

    const PlistValue& root() const { return _root; }

private:
    PlistValue::Dictionary* _values;
    PlistValue _root;
};

// A key as the file holds it: itself when it is UTF-8, as nearly every key is, with no copy.
class WrittenKey {
public:
    explicit WrittenKey(const std::string& key) : _key(&key) {
        if (!Plist::readsBackAsItIs(key)) {
            _written = key;
            Plist::toWrittenForm(&_written);
            _key = &_written;
        }
    }
    WrittenKey(const WrittenKey&) = delete;
    WrittenKey& operator=(const WrittenKey&) = delete;

    const std::string& key() const { return *_key; }
    bool changed() const { return _key == &_written; }

private:
    const std::string* _key;
    std::string _written;
};

// A key in quotes for the log: a byte that is no part of UTF-8, or a control character,
// as \xHH.
std::string printable(const std::string& key) {
    std::string out = "\"";
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    for (size_t i = 0; i < key.size();) {
        const size_t sequence = p[i] < 0x80 ? 1 : plist::utf8SequenceAt(p + i, key.size() - i).length;
        if (sequence > 1) {
            out.append(key, i, sequence);
            i += sequence;
            continue;
        }
        if (sequence == 0 || p[i] < 0x20 || p[i] == 0x7F || p[i] == '"' || p[i] == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", p[i]);
            out += hex;
        } else {
            out += static_cast<char>(p[i]);
        }
        ++i;
    }
    return out + "\"";
}

// Keys not UTF-8 logged at most, and keys whose value was refused: an engine user setting
// such keys in a loop gets a few lines, not one a set.
constexpr size_t kReportedKeys = 16;

// The kinds of copy kept beside the file; the same bytes are never kept twice among them.
const std::vector<std::string>& copyKinds() {
    static const std::vector<std::string> kinds{"full", "damaged", "binary", "unreadable"};
    return kinds;
}

uint64_t hashOf(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

// `hashOf` bytes that come a block at a time, and how many came.
class BlockHash {
public:
    BlockHash() { XXH3_64bits_reset(&_state); }
    BlockHash(const BlockHash&) = delete;
    BlockHash& operator=(const BlockHash&) = delete;

    // What takes the blocks in turn.
    std::function<void(std::string_view)> taker() {
        return [this](std::string_view block) {
            XXH3_64bits_update(&_state, block.data(), block.size());
            _bytes += block.size();
        };
    }
    uint64_t value() const { return XXH3_64bits_digest(&_state); }
    uint64_t bytes() const { return _bytes; }

private:
    XXH3_state_t _state;
    uint64_t _bytes = 0;
};

// A save that runs out of memory, said without allocating: the memory it ran out of may be
// wanting for a line too. The reason is held within a string itself, with no block of its own:
// 15 characters fit the short buffer of libstdc++, of MSVC's library and of libc++ on 64-bit
// targets (a string's capacity is no constant expression to clang 14 over libstdc++).
constexpr char kOutOfMemory[] = "out of memory";
static_assert(sizeof kOutOfMemory - 1 <= 15);
const std::string kOutOfMemoryReason = kOutOfMemory;
const std::string kOutOfMemoryLine = std::string("defaults not saved: ") + kOutOfMemory +
                                     "; the file is left as it is and the save is tried again";
const std::string kSavedAgain = "defaults saved again";

int64_t nanosecondsOf(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec; }

// What a value set holds, counted as a read counts it, and whether a writer writes it where
// it lies, at depth 1; why not when it is not. The game sets single values many times a
// second: those are counted at once, and only containers and dates are walked.
bool measuredForSetting(const PlistValue& value, plist::Extent* extent, std::string* why) {
    switch (value.type()) {
        case PlistValue::Type::Dictionary:
        case PlistValue::Type::Array:
        case PlistValue::Type::Date:
            return plist::measureAt(value, 1, extent, why);
        case PlistValue::Type::String:
            *extent = {1, value.asString()->size()};  // in the written form already
            return true;
        case PlistValue::Type::Data:
            *extent = {1, value.asData()->size()};
            return true;
        default:
            *extent = {1, 0};
            return true;
    }
}

// Files for the log, "a", "a and b", "a, b and c": a name found beside the saved state may
// hold anything, a line break too.
std::string listed(const std::vector<std::string>& files) {
    std::string text;
    for (size_t i = 0; i < files.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + oneLineText(files[i]);
    }
    return text;
}

template <typename Nodes>
std::set<std::string> keysOf(const Nodes& nodes) {
    std::set<std::string> keys;
    for (const auto& node : nodes) {
        keys.insert(node.key());
    }
    return keys;
}

}  // namespace

Defaults::Defaults(std::string path) : _path(std::move(path)) {
    std::lock_guard<std::mutex> lock(_mutex);
    loadLocked();
}

Defaults& Defaults::standard() {
    Standard& s = standardState();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.defaults) {
        s.defaults = std::make_unique<Defaults>(s.path.empty() ? Paths::dataDirectory() + "/" + kFileName : s.path);
    }
    return *s.defaults;
}

std::string Defaults::standardPath() {
    Standard& s = standardState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.path.empty() ? Paths::dataDirectory() + "/" + kFileName : s.path;
}

void Defaults::setStandardPath(const std::string& path) {
    Standard& s = standardState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.path = path;
    if (s.defaults) {
        s.defaults->open(path.empty() ? Paths::dataDirectory() + "/" + kFileName : path);
    }
}

void Defaults::open(const std::string& path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _path = path;
    loadLocked();
}

void Defaults::loadLocked() {
    static std::atomic<uint64_t> loads{0};
    _loadNumber = ++loads;
    _values.clear();
    _leftOut.clear();
    _setSinceLoad.clear();
    _readSinceLoad.clear();
    _setExtent = {1, 0};  // the file's dictionary
    _dirty = false;
    _lastError.clear();
    _lastLoggedFailure.clear();
    _keptAside.clear();
    _unreadableToMove = false;
    _unreadableBytes.reset();
    _nextAsideTry = 0;
    _copyBeforeFirstWrite.clear();
    _readFileKnown = false;
    _fileAsReadKeptAs.clear();
    _leftOutKeptIn.clear();
    _cannotOpen = false;
    _loaded = LoadReport();
    // Why the file could not be read, told to a player who knows it as "the saved game":
    // it is named as "the file" rather than by its path.
    const auto noted = [this](LoadReport::Read read, const std::string& why) {
        _loaded.read = read;
        if (why.compare(0, _path.size() + 2, _path + ": ") == 0) {
            _loaded.reason = why.substr(_path.size() + 2);
        } else if (why.compare(0, _path.size() + 1, _path + " ") == 0) {
            _loaded.reason = "the file" + why.substr(_path.size());
        } else {
            _loaded.reason = why;
        }
    };
    // What an interrupted write left behind is never part of the database.
    removeStaleTemporaryFiles(_path);
    // Nothing is known of a file that cannot be opened: it may hold the whole game. It stays
    // where it is, and nothing is written over it or moved onto its name.
    auto leaveAsItIs = [this, &noted](const std::string& why) {
        _lastError = why;
        _cannotOpen = true;
        noted(LoadReport::Read::CannotOpen, why);
        host::log("defaults cannot open the saved state (%s): it is left as it is and nothing is saved over it",
                  why.c_str());
    };
    struct stat info {};
    if (lstat(_path.c_str(), &info) != 0) {
        // Nothing there, or no folder to hold it: a first run. Anything else hides a file.
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR) {
            leaveAsItIs("cannot look at " + _path + ": " + std::strerror(error));
        }
        return;
    }
    std::string bytes;
    std::string error;
    ReadFailure failure = ReadFailure::CannotAccess;
    bool read = false;
    bool noMemory = false;
    try {
        read = readRegularFile(_path, Plist::kMaxFileSize, &bytes, &error, &failure);
    } catch (const std::bad_alloc&) {
        noMemory = true;  // said below: nothing is asked of the allocator while it refuses
    }
    if (noMemory) {
        failure = ReadFailure::CannotAccess;
        error = _path + ": no memory to read it";
    }
    if (!read) {
        if (failure == ReadFailure::CannotAccess) {
            leaveAsItIs(error);
            return;
        }
        _lastError = error;
        noted(LoadReport::Read::Unreadable, error);
        host::log("defaults start empty: %s", _lastError.c_str());
        // Nothing was read: what is there moves aside whole, whatever it is.
        moveAsideLocked(std::nullopt);
        return;
    }
    // Known again before entries are left out for room: a copy of it holds them all.
    struct stat seen {};
    if (stat(_path.c_str(), &seen) == 0) {
        _readFileKnown = true;
        _readFileSize = bytes.size();
        _readFileModified = nanosecondsOf(seen.st_mtim);
        _readFileHash = hashOf(bytes);
    }
    PlistValue root;
    Plist::Salvage salvage;
    if (!Plist::parse(bytes, &root, &error, &salvage)) {
        if (salvage.outOfMemory) {
            // The system's want, not the file's: it may read whole at the next launch.
            leaveAsItIs(_path + ": " + error);
            return;
        }
        _lastError = _path + ": " + error;
    } else if (PlistValue::Dictionary* dictionary = root.asDictionary()) {
        _values = std::move(*dictionary);
        for (const std::string& note : salvage.readPast) {
            host::log("defaults read past what costs nothing: %s", note.c_str());
        }
        if (salvage.readPastCount > salvage.readPast.size()) {
            host::log("defaults read past %zu more such things (%zu in all)",
                      salvage.readPastCount - salvage.readPast.size(), salvage.readPastCount);
        }
        for (const std::string& dropped : salvage.dropped) {
            // An entry is named by its key; what stood between entries, by its line.
            const bool entry = dropped.rfind("key ", 0) == 0;
            host::log("defaults leave out %s they cannot read: %s", entry ? "an entry" : "what", dropped.c_str());
        }
        const size_t named = salvage.dropped.size() + salvage.brokenCount;
        if (salvage.droppedCount > named) {
            host::log("defaults leave out %zu more entries they cannot read (%zu in all)",
                      salvage.droppedCount - named, salvage.droppedCount);
        }
        if (!salvage.broken.empty()) {
            host::log("defaults leave out the rest of the file, where its XML breaks: %s", salvage.broken.c_str());
        }
        _loaded.read = salvage.droppedCount > 0 ? LoadReport::Read::EntriesLeftOut : LoadReport::Read::Whole;
        _loaded.leftOutCount = salvage.droppedCount;
        _loaded.broken = salvage.broken;
        _loaded.brokenCount = salvage.brokenCount;
        if (!salvage.dropped.empty()) {
            _loaded.firstLeftOut = salvage.dropped.front();
        }
        // The file stays as it is until a write replaces it, which copies it beside itself
        // first where it holds what the new one will not: the entries left out, or the form.
        if (salvage.droppedCount > 0) {
            _copyBeforeFirstWrite = "damaged";
        } else if (salvage.binary) {
            _copyBeforeFirstWrite = "binary";
        }
        return;
    } else {
        _lastError = _path + ": the property list is not a dictionary";
    }
    noted(LoadReport::Read::Unreadable, _lastError);
    host::log("defaults start empty: %s", _lastError.c_str());
    moveAsideLocked(std::move(bytes));
}

bool Defaults::moveAsideLocked(std::optional<std::string> bytes) {
    _unreadableToMove = true;
    _unreadableBytes = std::move(bytes);
    return retryMovingAsideLocked();
}

bool Defaults::retryMovingAsideLocked() {
    std::string error;
    std::string keptAs;
    bool kept = moveAside(_path, std::string("unreadable-") + timeStamp(), &keptAs, &error);
    // Where it cannot move, what was read of it (never more) is as good.
    std::string copyError;
    bool already = false;
    if (!kept && _unreadableBytes && keepBytesLocked("unreadable", *_unreadableBytes, &keptAs, &copyError, &already)) {
        kept = true;
    }
    if (!notedKeptAsideLocked(kept, "unreadable", "the unreadable file", keptAs, error, already)) {
        return false;
    }
    _keptAside = keptAs;
    _unreadableToMove = false;
    _unreadableBytes.reset();
    return true;
}

bool Defaults::notedKeptAsideLocked(bool kept, const std::string& kind, const char* what, const std::string& keptAs,
                                    const std::string& error, bool already, const std::set<std::string>& staying) {
    if (!kept) {
        _nextAsideTry = Clock::current().steadyNanoseconds() + kAsideRetryNanoseconds;
        host::log("defaults cannot keep %s aside (%s); it is not replaced until they can", what, error.c_str());
        return false;
    }
    if (already) {
        // Found by its bytes, under whatever name stands beside the saved state.
        host::log("defaults find %s kept already as %s", what, oneLineText(keptAs).c_str());
    } else {
        host::log("defaults keep %s as %s", what, oneLineText(keptAs).c_str());
        removeOldCopiesLocked(kind, keptAs, staying);
    }
    return true;
}

std::set<std::string> Defaults::sparedCopiesLocked() const {
    std::set<std::string> spared;
    for (const std::string* copy : {&_keptAside, &_fileAsReadKeptAs}) {
        if (!copy->empty()) {
            spared.insert(*copy);
        }
    }
    for (const auto& [key, copy] : _leftOutKeptIn) {
        spared.insert(copy);
    }
    return spared;
}

void Defaults::removeOldCopiesLocked(const std::string& kind, const std::string& newest,
                                     const std::set<std::string>& staying) {
    // What this session relies on stays, the newest first: the clock may have gone back.
    // A copy staying past the count leaves the others as they are.
    std::set<std::string> spared = sparedCopiesLocked();
    spared.insert(newest);
    spared.insert(staying.begin(), staying.end());
    const std::vector<std::string> removed = removeOldestCopies(_path, kind, kCopiesKept + staying.size(), spared);
    if (removed.empty()) {
        return;
    }
    std::vector<std::string> named(removed.begin(),
                                   removed.begin() + static_cast<std::ptrdiff_t>(
                                                         std::min(removed.size(), Plist::Salvage::kNamedDrops)));
    if (named.size() < removed.size()) {
        named.push_back(std::to_string(removed.size() - named.size()) + " more");
    }
    host::log("defaults remove the oldest %s %s beside the saved state, %s: %zu of each kind are kept", kind.c_str(),
              removed.size() == 1 ? "copy" : "copies", listed(named).c_str(), kCopiesKept);
}

void Defaults::failedLocked(const std::string& why) {
    _lastError = why;
    _lastLoggedFailure.failed(why, "defaults not saved: " + why);
}

void Defaults::outOfMemoryLocked() noexcept {
    _lastError = kOutOfMemoryReason;
    _lastLoggedFailure.failed(kOutOfMemoryReason, kOutOfMemoryLine);
}

bool Defaults::cannotOpenFile() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _cannotOpen;
}

std::string Defaults::keptAsidePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _keptAside;
}

Defaults::LoadReport Defaults::loadReport() const {
    std::lock_guard<std::mutex> lock(_mutex);
    LoadReport report = _loaded;
    report.path = _path;
    report.keptAs = _keptAside;
    // A binary file read whole is copied before the first write too, but holds nothing lost.
    report.toBeKept = _unreadableToMove || _copyBeforeFirstWrite == "damaged";
    return report;
}

std::string Defaults::path() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _path;
}

uint64_t Defaults::loadNumber() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _loadNumber;
}

std::optional<PlistValue> Defaults::objectForKey(const std::string& key) const {
    const WrittenKey written(key);
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _values.find(written.key());
    if (found == _values.end()) {
        if (_leftOut.empty()) {
            return std::nullopt;
        }
        auto node = _leftOut.extract(written.key());
        if (node.empty()) {
            return std::nullopt;
        }
        // Left out for room, and in use after all: back in the state, saved at the next write.
        found = _values.insert(std::move(node)).position;
        _dirty = true;
    }
    // In use: left out for room only after what nothing reads (see synchronize).
    _readSinceLoad.insert(&found->second);
    return found->second;
}

bool Defaults::setObject(const std::string& key, PlistValue value) {
    const WrittenKey written(key);
    // Held as the file will hold it, so that the next launch reads what this one does.
    size_t keysMerged = 0;
    plist::toWrittenForm(&value, &keysMerged);
    // Measured before the lock, as a read counts it: the key (a value, and its bytes, in the
    // written form already) and what the value holds.
    std::string unwritable;
    plist::Extent extent;
    const bool writable = measuredForSetting(value, &extent, &unwritable);
    extent.values += 1;
    extent.textBytes += written.key().size();
    std::lock_guard<std::mutex> lock(_mutex);
    if (written.changed() && _reportedKeys.size() < kReportedKeys && _reportedKeys.insert(key).second) {
        host::log("defaults keep the key %s as %s: a byte that is not UTF-8 is saved as U+FFFD, and keys that "
                  "differ only there are one key",
                  printable(key).c_str(), printable(written.key()).c_str());
    }
    if (keysMerged > 0 && _reportedKeys.size() < kReportedKeys && _reportedKeys.insert(key).second) {
        host::log("defaults keep %zu fewer keys inside the value of %s: keys that differ only in bytes that are "
                  "not UTF-8 are one key, the last of them in byte order keeping its value",
                  keysMerged, printable(written.key()).c_str());
    }
    // A value no file holds would fail every write after it: it is refused here, and the
    // rest of the session is saved.
    if (!writable) {
        refusedLocked(written.key(), unwritable);
        return false;
    }
    auto found = _values.find(written.key());
    auto set = _setSinceLoad.end();
    plist::Extent before;  // what the key's value set since the load holds
    if (found != _values.end()) {
        set = _setSinceLoad.find(&found->second);
        if (set != _setSinceLoad.end()) {
            if (found->second == value) {
                return true;  // set already: nothing changes
            }
            before = set->second;
        }
    }
    // The values set since the load stay within what a read keeps, so that leaving out what
    // came from the file always makes room for them (see synchronize).
    plist::Keeping room{PlistLimits::kMaxValues - (_setExtent.values - before.values),
                        PlistLimits::kMaxTextBytes - (_setExtent.textBytes - before.textBytes)};
    if (!room.take(extent.values, extent.textBytes)) {
        refusedLocked(written.key(), "the values set since the load would hold " + room.refusal(extent.values));
        return false;
    }
    // Set in this session, so never left out to make room (see synchronize).
    if (set != _setSinceLoad.end()) {
        found->second = std::move(value);
        set->second = extent;
        _setExtent.values += extent.values - before.values;
        _setExtent.textBytes += extent.textBytes - before.textBytes;
        _dirty = true;
        return true;
    }
    // What may want memory comes first, undone should the next step be refused it: the key
    // in the state (one left out for room moves back whole), then its note as set.
    bool made = false;
    bool fromLeftOut = false;
    if (found == _values.end()) {
        auto node = _leftOut.empty() ? PlistValue::Dictionary::node_type() : _leftOut.extract(written.key());
        fromLeftOut = !node.empty();
        found = fromLeftOut ? _values.insert(std::move(node)).position
                            : _values.emplace(written.key(), std::move(value)).first;
        made = true;
    }
    try {
        _setSinceLoad.emplace(&found->second, extent);
    } catch (...) {
        if (made) {
            auto node = _values.extract(found);
            if (fromLeftOut) {
                _leftOut.insert(std::move(node));
            }
        }
        throw;
    }
    _setExtent.values += extent.values;
    _setExtent.textBytes += extent.textBytes;
    // (The value from the file set again leaves nothing to write, but is the session's now.)
    if (fromLeftOut || (!made && found->second != value)) {
        found->second = std::move(value);
        _dirty = true;
    } else if (made) {
        _dirty = true;
    }
    return true;
}

void Defaults::refusedLocked(const std::string& key, const std::string& why) {
    if (_refusedKeys.size() >= kReportedKeys || !_refusedKeys.insert(key).second) {
        return;
    }
    const bool last = _refusedKeys.size() == kReportedKeys;
    host::log("defaults refuse the value set for %s (%s): the key keeps what it held%s", printable(key).c_str(),
              why.c_str(), last ? "; values refused for other keys are not logged" : "");
}

void Defaults::removeObjectForKey(const std::string& key) {
    const WrittenKey written(key);
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _values.find(written.key());
    if (found != _values.end()) {
        if (const auto set = _setSinceLoad.find(&found->second); set != _setSinceLoad.end()) {
            _setExtent.values -= set->second.values;
            _setExtent.textBytes -= set->second.textBytes;
            _setSinceLoad.erase(set);
        }
        _readSinceLoad.erase(&found->second);
        _values.erase(found);
        _dirty = true;
    } else if (!_leftOut.empty()) {
        _leftOut.erase(written.key());  // no longer in the file already
    }
}

size_t Defaults::markInUse(const std::function<bool(std::string_view)>& isInUse) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::string> back;
    for (const auto& [key, value] : _leftOut) {
        if (isInUse(key)) {
            back.push_back(key);
        }
    }
    // Left out for room, and in use after all: back in the state, saved at the next write.
    for (const std::string& key : back) {
        _values.insert(_leftOut.extract(key));
        _dirty = true;
    }
    size_t marked = 0;
    for (const auto& [key, value] : _values) {
        if (isInUse(key)) {
            _readSinceLoad.insert(&value);
            ++marked;
        }
    }
    return marked;
}

bool Defaults::holdsValueFromFile(const std::string& key) const {
    const WrittenKey written(key);
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _values.find(written.key());
    if (found == _values.end()) {
        return _leftOut.count(written.key()) != 0;
    }
    return _setSinceLoad.count(&found->second) == 0;
}

bool Defaults::boolForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value && value->boolValue();
}

int64_t Defaults::integerForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? value->integerValue() : 0;
}

float Defaults::floatForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? value->floatValue() : 0.0f;
}

double Defaults::doubleForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? value->doubleValue() : 0.0;
}

std::optional<std::string> Defaults::stringForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    return value ? value->stringValue() : std::nullopt;
}

std::optional<PlistValue::Bytes> Defaults::dataForKey(const std::string& key) const {
    const auto value = objectForKey(key);
    if (!value || value->asData() == nullptr) {
        return std::nullopt;
    }
    return *value->asData();
}

bool Defaults::setBool(const std::string& key, bool value) { return setObject(key, PlistValue(value)); }
bool Defaults::setInteger(const std::string& key, int64_t value) {
    return setObject(key, PlistValue(static_cast<long long>(value)));
}
bool Defaults::setFloat(const std::string& key, float value) {
    return setObject(key, PlistValue(static_cast<double>(value)));
}
bool Defaults::setDouble(const std::string& key, double value) { return setObject(key, PlistValue(value)); }
bool Defaults::setString(const std::string& key, std::string value) {
    return setObject(key, PlistValue(std::move(value)));
}
bool Defaults::setData(const std::string& key, PlistValue::Bytes value) {
    return setObject(key, PlistValue(std::move(value)));
}

PlistValue::Dictionary Defaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(_mutex);
    PlistValue::Dictionary all = _values;
    // Shown, not brought back: a look at everything is no use of each entry.
    all.insert(_leftOut.begin(), _leftOut.end());
    return all;
}

bool Defaults::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Entries taken out to make room, given back however the save ends.
    TakenOut taken;
    try {
        return synchronizeLocked(&taken);
    } catch (const std::bad_alloc&) {
        // A failed save like any other: the file as it was, the state still to save.
        giveBackLocked(&taken);
        outOfMemoryLocked();
        return false;
    }
}

bool Defaults::synchronizeLocked(TakenOut* taken) {
    if (!_dirty) {
        return true;
    }
    if (_cannotOpen) {
        failedLocked("the saved state could not be opened when it was loaded; it is left as it is");
        return false;
    }
    // A file that could not be read at all is replaced only once it is moved aside.
    if (_unreadableToMove) {
        struct stat info {};
        if (lstat(_path.c_str(), &info) != 0 && errno == ENOENT) {
            _unreadableToMove = false;  // gone: nothing is left to keep
            _unreadableBytes.reset();
        } else if (Clock::current().steadyNanoseconds() < _nextAsideTry || !retryMovingAsideLocked()) {
            failedLocked("the file read at launch could not be kept aside; it is left as it is");
            return false;
        }
    }
    std::string error;
    std::string bytes;
    bool binary = false;
    const auto encode = [&] {
        const LentValues lent(&_values);
        return Plist::encode(lent.root(), &bytes, &error, &binary);
    };
    // A state past what a read keeps makes room, and is encoded again.
    bool encoded = encode();
    if (!encoded && makeRoomLocked(taken, &error) && !taken->empty()) {
        encoded = encode();
    }
    if (!encoded) {
        giveBackLocked(taken);
        failedLocked(error);
        return false;
    }
    // What the file holds and the new one will not is copied beside it first: entries the
    // load left out, the binary form the write turns into XML.
    const std::string copy = _copyBeforeFirstWrite == "binary" && binary ? "" : _copyBeforeFirstWrite;
    if (!copy.empty()) {
        const char* what = copy == "damaged" ? "the file with the entries left out" : "the binary form, read whole,";
        if (Clock::current().steadyNanoseconds() < _nextAsideTry || !keepFileBeforeWritingLocked(copy, what, *taken)) {
            giveBackLocked(taken);
            failedLocked("the file read at launch could not be kept aside; it is left as it is");
            return false;
        }
        _copyBeforeFirstWrite.clear();
    }
    // Entries left out for room are left out only once a file beside this one holds them.
    if (!taken->empty()) {
        std::vector<std::string> heldBy;
        if (Clock::current().steadyNanoseconds() < _nextAsideTry || !keepTakenOutLocked(taken, &heldBy)) {
            giveBackLocked(taken);
            failedLocked("the entries to leave out for room could not be kept aside; the file is left as it is");
            return false;
        }
        std::string keys;
        for (size_t i = 0; i < taken->size() && i < Plist::Salvage::kNamedDrops; ++i) {
            keys += (i == 0 ? "" : ", ") + printable((*taken)[i].key());
        }
        const bool one = taken->size() == 1;
        host::log("defaults leave out %zu %s read from the file to make room for this session's values "
                  "(%s%s); the %s holding %s %s %s",
                  taken->size(), one ? "entry" : "entries", keys.c_str(),
                  taken->size() > Plist::Salvage::kNamedDrops ? ", ..." : "", heldBy.size() == 1 ? "file" : "files",
                  one ? "it" : "them", heldBy.size() == 1 ? "is" : "are", listed(heldBy).c_str());
        // Still the session's: read or set, an entry is back, and saved again.
        for (auto& node : *taken) {
            _readSinceLoad.erase(&node.mapped());
            _leftOut.insert(std::move(node));
        }
        taken->clear();
    }
    const std::string directory = directoryOf(_path);
    if (!Paths::createDirectories(directory, &error)) {
        failedLocked(error);
    } else if (!writeFileAtomically(_path, bytes, &error, 0600)) {
        failedLocked(error);
    } else {
        // The file read at the load is replaced now.
        _copyBeforeFirstWrite.clear();
        _dirty = false;
        _lastError.clear();
        _lastLoggedFailure.succeeded(kSavedAgain);  // made beforehand: the file is saved now
        return true;
    }
    return false;
}

bool Defaults::keepFileBeforeWritingLocked(const std::string& kind, const char* what, const TakenOut& taken) {
    std::string error;
    std::string keptAs;
    ReadFailure failure = ReadFailure::CannotAccess;
    bool already = false;
    // Another writer's file, should one stand there now, is kept too, but holds none of
    // what the load read.
    bool asRead = false;
    bool kept = keepFileLocked(kind, &keptAs, &error, &already, &asRead, &failure);
    if (!kept && failure != ReadFailure::CannotAccess) {
        // Something else stands there now: it moves aside as it is.
        kept = moveAside(_path, kind + "-" + timeStamp(), &keptAs, &error);
    } else if (!kept) {
        struct stat info {};
        if (lstat(_path.c_str(), &info) != 0 && errno == ENOENT) {
            return true;  // gone: nothing is left to keep
        }
    }
    const std::set<std::string> staying =
        kept && !already ? keepWhatOldestAloneHoldLocked(kind, keptAs, keysOf(taken)) : std::set<std::string>{};
    if (!notedKeptAsideLocked(kept, kind, what, keptAs, error, already, staying)) {
        return false;
    }
    _keptAside = keptAs;
    if (asRead) {
        _fileAsReadKeptAs = keptAs;
    }
    return true;
}

bool Defaults::keepBytesLocked(const std::string& kind, std::string_view bytes, std::string* keptAs,
                               std::string* error, bool* already) {
    // The same bytes twice hold nothing more: a copy made before a write that failed is
    // found again at the next launch.
    *keptAs = copyHoldingBytes(_path, copyKinds(), bytes);
    *already = !keptAs->empty();
    return *already || keepBytesAside(_path, kind + "-" + timeStamp(), bytes, keptAs, error);
}

bool Defaults::keepFileLocked(const std::string& kind, std::string* keptAs, std::string* error, bool* already,
                              bool* asRead, ReadFailure* failure) {
    *asRead = false;
    // As `keepBytesLocked`, compared with the file a block at a time.
    *keptAs = copyHoldingTheFile(_path, copyKinds());
    *already = !keptAs->empty();
    if (*already) {
        *asRead = fileIsAsReadLocked();
        return true;
    }
    // Copied a block at a time and hashed as it is copied: what the copy holds is the file
    // the load read only when its hash is the load's, whatever changed meanwhile.
    BlockHash hash;
    if (!keepFileAside(_path, kind + "-" + timeStamp(), Plist::kMaxFileSize, keptAs, error, failure,
                       hash.taker())) {
        return false;
    }
    *asRead = _readFileKnown && hash.bytes() == _readFileSize && hash.value() == _readFileHash;
    return true;
}

bool Defaults::fileLooksAsReadLocked() const {
    struct stat info {};
    return _readFileKnown && stat(_path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<uint64_t>(info.st_size) == _readFileSize && nanosecondsOf(info.st_mtim) == _readFileModified;
}

bool Defaults::fileIsAsReadLocked() const {
    // Size and time first: a file that changed is seldom read again to tell.
    if (!fileLooksAsReadLocked()) {
        return false;
    }
    // Hashed a block at a time: a save never holds the file whole.
    BlockHash hash;
    return readRegularFileInBlocks(_path, _readFileSize, hash.taker()) && hash.bytes() == _readFileSize &&
           hash.value() == _readFileHash;
}

bool Defaults::keepTakenOutLocked(TakenOut* taken, std::vector<std::string>* heldBy) {
    const auto heldIn = [heldBy](const std::string& copy) {
        if (std::find(heldBy->begin(), heldBy->end(), copy) == heldBy->end()) {
            heldBy->push_back(copy);
        }
    };
    // Held already: by a copy of the file as read, or by a copy of earlier entries left out.
    std::vector<size_t> unheld;
    for (size_t i = 0; i < taken->size(); ++i) {
        if (!_fileAsReadKeptAs.empty()) {
            heldIn(_fileAsReadKeptAs);
        } else if (const auto kept = _leftOutKeptIn.find((*taken)[i].key()); kept != _leftOutKeptIn.end()) {
            heldIn(kept->second);
        } else {
            unheld.push_back(i);
        }
    }
    if (unheld.empty()) {
        return true;
    }
    // One more copy removes the oldest past the count: what only those hold goes into it.
    PlistValue::Dictionary takenOver;
    std::set<std::string> staying;
    std::vector<std::string> takenFrom;
    takeOverFromOldestLocked(*taken, unheld, &takenOver, &staying, &takenFrom);
    std::string bytes;
    std::string error;
    std::string keptAs;
    bool already = false;
    bool asRead = takenOver.empty() && fileLooksAsReadLocked();
    if (asRead) {
        // The file the load read holds every entry it read: kept as it is, so long as the
        // bytes copied are the ones the load read.
        const bool kept = keepFileLocked("full", &keptAs, &error, &already, &asRead, nullptr);
        if (kept && !asRead) {
            // Replaced since the load: a copy of another file holds none of them.
            if (!already) {
                unlink(keptAs.c_str());
            }
        } else {
            if (!notedKeptAsideLocked(kept, "full", "the file with the entries left out for room", keptAs, error,
                                      already, staying)) {
                return false;
            }
            _keptAside = keptAs;
            _fileAsReadKeptAs = keptAs;
        }
    }
    if (!asRead) {
        // Removed or replaced since the load, or what older copies alone held to be kept
        // too: a file of the entries themselves, lent them rather than copying them.
        PlistValue alone{std::move(takenOver)};
        const size_t olderEntries = alone.asDictionary()->size();
        std::vector<std::string> keys;
        keys.reserve(unheld.size());
        // Given back however the encoding ends: it may run out of memory.
        const auto giveBack = [&] {
            for (size_t k = 0; k < keys.size(); ++k) {
                (*taken)[unheld[k]] = alone.asDictionary()->extract(keys[k]);
            }
        };
        bool encoded = false;
        try {
            for (size_t i : unheld) {
                keys.push_back((*taken)[i].key());
                alone.asDictionary()->insert(std::move((*taken)[i]));
            }
            encoded = Plist::encode(alone, &bytes, &error);
        } catch (...) {
            giveBack();
            throw;
        }
        giveBack();
        std::string what = "the entries left out for room";
        if (olderEntries > 0) {
            what += ", with " + std::to_string(olderEntries) + (olderEntries == 1 ? " entry" : " entries") +
                    " taken over from " + listed(takenFrom) + ",";
        }
        const bool kept = encoded && keepBytesLocked("full", bytes, &keptAs, &error, &already);
        if (!notedKeptAsideLocked(kept, "full", what.c_str(), keptAs, error, already, staying)) {
            return false;
        }
        for (const std::string& key : keys) {
            _leftOutKeptIn[key] = keptAs;
        }
    }
    heldIn(keptAs);
    return true;
}

void Defaults::takeOverFromOldestLocked(const TakenOut& taken, const std::vector<size_t>& unheld,
                                        PlistValue::Dictionary* takenOver, std::set<std::string>* staying,
                                        std::vector<std::string>* from) {
    const std::vector<std::string> going = oldestCopiesPast(_path, "full", kCopiesKept - 1, sparedCopiesLocked());
    if (going.empty()) {
        return;
    }
    // The new copy holds its dictionary and the entries left out now, which always fit: they
    // were read within what a read keeps. What is taken over fits beside them, or stays.
    plist::Keeping room;
    room.take(1, 0);
    for (size_t i : unheld) {
        const plist::Extent entry = plist::extentOf(taken[i].mapped());
        room.take(entry.values + 1, entry.textBytes + plist::writtenTextSize(taken[i].key()));
    }
    takeOverFromCopiesLocked(going, keysOf(taken), &room, takenOver, staying, from);
}

void Defaults::takeOverFromCopiesLocked(const std::vector<std::string>& going, const std::set<std::string>& takenKeys,
                                        plist::Keeping* room, PlistValue::Dictionary* takenOver,
                                        std::set<std::string>* staying, std::vector<std::string>* from) {
    for (const std::string& copy : going) {
        const plist::Keeping before = *room;
        std::string why;
        try {
            // A copy that cannot be opened may hold anything: it stays. One damaged holds
            // no more than what can be read of it, which is taken over as the rest is.
            std::string bytes;
            ReadFailure failure = ReadFailure::CannotAccess;
            PlistValue read;
            Plist::Salvage salvage;
            if (!readRegularFile(copy, Plist::kMaxFileSize, &bytes, &why, &failure)) {
                if (failure == ReadFailure::CannotAccess) {
                    why = "it cannot be opened (" + why + ")";
                } else {
                    why.clear();  // no property list: nothing in it to take over
                }
            } else if (!Plist::parse(bytes, &read, &why, &salvage) && salvage.outOfMemory) {
                why = "no memory to read it";
            } else {
                why.clear();
            }
            bytes = std::string();
            if (why.empty()) {
                // What a state of this session holds, set, read or left out, is newer there.
                PlistValue::Dictionary none;
                PlistValue::Dictionary* entries = read.asDictionary() != nullptr ? read.asDictionary() : &none;
                std::vector<PlistValue::Dictionary::node_type> only;
                for (auto at = entries->begin(); at != entries->end();) {
                    const std::string& key = at->first;
                    if (_values.count(key) != 0 || _leftOut.count(key) != 0 || takenKeys.count(key) != 0 ||
                        takenOver->count(key) != 0) {
                        ++at;
                        continue;
                    }
                    const plist::Extent entry = plist::extentOf(at->second);
                    if (!room->take(entry.values + 1, entry.textBytes + plist::writtenTextSize(key))) {
                        why = "it holds more entries that no other file holds than the newest copy has room for";
                        break;
                    }
                    only.push_back(entries->extract(at++));
                }
                if (why.empty()) {
                    if (!only.empty()) {
                        from->push_back(copy);
                    }
                    for (auto& node : only) {
                        takenOver->insert(std::move(node));
                    }
                    continue;
                }
            }
        } catch (const std::bad_alloc&) {
            why = "no memory to read it";
        }
        *room = before;
        staying->insert(copy);
        host::log("defaults keep %s past the %zu copies of its kind: %s, so what only it holds cannot go into the "
                  "newest",
                  oneLineText(copy).c_str(), kCopiesKept, why.c_str());
    }
}

std::set<std::string> Defaults::keepWhatOldestAloneHoldLocked(const std::string& kind, const std::string& newest,
                                                              const std::set<std::string>& takenKeys) {
    std::set<std::string> spared = sparedCopiesLocked();
    spared.insert(newest);
    const std::vector<std::string> going = oldestCopiesPast(_path, kind, kCopiesKept, spared);
    std::set<std::string> staying;
    if (going.empty()) {
        return staying;
    }
    // A copy of a file as it stood takes nothing in: what only the oldest holds goes into a
    // full copy of its own, which takes over from the oldest full copy in its turn.
    PlistValue::Dictionary takenOver;
    std::vector<std::string> from;
    plist::Keeping room;
    room.take(1, 0);
    takeOverFromCopiesLocked(going, takenKeys, &room, &takenOver, &staying, &from);
    if (takenOver.empty()) {
        return staying;
    }
    std::set<std::string> fullStaying;
    takeOverFromCopiesLocked(oldestCopiesPast(_path, "full", kCopiesKept - 1, sparedCopiesLocked()), takenKeys, &room,
                             &takenOver, &fullStaying, &from);
    const size_t count = takenOver.size();
    std::string bytes;
    std::string error;
    std::string keptAs;
    bool already = false;
    if (Plist::encode(PlistValue(std::move(takenOver)), &bytes, &error) &&
        keepBytesLocked("full", bytes, &keptAs, &error, &already)) {
        const std::string what =
            std::to_string(count) + (count == 1 ? " entry" : " entries") + " taken over from " + listed(from) + ",";
        notedKeptAsideLocked(true, "full", what.c_str(), keptAs, error, already, fullStaying);
        return staying;
    }
    // Nothing is taken over: the copies it came from stay as they are.
    for (const std::string& copy : going) {
        if (std::find(from.begin(), from.end(), copy) != from.end() && staying.insert(copy).second) {
            host::log("defaults keep %s past the %zu copies of its kind: what only it holds cannot be kept in a copy "
                      "of its own (%s)",
                      oneLineText(copy).c_str(), kCopiesKept, error.c_str());
        }
    }
    return staying;
}

bool Defaults::makeRoomLocked(TakenOut* taken, std::string* error) {
    plist::Extent extent;
    {
        // Only limits are made room for; any other reason stands as it is.
        const LentValues lent(&_values);
        std::string why;
        if (plist::measureForWriting(lent.root(), &extent, &why) || why == plist::kNestedTooDeeply ||
            why == plist::kDateOutOfRange) {
            return true;
        }
        *error = why;
    }
    // Past what a read keeps: what the whole holds, and what each entry read from the file
    // (and not set since) would give back.
    struct Candidate {
        const std::string* key;
        plist::Extent extent;
        bool read;  // since the load
    };
    std::vector<Candidate> candidates;
    plist::Extent total{1, 0};
    for (const auto& [key, value] : _values) {
        plist::Extent entry = plist::extentOf(value);
        entry.values += 1;
        entry.textBytes += plist::writtenTextSize(key);
        total.values += entry.values;
        total.textBytes += entry.textBytes;
        if (_setSinceLoad.count(&value) == 0) {
            candidates.push_back({&key, entry, _readSinceLoad.count(&value) != 0});
        }
    }
    // Each limit passed is brought down to 99% of itself, so that the next sessions have room
    // to add keys without leaving out more at every launch.
    const auto left = [](uint64_t limit) { return limit - limit / 100; };
    std::vector<const std::string*> chosen;
    std::vector<bool> taking(candidates.size(), false);
    auto bringDown = [&](uint64_t limit, uint64_t plist::Extent::*field) {
        if (total.*field <= limit) {
            return;
        }
        std::vector<size_t> order;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (!taking[i]) {
                order.push_back(i);
            }
        }
        // What nothing has read since the load first: what is read is in use. Then the
        // largest, so that as few entries as can be go; of equal ones the last in byte
        // order, as a read past its limits leaves out the last.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            if (candidates[a].read != candidates[b].read) {
                return !candidates[a].read;
            }
            const uint64_t x = candidates[a].extent.*field;
            const uint64_t y = candidates[b].extent.*field;
            return x != y ? x > y : *candidates[a].key > *candidates[b].key;
        });
        for (size_t i : order) {
            if (total.*field <= left(limit)) {
                break;
            }
            taking[i] = true;
            chosen.push_back(candidates[i].key);
            total.values -= candidates[i].extent.values;
            total.textBytes -= candidates[i].extent.textBytes;
        }
    };
    bringDown(PlistLimits::kMaxValues, &plist::Extent::values);
    bringDown(PlistLimits::kMaxTextBytes, &plist::Extent::textBytes);
    if (total.values > PlistLimits::kMaxValues || total.textBytes > PlistLimits::kMaxTextBytes) {
        return false;  // the session's own values alone hold more: `error` says so
    }
    taken->reserve(chosen.size());  // no entry is ever out of both
    for (const std::string* key : chosen) {
        taken->push_back(_values.extract(*key));
    }
    error->clear();
    return true;
}

void Defaults::giveBackLocked(TakenOut* taken) {
    for (auto& node : *taken) {
        _values.insert(std::move(node));
    }
    taken->clear();
}

std::string Defaults::lastError() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lastError;
}

}  // namespace host
