#pragma once

#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

/// The XML form's reader: one streaming pass of expat over the document (see `XmlStream`;
/// a salvaging read of one whose XML breaks reads it once more), which builds the values as
/// the elements come and counts them against what a read keeps
/// (`PlistLimits`) as it builds them; no tree of the document is ever made.
///
/// A plain read refuses a document that is not well-formed XML (a bare '&', a reference to no
/// character, an entity no one declared, a control character, a second top-level element,
/// a tag left open or mismatched, ...), one that is no property list (a document type
/// declaration with an internal subset, an entity declaration, a root other than <plist>, a
/// <plist> without one value), one whose elements nest more than `kMostOpenElements` deep,
/// and one for which expat would hold more than `kMostHeldByTheParser`. A salvaging read (the
/// read of a saved state) costs what a hand edit breaks as little as it can:
/// - a value that cannot be read fails the dictionary entry it lies in, which is left out,
///   whole, and counted; an array's item that cannot be read (its tag misspelt too) fails the
///   entry that holds the array, so that no item takes another's index;
/// - text that is not blank between the entries or items of a container or between a key
///   and its value, an element no property list has between a dictionary's entries or between
///   a key and its value, and a value where a <key> belongs (a value typed twice, or whose key
///   line is gone) is a stray spot: skipped, with all an element holds and the text just
///   before it, and counted alone; the entry under way goes on after it;
/// - a key followed by the next <key> or by the dictionary's end (its value gone) is left
///   out and counted, and so is one whose value is an element no property list has
///   (`<integr>`) with no value after it; the same key typed twice costs nothing;
/// - the first <dict> in <plist> is the value, whatever stands beside it, before or after,
///   each a stray spot; a <dict> root without <plist> is read as if it had one, and white
///   space before the XML declaration as if it were not there;
/// - an entity declared nowhere costs the entry whose key or text holds it, or is a spot
///   between entries, a document type or none;
/// - where the XML stops being well-formed, the document is read again from the top with its
///   layout as a second witness (`PlistXmlLayout`): in a document laid out as the game writes
///   it, the top-level entry the break lies in, or whose lines the layout and the XML disagree
///   about, is left out, counted once, and the read goes on afresh at the next entry's line;
///   in one with no layout, the entries of that dictionary complete before the break are kept
///   as read, and the rest left out, counted once (`DropLog::broken`), from the first unit
///   read out of place where there was one. Where only end tags are missing or mismatched
///   after the last entry, nothing is lost; with no entry kept, the document is refused. A
///   document whose XML reads whole is read as the XML has it, whatever its layout.
/// What costs nothing is counted apart (`DropLog::readPast`).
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
