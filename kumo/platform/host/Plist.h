#pragma once

#include "kumo/platform/host/PlistValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace host {

/// Reading property lists (the format of the phone's dictionaries and arrays on disk) in
/// their XML and binary ("bplist00") forms, and writing the XML form.
///
/// Input from outside never crashes: malformed XML, a damaged binary form, elements in the
/// wrong place, numbers out of range, bad dates or base64, nesting deeper than `kMaxDepth`
/// all fail with a message in `error` and leave `out` as it was.
class Plist {
public:
    /// Deepest nesting of dictionaries and arrays read or written.
    static constexpr int kMaxDepth = 96;
    /// Largest file `readFile` reads.
    static constexpr size_t kMaxFileSize = 64u * 1024 * 1024;

    /// True when the bytes start like a binary property list.
    static bool isBinary(std::string_view bytes);

    /// What a salvaging read found: whether the bytes were the binary form, and one line for
    /// each dictionary entry left out because its key or value could not be read.
    struct Salvage {
        bool binary = false;
        std::vector<std::string> dropped;
    };

    /// Parses a property list in either form. Given `salvage`, an entry of a dictionary
    /// whose value cannot be read (an integer beyond 64 bits, a real beyond the double
    /// range, ...) is left out and described there, and the rest of the document is kept;
    /// damage to the document's structure still fails it.
    static bool parse(std::string_view bytes, PlistValue* out, std::string* error = nullptr,
                      Salvage* salvage = nullptr);
    /// Reads and parses the file at `path`.
    static bool readFile(const std::string& path, PlistValue* out, std::string* error = nullptr,
                         Salvage* salvage = nullptr);

    /// The XML text of a value (UTF-8, tab-indented, dictionary keys in byte order).
    /// False for a value nested deeper than `kMaxDepth` or a date outside the years 0 to
    /// 9999, which the format cannot hold.
    static bool write(const PlistValue& value, std::string* out, std::string* error = nullptr);
    /// Writes the XML text of a value to `path` atomically (temporary file, fsync, rename).
    static bool writeFile(const std::string& path, const PlistValue& value, std::string* error = nullptr);
};

}  // namespace host
