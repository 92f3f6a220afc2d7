#pragma once
// What a salvaging read of the XML form tells of a document's text around its markup: lines,
// end tags, white space before the declaration. Read only where the XML broke or a message
// needs it, never for each element.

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

/// Where the comment, CDATA section or instruction starting at `at` ends, past its closer
/// (npos: it never closes); nullopt where none starts there.
std::optional<size_t> noteEndAt(std::string_view text, size_t at);

/// Whether nothing but white space and end tags stands in `text`: what a document that lost its
/// last end tags, or had them mismatched, holds after its break. An end tag cut short by the
/// end of the file counts too. With `notesToo`, comments and instructions whole among them do
/// as well: where a layout says where the entries end, a note after them holds none.
bool onlyEndTags(std::string_view text, bool notesToo = false);

/// Whether `text` reads as the character data of a text: no markup but comments, CDATA
/// sections and instructions whole in it, no "]]>" outside them, and each '&' the start of a
/// reference to a character or to one of the entities every XML document declares.
bool readsAsText(std::string_view text);

/// The white space (after a byte-order mark, if any) that stands before an XML declaration,
/// where XML allows none: its length with the mark's; 0 where there is none.
size_t blankBeforeDeclaration(std::string_view text);

}  // namespace host::plist
