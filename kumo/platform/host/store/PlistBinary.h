#pragma once

#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <string>
#include <string_view>

namespace host {

/// The binary form of a property list ("bplist00"), read and written; `Plist` is the public
/// face and says what either form does. Its limits are those of `PlistLimits`, which the XML
/// form keeps too: the writer writes only what the reader keeps whole.
class PlistBinary {
public:
    /// Reads the bytes; with `dropped`, an entry whose value cannot be read is left out and
    /// counted there (once, however often a shared dictionary leaves it out, and through
    /// whichever indices of the offset table). An object is known by where its bytes lie, so
    /// the indices that lead there are one object. What the reader keeps besides the value
    /// grows with the file's bytes and with `PlistLimits`, never with what the file claims
    /// or how often it uses an object: a bit for each byte of the objects to know which
    /// containers it is in and has read, and which entries it left out, and copies of shared
    /// containers read before (see `PlistLimits::readBudget`).
    static bool read(std::string_view bytes, PlistValue* out, std::string* error, plist::DropLog* dropped);
    /// The bytes of a value, every value its own object; a byte of a text that is no part
    /// of valid UTF-8 is written as U+FFFD. Refuses, before it builds anything, a value a
    /// read would not keep whole.
    static bool write(const PlistValue& value, std::string* out, std::string* error);
};

}  // namespace host
