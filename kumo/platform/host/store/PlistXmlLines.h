#pragma once
// The lines of an XML property list as a salvaging read sees them before any parser does:
// where each lies, how far in it stands, and what markup it holds, with comments, CDATA
// sections and instructions known for what they are wherever they open and close. In markup,
// "<!--", "<![CDATA[" and "<?" can only open those, and a '<' in a text is escaped, so no text
// can pass for a line of markup. The store's own; PlistXmlLineRead reads by it.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host::plist {

/// What a line starts or ends inside of: no markup, or markup that runs on past a line end.
enum class Section : uint8_t { None, Comment, CData, Instruction, Declaration, Tag };

/// A <plist> or <dict> tag, as the lines around the saved state's entries hold them.
enum class FrameTag : uint8_t { PlistStart, DictStart, DictEnd, PlistEnd };

/// One line, as `LineScan` found it.
struct ScannedLine {
    size_t at = 0;    // where it starts
    size_t end = 0;   // where its line end starts (the text's end on the last line)
    size_t next = 0;  // where the next line starts (the text's end after the last)
    uint64_t number = 0;
    size_t indent = 0;  // spaces and tabs at its start
    Section startsIn = Section::None;
    Section endsIn = Section::None;

    // What stands on it, from its first character where it starts in no markup:
    bool keyLine = false;       // a <key> start tag first
    bool loneEndTag = false;    // one end tag, and nothing else but blanks
    bool endTagFirst = false;   // an end tag first
    bool opensSection = false;  // a comment, a CDATA section or an instruction first
    // Nothing but <plist> and <dict> start and end tags, declarations, comments and
    // instructions, one at least: the lines around the saved state's entries.
    bool frameOnly = false;
    FrameTag frameTags[4] = {};
    uint8_t frameTagCount = 0;

    // Whatever it starts inside of: text, a CDATA section, or an element other than <plist>
    // and <dict>, and where the first of them stands.
    bool content = false;
    size_t contentAt = 0;
    // Whether, outside any markup, it would be a key line.
    bool looksLikeKeyLine = false;
    // What its first tag begins, where it starts in no markup (stray text before it or not): a
    // <key>, a value (a leaf, a <dict> or an <array>), or another element; nothing for an end tag.
    enum class First : uint8_t { Nothing, Key, Value, Other };
    First first = First::Nothing;
    // The same of the first end tag on it: what an element misspelt at its start ends as.
    First firstEnd = First::Nothing;
    bool firstEmpty = false;  // its first element is an empty one (<true/>)

    // Start and end tags on it, outside comments, CDATA sections and instructions (an empty
    // element is neither): all of them, and those of <dict> and <array> apart; its values
    // (start tags and empty elements of a value's name) and <key> start tags, and what reads as
    // a <key> inside a comment, a CDATA section or an instruction.
    uint32_t starts = 0;
    uint32_t ends = 0;
    int32_t dicts = 0;   // <dict> start tags less </dict> end tags
    int32_t arrays = 0;  // <array> start tags less </array> end tags
    int32_t plists = 0;  // <plist> start tags less </plist> end tags
    uint32_t values = 0;
    uint32_t keys = 0;
    uint32_t keyEnds = 0;  // </key> end tags
    uint32_t otherTags = 0;  // tags whole on it other than those of <plist> and <dict>, empty ones too
    uint32_t keysInSections = 0;
    // Inside a comment, a CDATA section or an instruction, what opens one of the same kind
    // ("<!--" in a comment): one that holds it was closed by a closer not its own.
    uint32_t openersInSections = 0;
    // Where what the line ends inside of opened, where it ends inside a comment, a CDATA
    // section, an instruction or a declaration.
    size_t sectionAt = 0;
};

/// Where the first reference at or after `at` to an entity no XML document declares for
/// itself stands ("&nbsp;", not "&amp;" or "&#160;"); npos where none does. Only such a
/// reference asks what a document type declares.
size_t declaredEntityReferenceFrom(std::string_view text, size_t at);

/// Whether a line of the text starts with blanks and then "<key", markup or not: found by its
/// line ends alone, without scanning its markup.
bool indentedKeyLineIn(std::string_view text);

/// Goes through a text one line at a time, in one pass, holding nothing but its place. A tag
/// never runs past the end of its line, nor does a quote in a declaration: no property list
/// breaks a tag over lines, and a quote lost on one line would otherwise take every line after
/// it into the tag.
class LineScan {
public:
    /// `firstLine`: the line of the file the text starts on.
    explicit LineScan(std::string_view text, uint64_t firstLine = 1) : _text(text), _line(firstLine) {}

    /// The next line; false after the last.
    bool next(ScannedLine* line);

private:
    // Reads markup from `at` on the line ending at `end`, in the section under way; where
    // it is in no markup, from the next '<'. Answers where it stopped.
    size_t scanSection(size_t at, size_t end, ScannedLine* line);
    size_t scanText(size_t at, size_t end, ScannedLine* line, bool* first);
    size_t scanTag(size_t at, size_t end, ScannedLine* line);
    // What a tag's name is to the scan: <key> apart, which the caller looks for itself.
    enum class Name : uint8_t;
    static Name nameOf(std::string_view name);
    // Counts what reads as a <key> start tag in [at, end), inside a section.
    static uint32_t keysIn(std::string_view text);
    static uint32_t occurrences(std::string_view text, std::string_view what);

    void noteContent(ScannedLine* line, size_t at);

    std::string_view _text;
    size_t _at = 0;
    uint64_t _line;
    Section _section = Section::None;
    // Of a tag under way: whether it is an end tag, first on its line, a <key>, a frame tag
    // (which), where it starts, and the quote open in it.
    bool _endTag = false;
    bool _tagFirst = false;
    bool _tagFirstOnLine = false;  // no tag before it on its line, stray text or not
    bool _tagFrame = false;
    bool _tagKey = false;
    bool _tagValue = false;
    enum class Name : uint8_t { Other, Dict, Array, Plist, Leaf } _tagName = Name::Other;
    FrameTag _frameTag = FrameTag::PlistStart;
    size_t _sectionAt = 0;
    char _quote = 0;
    size_t _brackets = 0;  // of a declaration: its internal subset's brackets open
    size_t _tagAt = 0;
    bool _lineHasItems = false;  // on the line under way: any item other than frame markup
    bool _tagOnLine = false;     // on the line under way: a tag began
};

}  // namespace host::plist
