#pragma once

#include <string>

namespace kumo {

/// The XML file where older versions of the store kept their values: a root element with
/// one child element per key, named by the key, whose first child node holds the value
/// as text. It is only ever read and shrunk, as its entries move to the defaults database.
/// It is read and parsed once for as long as it stays as it is (its size, times and file
/// do not change): every later access costs one stat, and a damaged file is logged once.
/// Only a regular file is read, never waiting on it. Main thread only.
class LegacyUserDefaultFile {
public:
    enum class Entry {
        None,          // no file, an unreadable one, or no element for the key
        WithoutValue,  // an element for the key without a child node
        WithValue,     // an element for the key; its text is handed back
    };

    /// Looks the key up (the first child element named exactly so). A file whose root
    /// holds no element at all is deleted on the way. Logs "can not read xml file" for an
    /// unreadable or empty file and "read root node error" for one without a root.
    static Entry find(const std::string& path, const char* key, std::string* text);

    /// Removes every element of the key (a file may hold one name twice) and writes the file
    /// back atomically, so a crash never loses the entries still waiting in it. True when
    /// the file no longer holds it.
    static bool remove(const std::string& path, const char* key);
};

}  // namespace kumo
