#pragma once

#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <string>
#include <string_view>

namespace host {

/// The XML form of a property list, written (`PlistXmlReader` reads it); `Plist` is the
/// public face and says what either form does. Its limits are those of `PlistLimits`, which
/// the binary form keeps too.
class PlistXml {
public:
    /// Whether every text of the value (keys too) can be written as XML text.
    static bool canHold(const PlistValue& value);
    /// The document of a value; a byte of a text that is no part of valid UTF-8 is written
    /// as U+FFFD. Refuses, before it writes anything, a value a read would not keep whole;
    /// stops, with `binaryWouldDo` set, at a text XML cannot hold or as soon as the document,
    /// with the end tags that must follow, would be larger than a read takes, which the
    /// binary form writes.
    static bool write(const PlistValue& value, std::string* out, std::string* error,
                      bool* binaryWouldDo = nullptr);
};

}  // namespace host
