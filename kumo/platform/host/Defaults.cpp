#include "kumo/platform/host/Defaults.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/Plist.h"
#include "kumo/platform/host/PlistShared.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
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

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// Keys not UTF-8 logged at most: an engine user setting such keys in a loop gets a few
// lines, not one a set.
constexpr size_t kReportedKeys = 16;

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
    _setSinceLoad.clear();
    _readSinceLoad.clear();
    _dirty = false;
    _lastError.clear();
    _lastLoggedFailure.clear();
    _keptAside.clear();
    _unreadableToMove = false;
    _unreadableBytes.reset();
    _nextAsideTry = 0;
    _copyBeforeFirstWrite.clear();
    _everyEntryReadIsKept = false;
    _cannotOpen = false;
    // What an interrupted write left behind is never part of the database.
    removeStaleTemporaryFiles(_path);
    // Nothing is known of a file that cannot be opened: it may hold the whole game. It stays
    // where it is, and nothing is written over it or moved onto its name.
    auto leaveAsItIs = [this](const std::string& why) {
        _lastError = why;
        _cannotOpen = true;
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
    try {
        read = readRegularFile(_path, Plist::kMaxFileSize, &bytes, &error, &failure);
    } catch (const std::bad_alloc&) {
        error = _path + ": no memory to read it";
    }
    if (!read) {
        if (failure == ReadFailure::CannotAccess) {
            leaveAsItIs(error);
            return;
        }
        _lastError = error;
        host::log("defaults start empty: %s", _lastError.c_str());
        // Nothing was read: what is there moves aside whole, whatever it is.
        moveAsideLocked(std::nullopt);
        return;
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
        for (const std::string& dropped : salvage.dropped) {
            host::log("defaults leave out an entry they cannot read: %s", dropped.c_str());
        }
        if (salvage.droppedCount > salvage.dropped.size()) {
            host::log("defaults leave out %zu more entries they cannot read (%zu in all)",
                      salvage.droppedCount - salvage.dropped.size(), salvage.droppedCount);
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
    host::log("defaults start empty: %s", _lastError.c_str());
    moveAsideLocked(std::move(bytes));
}

bool Defaults::moveAsideLocked(std::optional<std::string> bytes) {
    _unreadableToMove = true;
    _unreadableBytes = std::move(bytes);
    return retryMovingAsideLocked();
}

bool Defaults::retryMovingAsideLocked() {
    const std::string suffix = std::string("unreadable-") + timeStamp();
    std::string error;
    std::string keptAs;
    bool kept = moveAside(_path, suffix, &keptAs, &error);
    // Where it cannot move, what was read of it (never more) is as good.
    std::string copyError;
    if (!kept && _unreadableBytes && keepBytesAside(_path, suffix, *_unreadableBytes, &keptAs, &copyError)) {
        kept = true;
    }
    if (!notedKeptAsideLocked(kept, "the unreadable file", keptAs, error)) {
        return false;
    }
    _unreadableToMove = false;
    _unreadableBytes.reset();
    return true;
}

bool Defaults::notedKeptAsideLocked(bool kept, const char* what, const std::string& keptAs, const std::string& error) {
    if (!kept) {
        _nextAsideTry = Clock::current().steadyNanoseconds() + kAsideRetryNanoseconds;
        host::log("defaults cannot keep %s aside (%s); it is not replaced until they can", what, error.c_str());
        return false;
    }
    _keptAside = keptAs;
    _everyEntryReadIsKept = true;
    host::log("defaults keep %s as %s", what, keptAs.c_str());
    return true;
}

void Defaults::failedLocked(const std::string& why) {
    _lastError = why;
    _lastLoggedFailure.failed(why, "defaults not saved: " + why);
}

bool Defaults::cannotOpenFile() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _cannotOpen;
}

std::string Defaults::keptAsidePath() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _keptAside;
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
    const auto found = _values.find(written.key());
    if (found == _values.end()) {
        return std::nullopt;
    }
    // In use: left out for room only after what nothing reads (see synchronize).
    _readSinceLoad.insert(&found->second);
    return found->second;
}

void Defaults::setObject(const std::string& key, PlistValue value) {
    const WrittenKey written(key);
    // Held as the file will hold it, so that the next launch reads what this one does.
    size_t keysMerged = 0;
    plist::toWrittenForm(&value, &keysMerged);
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
    auto found = _values.find(written.key());
    if (found == _values.end()) {
        found = _values.emplace(written.key(), std::move(value)).first;
    } else if (found->second == value) {
        // Setting what is already there leaves nothing to write.
        _setSinceLoad.insert(&found->second);
        return;
    } else {
        found->second = std::move(value);
    }
    // Set in this session, so never left out to make room (see synchronize).
    _setSinceLoad.insert(&found->second);
    _dirty = true;
}

void Defaults::removeObjectForKey(const std::string& key) {
    const WrittenKey written(key);
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _values.find(written.key());
    if (found != _values.end()) {
        _setSinceLoad.erase(&found->second);
        _readSinceLoad.erase(&found->second);
        _values.erase(found);
        _dirty = true;
    }
}

bool Defaults::holdsValueFromFile(const std::string& key) const {
    const WrittenKey written(key);
    std::lock_guard<std::mutex> lock(_mutex);
    const auto found = _values.find(written.key());
    return found != _values.end() && _setSinceLoad.count(&found->second) == 0;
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

void Defaults::setBool(const std::string& key, bool value) { setObject(key, PlistValue(value)); }
void Defaults::setInteger(const std::string& key, int64_t value) {
    setObject(key, PlistValue(static_cast<long long>(value)));
}
void Defaults::setFloat(const std::string& key, float value) { setObject(key, PlistValue(static_cast<double>(value))); }
void Defaults::setDouble(const std::string& key, double value) { setObject(key, PlistValue(value)); }
void Defaults::setString(const std::string& key, std::string value) { setObject(key, PlistValue(std::move(value))); }
void Defaults::setData(const std::string& key, PlistValue::Bytes value) { setObject(key, PlistValue(std::move(value))); }

PlistValue::Dictionary Defaults::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _values;
}

bool Defaults::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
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
    TakenOut taken;
    bool encoded = encode();
    if (!encoded && makeRoomLocked(&taken, &error) && !taken.empty()) {
        encoded = encode();
    }
    if (!encoded) {
        giveBackLocked(&taken);
        failedLocked(error);
        return false;
    }
    // What the file holds and the new one will not is copied beside it first: entries the
    // load left out, the binary form the write turns into XML, entries left out for room.
    std::string copy = _copyBeforeFirstWrite == "binary" && binary ? "" : _copyBeforeFirstWrite;
    if (copy.empty() && !taken.empty() && !_everyEntryReadIsKept) {
        copy = "full";
    }
    if (!copy.empty()) {
        const char* what = copy == "damaged"  ? "the file with the entries left out"
                           : copy == "binary" ? "the binary form, read whole,"
                                              : "the file with the entries left out for room";
        if (Clock::current().steadyNanoseconds() < _nextAsideTry || !keepFileBeforeWritingLocked(copy, what)) {
            giveBackLocked(&taken);
            failedLocked("the file read at launch could not be kept aside; it is left as it is");
            return false;
        }
        _copyBeforeFirstWrite.clear();
    }
    if (!taken.empty()) {
        std::string keys;
        for (size_t i = 0; i < taken.size() && i < Plist::Salvage::kNamedDrops; ++i) {
            keys += (i == 0 ? "" : ", ") + printable(taken[i].key());
        }
        const bool one = taken.size() == 1;
        host::log("defaults leave out %zu %s read from the file to make room for this session's values "
                  "(%s%s); the file holding %s is %s",
                  taken.size(), one ? "entry" : "entries", keys.c_str(),
                  taken.size() > Plist::Salvage::kNamedDrops ? ", ..." : "", one ? "it" : "them", _keptAside.c_str());
        for (const auto& node : taken) {
            _readSinceLoad.erase(&node.mapped());
        }
        taken.clear();
    }
    const std::string directory = parentOf(_path);
    if (!Paths::createDirectories(directory, &error)) {
        failedLocked(error);
    } else if (!writeFileAtomically(_path, bytes, &error, 0600)) {
        failedLocked(error);
    } else {
        // The file read at the load is replaced now.
        _copyBeforeFirstWrite.clear();
        _dirty = false;
        _lastError.clear();
        _lastLoggedFailure.succeeded("defaults saved again");
        return true;
    }
    return false;
}

bool Defaults::keepFileBeforeWritingLocked(const std::string& kind, const char* what) {
    const std::string suffix = kind + "-" + timeStamp();
    std::string bytes;
    std::string error;
    std::string keptAs;
    ReadFailure failure = ReadFailure::CannotAccess;
    bool kept = false;
    if (readRegularFile(_path, Plist::kMaxFileSize, &bytes, &error, &failure)) {
        kept = keepBytesAside(_path, suffix, bytes, &keptAs, &error);
    } else if (failure != ReadFailure::CannotAccess) {
        // Something else stands there now: it moves aside as it is.
        kept = moveAside(_path, suffix, &keptAs, &error);
    } else {
        struct stat info {};
        if (lstat(_path.c_str(), &info) != 0 && errno == ENOENT) {
            return true;  // gone: nothing is left to keep
        }
    }
    return notedKeptAsideLocked(kept, what, keptAs, error);
}

bool Defaults::makeRoomLocked(TakenOut* taken, std::string* error) {
    plist::Extent extent;
    {
        // Only limits are made room for; any other reason stands as it is.
        const LentValues lent(&_values);
        std::string why;
        if (plist::measureForWriting(lent.root(), &extent, &why) || why == plist::kNestedTooDeeply) {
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
