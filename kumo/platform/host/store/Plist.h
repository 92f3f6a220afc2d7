#pragma once

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace host {

/// Reading property lists (the format of the phone's dictionaries and arrays on disk) in
/// their XML and binary ("bplist00") forms, and writing them.
///
/// Input from outside never crashes: malformed XML, a damaged binary form, elements in the
/// wrong place, numbers out of range, bad dates or base64, nesting deeper than `kMaxDepth`
/// all fail with a message in `error` and leave `out` as it was (a salvaging read keeps
/// what it can, see `parse`). A read keeps at most
/// `PlistLimits::kMaxValues` values and `PlistLimits::kMaxTextBytes` bytes of text and data,
/// whatever the form and whatever the binary form shares; the binary form's shared objects
/// are besides read within a budget of work set by the file's size: a file that would cost
/// more (one text used thousands of times, containers within containers) is refused.
///
/// Both forms keep the limits of `PlistLimits` alike, reading and writing: what either
/// writer writes, both readers read whole, what a reader refuses no writer writes, and what
/// a reader reads whole `encode` writes back. Texts are UTF-8; a byte of a text that is no
/// part of valid UTF-8 is read from XML, and written in either form, as U+FFFD (which
/// neither form could hold otherwise). The XML form is read in one streaming pass, as a
/// strict XML reader reads it: what such a reader refuses, and a document that is no
/// property list, fail the whole document in a plain read (see `PlistXmlReader`).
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
    /// entry of the file once, however many uses of a shared dictionary left it out) and how
    /// many stray spots of the XML form were skipped, and a line for each of the first
    /// `kNamedDrops` of them.
    struct Salvage {
        static constexpr size_t kNamedDrops = 8;
        bool binary = false;
        /// Set by a failed read that failed for want of memory, not for anything the bytes
        /// hold: the file is not damaged.
        bool outOfMemory = false;
        size_t droppedCount = 0;
        std::vector<std::string> dropped;
        /// Where the XML broke, when the rest of the document from there was left out, and how
        /// many of `droppedCount` the rest counts: each entry it held (not among `dropped`).
        std::string broken;
        size_t brokenCount = 0;
        /// What the read went past that cost nothing (white space before the XML
        /// declaration, a dictionary without <plist> around it, end tags missing after the
        /// last entry, a key typed twice): how many, and a line for each of the first few.
        size_t readPastCount = 0;
        std::vector<std::string> readPast;
    };

    /// Parses a property list in either form. Given `salvage`, an entry of a dictionary
    /// whose value cannot be read (an integer beyond 64 bits, a real beyond the double
    /// range, a leaf spelled as other readers refuse it, an entry nested deeper than
    /// `kMaxDepth`, one that would take the read past what it keeps, a key the dictionary
    /// holds already, ...) is left out and counted there, and the rest of the document is
    /// kept; in XML, what a hand edit leaves where it does not belong (stray text, an
    /// element no property list has, a value where a key belongs, a key without a value)
    /// costs that spot or that entry alone (see `PlistXmlReader`). A salvaging read is the
    /// read of a saved state: the first dictionary <plist> holds is its value, and where the
    /// XML breaks, the entries complete before the break are kept and the rest is left out.
    /// A container the binary form uses more than
    /// once, through one index of its offset table or many, is salvaged once. Without
    /// `salvage`, a repeated key keeps its last value. A read that fails for want of memory
    /// fails as any other, and says so in `salvage`; it never aborts the program.
    static bool parse(std::string_view bytes, PlistValue* out, std::string* error = nullptr,
                      Salvage* salvage = nullptr);
    /// Reads and parses the file at `path`: a regular file of at most `kMaxFileSize` bytes.
    /// Anything else (a named pipe, a device, a directory) is refused with a log line,
    /// without waiting on it.
    static bool readFile(const std::string& path, PlistValue* out, std::string* error = nullptr,
                         Salvage* salvage = nullptr);

    /// Turns every text of the value (keys too) into the text a read of either form gives
    /// back: a byte that is no part of valid UTF-8 becomes U+FFFD. Keys that become one
    /// keep the value of the last of them in byte order. True when anything changed.
    static bool toWrittenForm(PlistValue* value);
    /// The same for a text; true when it changed.
    static bool toWrittenForm(std::string* text);
    /// True when the text reads back as it is (it is valid UTF-8).
    static bool readsBackAsItIs(std::string_view text);

    /// True when every text of the value (keys too) can be written as XML text: XML has no
    /// way to write control characters other than tab, line feed and carriage return, nor
    /// U+FFFE and U+FFFF, and strict readers refuse a document that holds them.
    static bool xmlCanHold(const PlistValue& value);

    /// The XML text of a value (UTF-8, tab-indented, dictionary keys in byte order).
    /// False for a value nested deeper than `kMaxDepth`, a date outside the years 0 to
    /// 9999, or a text `xmlCanHold` refuses, which the format cannot hold, for more values
    /// or text than a read keeps (`PlistLimits`), checked before anything is built, and for
    /// a document larger than `kMaxFileSize`, which it never returns.
    static bool write(const PlistValue& value, std::string* out, std::string* error = nullptr);
    /// The binary form of a value; false as `write` but for the texts, which it holds all.
    static bool writeBinary(const PlistValue& value, std::string* out, std::string* error = nullptr);
    /// The bytes of a file holding the value: the XML form, or the binary form when a text
    /// cannot be written as XML or the XML would be larger than `kMaxFileSize` (`binary`
    /// says which). False, with the reason, when the value cannot be written or holds more
    /// than a read keeps, which no reader here would read back whole; the reasons read the
    /// same however far past the limits the value is.
    static bool encode(const PlistValue& value, std::string* out, std::string* error = nullptr,
                       bool* binary = nullptr);
    /// Writes `encode`'s bytes of a value to `path` atomically (temporary file, fsync,
    /// rename).
    static bool writeFile(const std::string& path, const PlistValue& value, std::string* error = nullptr);
};

}  // namespace host
