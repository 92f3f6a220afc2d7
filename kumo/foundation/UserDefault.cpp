#include "kumo/foundation/UserDefault.h"

#include "kumo/platform/LegacyUserDefaultFile.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/Paths.h"

#include <cstdint>
#include <iterator>
#include <set>

namespace kumo {

namespace {

UserDefault* s_userDefault = nullptr;
std::string s_legacyFilePath;

host::Defaults& database() { return host::Defaults::standard(); }

// Keys set in this session while the legacy file still holds an entry for them. The entry
// leaves only once the database is on disk (until then it is the value the next launch must
// find); meanwhile the database answers for the key. The keys belong to the database as
// loaded, not to the store object: a reload drops the values not on disk, and the entries
// are the truth again.
struct Superseded {
    std::set<std::string> keys;
    std::uint64_t load = 0;
};

std::set<std::string>& supersededKeys() {
    static Superseded s;
    const std::uint64_t load = database().loadNumber();
    if (s.load != load) {
        s.keys.clear();
        s.load = load;
    }
    return s.keys;
}

// Writes the database; once it is on disk, the superseded entries leave the legacy file
// (one that cannot be removed waits for the next write).
bool synchronizeDatabase() {
    if (!database().synchronize()) {
        return false;
    }
    std::set<std::string>& keys = supersededKeys();
    for (auto key = keys.begin(); key != keys.end();) {
        key = LegacyUserDefaultFile::remove(s_legacyFilePath, key->c_str()) ? keys.erase(key) : std::next(key);
    }
    return true;
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    if (s_userDefault == nullptr) {
        s_legacyFilePath = host::Paths::cachesDirectory() + "/" + kLegacyFileName;
        s_userDefault = new UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance() {
    delete s_userDefault;
    s_userDefault = nullptr;
}

const std::string& UserDefault::getLegacyFilePath() { return s_legacyFilePath; }

void UserDefault::migrateLegacyEntry(const char* key) {
    // The value set in this session is newer than the entry still waiting to leave.
    if (const auto& superseded = supersededKeys(); !superseded.empty() && superseded.count(key) != 0) {
        return;
    }
    std::string text;
    switch (LegacyUserDefaultFile::find(s_legacyFilePath, key, &text)) {
        case LegacyUserDefaultFile::Entry::None:
            return;
        case LegacyUserDefaultFile::Entry::WithoutValue:
            LegacyUserDefaultFile::remove(s_legacyFilePath, key);
            return;
        case LegacyUserDefaultFile::Entry::WithValue:
            break;
    }
    // An entry beside a value the database read from disk is one whose removal failed
    // after that value was saved: the value is the newer, and the entry only leaves.
    if (database().holdsValueFromFile(key)) {
        if (!LegacyUserDefaultFile::remove(s_legacyFilePath, key)) {
            supersededKeys().insert(key);
        }
        return;
    }
    // The raw text moves, so a later read of any kind converts from the original. The
    // entry leaves the legacy file only once the database holds it on disk.
    database().setString(key, text);
    if (synchronizeDatabase()) {
        LegacyUserDefaultFile::remove(s_legacyFilePath, key);
    }
}

void UserDefault::dropLegacyEntry(const char* key) {
    if (LegacyUserDefaultFile::find(s_legacyFilePath, key, nullptr) == LegacyUserDefaultFile::Entry::None) {
        return;
    }
    // The new value goes to disk first: should the write fail (or the program crash in
    // between), the old entry is still there for the next launch. A key set again while its
    // entry waits waits on: the game sets some keys many times a second.
    if (supersededKeys().insert(key).second) {
        synchronizeDatabase();
    }
}

bool UserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    migrateLegacyEntry(key);
    const auto object = database().objectForKey(key);
    return object ? object->boolValue() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    migrateLegacyEntry(key);
    const auto object = database().objectForKey(key);
    return object ? object->intValue() : defaultValue;
}

std::int64_t UserDefault::getInteger64ForKey(const char* key, std::int64_t defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    migrateLegacyEntry(key);
    const auto object = database().objectForKey(key);
    return object ? object->integerValue() : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key) { return getStringForKey(key, ""); }

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (key == nullptr) {
        return defaultValue;
    }
    migrateLegacyEntry(key);
    return database().stringForKey(key).value_or(defaultValue);
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (key == nullptr) {
        return;
    }
    database().setBool(key, value);
    dropLegacyEntry(key);
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (key == nullptr) {
        return;
    }
    database().setInteger(key, value);
    dropLegacyEntry(key);
}

void UserDefault::setInteger64ForKey(const char* key, std::int64_t value) {
    if (key == nullptr) {
        return;
    }
    database().setInteger(key, value);
    dropLegacyEntry(key);
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (key == nullptr) {
        return;
    }
    database().setString(key, value);
    dropLegacyEntry(key);
}

std::size_t UserDefault::markKeysInUse(const std::function<bool(std::string_view)>& isInUse) {
    return database().markInUse(isInUse);
}

bool UserDefault::flush() { return synchronizeDatabase(); }

}  // namespace kumo
