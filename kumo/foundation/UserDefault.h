#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kumo {

/// The engine's persistent store of booleans, integers and strings by key, kept in the
/// platform's defaults database. Values set are in memory until `flush`, which writes the
/// database atomically (a crash leaves the old or the new state).
///
/// While the legacy file "UserDefault.xml" of older versions exists in the caches
/// directory, every access first moves the key's entry from it into the database. The
/// entry's text moves as it is, so whatever kind is read later (a boolean "TRUE", an
/// integer "12abc") reads from the original text. An entry leaves the file only once the
/// database holding its value, or a newer one set since, is on disk: until then it is what
/// the next launch must find. A key set while the file holds it writes the database at
/// once; should that fail, the entry waits in the file for the next successful write (a
/// set or a get that moves another entry, or `flush`; setting the waiting key again
/// writes nothing of itself), and reads in the meantime answer the newer value, never the
/// entry. An entry that cannot leave (the file cannot be rewritten) is tried again at each
/// successful write, and an entry still in the file beside a value the database read from
/// disk, which only a removal that failed leaves behind, never moves over that value: it
/// only leaves. A file holding one key twice loses both entries when the key leaves it.
/// The waiting keys outlive `destroyInstance` (the database still holds
/// their values) but not a reload of the database, which drops those values.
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

    /// Marks the keys of the database that `isInUse` accepts as in use, as reading each would:
    /// a write that must leave entries out to make room (the database holds more than a read
    /// keeps) leaves them out only after every entry nothing uses. A program calls it once at
    /// launch, before its first write, with the keys of its own state. The number marked.
    std::size_t markKeysInUse(const std::function<bool(std::string_view)>& isInUse);

    /// Writes the database to disk, then drops the legacy entries of the keys set since.
    /// False when the write failed (the values and the entries stay pending).
    bool flush();

    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    UserDefault() = default;
    ~UserDefault() = default;

    /// Moves the key's legacy entry, if any, into the database.
    void migrateLegacyEntry(const char* key);
    /// Once a new value has been set: writes the database and drops the key's legacy
    /// entry, if any; when the write fails, the entry waits for the next one that succeeds.
    void dropLegacyEntry(const char* key);
};

}  // namespace kumo
