#include "kumo/foundation/UserDefault.h"

#include "kumo/platform/LegacyUserDefaultFile.h"
#include "kumo/platform/host/Defaults.h"
#include "kumo/platform/host/Paths.h"

namespace kumo {

namespace {

UserDefault* s_userDefault = nullptr;
std::string s_legacyFilePath;

host::Defaults& database() { return host::Defaults::standard(); }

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
    // The raw text moves, so a later read of any kind converts from the original. The
    // entry leaves the legacy file only once the database holds it on disk.
    database().setString(key, text);
    if (database().synchronize()) {
        LegacyUserDefaultFile::remove(s_legacyFilePath, key);
    }
}

void UserDefault::dropLegacyEntry(const char* key) {
    if (LegacyUserDefaultFile::find(s_legacyFilePath, key, nullptr) == LegacyUserDefaultFile::Entry::None) {
        return;
    }
    // The new value goes to disk first: a crash in between must not lose both values.
    database().synchronize();
    LegacyUserDefaultFile::remove(s_legacyFilePath, key);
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

bool UserDefault::flush() { return database().synchronize(); }

}  // namespace kumo
