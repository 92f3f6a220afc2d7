#pragma once

#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

/// The XML form's reader: one streaming pass of expat over the document (see `XmlStream`),
/// which builds the values as the elements come and counts them against what a read keeps
/// (`PlistLimits`) as it builds them; no tree of the document is ever made.
///
/// A plain read refuses a document that is not well-formed XML (a bare '&', a reference to no
/// character, an entity no one declared, a control character, a second top-level element,
/// a tag left open or mismatched, ...), one that is no property list (a document type
/// declaration with an internal subset, an entity declaration, a root other than <plist>, a
/// <plist> without one value), one whose elements nest more than `kMostOpenElements` deep,
/// and one for which expat would hold more than `kMostHeldByTheParser`.
///
/// A salvaging read (the read of a saved state) keeps only what the file proves: an entry is
/// kept where every witness that speaks of it agrees on its key, its level and its value (the
/// XML as far as it reads, the layout, and the entry's own lines), and where two disagree,
/// every entry they disagree on is left out and counted, never guessed. A document that reads
/// whole and sound is read as the XML has it, whatever its layout, with what a hand edit leaves
/// that cannot move a value (see `XmlReading`): a value that cannot be read costs its entry;
/// stray text and elements are spots, skipped and counted; a key with no value costs the entry
/// after it too, whose value may be the key's. Where the structure breaks where an edit may
/// have moved what follows (the XML itself, a key without its value, a value where a key
/// belongs, anything beside the saved state's dictionary), the document is read again:
/// - laid out as the common writers lay it out, entry by entry from its lines
///   (`PlistXmlLineRead`), where the layout agrees with the XML on where the first entry stands;
/// - with no layout (on one line, with no indentation), up to the first entry in doubt: the
///   entry the XML broke in, and, where its tags do not add up (a container's tag lost or typed
///   twice, which shows only at the end), the first entry that may have moved; each entry from
///   there on is counted, and only end tags missing or misspelt after the last entry, or the
///   saved state's <plist> or <dict> line typed twice, cost nothing. With no entry kept, the
///   document is refused.
/// Two entries of one key with other values are both left out where the read salvages; in a
/// read whole and sound, the key keeps its last value.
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
