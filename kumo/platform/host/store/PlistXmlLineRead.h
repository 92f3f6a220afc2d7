#pragma once
// A salvaging read of a saved state laid out as the common writers lay it out, entry by entry
// from its lines. The store's own; PlistXmlReader runs it where a read of the whole document
// found its structure broken.

#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"
#include "kumo/platform/host/store/PlistXmlLines.h"
#include "kumo/platform/host/store/PlistXmlReading.h"
#include "kumo/platform/host/store/XmlStream.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

/// Reads the saved state's dictionary from a document laid out as the game writes its save:
/// the top-level keys on lines of their own at one indentation, further in than the lines of
/// <plist> and <dict>, and each level further in than the one that holds it. Each top-level
/// entry is its lines: from its key line to the next entry's key line, or to a line of the
/// dictionary's frame. Each is read alone, by a parser made afresh for it, and kept only where
/// its lines give exactly one key and one value, every line inside the value standing where
/// the XML puts it (`PlistXmlLayout`); a value line typed twice, the same, counts once. An
/// entry whose lines end where the layout puts the end tags it lacks is closed there.
///
/// The next entry begins at a key line at the entries' indentation, or, where the layout
/// changed (a pasted block, a part indented anew), at a key line no further in than the
/// entry before's key line where that entry's lines stood as the layout has it.
///
/// What stands outside every entry costs no entry: the prolog, the lines of <plist> and
/// <dict> wherever they stand, an end tag alone on a line between entries, a comment or an
/// instruction between entries. Lines outside every entry that hold something (a value typed
/// beside the dictionary, text) are one spot. A comment, a CDATA section or an instruction
/// never holds an entry; one that never closes holds the rest of the file, and each entry's
/// key line in it is counted as an entry left out.
class PlistXmlLineRead {
public:
    /// The indentation of the saved state's entries where the document is laid out so: that
    /// of its first line with a <key> first, when it stands further in than a line of the
    /// document's outermost markup.
    static std::optional<std::string_view> entryIndent(std::string_view document);

    /// `document` is read after the file's first `linesBefore` lines.
    PlistXmlLineRead(std::string_view document, uint64_t linesBefore, std::string_view entryIndent, XmlStream* stream,
                     plist::DropLog* dropped);

    /// Where a read of the whole document found its XML broken: said, as what costs nothing,
    /// where no entry left out holds it.
    void brokeAt(uint64_t line, std::string what) {
        _wholeBreakLine = line;
        _wholeBreak = std::move(what);
    }

    /// The saved state's dictionary as its lines give it; false, with why, where the document
    /// cannot be read at all (nesting past what the reader follows, no memory, or no entry).
    bool read(PlistValue* out, std::string* error, bool* outOfMemory);

private:
    // How the lines of <plist> and <dict> stood so far.
    enum class Frame : uint8_t { BeforeTheDictionary, InTheDictionary, AfterTheDictionary, BesideTheDictionary };

    bool take(const plist::ScannedLine& line);
    bool takeInEntry(const plist::ScannedLine& line);
    // Whether a line of the dictionary's frame stands as the value of the entry under way.
    bool valueOfTheEntry(const plist::ScannedLine& line);
    bool startEntry(const plist::ScannedLine& line);
    // Ends the entry under way where `nextAt` begins (the document's end: npos).
    bool endEntry(size_t nextAt);
    void frameLine(const plist::ScannedLine& line);
    void outsideLine(const plist::ScannedLine& line);
    void endOutside();
    // Hands the entry's parser its lines up to `at`, or a line passed over as blanks.
    bool feedTo(size_t at);
    bool passOver(const plist::ScannedLine& line);
    // Counts what a line of the entry under way begins with, where it stands at its key line's
    // indentation.
    bool countLine(const plist::ScannedLine& line);
    bool stopped(XmlStream::Outcome outcome);

    std::string_view indentOf(const plist::ScannedLine& line) const { return _document.substr(line.at, line.indent); }
    // What stands at `at` as a message shows it: a tag, or the start of a text.
    std::string shownAt(size_t at) const;

    std::string_view _document;
    std::string_view _indent;
    XmlStream* _stream;
    plist::DropLog* _dropped;
    bool _inPieces = false;
    plist::LineScan _scan;
    plist::XmlReading _reading;
    PlistValue::Dictionary _entries;
    plist::Keeping _keeping;
    Frame _frame = Frame::BeforeTheDictionary;
    int _frameTagsSeen = 0;  // of <plist>, <dict>, </dict>, </plist> in their order, how far
    bool _entriesBegun = false;
    size_t _lastEntryAt = 0;  // where the last entry's first line starts
    bool _toldEntriesOutsideTheDictionary = false;
    std::string _failure;
    bool _outOfMemory = false;

    struct Entry {
        bool any = false;
        size_t at = 0;          // where its first line starts
        uint64_t firstLine = 0;
        uint64_t lastLine = 0;
        std::string_view keyIndent;
        bool linesInLine = true;  // every line stands at its key line's indentation or further in
        bool passingOver = false; // a section opened between its value and the next entry is passed over
        // Its lines at its key line's indentation that begin with a value, and those that begin
        // with a key the XML could not read as one (its tag misspelt, a stray character before
        // it), where the XML broke: what it held of the file's entries and values.
        size_t valueLines = 0;
        size_t brokenKeyLines = 0;
        uint64_t lastBrokenKeyLine = 0;
        plist::DropLog::Mark dropped;
        plist::Keeping kept;
    };
    Entry _entry;

    struct Outside {
        bool any = false;
        uint64_t firstLine = 0;
        uint64_t lastLine = 0;
        bool content = false;
        uint64_t contentLine = 0;
        size_t contentAt = 0;
        size_t keys = 0;  // <key> start tags on its lines: each may have begun an entry
    };
    Outside _outside;

    // An entry whose lines held its key line alone, counted, until the next entry shows
    // whether it was the same key line typed twice, which costs nothing.
    struct KeyAlone {
        bool any = false;
        std::string key;
        plist::DropLog::Mark from;
        plist::DropLog::Mark to;
        uint64_t line = 0;
    };
    KeyAlone _keyAlone;

    uint64_t _wholeBreakLine = 0;
    std::string _wholeBreak;
    bool _wholeBreakTold = false;

    // A comment, a CDATA section or an instruction that runs on past its line: where it
    // opened, and the key lines at the entries' indentation it holds so far.
    uint64_t _sectionLine = 0;
    size_t _sectionKeys = 0;

    // The first reference to an entity no document declares, at or after the last entry's
    // first line (npos: none from there on); found once, whatever the number of entries.
    size_t _nextEntityReferenceAt = 0;
};

}  // namespace host
