#pragma once

#include "kumo/platform/host/PlistValue.h"

#include <string>
#include <string_view>

namespace host {

/// Reading and writing XML property lists (the format of the phone's dictionaries and
/// arrays on disk). Binary property lists ("bplist00") are refused with a clear error.
///
/// Input from outside never crashes: malformed XML, elements in the wrong place, numbers
/// out of range, bad dates or base64, nesting deeper than `kMaxDepth` all fail with a
/// message in `error` and leave `out` as it was.
class Plist {
public:
    /// Deepest nesting of dictionaries and arrays read or written.
    static constexpr int kMaxDepth = 96;
    /// Largest file `readFile` reads.
    static constexpr size_t kMaxFileSize = 64u * 1024 * 1024;

    /// True when the bytes start like a binary property list.
    static bool isBinary(std::string_view bytes);

    /// Parses the text of an XML property list.
    static bool parse(std::string_view text, PlistValue* out, std::string* error = nullptr);
    /// Reads and parses the file at `path`.
    static bool readFile(const std::string& path, PlistValue* out, std::string* error = nullptr);

    /// The XML text of a value (UTF-8, tab-indented, dictionary keys in byte order).
    /// False for a value nested deeper than `kMaxDepth` or a date outside the years 0 to
    /// 9999, which the format cannot hold.
    static bool write(const PlistValue& value, std::string* out, std::string* error = nullptr);
    /// Writes the XML text of a value to `path` atomically (temporary file, fsync, rename).
    static bool writeFile(const std::string& path, const PlistValue& value, std::string* error = nullptr);
};

}  // namespace host
