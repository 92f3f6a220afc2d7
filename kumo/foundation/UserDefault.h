#pragma once

#include <cstdint>
#include <string>

namespace kumo {

/// The engine's persistent store of booleans, integers and strings by key, kept in the
/// platform's defaults database. Values set are in memory until `flush`, which writes the
/// database atomically (a crash leaves the old or the new state).
///
/// While the legacy file "UserDefault.xml" of older versions exists in the caches
/// directory, every access first moves the key's entry from it into the database. The
/// entry's text moves as it is, so whatever kind is read later (a boolean "TRUE", an
/// integer "12abc") reads from the original text.
///
/// A null key reads as the default value and sets nothing. Main thread only.
class UserDefault {
public:
    /// The store, created on first use; creating it fixes the legacy file's path.
    static UserDefault* getInstance();
    static void destroyInstance();

    /// The name of the legacy file in the caches directory.
    static constexpr const char* kLegacyFileName = "UserDefault.xml";
    /// Where the legacy file is looked for ("" before the first getInstance).
    static const std::string& getLegacyFilePath();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    int getIntegerForKey(const char* key);
    int getIntegerForKey(const char* key, int defaultValue);
    /// A 64-bit integer (times in seconds do not fit 32 bits forever); the same stored kind
    /// as `getIntegerForKey`, so either reads what the other wrote.
    std::int64_t getInteger64ForKey(const char* key, std::int64_t defaultValue);
    std::string getStringForKey(const char* key);
    std::string getStringForKey(const char* key, const std::string& defaultValue);

    void setBoolForKey(const char* key, bool value);
    void setIntegerForKey(const char* key, int value);
    void setInteger64ForKey(const char* key, std::int64_t value);
    void setStringForKey(const char* key, const std::string& value);

    /// Writes the database to disk. False when the write failed (the values stay pending).
    bool flush();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    UserDefault() = default;
    ~UserDefault() = default;

    /// Moves the key's legacy entry, if any, into the database.
    void migrateLegacyEntry(const char* key);
    /// Drops the key's legacy entry, if any, once a new value has been set.
    void dropLegacyEntry(const char* key);
};

}  // namespace kumo
