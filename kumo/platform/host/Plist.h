#pragma once

#include "kumo/platform/host/PlistLimits.h"
#include "kumo/platform/host/PlistValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace host {

/// Reading property lists (the format of the phone's dictionaries and arrays on disk) in
/// their XML and binary ("bplist00") forms, and writing them.
///
/// Input from outside never crashes: malformed XML, a damaged binary form, elements in the
/// wrong place, numbers out of range, bad dates or base64, nesting deeper than `kMaxDepth`
/// all fail with a message in `error` and leave `out` as it was. The binary form's shared
/// objects are read within a budget set by the file's size: a file that would grow beyond
/// it (one text used thousands of times, containers within containers) is refused.
///
/// Both forms keep the limits of `PlistLimits` alike, reading and writing: what either
/// writer writes, both readers read whole, and what a reader refuses, no writer writes.
/// Texts are UTF-8; a byte of a text that is no part of valid UTF-8 is written, in either
/// form, as U+FFFD (which neither form could hold otherwise).
class Plist {
public:
    /// Deepest nesting of dictionaries and arrays read or written (see `PlistLimits`).
    static constexpr int kMaxDepth = PlistLimits::kMaxDepth;
    /// Largest file `readFile` reads, and so the largest `encode` writes.
    static constexpr size_t kMaxFileSize = PlistLimits::kMaxFileSize;

    /// True when the bytes start like a binary property list.
    static bool isBinary(std::string_view bytes);

    /// What a salvaging read found: whether the bytes were the binary form, how many
    /// dictionary entries were left out because their key or value could not be read (each
    /// entry of the file once, however many uses of a shared dictionary left it out), and
    /// a line for each of the first `kNamedDrops` of them.
    struct Salvage {
        static constexpr size_t kNamedDrops = 8;
        bool binary = false;
        size_t droppedCount = 0;
        std::vector<std::string> dropped;
    };

    /// Parses a property list in either form. Given `salvage`, an entry of a dictionary
    /// whose value cannot be read (an integer beyond 64 bits, a real beyond the double
    /// range, an entry nested deeper than `kMaxDepth`, ...) is left out and counted there,
    /// and the rest of the document is kept; damage to the document's structure still fails
    /// it. A container the binary form uses more than once is salvaged once.
    static bool parse(std::string_view bytes, PlistValue* out, std::string* error = nullptr,
                      Salvage* salvage = nullptr);
    /// Reads and parses the file at `path`: a regular file of at most `kMaxFileSize` bytes.
    /// Anything else (a named pipe, a device, a directory) is refused with a log line,
    /// without waiting on it.
    static bool readFile(const std::string& path, PlistValue* out, std::string* error = nullptr,
                         Salvage* salvage = nullptr);

    /// True when every text of the value (keys too) can be written as XML text: XML has no
    /// way to write control characters other than tab, line feed and carriage return, nor
    /// U+FFFE and U+FFFF, and strict readers refuse a document that holds them.
    static bool xmlCanHold(const PlistValue& value);

    /// The XML text of a value (UTF-8, tab-indented, dictionary keys in byte order).
    /// False for a value nested deeper than `kMaxDepth`, a date outside the years 0 to
    /// 9999, or a text `xmlCanHold` refuses, which the format cannot hold.
    static bool write(const PlistValue& value, std::string* out, std::string* error = nullptr);
    /// The binary form of a value; false for nesting or dates as `write`, and for more text
    /// and data than the binary reader's budget for the bytes holds (`PlistLimits`).
    static bool writeBinary(const PlistValue& value, std::string* out, std::string* error = nullptr);
    /// The bytes of a file holding the value: the XML form, or the binary form when a text
    /// cannot be written as XML (`binary` says which). False, with the reason, when the
    /// value cannot be written, or the file would be larger than `kMaxFileSize` or make
    /// more text than a read of it may (`PlistLimits`), which no reader here would read back.
    static bool encode(const PlistValue& value, std::string* out, std::string* error = nullptr,
                       bool* binary = nullptr);
    /// Writes `encode`'s bytes of a value to `path` atomically (temporary file, fsync,
    /// rename).
    static bool writeFile(const std::string& path, const PlistValue& value, std::string* error = nullptr);
};

}  // namespace host
