#pragma once
// What a salvaging read of the XML form tells of a document's text around its markup: lines,
// end tags, entry lines, white space before the declaration. Read only where the XML broke or
// a message needs it, never for each element.

#include "kumo/platform/host/store/PlistXmlLayout.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace host::plist {

/// The line `at` lies on, counting line ends as XML does (CR LF, CR and LF one each).
uint64_t lineAt(std::string_view text, size_t at);

/// Where the markup that `at` lies in starts (expat places a fault inside a tag, at its name):
/// `at` itself, outside markup.
size_t markupStartAt(std::string_view text, size_t at);

/// Whether nothing but white space and end tags stands in `text`: what a document that lost its
/// last end tags, or had them mismatched, holds after its break. An end tag cut short by the
/// end of the file counts too.
bool onlyEndTags(std::string_view text);

/// The name an end tag at `at` closes ("</name"), for a break there; empty where no end tag
/// starts there.
std::string_view endTagNameAt(std::string_view text, size_t at);

/// Where the line after the one `at` lies on starts (a line ends in CR LF, CR or LF); npos on
/// the last line.
size_t nextLineStart(std::string_view text, size_t at);

/// Whether a whole end tag starts at `at`: one the text holds, not one cut short.
bool completeEndTagAt(std::string_view text, size_t at);

/// Whether an end tag at `at` stands alone on its line.
bool loneEndTagLineAt(std::string_view text, size_t at);

/// Whether a <key> element starts at `at`.
bool keyTagAt(std::string_view text, size_t at);

/// Where a comment, a CDATA section or an instruction open at `to` ends, of those that start
/// in [from, to): npos where none is open there. A line inside one is no entry's line.
size_t endOfSectionOpenAt(std::string_view text, size_t from, size_t to);

/// Where an entry's line starts, and which line of the file it is.
struct EntryLine {
    size_t at = 0;
    uint64_t line = 0;
};
/// The next line from `from` (a line start, the file's line `line`) that holds a <key> at the
/// entries' indentation, outside the comments, CDATA sections and instructions that open from
/// `sectionsFrom` on.
std::optional<EntryLine> nextEntryLine(std::string_view text, size_t from, uint64_t line,
                                      PlistXmlLayout::Indent indent, size_t sectionsFrom);

/// The white space (after a byte-order mark, if any) that stands before an XML declaration,
/// where XML allows none: its length with the mark's; 0 where there is none.
size_t blankBeforeDeclaration(std::string_view text);

}  // namespace host::plist
