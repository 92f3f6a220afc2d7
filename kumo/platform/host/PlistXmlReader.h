#pragma once

#include "kumo/platform/host/PlistShared.h"
#include "kumo/platform/host/PlistValue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

/// The XML form's reader: one streaming pass of expat over the document (see `XmlStream`),
/// which builds the values as the elements come and counts them against what a read keeps
/// (`PlistLimits`) as it builds them; no tree of the document is ever made.
///
/// A document is refused whole when it is not well-formed XML (a bare '&', a reference to no
/// character, an entity no one declared, a control character, a second top-level element,
/// ...), when it is no property list (a document type declaration with an internal subset,
/// an entity declaration, a root other than <plist>, a <plist> without one value), when its
/// elements nest more than `kMostOpenElements` deep, or when expat would hold more than
/// `kMostHeldByTheParser` for it. Within <plist>, a value that cannot be read fails the
/// dictionary entry it lies in: a salvaging read leaves that entry out, whole, and counts it.
/// What a hand edit leaves where it does not belong costs a salvaging read that spot or that
/// entry alone, never the container holding it, at every level:
/// - text that is not blank, or an element no property list has, between the entries or
///   items of a container or between a key and its value, and a value where a <key>
///   belongs (a value typed twice, or whose key line is gone), is a stray spot: skipped, with
///   all an element holds and the text just before it, and counted alone; the entry under
///   way goes on after it;
/// - a key followed by the next <key> or by the dictionary's end (its value gone) is left
///   out and counted, and so is one whose value is an element no property list has
///   (`<integr>`) with no value after it;
/// - a <key> or <plist> among an array's items, or an element no property list has beside
///   the document's one value, is a stray spot.
/// A read without salvaging refuses the document for any of these.
class PlistXmlReader {
public:
    /// Elements open at once at most: far deeper than any value nests (`PlistLimits::kMaxDepth`),
    /// so that an entry nested too deeply is still left out alone.
    static constexpr uint64_t kMostOpenElements = 10'000;
    /// What expat may hold: the document's text once, and its records of the markup.
    static constexpr uint64_t kMostHeldByTheParser = 96u << 20;

    /// With `dropped`, an entry whose value cannot be read is left out and counted there;
    /// `outOfMemory` says whether a failure was the system's want of memory rather than
    /// anything the document holds.
    static bool read(std::string_view text, PlistValue* out, std::string* error, plist::DropLog* dropped,
                     bool* outOfMemory = nullptr);
};

}  // namespace host
