#include "kumo/platform/host/store/PlistXmlLineRead.h"

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistXmlMarkup.h"
#include "kumo/platform/host/store/PlistXmlText.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <new>
#include <unordered_map>
#include <utility>

namespace host {

namespace {

using plist::ScannedLine;
using plist::Section;

// How deep an entry's read stands between entries: the <plist> and <dict> it is begun with.
constexpr size_t kEntryDepth = 2;

// Whether `inner` stands further in than `outer`: it begins with it, and goes on.
bool furtherIn(std::string_view inner, std::string_view outer) {
    return inner.size() > outer.size() && inner.starts_with(outer);
}

const char* nameOf(plist::FrameTag tag) {
    switch (tag) {
        case plist::FrameTag::PlistStart: return "<plist>";
        case plist::FrameTag::DictStart: return "<dict>";
        case plist::FrameTag::DictEnd: return "</dict>";
        case plist::FrameTag::PlistEnd: return "</plist>";
    }
    return "";
}

std::string linesShown(uint64_t from, uint64_t to) {
    return from == to ? "line " + std::to_string(from) + " is" : "lines " + std::to_string(from) + " to " +
                                                                     std::to_string(to) + " are";
}

// Whether the line holds a value whole, where it starts in no markup: a container's start line
// is none, and an element misspelt at its start is what its end tag says it is.
bool holdsAValueWhole(const ScannedLine& line) {
    const ScannedLine::First what = line.first == ScannedLine::First::Other ? line.firstEnd : line.first;
    return what == ScannedLine::First::Value && (line.firstEmpty || line.firstEnd == ScannedLine::First::Value);
}

bool holdsAKeyWhole(const ScannedLine& line) {
    return line.keyLine && line.firstEnd == ScannedLine::First::Key;
}

// Whether a line is a key line broken at its start: its <key> tag misspelt or lost, or
// something typed before it.
bool brokenKeyLine(const ScannedLine& line) {
    using First = ScannedLine::First;
    return !line.keyLine && line.startsIn == Section::None &&
           (line.first == First::Key || (line.first != First::Value && line.firstEnd == First::Key));
}

// Where a line's text (past its indentation) is text and then the end tag of a text, nothing
// but blanks after it: where that end tag starts; npos where it is not.
size_t endOfATextIn(std::string_view text) {
    const size_t tag = text.find('<');
    if (tag == std::string_view::npos) {
        return tag;
    }
    std::string_view end = text.substr(tag);
    while (!end.empty() && (end.back() == ' ' || end.back() == '\t' || end.back() == '\r')) {
        end.remove_suffix(1);
    }
    return end == "</string>" || end == "</data>" ? tag : std::string_view::npos;
}

}  // namespace

std::optional<std::string_view> PlistXmlLineRead::entryIndent(std::string_view document) {
    // The entries' key lines stand where no other key line stands further out, further in
    // than the lines of <plist> and <dict>: a key line typed at the start of a line, or one of
    // a value, says nothing of where the entries are.
    if (!plist::indentedKeyLineIn(document)) {
        return std::nullopt;  // one line, or none indented: found without scanning its markup
    }
    plist::LineScan scan(document);
    ScannedLine line;
    std::optional<std::string_view> frame;
    std::optional<std::string_view> keys;
    // One key line alone typed before the first <dict> line, where that line stands further out
    // than it, is what the frame holds beside its tags where a key line follows that line: it
    // says nothing of where the entries are.
    std::optional<std::string_view> keysBeforeTheDictionary;
    size_t keyLinesBeforeTheDictionary = 0;
    // Key lines at column 0 before any <dict> line, and in all, and those further in: where two
    // stand first and no fewer than further in stand there in all, the entries do, the saved
    // state's <dict> line lost, and the key lines further in are a nested dictionary's.
    size_t keyLinesAtColumnZeroFirst = 0;
    size_t keyLinesAtColumnZero = 0;
    size_t keyLinesFurtherIn = 0;
    bool coveredBefore = false;  // a line a comment or the like covers, which may be the <dict> line
    bool dictionarySeen = false;
    while (scan.next(&line)) {
        if (line.startsIn != Section::None) {
            coveredBefore = true;
            continue;
        }
        const std::string_view indent = document.substr(line.at, line.indent);
        keyLinesAtColumnZeroFirst += !dictionarySeen && !coveredBefore && line.keyLine && indent.empty() ? 1 : 0;
        keyLinesAtColumnZero += line.keyLine && indent.empty() ? 1 : 0;
        keyLinesFurtherIn += line.keyLine && !indent.empty() ? 1 : 0;
        // The lines that open the frame, before the entries: those after them may stand
        // anywhere, where the layout changed.
        const bool opensTheFrame = line.frameOnly && (line.frameTags[0] == plist::FrameTag::PlistStart ||
                                                      line.frameTags[0] == plist::FrameTag::DictStart);
        if (opensTheFrame && !keys && !keysBeforeTheDictionary && (!frame || indent.size() < frame->size())) {
            frame = indent;
        }
        if (!dictionarySeen && line.frameOnly &&
            std::find(line.frameTags, line.frameTags + line.frameTagCount, plist::FrameTag::DictStart) !=
                line.frameTags + line.frameTagCount) {
            dictionarySeen = true;
            if (keysBeforeTheDictionary && keyLinesBeforeTheDictionary > 0 &&
                (indent.size() >= keysBeforeTheDictionary->size() || keyLinesBeforeTheDictionary > 1)) {
                // A value's <dict> line, no further out, or the saved state's moved down among the
                // entries' lines: those key lines were entries'.
                keys = keysBeforeTheDictionary;
            }
        }
        std::optional<std::string_view>& shallowest = dictionarySeen ? keys : keysBeforeTheDictionary;
        if (line.keyLine && !indent.empty() && (!shallowest || indent.size() < shallowest->size())) {
            shallowest = indent;
        }
        keyLinesBeforeTheDictionary += !dictionarySeen && line.keyLine && !indent.empty() ? 1 : 0;
        if (keys && keys->size() == 1 && frame && frame->empty() && keyLinesAtColumnZeroFirst < 2) {
            break;  // as the game writes it: no line can stand further out than these
        }
    }
    if (keyLinesAtColumnZeroFirst > 1 && keyLinesAtColumnZero >= keyLinesFurtherIn) {
        return std::nullopt;
    }
    if (!keys) {
        keys = keysBeforeTheDictionary;
    }
    if (!keys || (frame && keys->size() <= frame->size())) {
        return std::nullopt;
    }
    return keys;
}

PlistXmlLineRead::PlistXmlLineRead(std::string_view document, uint64_t linesBefore, std::string_view entryIndent,
                                   XmlStream* stream, plist::DropLog* dropped)
    : _document(document), _indent(entryIndent), _stream(stream), _dropped(dropped),
      _inPieces(plist::writtenTextSize(document) > PlistLimits::kMaxFileSize), _scan(document, linesBefore + 1),
      _reading(stream, dropped), _scanBeforeLine(_scan), _lastKeyIndent(entryIndent) {}

bool PlistXmlLineRead::read(PlistValue* out, std::string* error, bool* outOfMemory) {
    *outOfMemory = false;
    try {
        _keeping.take(1, 0);  // the saved state's dictionary
        ScannedLine line;
        bool going = true;
        uint64_t lastLine = 0;
        while (going) {
            _scanBeforeLine = _scan;
            if (!_scan.next(&line)) {
                if (_entry.any && _entry.mergeOpen && mergeRefuted(std::string_view::npos)) {
                    readTheEntryAgain(_document.size());
                    continue;
                }
                break;
            }
            lastLine = line.number;
            going = take(line);
        }
        if (going && _covering.any) {
            sectionCloses(lastLine, false);  // it holds the rest of the file
        }
        if (going) {
            going = _entry.any ? endEntry(std::string_view::npos) : true;
            _leftOut = LeftOut{};  // the last entry, judged by the one before it alone
            confirmTentative();
            keepHeld();
            endOutside();
            leaveOutWhatLinesApartMayHaveLeft();
        }
        if (going && !_wholeBreak.empty() && !_wholeBreakTold) {
            _dropped->readPastDescribedBy([&] { return _wholeBreak + ", which costs no entry"; });
        }
        if (!going) {
            *outOfMemory = _outOfMemory;
            return plist::failWith(error, _failure);
        }
    } catch (const std::bad_alloc&) {
        *outOfMemory = true;
        return plist::failForWantOfMemory(error);
    }
    if (_entries.empty()) {
        // What the stream says last is of the last entry's lines alone: the first thing left
        // out says more.
        return plist::failWith(error, "no entry of the saved state could be read" +
                                          (_dropped->named.empty() ? std::string() : ": " + _dropped->named.front()));
    }
    *out = PlistValue(std::move(_entries));
    return true;
}

bool PlistXmlLineRead::coversLines(Section section) const {
    // A declaration (<!DOCTYPE and the like) belongs before the saved state: one opened among
    // its entries is junk that hides what it runs over, as a comment would.
    return section == Section::Comment || section == Section::CData || section == Section::Instruction ||
           (section == Section::Declaration && (_entriesBegun || _frame != Frame::BeforeTheDictionary));
}

bool PlistXmlLineRead::atAnEntrysIndent(const ScannedLine& line) const {
    // No further in than the entries' key lines: a key line further out is one too, where the
    // layout changed (a nested key stands further in).
    const std::string_view indent = indentOf(line);
    return !furtherIn(indent, _indent) || (_entry.any && indent == _entry.keyIndent);
}

bool PlistXmlLineRead::whereTheEntriesStandNow(std::string_view indent) const {
    return _entry.any && furtherIn(_indent, _entry.indentBefore) && furtherIn(_entry.keyIndent, _entry.indentBefore) &&
           !furtherIn(_entry.indentBefore, indent);
}

bool PlistXmlLineRead::frameLike(const ScannedLine& line) const {
    const std::string_view indent = indentOf(line);
    // There, the end of a container the entry's lines started, lined up with it, is that
    // container's.
    // So is one with something typed at column 0 before it: that makes no line of the frame of it.
    const bool endOfItsOwn = (line.dicts + line.arrays < 0 && _entry.startedBeyond == 0 && !_entry.started.empty() &&
                              _entry.started.back().indent == indent && whereTheEntriesStandNow(indent)) ||
                             ownEndAfterSomethingTyped(line) != 0;
    // Before any entry, a key's end tag first on the line ends no key: nothing before it is a
    // key's text. Among the entries, what follows it may be an entry's line, typed into.
    const bool holdsAKey =
        line.keys > 0 ||
        (line.keyEnds > 0 &&
         !(!_entriesBegun && !_entry.any && line.keyEnds == 1 &&
           _document.substr(line.at + line.indent, line.end - line.at - line.indent).starts_with("</key>")));
    return line.at + line.indent < line.end && !holdsAKey &&
           furtherIn(_indent, indent) && !endOfItsOwn &&
           furtherIn(_entry.any ? _entry.keyIndent : _lastKeyIndent, indent) &&
           (!_tentative.any || furtherIn(_tentative.holder, indent)) && !declarationHidesATag(line);
}

size_t PlistXmlLineRead::afterSomethingTyped(const ScannedLine& line) const {
    if (line.indent != 0 || line.startsIn != Section::None) {
        return 0;
    }
    const std::string_view stands = standsAt(line);
    return stands.empty() ? 0 : static_cast<size_t>(stands.data() + stands.size() - _document.data());
}

size_t PlistXmlLineRead::ownEndAfterSomethingTyped(const ScannedLine& line) const {
    if (!_entry.any || _entry.startedBeyond != 0 || _entry.started.empty()) {
        return 0;
    }
    const size_t end = afterSomethingTyped(line);
    return end != 0 && _entry.started.back().indent == standsAt(line) && _document.substr(end).starts_with("</") &&
                   line.dicts + line.arrays - containersTypedBefore(line, end) < 0
               ? end
               : 0;
}

int32_t PlistXmlLineRead::containersTypedBefore(const ScannedLine& line, size_t end) const {
    // Scanned as a line of its own, as every line is.
    plist::LineScan scan(_document.substr(line.at, end - line.at));
    ScannedLine typed;
    return scan.next(&typed) ? typed.dicts + typed.arrays : 0;
}

bool PlistXmlLineRead::closedOnItsLine(const ScannedLine& line) const {
    // A <dict> or an <array> start tag and its end, nothing between them but blanks.
    std::string_view text = plist::trimmed(_document.substr(line.at, line.end - line.at));
    for (const auto& [start, end] : {std::pair<std::string_view, std::string_view>{"<dict>", "</dict>"},
                                     {"<array>", "</array>"}}) {
        if (text.size() >= start.size() + end.size() && text.starts_with(start) && text.ends_with(end)) {
            return plist::trimmed(text.substr(start.size(), text.size() - start.size() - end.size())).empty();
        }
    }
    return false;
}

bool PlistXmlLineRead::tagBeforeItsKey(const ScannedLine& line) const {
    if (line.keyLine || line.keys == 0 || line.startsIn != Section::None) {
        return false;
    }
    const std::string_view text = _document.substr(line.at + line.indent, line.end - line.at - line.indent);
    if (!text.starts_with('<') || text.starts_with("<key")) {
        return false;
    }
    const size_t close = text.find('>');
    return close != std::string_view::npos && text.find('<', 1) > close &&
           plist::trimmed(text.substr(close + 1)).starts_with("<key>");
}

bool PlistXmlLineRead::somethingBesideItsStart(const ScannedLine& line, bool inAnArray) const {
    if (line.startsIn != Section::None) {
        return false;
    }
    const std::string_view text = _document.substr(line.at, line.end - line.at);
    // An empty dictionary after a <dict> start reads as the same value however the line came
    // about: the start typed before it, or the value a dictionary cannot hold without a key.
    if (plist::trimmed(text) == "<dict><dict/>") {
        return false;
    }
    size_t after = std::string_view::npos;
    size_t last = std::string_view::npos;
    for (const std::string_view start : {std::string_view("<dict"), std::string_view("<array")}) {
        for (size_t at = text.find(start); at != std::string_view::npos; at = text.find(start, at + 1)) {
            const size_t close = text.find('>', at);
            if (close != std::string_view::npos && text[close - 1] != '/' &&
                (text[at + start.size()] == '>' || text[at + start.size()] == ' ' || text[at + start.size()] == '\t') &&
                (after == std::string_view::npos || close + 1 > after)) {
                after = close + 1;
                last = at;
            }
        }
    }
    if (after == std::string_view::npos) {
        return false;
    }
    if (text.find_first_not_of(" \t\r", after) != std::string_view::npos) {
        return true;
    }
    if (!inAnArray) {
        return false;  // a value before it in a dictionary: a second value, which the XML judges
    }
    // An item before it: the start typed after that item, one more item that no end shows.
    std::string_view before = plist::trimmed(text.substr(0, last));
    if (before.starts_with("<key>") && before.find("</key>") != std::string_view::npos) {
        before = plist::trimmed(before.substr(before.find("</key>") + 6));
    }
    return before.find('<') != std::string_view::npos;
}

bool PlistXmlLineRead::theFramesStartBeforeAnyEntry(const ScannedLine& line) const {
    return !_entriesBegun && _frame == Frame::BeforeTheDictionary && (line.dicts > 0 || line.plists > 0) &&
           line.frameTagCount > 0 && line.startsIn == Section::None;
}

bool PlistXmlLineRead::aPrologLine(const ScannedLine& line) const {
    if (_entriesBegun || _frame != Frame::BeforeTheDictionary || _frameTagsSeen > 0 || line.startsIn != Section::None) {
        return false;
    }
    const std::string_view text = _document.substr(line.at, line.end - line.at);
    return text.find("<?xml ") != std::string_view::npos || text.find("<!DOCTYPE") != std::string_view::npos;
}

bool PlistXmlLineRead::keyOnTheDictionarysLine(const ScannedLine& line) const {
    // A key further out than the entries on that line, or on a line of the prolog: typed on the
    // frame's line, it is what that line holds beside its tag. The entries after it are the
    // saved state's, none of that key's value. A key's end tag typed there ends nothing, as any
    // end tag there.
    return !_entry.any && (line.keys > 0 || line.keyEnds > 0) &&
           (theFramesStartBeforeAnyEntry(line) || aPrologLine(line)) && furtherIn(_indent, indentOf(line));
}

bool PlistXmlLineRead::keyLineBeforeTheDictionary(const ScannedLine& line) {
    // Typed before the saved state's <dict> line, as on it, it is what the frame holds beside
    // its tags: the entries after that line are the saved state's, none of that key's value.
    // Right after the <plist> line, read as it stands, no line covered since: where the saved
    // state's <dict> line was covered, the one further on may be a value's.
    // Standing anywhere but where the entries do or further in (in spaces where they stand in
    // tabs, too).
    const int afterThePlistLine = static_cast<int>(plist::FrameTag::PlistStart) + 1;
    const std::string_view indent = keyIndentOf(line);
    if (_entriesBegun || _entry.any || _frame != Frame::BeforeTheDictionary || _frameTagsSeen != afterThePlistLine ||
        _coveredBeforeTheDictionary || line.startsIn != Section::None || line.endsIn != Section::None ||
        !(line.keyLine || brokenKeyLine(line)) || indent == _indent || furtherIn(indent, _indent)) {
        return false;
    }
    if (line.at < _aheadFrom || line.at >= _aheadTo) {
        _aheadFrom = line.at;
        _dictionaryAhead = false;
        _firstKeyAhead.reset();
        plist::LineScan scan(_document.substr(line.next));
        ScannedLine ahead;
        size_t at = line.next;
        while (scan.next(&ahead)) {
            at = line.next + ahead.at;
            if (ahead.startsIn != Section::None) {
                continue;
            }
            if (ahead.frameOnly && ahead.frameTags[0] == plist::FrameTag::DictStart) {
                _dictionaryAhead =
                    noDictionaryRightAfterItsEnd(line.next + ahead.next, _document.substr(at, ahead.indent));
                _dictionaryAheadStands = _document.substr(at, ahead.indent);
                _firstKeyAhead = firstKeyLineFrom(line.next + ahead.next);
                break;
            }
            if (ahead.keys > 0 && !furtherIn(_indent, _document.substr(at, ahead.indent))) {
                break;  // an entry's key line, or one further in: no <dict> line opens the entries
            }
        }
        _aheadTo = at;
    }
    // Apart from the entries (in spaces where they stand in tabs), it is the frame's only where
    // that <dict> line stands further out than it, and it stands apart from the first entry
    // after that line too: the <dict> line moved down past the first key line leaves that key
    // line where the entries stand first, and a value's <dict> stands where its key line does.
    return _dictionaryAhead &&
           (furtherIn(_indent, indent) || (furtherIn(indent, _dictionaryAheadStands) && _firstKeyAhead &&
                                           indent != *_firstKeyAhead && !furtherIn(indent, *_firstKeyAhead)));
}

bool PlistXmlLineRead::keyLineOfTheEntrysValueNext(const ScannedLine& line) const {
    const TextLine next = nextLineHoldingSomething(line.next);
    return next.text.starts_with("<key") && furtherIn(next.indent, _entry.keyIndent);
}

std::optional<std::string_view> PlistXmlLineRead::firstKeyLineFrom(size_t from) const {
    // Outside every container the lines from there on open: a key line inside one is a value's.
    plist::LineScan scan(_document.substr(from));
    ScannedLine after;
    int64_t open = 0;
    while (scan.next(&after)) {
        if (after.startsIn == Section::None && after.keyLine && open <= 0) {
            return _document.substr(from + after.at, after.indent);
        }
        open += after.dicts + after.arrays;
    }
    return std::nullopt;
}

bool PlistXmlLineRead::noDictionaryRightAfterItsEnd(size_t from, std::string_view indent) const {
    // Where another <dict> line starts right after its end, lined up with it, that one is the
    // saved state's, and this one a value's.
    plist::LineScan scan(_document.substr(from));
    ScannedLine after;
    bool ended = false;
    while (scan.next(&after)) {
        if (after.startsIn != Section::None || (after.frameTagCount == 0 && !after.content && after.keys == 0)) {
            continue;  // covered, or blank
        }
        if (ended) {
            return !(after.frameOnly && after.frameTags[0] == plist::FrameTag::DictStart);
        }
        ended = after.frameOnly && after.frameTags[0] == plist::FrameTag::DictEnd &&
                _document.substr(from + after.at, after.indent) == indent;
    }
    return true;
}

void PlistXmlLineRead::keepHeld() {
    if (_held.any) {
        Held held = std::exchange(_held, Held{});
        keep(std::move(held.key), std::move(held.value), held.keeping);
    }
}

bool PlistXmlLineRead::strayDictionary(const ScannedLine& line) const {
    return _entriesBegun && _frame == Frame::InTheDictionary && _frameTagsSeen >= 2 && line.frameTagCount == 1 &&
           line.frameTags[0] == plist::FrameTag::DictStart && line.dicts == 1 && !line.content;
}

bool PlistXmlLineRead::declarationHidesATag(const ScannedLine& line) const {
    // "<!" typed before a value's line makes a declaration of it: what it hides is the entry's.
    const std::string_view text = _document.substr(line.at, line.end - line.at);
    for (size_t at = text.find("<!"); at != std::string_view::npos; at = text.find("<!", at + 2)) {
        const std::string_view rest = text.substr(at + 2);
        if (!rest.starts_with("--") && !rest.starts_with("[CDATA[") &&
            rest.substr(0, rest.find('>')).find('<') != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

bool PlistXmlLineRead::take(const ScannedLine& line) {
    _keyLineBefore = _keyLineSeen;
    _lineAfterASection = std::exchange(_endedBySection, false);
    // A key typed on the saved state's <plist> or <dict> line, before any entry, is what that
    // frame line holds beside its tag: the first key line after it is still the file's first.
    const bool beforeTheDictionary = keyLineBeforeTheDictionary(line);
    _keyLineSeen = _keyLineSeen || ((line.keys > 0 || line.keysInSections > 0 || line.looksLikeKeyLine) &&
                                    !theFramesStartBeforeAnyEntry(line) && !aPrologLine(line) && !beforeTheDictionary);
    _keyLineInTheOpen = _keyLineInTheOpen || line.keyLine;
    if (_readAgainEndsAt != std::string_view::npos && line.at >= _readAgainEndsAt) {
        _readAgainEndsAt = std::string_view::npos;
        if (_entry.any && _entry.at == _noDeeperEntriesAfter) {
            if (!endEntry(line.at, line.number)) {
                return false;
            }
            _lastKeyIndent = _indentAfterReadAgain;
        }
    }
    if (_entry.any && _entry.mergeOpen) {
        if (!feedTo(line.at)) {
            return false;
        }
        if (mergeRefuted(line.at)) {
            readTheEntryAgain(line.at);
            return true;
        }
    }
    if (line.startsIn != Section::None) {
        return takeCovered(line);
    }
    // Text alone (comments, CDATA sections and instructions whole on it among it), or text and
    // then a text's end tag (its last line), where the XML reads the entry's value inside a text
    // left open on a line before (a text over several lines): that text's own line, wherever it
    // stands.
    const bool textAlone = (line.content || line.opensSection) && line.starts == 0 && line.ends == 0 &&
                           line.otherTags == 0;
    const bool textThenItsEnd =
        line.content && line.starts == 0 && line.ends == 1 &&
        endOfATextIn(_document.substr(line.at + line.indent, line.end - line.at - line.indent)) !=
            std::string_view::npos;
    if (_entry.any && !_entry.mergeOpen && line.endsIn == Section::None && (textAlone || textThenItsEnd)) {
        if (!feedTo(line.at)) {
            return false;
        }
        if (_reading.insideAText()) {
            if (textThenItsEnd || plist::readsAsText(_document.substr(line.at, line.end - line.at))) {
                return takeTextLine(line);
            }
            // One that cannot be read as text (a bare `&` or `<`): the text is not whole, and
            // the entry goes. The line is passed over, so that the XML reads on as the lines do.
            if (!passOver(line)) {
                return false;
            }
            if (_entry.textLineBroken == 0) {
                _entry.textLineBroken = line.number;
            }
            _entry.lastLine = line.number;
            return true;
        }
    }
    if (_entry.any && line.at < _entry.textGoesOnTo) {
        return passOverTheText(line);
    }
    if (_entry.any && !_entry.mergeOpen && !_entry.somethingAfterItsValue && (line.content || line.opensSection) &&
        line.starts == 0 && line.keys == 0 && line.endsIn == Section::None) {
        // The first line after a text value, of text or a note, where the lines of text from it
        // end in a text's end tag: that value's text went on there, past an end tag typed among
        // its lines. Kept, it would be cut short; the entry goes, and the lines are its own, no
        // spot.
        if (!feedTo(line.at)) {
            return false;
        }
        if (_reading.atEntryLevel() && _reading.deliveredAText()) {
            _entry.somethingAfterItsValue = true;
            if (const size_t end = endOfATextGoingOnFrom(line.at); end != 0) {
                _entry.textGoesOnTo = end;
                return passOverTheText(line);
            }
        }
    }
    // The saved state's own end shows nothing where it stands as far in as the entry they follow
    // (the layout changed there, the frame's end with it); further out, it shows the second.
    if (_entry.any && _entry.tentative && _tentative.insideAContainersLines && line.at + line.indent < line.end &&
        !keyIndentOf(line).starts_with(_tentative.indent) &&
        !(theSavedStatesEndAt(line.at, line.next) && indentOf(line).starts_with(_tentative.holder)) &&
        !nextLineStandsAmongTheTentative(line)) {
        // A line further out than the entries begun inside a container's lines past its end,
        // before the saved state's own: they were that container's lines. The line is read anew.
        if (!dropTentative(line)) {
            return false;
        }
    }
    const bool closesATentativeHolder = _entry.any && _entry.tentative && _tentative.byContainers &&
                                       endClosesTheHolder(line, _tentative.containers + line.dicts + line.arrays,
                                                          false) &&
                                       _tentative.startsAtTheHolder == 0;
    if ((frameLike(line) || theFramesEndWhereTheEntriesStood(line) || theFramesEndBeforeAValue(line) ||
         theFramesEndAfterItsValue(line) || keyOnTheDictionarysLine(line) || beforeTheDictionary) &&
        !closesATentativeHolder) {
        return takeFrameLine(line);
    }
    if (line.keyLine || brokenKeyLine(line)) {
        return takeKeyLine(line);
    }
    if (!_entry.any) {
        outsideLine(line);
        return sectionOpens(line);
    }
    return takeInEntry(line);
}

bool PlistXmlLineRead::takeCovered(const ScannedLine& line) {
    _coveredBeforeTheDictionary = _coveredBeforeTheDictionary || _frame == Frame::BeforeTheDictionary;
    if (_covering.any) {
        const bool closesHere = !coversLines(line.endsIn) || line.sectionAt >= line.at;
        size_t to = line.end;
        if (closesHere) {
            const char* closer = line.startsIn == Section::Comment       ? "-->"
                                 : line.startsIn == Section::CData       ? "]]>"
                                 : line.startsIn == Section::Declaration ? ">"
                                                                         : "?>";
            to = std::min(line.end, _document.find(closer, line.at));
            // Closed with more on its line (a "-->" inside a string), the closer was another's.
            const size_t after = std::min(line.end, to + std::char_traits<char>::length(closer));
            if (_document.find_first_not_of(" \t", after) < line.end) {
                _covering.ownLines = false;
            }
        }
        cover(line.at, to);
        _covering.anotherInside = _covering.anotherInside || line.openersInSections > 0;
        const std::string_view indent = indentOf(line);
        _covering.keyLines += line.looksLikeKeyLine && indent == (_entriesBegun ? _lastKeyIndent : _indent) ? 1 : 0;
    }
    const bool passedOver = _entry.any && _entry.passingOver;
    if (!_entry.any) {
        outsideLine(line);
    } else if (_entry.passingOver) {
        if (!passOver(line)) {
            return false;
        }
        _entry.passingOver = line.endsIn != Section::None;
    } else {
        _entry.lastLine = line.number;
        _entry.frameAfter = false;
    }
    if (_covering.any && (!coversLines(line.endsIn) || line.sectionAt >= line.at)) {
        const bool coveredEntries = _covering.keys > 0;
        const bool afterTheValue = _covering.afterTheValue;
        sectionCloses(line.number, true);
        if ((passedOver || (_entry.any && (_entry.coveredFrom != 0 || afterTheValue))) && coveredEntries &&
            line.endsIn == Section::None) {
            // It covered entries' key lines after the entry's value (opened on its last line
            // too), or from inside it: what follows it until the next entry is theirs, not this
            // entry's.
            if (!endEntry(line.next, line.number + 1)) {
                return false;
            }
            _endedBySection = true;
            return true;
        }
        if (!_entry.any && _sectionCounted && line.endsIn == Section::None) {
            // Outside every entry, what follows it is what is left of the entries it covered.
            endOutside();
            _endedBySection = true;
            return true;
        }
    }
    return sectionOpens(line);
}

bool PlistXmlLineRead::takeFrameLine(const ScannedLine& line) {
    if (_entry.any) {
        if (!feedTo(line.at)) {
            return false;
        }
        if (line.first == ScannedLine::First::Value && line.frameTagCount == 0 && _reading.awaitsTheValue()) {
            // A value where the entry's own belongs, moved out or where the layout changed:
            // the entry's lines judge where it stands.
            return takeInEntry(line);
        }
        // Where the entries stand further out than they first did, a container's start where
        // they stand now, where the value of a key line further in belongs, is that value.
        if (line.dicts + line.arrays > 0 && !_stream->broken() && _reading.awaitsTheValue() &&
            whereTheEntriesStandNow(indentOf(line))) {
            return takeInEntry(line);
        }
        if (!_reading.atEntryLevel() && line.otherTags > 0) {
            return takeInEntry(line);  // an element of the entry's value, moved out
        }
        if (!_reading.atEntryLevel()) {
            // Between the entry's key line and the end of its value: the entry reads as if the
            // line were not there. Inside a text over several lines, the text would hold blanks
            // in its place: it is not whole, and the entry goes.
            const bool inAText = _reading.insideAText();
            if (!passOver(line)) {
                return false;
            }
            if (inAText && _entry.textLineBroken == 0) {
                _entry.textLineBroken = line.number;
            }
            if (!_entry.frameAfter) {
                _entry.frameAfter = true;
                _entry.frameAfterLine = line.number;
            }
            _entry.mergePastTheEnd =
                _entry.mergePastTheEnd || (_entry.mergeOpen && theSavedStatesEndAt(line.at, line.next));
            frameLine(line);
            // A comment or a CDATA section it opens covers the entry's lines after it: the
            // entry's read, which never saw its opener, passes over them too, or it would read
            // them as its own and count them with what the section covers. What it holds is
            // then the entry's loss, no spot.
            const bool opensOnIt = coversLines(line.endsIn) && line.sectionAt >= line.at;
            if (line.content && !(opensOnIt && line.contentAt >= line.sectionAt)) {
                spotOutside(line);
            }
            if (!sectionOpens(line)) {
                return false;
            }
            _entry.passingOver = opensOnIt;
            return true;
        }
        if (line.frameTagCount == 0 && !line.content && !line.loneEndTag && line.endsIn == Section::None &&
            _entry.outermostStart && !_entry.containersInLine && !_stream->broken() && keyLineOfTheEntrysValueNext(line)) {
            // A note alone on its line right after a value whose end was typed out of line, a key
            // line further in than the entry's after it: the lines after it may still be that
            // value's, as after a note lined up with them.
            return takeInEntry(line);
        }
        _holdTheEntryEnding = strayDictionary(line);
        if (!endEntry(line.at, line.number)) {
            return false;
        }
        _holdTheEntryEnding = false;
    }
    confirmTentative();
    if (strayDictionary(line)) {
        _strayDictionary = indentOf(line);
        ++_strayDictionaries;
    }
    frameLine(line);
    if (line.content) {
        outsideLine(line);
    } else {
        endOutside();
        if (line.loneEndTag && line.frameTagCount == 0) {
            _wholeBreakTold = _wholeBreakTold || line.number == _wholeBreakLine;  // said as what it is
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(line.number) + ": an end tag alone on its line, outside every entry";
            });
        }
    }
    return sectionOpens(line);
}

bool PlistXmlLineRead::takeKeyLine(const ScannedLine& line) {
    const std::string_view indent = keyIndentOf(line);
    if (_entry.any && _entry.tentative && _tentative.afterAValueApart && !_tentative.insideAContainersLines &&
        line.keyLine && indent != _tentative.indent && !furtherIn(indent, _tentative.indent) &&
        indent != _tentative.holder) {
        // A key line further out than the entries begun after a value apart from its key line,
        // or apart from them (tabs where they stand in spaces), and not where that key line
        // stands: they may have been that value's lines. The line is read anew.
        if (!dropTentative(line, true)) {
            return false;
        }
        return take(line);
    }
    const std::string_view level = _entry.any ? _entry.keyIndent : _lastKeyIndent;
    if (indent == _indent && _entry.any && furtherIn(indent, _entry.keyIndent) &&
        _entry.indentBefore == _entry.keyIndent && line.keyLine && keyOfADictionaryStarted(indent)) {
        // Where the layout changed to stand further out (the entry before stood so too), a key
        // line where the entries stood before, inside a <dict> the entry's lines started, is
        // that dictionary's.
        if (!feedTo(line.at)) {
            return false;
        }
        return takeInEntry(line);
    }
    // Where the layout changed to stand further out (the entry before stood so too), the entries'
    // first indentation is one a value's lines may stand at.
    const bool layoutFurtherOut =
        furtherIn(_indent, level) &&
        (!_entry.any || furtherIn(_indent, _entry.indentBefore) || keyLineFurtherOutAfter(line.at));
    if (!_entry.any && _entriesBegun && _outside.dictionaryFirst && _outside.containers == 1 &&
        !furtherIn(_indent, _outside.contentIndent) && furtherIn(indent, _outside.contentIndent)) {
        // Further in than a <dict> outside every entry, where the entries stand, before its end:
        // one of its lines, wherever the last entry's key line stood. One further out than the
        // entries is the frame's.
        outsideLine(line);
        return sectionOpens(line);
    }
    if (indent == level || (indent == _indent && !layoutFurtherOut)) {
        // Where the entries' key lines stand, or those of the entries about it where the
        // layout changed; a key line broken at its start is an entry of its own.
        if (_entry.any && !(_entry.at == _noMergesInto && line.at >= _noMergesFrom) &&
            _readAgain <= _document.size()) {
            if (!feedTo(line.at)) {
                return false;
            }
            if (_reading.insideAValue()) {
                // The XML reads it inside the value of the entry under way: it begins no entry
                // where that value's end is the file's own, and the layout, which says it does,
                // leaves that entry out whole, counted as the entries its lines hold. Where the
                // end turns out to be lost, the entry is read again.
                // Where the layout changed, a key line further in than the entry's is its own key,
                // as is one further in than a container its lines started (its key line moved in).
                // An array holds no key: one inside an array its lines started counts too.
                if (!furtherIn(indent, _entry.keyIndent) &&
                    (!insideAContainerStarted(indent) ||
                     (_entry.startedBeyond == 0 && !keyOfADictionaryStarted(indent)))) {
                    ++_entry.keyLinesInside;
                    _entry.lastLineInside = line.number;
                }
                if (!_entry.mergeOpen) {
                    _entry.mergeOpen = true;
                    _entry.mergeDepth = _reading.depth();
                    _entry.mergeFrom = line.at;
                    mergeHeldBy();
                }
                return takeInEntry(line);
            }
        }
        // A key line where the key with no value stands, past the entries begun further in after
        // it and that key's value, moved, passed over among their lines: they were no lines of
        // its value, and the entries from here stand.
        const bool pastTheDeeperEntries = _entry.tentative && _tentative.deeperThanAKeyAlone &&
                                          _entry.valuePassedOver && line.keyLine && indent == _tentative.holder;
        // Past a break in an entry whose lines opened a container they did not close, the
        // entries after it may be that container's lines: tentative, as are those after them,
        // and those lined up with one of them begun after a value apart from its key line.
        const bool tentative =
            _entry.any && !pastTheDeeperEntries &&
            (_entry.tentative ? _tentative.insideAContainersLines ||
                                    (_tentative.byContainers
                                         ? indent == _tentative.holder || indent == _tentative.indent ||
                                               (_entry.afterAValueApart && indent == _entry.keyIndent)
                                         : indent != _tentative.holder)
                              : _stream->broken().has_value());
        // Where the layout changed to stand further out, it may stand inside the lines of a
        // container the entry before opened.
        return startEntry(line, tentative,
                          !tentative && _entry.any && _reading.atEntryLevel() && standsInsideItsContainersLines(line));
    }
    if (!_entry.any) {
        // Or one right after a value whose key line was lost, lined up with it, where all it
        // opened is closed, and no further in than the entries' (a key of a value's, else), or
        // before any entry.
        const bool afterAValueAlone = (!_entriesBegun || !furtherIn(indent, _indent)) && _outside.content &&
                                      line.keyLine &&
                                      !(_outside.afterAnOpenSection && furtherIn(indent, _lastKeyIndent)) &&
                                      indent == _outside.contentIndent && _outside.containers == 0;
        // Or the file's first key line, after something further out than the entries (a line
        // of the frame misspelt), right after no container's start where the entries stand (a
        // value whose key line was lost, whose lines it is).
        const bool afterSomethingFurtherOut =
            !_entriesBegun && !_keyLineBefore && _outside.content && line.keyLine &&
            furtherIn(indent, _outside.contentIndent) && furtherIn(_indent, _outside.contentIndent) &&
            !(_outside.lastContentOpens && !furtherIn(_indent, _outside.lastContentIndent));
        // Or the file's first key line, right after a value standing further in than it, which
        // its key line is not, moved up.
        const bool afterSomethingFurtherIn = !_entriesBegun && !_keyLineBefore && _outside.content &&
                                             line.keyLine && furtherIn(_outside.contentIndent, indent);
        // Or one on a line of its own after what is left of entries a section covered, where
        // the layout changed.
        const bool afterWhatASectionLeft = _outside.afterASection && _outside.inLine && _outside.containers <= 0 &&
                                           line.keyLine && (!_entriesBegun || !furtherIn(indent, _lastKeyIndent));
        // Or one on a line of its own where the layout changed, right after a value standing
        // where the last entry's key line does, all it opened closed: a spot, whose lines it is not.
        const bool afterASpotWhereTheLayoutChanged =
            _entriesBegun && _outside.content && line.keyLine && _outside.containers == 0 &&
            _outside.contentIndent == _lastKeyIndent && entriesStandAt(line.at) == indent;
        // Or one where the entry stood that entries left out after a value apart from its key
        // line followed, right after lines lined up with it that closed all they opened: that
        // value's, moved down among them.
        const bool whereTheHeldBackFollowed = _heldBackAfter == indent && line.keyLine && _outside.content &&
                                              _outside.containers <= 0 && _outside.contentIndent == indent;
        // Not one further in right after a section that covered entries and a container's start:
        // it is that container's.
        if (((!_outside.content &&
              !(_lineAfterASection && _sectionLeftOpen && furtherIn(indent, _lastKeyIndent))) ||
             afterAValueAlone || afterSomethingFurtherOut || afterSomethingFurtherIn ||
             afterWhatASectionLeft || afterASpotWhereTheLayoutChanged || whereTheHeldBackFollowed) &&
            (_frame == Frame::BeforeTheDictionary || _frame == Frame::InTheDictionary ||
             (_frame == Frame::AfterTheDictionary && !_entriesBegun))) {
            // The first entry, or one right after a line of the frame, where the entries' lines
            // stand elsewhere later on: the layout changed before it. A </dict> before any entry
            // (typed on the <dict> line) ended none of them, wherever they stand.
            return startEntry(line);
        }
        outsideLine(line);
        return sectionOpens(line);
    }
    if (!feedTo(line.at)) {
        return false;
    }
    // Read again from a key with no value, as the key lines further in after it turned out to
    // be its value's: a key line further in than it is one of them, and begins no entry, till
    // the entry's lines closed the container they opened.
    const bool linesOfAKeyAlone = _entry.at == _noDeeperEntriesAfter && furtherIn(indent, _entry.keyIndent) &&
                                  !_entry.closedWhatItOpened;
    const bool outWhereTheNextEntriesStand =
        _entry.endsOutAlike && _entry.endsOut == indent && furtherIn(_entry.keyIndent, indent);
    // Where the layout changed (a part indented anew, deeper or shallower, in tabs or in
    // spaces): a key line on a line of its own begins an entry once the entry before stands
    // complete. The XML says so while it reads: its value read, or something in its place; a
    // key still waiting, the layout has the last word, as a key line further in may be one of
    // a dictionary whose start tag was lost. Past a break, the entry's lines say so, standing in
    // line with its key line (or, where the layout changed among them at a key line further out,
    // with that one), each container they opened closed.
    // An end tag alone on its line standing where a key line further out stands is one between
    // entries there, none of the entry's lines. Once the XML ended the saved state's dictionary
    // (an end tag typed right after the entry's key), a key line on a line of its own is read in
    // no entry's value; further in, it begins entries tentatively, as it does past a <dict> of
    // the entry's lines that holds no line.
    const bool newEntry =
        !linesOfAKeyAlone &&
        (_stream->broken()
             ? (_entry.linesInLine || (_entry.movedOutAt == indent && _entry.inLineWhereMovedOut) ||
                outWhereTheNextEntriesStand) &&
                   _entry.containersOpen <= 0 && !insideADictionaryLeftOpen(indent)
             : ((_reading.atEntryLevel() || (line.keyLine && _reading.pastTheDictionary())) &&
                (_reading.laidOutSoFar() || !furtherIn(indent, _entry.keyIndent))) ||
                   pastADictionaryHoldingNothing(line) || deeperWhereTheEntryBeforeEnded(line) ||
                   (_reading.laidOutSoFar() && _reading.keyReadsAtEntryLevel() &&
                    (_reading.somethingWhereTheValueBelongs() || !furtherIn(indent, _entry.keyIndent) ||
                     (line.keyLine && _reading.awaitsTheValue() && !_tentative.any &&
                      _entry.at != _noDeeperEntriesAfter))));
    // The entry before's value stood apart from its key line (its key line typed further out,
    // its value moved in), its lines otherwise in line: the entries begun so stand only once no
    // line further out than them shows they were that value's lines. So too where that value,
    // one that opens nothing, stood further out than its key line (moved out).
    const bool afterAValueApart = !newEntry && !linesOfAKeyAlone && !_stream->broken() && _reading.atEntryLevel() &&
                                  line.keyLine && !_entry.afterAnOpening &&
                                  (_entry.linesInLine || (!_entry.outermostStart && _reading.valueApartFirst())) &&
                                  _entry.endsLinedUp && _entry.containersOpen <= 0;
    // A key line where the key line apart from its value stood, further out than the entries
    // begun since, the layout changed to: no line of that value's, they stand.
    const bool whereTheKeyLineApartStood = _entry.tentative && _tentative.afterAValueApart && line.keyLine &&
                                           indent == _tentative.holder && furtherIn(_tentative.indent, indent);
    const bool tentative = _stream->broken().has_value() ||
                           (_entry.tentative && !_tentative.byContainers && !whereTheKeyLineApartStood) ||
                           afterAValueApart || (newEntry && (endForAStart(line) || pastADictionaryHoldingNothing(line)));
    // A key line further in than the entry's, where the lines of a container its value opened
    // stood: the layout changed here, or that container's end was moved up above lines of its
    // own. The entries begun here stand, with this one, once no line further out than them
    // shows the second.
    // So too past a break, where an end its lines moved up among those of the container it
    // ends stands before them.
    const bool pastAnEndMovedUp =
        _stream->broken() && _entry.endedNothingOnceClosed && furtherIn(indent, _entry.keyIndent);
    if ((newEntry || afterAValueApart) &&
        (standsInsideItsContainersLines(line) || pastAnEndMovedUp ||
         (_entry.lastClosedOnItsLine && !_stream->broken() && !_tentative.any &&
          furtherIn(indent, _entry.keyIndent)))) {
        return startEntry(line, true, true);
    }
    if (afterAValueApart) {
        _startingAfterAValueApart = true;
        const bool started = startEntry(line, tentative);
        _startingAfterAValueApart = false;
        return started;
    }
    if (!newEntry && line.keyLine && _reading.insideAValue() &&
        (!_reading.inADictionary() || !furtherIn(indent, _entry.keyIndent))) {
        // The XML reads it inside the entry's value, where no key belongs (an array, a text),
        // or inside a dictionary there while it stands further out than the entry's key line or
        // apart from it, where the layout changed: where that value's end turns out to be the
        // file's own, it is that value's line; where it is lost, the layout, read again, places
        // the key line as an entry's, unless it stands further in than a <dict> the entry's
        // lines started, whose key it is.
        if (_entry.at == _noMergesInto && line.at >= _noMergesFrom && !keyOfADictionaryStarted(indent)) {
            return startEntry(line, tentative);
        }
        if (_readAgain <= _document.size() && !_entry.mergeOpen) {
            _entry.mergeOpen = true;
            _entry.mergeDepth = _reading.depth();
            _entry.mergeFrom = line.at;
            mergeHeldBy();
        }
    }
    // Read again from a key with no value: key lines after it where the entries stood before it
    // are entries of the file too, where its key line stood further out than they did.
    if (!newEntry && _entry.at == _noDeeperEntriesAfter &&
        ((_readAgainEndsAt != std::string_view::npos && indent == _indentAfterReadAgain) ||
         (indent == _entry.indentBefore && furtherIn(indent, _entry.keyIndent) && !insideAContainerStarted(indent)))) {
        ++_entry.keyLinesInside;  // an entry of the lines after it, where the layout changed
        _entry.lastLineInside = line.number;
    }
    return newEntry ? startEntry(line, tentative) : takeInEntry(line);
}

std::string_view PlistXmlLineRead::keyIndentOf(const ScannedLine& line) const {
    if (line.indent > 0 || line.keyLine) {
        return indentOf(line);
    }
    // Something typed at the start of the line, before its indentation: the key line stands
    // where the blanks before its tag say.
    const std::string_view text = _document.substr(line.at, line.end - line.at);
    const size_t tag = text.find("<key");
    const size_t end = text.find("</key");
    const size_t at = std::min(tag, end);
    if (at == std::string_view::npos) {
        return indentOf(line);
    }
    size_t from = at;
    while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) {
        --from;
    }
    return text.substr(from, at - from);
}

std::string_view PlistXmlLineRead::standsAt(const ScannedLine& line) const {
    if (line.indent > 0 || line.keyLine) {
        return keyIndentOf(line);
    }
    // Something typed at the start of the line, before its indentation and a tag: the line
    // stands where the blanks before that tag say.
    const std::string_view text = _document.substr(line.at, line.end - line.at);
    size_t tag = 1;
    while (tag + 1 < text.size() &&
           !(text[tag] == '<' && (std::isalpha(static_cast<unsigned char>(text[tag + 1])) || text[tag + 1] == '/'))) {
        ++tag;
    }
    size_t from = tag;
    while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) {
        --from;
    }
    // Text, a tag cut short, or one tag typed there is what was typed (`]]>` is text that breaks
    // the XML); more tags before the blanks, and the line is as it stands.
    const std::string_view typed = text.substr(0, from);
    const bool noTag = typed.find('>') == std::string_view::npos || typed.find('<') == std::string_view::npos;
    const bool oneTag =
        !typed.empty() && typed.front() == '<' && typed.find('>') + 1 == typed.size() &&
        typed.find('<', 1) == std::string_view::npos;
    if (tag + 1 >= text.size() || from == tag || !(noTag || oneTag)) {
        return indentOf(line);
    }
    return text.substr(from, tag - from);
}

bool PlistXmlLineRead::takeTextLine(const ScannedLine& line) {
    // Where it stands says nothing of the layout: its blanks are the text's.
    _entry.lastLine = line.number;
    _entry.frameAfter = false;
    _entry.spotRunning = false;
    _entry.lastClosedOnItsLine = false;
    return true;
}

bool PlistXmlLineRead::takeInEntry(const ScannedLine& line) {
    const bool cut = line.endsIn == Section::Tag && line.next == _document.size();
    if (!feedTo(line.at)) {
        return false;
    }
    if (const size_t ownEnd = ownEndAfterSomethingTyped(line); ownEnd != 0) {
        // Typed at column 0 before the end of a container the entry's lines started, lined up
        // with its start: the end is the entry's, and what was typed is passed over, a spot
        // where it holds text or an element, nothing where it is end tags alone.
        if (!_stream->stopped() && !_stream->broken() && stopped(_stream->feed(ownEnd - _entry.at, true))) {
            return false;
        }
        if (!plist::onlyEndTags(_document.substr(line.at, ownEnd - line.at))) {
            _entry.pending.add(
                1,
                [&] {
                    return "line " + std::to_string(line.number) + ": skipped " + shownAt(line.at) +
                           ", typed before the line's own end";
                },
                _dropped->describes());
        } else {
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(line.number) + ": an end tag typed before the line's own";
            });
        }
    }
    if (cut && _reading.atEntryLevel()) {
        // The file ends inside a tag on a line of its own: what it begins is lost.
        if (!passOver(line)) {
            return false;
        }
        if (line.endTagFirst) {
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(line.number) + ": the file ends inside an end tag, outside every entry";
            });
        } else {
            _dropped->addDescribedBy([&] {
                return "line " + std::to_string(line.number) + ": the file ends inside " +
                       shownAt(line.at + line.indent) + ", outside every entry; it is left out";
            });
        }
        return true;
    }
    if (line.at + line.indent < line.end) {
        if (!standsAt(line).starts_with(_entry.keyIndent)) {
            // A line further out than the entry's key line, or apart from it.
            if (_entry.linesInLine && line.keyLine) {
                _entry.movedOutAt = indentOf(line);  // the layout changed among its lines
            }
            _entry.endsOutAlike =
                line.loneEndTag && (_entry.linesInLine || (_entry.endsOutAlike && indentOf(line) == _entry.endsOut));
            _entry.endsOut = indentOf(line);
            _entry.linesInLine = false;
        }
        if (_entry.movedOutAt && !indentOf(line).starts_with(*_entry.movedOutAt)) {
            _entry.inLineWhereMovedOut = false;
        }
    }
    bool closesTheHolder = false;
    if (_entry.tentative && _tentative.byContainers) {
        // An end lined up with the key line of the entry the XML broke in, closing what it
        // opened: what was begun since was inside it.
        _tentative.containers += line.dicts + line.arrays;
        const bool endsAStartBegunSince = endsAStartAtTheHolder(line);
        closesTheHolder = !endsAStartBegunSince && endClosesTheHolder(line, _tentative.containers, true);
    }
    // Entries begun inside a container's lines past its end are judged before the line is taken.
    // A line where the key line of the entry under way stands, begun further out than the
    // first of them or apart from it (the layout changed there), is that entry's.
    const bool furtherOut = !_tentative.byContainers && !_tentative.insideAContainersLines &&
                            !indentOf(line).starts_with(_tentative.indent) &&
                            !(_entry.tentative && indentOf(line).starts_with(_entry.keyIndent) &&
                              !_entry.keyIndent.starts_with(_tentative.indent));
    // The saved state's own end (its last </dict> and what follows), standing where the
    // entries do, ends no value.
    const bool theSavedStatesEnd = theSavedStatesEndAt(line.at, line.next);
    const bool outOfTheDeeperEntries = _entry.tentative && _tentative.deeperThanAKeyAlone &&
                                       line.at + line.indent < line.end && !closesTheHolder &&
                                       !indentOf(line).starts_with(_tentative.indent) && !theSavedStatesEnd;
    const bool aValueAlone = line.first == ScannedLine::First::Value && line.keys == 0 &&
                             line.dicts + line.arrays == 0 && line.endsIn == Section::None;
    const bool firstStillWaits = _entry.firstLine == _tentative.firstLine && _reading.awaitsTheValue();
    if (outOfTheDeeperEntries && aValueAlone && !firstStillWaits) {
        // A value standing where the key with no value does, past entries begun further in
        // since: most likely that key's, moved. It is one spot, and the entry around it reads as
        // if it were not there.
        if (!passOver(line)) {
            return false;
        }
        spotOutside(line);
        _entry.valuePassedOver = true;
        return true;
    }
    if (outOfTheDeeperEntries && _readAgain + (line.at - _tentative.keyAloneAt) <= _document.size()) {
        // A line further out than the key lines begun after a key with no value: they were
        // lines of its value, and that entry is read again from its key line, as one.
        // Where that line is a value and the key line further in still waits for its own, the
        // three are one entry, which ends with that value: the lines after it stand as those
        // key lines did, where the layout changed.
        const Tentative tentative = std::exchange(_tentative, Tentative{});
        _noDeeperEntriesAfter = tentative.keyAloneAt;
        _keyAlone = KeyAlone{};
        if (aValueAlone) {
            _readAgainEndsAt = line.next;
            _indentAfterReadAgain = tentative.indent;
        }
        readAgainFrom(tentative.keyAloneResume, tentative.keyAloneAt, line.at);
        return true;
    }
    if (_entry.tentative && line.at + line.indent < line.end && (closesTheHolder || furtherOut) &&
        !theSavedStatesEnd) {
        // A line of the value the XML broke in: what was begun since goes with it, counted as
        // the entries' key lines it held. A line further out than them that begins something
        // rather than ending that value is read anew. Begun after a value apart from its key
        // line, and left out at a line that neither opens nor ends a container they could be
        // lines of (a value alone, a note), each is an entry lost, as where a key line further
        // out shows it.
        if (!dropTentative(line, line.dicts + line.arrays == 0 && !line.endTagFirst)) {
            return false;
        }
        return closesTheHolder || line.endTagFirst ? true : take(line);
    }
    if (_reading.atEntryLevel() && line.first != ScannedLine::First::Value && line.keys == 0) {
        // Between the entry's value and the next entry: an end tag alone on its line, a comment
        // or an instruction stands outside every entry, and is passed over; what else stands
        // there, text or an element no value has, is a spot.
        if (!passOver(line)) {
            return false;
        }
        _entry.passingOver = line.endsIn != Section::None;
        _entry.passedOverAfterItsValue = true;
        _entry.somethingAfterItsValue = _entry.somethingAfterItsValue || line.at + line.indent < line.end;
        _entry.endPassedOverAfterItsValue = _entry.endPassedOverAfterItsValue || line.loneEndTag;
        if (line.content) {
            if (!std::exchange(_entry.spotRunning, true)) {
                spotOutside(line);  // lines of text in a row are one spot
            }
            return sectionOpens(line);
        }
        _entry.spotRunning = false;
        if (line.loneEndTag) {
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(line.number) + ": an end tag alone on its line, outside every entry";
            });
        }
        return sectionOpens(line);
    }
    _entry.lastLine = line.number;
    _entry.frameAfter = false;
    _entry.spotRunning = false;
    _entry.lastClosedOnItsLine = closedOnItsLine(line);
    countLine(line);
    return sectionOpens(line);
}

void PlistXmlLineRead::linesStarted(const ScannedLine& line, std::string_view indent, int32_t net) {
    constexpr size_t kHeld = 32;
    if (net < 0 && _entry.startedBeyond == 0 && _entry.started.empty()) {
        _entry.endsLinedUp = false;  // an end of nothing its lines started
        _entry.endedNothingOnceClosed =
            _entry.endedNothingOnceClosed ||
            (line.loneEndTag && _entry.outermostEndedAt && furtherIn(indent, *_entry.outermostEndedAt) &&
             _entry.outermostEndedADictionary);
    }
    if (net < 0 && _entry.startedBeyond == 0 && !_entry.started.empty()) {
        // An end lined up with a container's start ends it, and those inside it, which lost theirs.
        auto it = _entry.started.end();
        while (it != _entry.started.begin() && (it - 1)->indent != indent) {
            --it;
        }
        if (it != _entry.started.begin()) {
            // An </array> lined up with a <dict> where its key line stands, none of its lines
            // inside, ends nothing the XML reads: the lines after it may be that dictionary's.
            const Entry::Started& start = *(it - 1);
            _entry.bareDictOpen = _entry.bareDictOpen || (start.dict && !start.holdsLines && line.dicts >= 0 &&
                                                          start.indent == _entry.keyIndent);
            // Two containers its line left open, one end: the other's lost end is shown nowhere.
            // Nor is that of one inside it with a value beside its start on its line, or of an
            // item of an array with no line of its own, whose start line may have been typed
            // among the items (no key line before it shows it is a value).
            bool endShownInside = true;
            for (auto inside = it; inside != _entry.started.end() && endShownInside; ++inside) {
                const bool inAnArray = !(inside - 1)->dict;
                endShownInside = !inside->itemsOnItsLine && !(inAnArray && !inside->holdsLines);
            }
            _entry.containersInLine = _entry.containersInLine && start.opened + net <= 0 && endShownInside;
            if (it - 1 == _entry.started.begin() && !_entry.outermostEndedAt) {
                _entry.outermostEndedAt = start.indent;
                _entry.outermostEndedADictionary = start.dict;
            }
            // An end of the other kind than the start it is lined up with: where it is the
            // entry's last line, it may be its value's own end, whatever it took off the record.
            const bool endsADictionary = line.dicts < 0 && line.arrays == 0;
            const bool endsAnArray = line.arrays < 0 && line.dicts == 0;
            _entry.tookAnotherKindAt =
                (start.dict && endsAnArray) || (!start.dict && endsADictionary) ? line.at : std::string_view::npos;
            _entry.started.erase(it - 1, _entry.started.end());
            return;
        }
        _entry.containersInLine = false;
        _entry.containersLinedUp = false;
        _entry.endsLinedUp = false;
    } else if (_entry.startedBeyond == 0 && !_entry.started.empty() && line.at + line.indent < line.end &&
               !furtherIn(indent, _entry.started.back().indent)) {
        // A leaf value right after a <dict> line, standing where it does: no line of it.
        Entry::Started& start = _entry.started.back();
        start.heldNothing = start.heldNothing || (!start.followed && start.dict && indent == start.indent &&
                                                  line.first == ScannedLine::First::Value && line.keys == 0 &&
                                                  line.dicts + line.arrays == 0);
        start.followed = true;
        _entry.containersInLine = false;
        _entry.containersLinedUp =
            _entry.containersLinedUp && indent == _entry.started.back().indent && _entry.started.back().holdsLines;
    } else if (_entry.startedBeyond == 0 && !_entry.started.empty() && line.at + line.indent < line.end) {
        _entry.started.back().holdsLines = true;
        if (_entry.started.size() == 1 && !_entry.outermostItems) {
            _entry.outermostItems = indent;
        }
        _entry.started.back().followed = true;
    }
    if (net > 0) {
        if (!_entry.outermostStart || furtherIn(*_entry.outermostStart, indent)) {
            _entry.outermostStart = indent;
            _entry.outermostArray = line.dicts <= 0 && line.arrays > 0;
            _entry.outermostItems.reset();
        }
        if (_entry.started.size() < kHeld) {
            const bool inAnArray = !_entry.started.empty() && !_entry.started.back().dict;
            _entry.started.push_back(
                {indent, line.dicts > 0, false, false, false, somethingBesideItsStart(line, inAnArray), net});
        } else {
            ++_entry.startedBeyond;
        }
    } else if (net < 0) {
        // One end of the other kind than the last container started (an array's end moved in
        // among a dictionary's lines) ends nothing they started: that one stays open.
        const bool ofAnotherKind = _entry.startedBeyond == 0 && !_entry.started.empty() && net == -1 &&
                                   line.dicts + line.arrays == -1 && (line.dicts == 0) == _entry.started.back().dict;
        if (_entry.startedBeyond > 0) {
            --_entry.startedBeyond;
        } else if (!_entry.started.empty() && !ofAnotherKind) {
            _entry.started.pop_back();
        }
    }
}

bool PlistXmlLineRead::endsAStartAtTheHolder(const ScannedLine& line) {
    // A start lined up with the holder's key line is a value's begun since (an entry's own
    // <dict>): the end lined up with it is that value's, however many ends further in or out
    // came between. Those may be lines moved out of the entry the XML broke in. Where a key
    // line stands as far out as that start after it, its lines stand where the entries do, and
    // which end is whose the layout cannot tell.
    if (line.keyLine && !furtherIn(keyIndentOf(line), _tentative.holder)) {
        forgetStartsAtTheHolder();
    }
    const int32_t net = line.dicts + line.arrays;
    if (net == 0 || indentOf(line) != _tentative.holder) {
        return false;
    }
    if (net > 0) {
        _tentative.startsAtTheHolder += net;
        return false;
    }
    if (_tentative.startsAtTheHolder == 0) {
        return false;
    }
    _tentative.startsAtTheHolder = std::max<int64_t>(_tentative.startsAtTheHolder + net, 0);
    return true;
}

void PlistXmlLineRead::forgetStartsAtTheHolder() {
    _tentative.startsWhereTheEntriesStand = _tentative.startsWhereTheEntriesStand || _tentative.startsAtTheHolder > 0;
    _tentative.startsAtTheHolder = 0;
}

bool PlistXmlLineRead::endClosesTheHolder(const ScannedLine& line, int64_t containers, bool take) {
    return line.dicts + line.arrays < 0 && indentOf(line) == _tentative.holder &&
           (containers <= 0 ||
            (!_tentative.startsWhereTheEntriesStand && endsTheLastOpenWhereTheHolderStands(line, take)));
}

bool PlistXmlLineRead::endsTheLastOpenWhereTheHolderStands(const ScannedLine& line, bool take) {
    // An end of a kind the entry the XML broke in left open where its key line stands ends
    // one of those; once none is left, what it opened is closed. One of another kind ends none.
    int64_t& open =
        line.dicts < 0 ? _tentative.dictsOpenWhereTheHolderStands : _tentative.arraysOpenWhereTheHolderStands;
    if (line.dicts + line.arrays != -1 || open == 0) {
        return false;
    }
    const bool last = open == 1 && (line.dicts < 0 ? _tentative.arraysOpenWhereTheHolderStands
                                                   : _tentative.dictsOpenWhereTheHolderStands) == 0;
    if (take) {
        --open;
    }
    return last;
}

bool PlistXmlLineRead::brokenEndLinedUp(const ScannedLine& line) const {
    // An end tag first on a line lined up with the last container the entry's lines started,
    // its name no element's but broken (misspelt, or something typed into it): that container's end.
    if (line.startsIn != Section::None || !line.endTagFirst || line.dicts + line.arrays != 0 ||
        _entry.startedBeyond > 0 || _entry.started.empty() || indentOf(line) != _entry.started.back().indent) {
        return false;
    }
    const std::string_view text = _document.substr(line.at + line.indent, line.end - line.at - line.indent);
    size_t end = 2;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    const std::string_view name = text.substr(2, end - 2);
    for (const std::string_view element : {"key", "string", "integer", "real", "true", "false", "date", "data",
                                           "dict", "array", "plist"}) {
        if (name == element) {
            return false;
        }
    }
    return true;
}

bool PlistXmlLineRead::insideADictionaryLeftOpen(std::string_view indent) const {
    // The tags of the entry's lines may add up where an end of nothing they started stands
    // for a start's: a key line further in than a <dict> they started and left open is that
    // dictionary's, not an entry's.
    return furtherIn(indent, _entry.keyIndent) && _entry.startedBeyond == 0 && keyOfADictionaryStarted(indent);
}

bool PlistXmlLineRead::keyOfADictionaryStarted(std::string_view indent) const {
    // The innermost container its lines started that the key line stands further in than.
    for (auto it = _entry.started.rbegin(); it != _entry.started.rend(); ++it) {
        if (furtherIn(indent, it->indent)) {
            return it->dict;
        }
    }
    return false;
}

void PlistXmlLineRead::countLine(const ScannedLine& line) {
    // What was typed before a line's indentation opens and closes none of the containers its
    // lines stand in.
    const size_t typed = afterSomethingTyped(line);
    const int32_t net = line.dicts + line.arrays + (brokenEndLinedUp(line) ? -1 : 0) -
                        (typed != 0 ? containersTypedBefore(line, typed) : 0);
    _entry.containersOpen += net;
    _entry.closedWhatItOpened = _entry.closedWhatItOpened || (net < 0 && _entry.containersOpen <= 0);
    const std::string_view indent = standsAt(line);
    const bool insideAStart = insideAContainerStarted(indent);
    // Or where the line after it stands, or further in than it: apart from the entry's key line,
    // not further in, and in no container its lines started, the layout changed there (tabs to
    // spaces, say).
    const auto keyWhereEntriesStand = [&] {
        const std::string_view stands = keyIndentOf(line);
        return stands == _entry.keyIndent || stands == _indent ||
               (!stands.empty() && !furtherIn(stands, _entry.keyIndent) && !insideAContainerStarted(stands) &&
                line.next < _document.size() && textLineAt(line.next).indent.starts_with(stands));
    };
    const bool tagBeforeAKeyLine = line.indent == 0 && !line.keyLine && line.startsIn == Section::None &&
                                   line.number != _entry.firstLine && !_entry.keyIndent.empty() &&
                                   keyWhereEntriesStand() && !insideAContainerStarted(_entry.keyIndent);
    if (tagBeforeAKeyLine) {
        // A tag typed at the start of a key line, before its indentation: the blanks before its
        // <key> say it is an entry's, whatever the XML reads it in, and a container it starts
        // holds none of the lines after it by their layout.
        ++_entry.keyLinesInside;
    }
    // The end of a container lined up with its start at the entry's key line ends a value.
    // Elsewhere, the end of the outermost container its lines started, lined up with its start.
    const bool endsAValueThere = net < 0 && line.endTagFirst && _entry.startedBeyond == 0 &&
                                 !_entry.started.empty() && _entry.started.front().indent == indent;
    const bool endsAValue = endsAValueThere && indent == _entry.keyIndent;
    if (!(tagBeforeAKeyLine && net > 0)) {
        linesStarted(line, indent, net);
    }
    // An element misspelt at its start is what its end tag says it is. A value counts where
    // it ends on its line: a container's start line typed twice is no second value. Where
    // something was typed before the line's indentation, the line is what follows it.
    ScannedLine own;
    if (typed != 0) {
        plist::LineScan scan(_document.substr(typed, line.end - typed));
        scan.next(&own);
    }
    const bool aValue = holdsAValueWhole(typed != 0 ? own : line);
    if (indent != _entry.keyIndent) {
        const bool aKey =
            (line.keyLine || brokenKeyLine(line) || (!tagBeforeAKeyLine && tagBeforeItsKey(line))) &&
            line.number != _entry.lastLineInside;
        // An array holds no key: a key line in one its lines started is none of its lines.
        const bool inAnArray = aKey && _entry.startedBeyond == 0 && !keyOfADictionaryStarted(indent);
        // Further in than the key line, or apart from it where the layout changed midway.
        if (aValue && !insideAStart && line.number != _entry.firstLine) {
            noteApartInTheEntry(line.at);
        }
        if ((!insideAStart || inAnArray) && (aKey || aValue || endsAValueThere) && line.at + line.indent < line.end) {
            size_t at = 0;
            while (at < _entry.elsewhereHeld && _entry.elsewhere[at].indent != indent) {
                ++at;
            }
            if (at == _entry.elsewhereHeld && at < _entry.elsewhere.size()) {
                _entry.elsewhere[_entry.elsewhereHeld++] =
                    Entry::LinesAt{indent, 0, 0, _entry.keyLinesInside, _entry.valueLines, 0};
            }
            if (at < _entry.elsewhereHeld) {
                if (aKey && _entry.elsewhere[at].keys == 0) {
                    _entry.elsewhere[at].valueLinesBefore = _entry.valueLines;
                    _entry.elsewhere[at].keysBefore = _entry.keyLinesInside;
                    _entry.elsewhere[at].afterAValue =
                        _entry.valueLines > 0 ||
                        std::any_of(_entry.elsewhere.begin(), _entry.elsewhere.begin() + _entry.elsewhereHeld,
                                    [&](const Entry::LinesAt& out) {
                                        return out.values > 0 && furtherIn(_entry.keyIndent, out.indent);
                                    });
                }
                _entry.elsewhere[at].keys += aKey ? 1 : 0;
                _entry.elsewhere[at].values += aValue || endsAValueThere ? 1 : 0;
            }
        }
        return;
    }
    if (aValue && _entry.valueLines > 0 && _entry.containersOpen <= 0 && !insideAStart &&
        line.number != _entry.firstLine) {
        // A second value where its key line stands, after all its lines opened closed, may be
        // an item of an array whose items stand there, where the layout changed.
        noteApartInTheEntry(line.at);
    }
    _entry.valueLines += aValue || endsAValue ? 1 : 0;
    _entry.valueLinesInsideFurtherOut += insideAStart && (aValue || endsAValue) ? 1 : 0;
    if (brokenKeyLine(line) && line.number != _entry.firstLine) {
        // A key the XML cannot read as one, where it broke before or breaks on it.
        if (_stream->broken()) {
            ++_entry.brokenKeyLines;
        } else {
            _entry.lastBrokenKeyLine = line.number;
        }
    }
}

bool PlistXmlLineRead::sectionOpens(const ScannedLine& line) {
    if (!coversLines(line.endsIn) || line.sectionAt < line.at) {
        return true;
    }
    // Where it opens inside an entry (its value under way), it covers the entry's lines.
    bool inTheEntry = false;
    if (_entry.any && !_entry.passingOver) {
        if (!feedTo(line.sectionAt)) {
            return false;
        }
        inTheEntry = !_reading.atEntryLevel();
    }
    if (inTheEntry && _entry.coveredFrom == 0) {
        _entry.coveredFrom = line.number;
    }
    // The entries' keys it covers are those standing where the XML would read them at the
    // saved state's level: outside every container the entry under way opened before it.
    _covering = Covering{true, line.number, line.opensSection && !inTheEntry, line.openersInSections > 0, 0, 0,
                         inTheEntry ? -std::max<int64_t>(_entry.containersOpen, 0) : 0,
                         inTheEntry && _reading.awaitsTheValue()};
    _covering.afterTheValue = _entry.any && !_entry.passingOver && !inTheEntry && !_reading.awaitsTheValue();
    const Section kind = line.endsIn;
    const size_t opener = kind == Section::Comment ? 4 : kind == Section::CData ? 9 : 2;
    cover(line.sectionAt + opener, line.end);
    return true;
}

void PlistXmlLineRead::cover(size_t from, size_t to) {
    // The covered text's own markup, as the XML would read it were it not covered: the
    // containers it opens and closes, and the keys at the saved state's level.
    const std::string_view text = _document.substr(from, to - from);
    for (size_t at = 0; at < text.size(); ++at) {
        if (_covering.innerCloser != nullptr) {
            // Inside a CDATA section, a comment or an instruction of the covered text: text.
            const size_t closes = text.find(_covering.innerCloser, at);
            if (closes == std::string_view::npos) {
                return;
            }
            at = closes + std::char_traits<char>::length(_covering.innerCloser) - 1;
            _covering.innerCloser = nullptr;
            continue;
        }
        at = text.find('<', at);
        if (at == std::string_view::npos) {
            return;
        }
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<![CDATA[") || rest.starts_with("<!--") || rest.starts_with("<?")) {
            _covering.innerCloser = rest.starts_with("<![CDATA[") ? "]]>" : rest.starts_with("<!--") ? "-->" : "?>";
            at += rest.starts_with("<?") ? 1 : 3;
            continue;
        }
        const bool end = rest.starts_with("</");
        const std::string_view name = rest.substr(end ? 2 : 1);
        const bool container = name.starts_with("dict") || name.starts_with("array");
        const bool atEntries = _covering.depth == _covering.entriesDepth;
        const bool awaited = atEntries && _covering.afterKey && _covering.keys == 0 && !end;
        if (container) {
            const size_t close = rest.find('>');
            const bool empty = close != std::string_view::npos && close > 0 && rest[close - 1] == '/';
            // Where the entries stand, a container is the value of the key before it, or else
            // the frame's own <dict>, which holds them.
            if (!empty && (!atEntries || (end ? false : _covering.afterKey))) {
                _covering.depth += end ? -1 : 1;
            }
            _covering.valueCovered = _covering.valueCovered || awaited;
            _covering.afterKey = false;
        } else if (!end && name.starts_with("key") && name.size() > 3 &&
                   (name[3] == '>' || plist::isXmlSpace(name[3])) && atEntries) {
            ++_covering.keys;
            _covering.afterKey = true;
        } else if (end && atEntries && name.starts_with("key>")) {
            _covering.afterKey = true;  // a key whose start the section does not cover
        } else if (!end && atEntries && !name.starts_with("key")) {
            _covering.valueCovered = _covering.valueCovered || awaited;
            _covering.afterKey = false;  // a leaf value
        }
    }
}

void PlistXmlLineRead::sectionCloses(uint64_t lastLine, bool closed) {
    Covering covering = std::exchange(_covering, Covering{});
    if (_entry.any && closed && covering.valueCovered) {
        _entry.valueCovered = true;
    }
    _sectionLeftOpen = covering.depth > covering.entriesDepth;
    _sectionCounted = false;
    if (!closed || !covering.ownLines || covering.anotherInside) {
        // However its own text reads, the key lines it covers where the entries' stand are entries.
        covering.keys = std::max(covering.keys, covering.keyLines);
    }
    // Its text ends between entries only where it closes all it opened, no key waiting for its value.
    const bool endsBetweenEntries = covering.depth == covering.entriesDepth && !covering.afterKey;
    if (covering.keys == 0 || (closed && covering.ownLines && !covering.anotherInside && endsBetweenEntries)) {
        return;  // lines commented out between entries are none of its entries
    }
    // Each entry's key line it covers is an entry left out.
    _sectionCounted = true;
    const char* const how = !closed                                        ? " never closes"
                            : covering.ownLines && !covering.anotherInside ? " closes inside an entry"
                                                                           : " is closed by an end not its own";
    const auto describe = [&] {
        return "lines " + std::to_string(covering.line) + " to " + std::to_string(lastLine) + ": what opens on line " +
               std::to_string(covering.line) + how +
               ", and the " + std::to_string(covering.keys) + (covering.keys == 1 ? " entry" : " entries") +
               " in it " + (covering.keys == 1 ? "is" : "are") + " left out";
    };
    if (_entry.any) {
        _entry.pending.add(covering.keys, describe, _dropped->describes());
    } else {
        _dropped->addDescribedBy(describe);
        _dropped->count += covering.keys - 1;
    }
}

void PlistXmlLineRead::noteIfApart(const ScannedLine& line) {
    const bool aValue = line.first == ScannedLine::First::Value &&
                        (line.firstEmpty || line.firstEnd == ScannedLine::First::Value);
    if (aValue && furtherIn(indentOf(line), _entriesBegun ? _lastKeyIndent : _indent)) {
        _apart.push_back(line.at);
    }
}

void PlistXmlLineRead::spotOutside(const ScannedLine& line) {
    noteIfApart(line);
    const auto describe = [&] {
        return "line " + std::to_string(line.number) + ": skipped " + shownAt(line.contentAt) + ", outside every entry";
    };
    if (_entry.any) {
        _entry.pending.add(1, describe, _dropped->describes());
    } else {
        _dropped->addDescribedBy(describe);
    }
}

bool PlistXmlLineRead::startEntry(const ScannedLine& line, bool tentative, bool insideItsContainersLines) {
    tentative = tentative || insideItsContainersLines;
    if (_entriesBegun && line.at <= _lastEntryAt) {
        // Each entry is read from a line past the last one's: a read that came back to a line
        // it read would never end.
        _failure = "line " + std::to_string(line.number) + ": the read did not move past the entry before";
        return false;
    }
    if (!_entriesBegun && (_arrayBeforeTheDictionary || _readAsAnArray) &&
        (_frame == Frame::BeforeTheDictionary || _dictionaryInTheArray)) {
        // The first entry stands inside an array that holds the dictionary, or in place of it:
        // what the file holds is no saved state.
        _failure = _arrayBeforeTheDictionary
                       ? "line " + std::to_string(_arrayLine) + ": the property list holds an <array>, not a <dict>"
                       : std::string("the property list holds an <array>, not a <dict>");
        return false;
    }
    const std::string_view indentBefore = _entriesBegun ? _lastKeyIndent : keyIndentOf(line);
    int64_t openBefore = _entry.any ? (endForAStart(line) ? 1 : _entry.containersOpen) : 0;
    // Containers the entry before's lines started where its key line stands, still open: the
    // ends lined up with them that no start begun since takes are theirs. Where its lines end
    // with an end of its value's kind lined up with its start, which took one of the other kind
    // inside it off their record, they closed that value.
    const std::string_view entryKeyIndent = _entry.keyIndent;
    int64_t dictsOpenWhereTheHolderStands = 0;
    int64_t arraysOpenWhereTheHolderStands = 0;
    if (_entry.any && _entry.startedBeyond == 0 && !_entry.started.empty() &&
        !(line.at > 0 && valuesOwnEndBefore(line.at))) {
        for (const Entry::Started& started : _entry.started) {
            if (started.indent == _entry.keyIndent) {
                ++(started.dict ? dictsOpenWhereTheHolderStands : arraysOpenWhereTheHolderStands);
            }
        }
    }
    std::string_view holderBefore = _entry.keyIndent;
    const bool brokenBefore = _entry.any && _stream->broken().has_value() && keyIndentOf(line) == _entry.keyIndent;
    _holdTheEntryEnding = insideItsContainersLines;
    if (_entry.any && !endEntry(line.at, line.number)) {
        return false;
    }
    _holdTheEntryEnding = false;
    if (!tentative && _keyAlone.any && !_tentative.any &&
        (_keyAlone.indent == indentOf(line) ? !sameKeyAs(line, _keyAlone.key)
                                            : furtherIn(indentOf(line), _keyAlone.indent))) {
        // A key with no value, then entries: where an end tag lined up with that key line
        // follows them, they were the lines of its dictionary, whose start tag was lost.
        tentative = true;
        openBefore = 1;
        holderBefore = _keyAlone.indent;
    }
    const bool afterAStrayDictionary = !tentative && _strayDictionary && !_tentative.any;
    if (afterAStrayDictionary) {
        tentative = true;
        openBefore = 1;
        holderBefore = *_strayDictionary;
    }
    _strayDictionary.reset();
    const bool deeperThanAKeyAlone = tentative && !_tentative.any && _keyAlone.any && _keyAlone.indent != indentOf(line);
    if (!tentative && _tentative.any && _tentative.afterAStrayDictionary && indentOf(line) == _tentative.holder &&
        furtherIn(_tentative.indent, _tentative.holder) && keyLineFurtherInNext(line)) {
        // A key line lined up with a <dict> no key line holds, past entries begun further in,
        // followed by key lines further in than it, not by its value: the layout changed
        // there, and that <dict> may be its value, the entries begun since its lines, as much
        // as they were entries after a frame line typed twice. Neither is kept.
        if (!dropTentative(line)) {
            return false;
        }
    } else if (!tentative) {
        confirmTentative();
    } else if (!_tentative.any) {
        // Past an entry the XML broke in, whatever its lines show opened, the entries after it
        // may be lines of what it opened (a container's start tag broken).
        _tentative = Tentative{true, indentOf(line), _dropped->mark(), _keeping, {}, brokenBefore || openBefore > 0,
                               std::max<int64_t>(openBefore, 1), holderBefore, 0, 0, line.number,
                               false, 0, {}, insideItsContainersLines, std::exchange(_held, Held{})};
        if (_tentative.held.any) {
            _tentative.kept.emplace_back(_tentative.held.key, std::move(_tentative.held.value));
        }
        if (holderBefore == entryKeyIndent) {
            _tentative.dictsOpenWhereTheHolderStands = dictsOpenWhereTheHolderStands;
            _tentative.arraysOpenWhereTheHolderStands = arraysOpenWhereTheHolderStands;
        }
        _tentative.afterAStrayDictionary = afterAStrayDictionary;
        _tentative.afterAValueApart = _startingAfterAValueApart;
        if (deeperThanAKeyAlone) {
            _tentative.deeperThanAKeyAlone = true;
            _tentative.keyAloneAt = _keyAlone.at;
            _tentative.keyAloneResume = _keyAlone.resume;
        }
    }
    if (tentative && _tentative.byContainers) {
        _tentative.containers += line.dicts + line.arrays;
        // A start the entry before began ended with it, whether its lines closed it or not.
        forgetStartsAtTheHolder();
        endsAStartAtTheHolder(line);
        // Key lines further in than the key they follow are its value's, where they turn out not to be entries;
        // those where it stands are entries, where the layout changed. Those after a stray <dict> further in
        // than it are its own; those lined up with it stand where the entries after it do.
        const std::string_view indent = keyIndentOf(line);
        _tentative.entryLines += (indent == _tentative.holder ||
                                  (indent == _indent && !_tentative.afterAStrayDictionary)) &&
                                         !furtherIn(indent, _tentative.holder) && !_tentative.deeperThanAKeyAlone
                                     ? 1
                                     : 0;
    }
    const bool afterAnOpening = _outside.any && _outside.opens;
    endOutside();
    const Resume resume{_scanBeforeLine, _frame, _frameTagsSeen, _entriesBegun, _lastEntryAt,
                        _toldEntriesOutsideTheDictionary, _wholeBreakTold, _dropped->mark(), _keeping,
                        _lastKeyIndent};
    _lastEntryAt = line.at;
    if (_frame == Frame::BeforeTheDictionary && !_entriesBegun) {
        _dropped->readPastDescribedBy([&] {
            return "line " + std::to_string(line.number) +
                   ": the entries from here on read as the saved state's, no <dict> of it open before them";
        });
    } else if (_frame == Frame::AfterTheDictionary && !_toldEntriesOutsideTheDictionary) {
        _toldEntriesOutsideTheDictionary = true;
        _dropped->readPastDescribedBy([&] {
            return "line " + std::to_string(line.number) +
                   ": the entries from here on stand after the end of the saved state's dictionary, and read as "
                   "its own";
        });
    }
    _entriesBegun = true;
    forgetLinesApartOfTheEntry();
    _heldBackAfter.reset();
    _entry = Entry{};
    _entry.any = true;
    _entry.at = line.at;
    _entry.firstLine = line.number;
    _entry.lastLine = line.number;
    _entry.keyIndent = keyIndentOf(line);
    _entry.indentBefore = indentBefore;
    leftOutJudgedBy(_entry.keyIndent);
    _lastKeyIndent = _entry.keyIndent;
    _entry.tentative = tentative;
    _entry.afterAValueApart = tentative && _startingAfterAValueApart;
    _entry.afterAnOpening = afterAnOpening;
    _entry.resume = resume;
    _entry.containersOpen = line.dicts + line.arrays;
    _entry.dropped = _dropped->mark();
    _entry.kept = _keeping;
    if (!_stream->restart(line.number - 1)) {
        _outOfMemory = true;
        _failure = "no memory to read it";
        return false;
    }
    if (_nextEntityReferenceAt != std::string_view::npos && _nextEntityReferenceAt < line.at) {
        _nextEntityReferenceAt = plist::declaredEntityReferenceFrom(_document, line.at);
    }
    _reading.beginEntry(_keeping, _nextEntityReferenceAt != std::string_view::npos);
    _stream->begin(_document.substr(line.at), plist::XmlReading::kEntryPrefix, true, _inPieces);
    return sectionOpens(line);
}

bool PlistXmlLineRead::endForAStart(const ScannedLine& line) const {
    return _entry.any && !_tentative.any && line.keyLine && _reading.pastTheDictionary() &&
           furtherIn(keyIndentOf(line), _entry.keyIndent);
}

bool PlistXmlLineRead::pastADictionaryHoldingNothing(const ScannedLine& line) const {
    // The XML reads it in that dictionary, right inside the saved state's.
    return _entry.any && !_tentative.any && !_entry.mergeOpen && line.keyLine && _entry.startedBeyond == 0 &&
           _entry.started.size() == 1 && _entry.started.front().dict && _entry.started.front().heldNothing &&
           _entry.started.front().indent == _entry.keyIndent && furtherIn(keyIndentOf(line), _entry.keyIndent) &&
           _reading.insideAValue() && _reading.inADictionary() && _reading.depth() == kEntryDepth + 1;
}

bool PlistXmlLineRead::deeperWhereTheEntryBeforeEnded(const ScannedLine& line) const {
    // A key line further in than the entry's, on a line of its own, that the XML reads at the
    // entries' level: where the entry's value began where its key line stands and ended lined
    // up with that start, every line between standing further in and every container they
    // started closed, the layout changed here, whatever stood out of line inside that value.
    const std::string_view indent = keyIndentOf(line);
    return line.keyLine && _reading.atEntryLevel() && _reading.keyReadsAtEntryLevel() && !_reading.laidOutSoFar() &&
           furtherIn(indent, _entry.keyIndent) && _entry.linesInLine && _entry.containersOpen <= 0 &&
           _entry.startedBeyond == 0 && _entry.started.empty() && _entry.outermostStart == _entry.keyIndent &&
           line.at > 0 && endLinedUpWithTheKeyLine(textLineAt(lineStartBefore(line.at - 1)));
}

bool PlistXmlLineRead::valuesOwnEndBefore(size_t at) const {
    if (_entry.tookAnotherKindAt == std::string_view::npos) {
        return false;
    }
    const size_t lineBefore = lineStartBefore(at - 1);
    const TextLine before = textLineAt(lineBefore);
    return _entry.tookAnotherKindAt == lineBefore && _entry.outermostStart == _entry.keyIndent &&
           endLinedUpWithTheKeyLine(before) && before.text == (_entry.outermostArray ? "</array>" : "</dict>");
}

bool PlistXmlLineRead::endLinedUpWithTheKeyLine(const TextLine& line) const {
    return line.indent == _entry.keyIndent && (line.text == "</dict>" || line.text == "</array>");
}

bool PlistXmlLineRead::mergeRefuted(size_t at) {
    if (_stream->stopped()) {
        _entry.mergeOpen = false;
        return false;
    }
    if (const std::optional<XmlStream::Break>& broken = _stream->broken()) {
        // The XML read them inside the value as far as it read; where it broke only at the saved
        // state's own end, no end of that value's own came before.
        const size_t breakAt = _entry.at + _stream->documentOffset(broken->offset);
        const size_t lineEnd = _document.find_last_of("\r\n", breakAt == 0 ? 0 : breakAt - 1);
        const size_t breakLine = lineEnd == std::string_view::npos || lineEnd >= breakAt ? 0 : lineEnd + 1;
        _entry.mergeOpen = false;
        const size_t from = std::max(breakLine, _entry.at);
        const size_t next = _document.find('\n', from);
        return broken->elementsLeftOpen || _entry.mergeInALeaf ||
               (onlyEndTagsFrom(from) && lastDictEndFrom(from) &&
                !lastDictEndFrom(next == std::string_view::npos ? _document.size() : next)) ||
               (_entry.mergeInLine && !endLinedUpFrom(from, _entry.mergeHolder)) ||
               onlySectionsBeforeTheSavedStatesEnd(from);
    }
    if (at == std::string_view::npos) {
        // What it was read inside never ends: where the saved state's own end came, the file
        // lacks that end tag; where the file is cut short or covered to its end, it cannot tell.
        // So too where it ends past the saved state's own end.
        _entry.mergeOpen = false;
        return _entry.frameAfter || _entry.mergePastTheEnd;
    }
    if (_reading.depth() < _entry.mergeDepth) {
        // Closed: by an end of its own, or by the saved state's, when no </dict> is left for it;
        // an end of its own past the saved state's is one moved there.
        _entry.mergeOpen = false;
        return (onlyEndTagsFrom(at) && !lastDictEndFrom(at)) || _entry.mergePastTheEnd;
    }
    return false;
}

void PlistXmlLineRead::mergeHeldBy() {
    _entry.mergeInALeaf = _reading.insideALeaf();
    // The layout proves where the container they were read in ends only where the entry's lines
    // stand as the file's entries do: its key line where theirs stand (where the layout changed,
    // where the entry before's stood), and every line inside each container it started further
    // in than its start.
    const bool keyLineInLine =
        _entry.keyIndent == _indent || (_entry.resume.entriesBegun && _entry.keyIndent == _entry.indentBefore);
    _entry.mergeInLine = keyLineInLine && _entry.containersLinedUp && _entry.startedBeyond == 0 &&
                         !_entry.started.empty() && _entry.started.back().holdsLines;
    _entry.mergeHolder = _entry.mergeInLine ? _entry.started.back().indent : std::string_view();
}

bool PlistXmlLineRead::endLinedUpFrom(size_t from, std::string_view holder) {
    // The first line from `from` on that stands no further in than the container's start says:
    // an end of its own lined up with it, or anything else (the saved state's end among them).
    for (size_t at = from; at < _document.size();) {
        const TextLine line = textLineAt(at);
        if (!line.text.empty() && !furtherIn(line.indent, holder)) {
            return line.indent == holder && (line.text.starts_with("</dict") || line.text.starts_with("</array")) &&
                   !theSavedStatesEndAt(at, at + line.indent.size() + line.text.size());
        }
        at = line.next;
    }
    return false;
}

bool PlistXmlLineRead::sameKeyAs(const ScannedLine& line, const std::string& key) const {
    // The key line typed twice: its text as the line holds it, where it holds no reference.
    const std::string_view text = _document.substr(line.at + line.indent, line.end - line.at - line.indent);
    const size_t end = text.find("</key>");
    return line.keyLine && end != std::string_view::npos && text.substr(5, end - 5) == key &&
           text.substr(0, end).find('&') == std::string_view::npos;
}

void PlistXmlLineRead::confirmTentative() {
    Tentative tentative = std::exchange(_tentative, Tentative{});
    for (auto& [key, value] : tentative.kept) {
        keep(std::move(key), std::move(value), _keeping);
    }
}

std::optional<std::string_view> PlistXmlLineRead::entriesStandAt(size_t at) {
    // Where the key line at `at` stands, where the next line beginning with a key no further in
    // stands so too, or none follows: one key line alone there may be a value's. The first few
    // key lines further in are those of its own value, passed over.
    constexpr size_t kKeyLinesFurtherIn = 16;
    const std::string_view indent = textLineAt(at).indent;
    size_t furtherInPassed = 0;
    for (size_t from = textLineAt(at).next; from < _document.size();) {
        const TextLine line = textLineAt(from);
        if (line.text.starts_with("<key") && furtherIn(line.indent, indent) &&
            furtherInPassed++ < kKeyLinesFurtherIn) {
            from = line.next;
            continue;
        }
        if (line.text.starts_with("<key")) {
            return line.indent == indent ? std::optional(indent) : std::nullopt;
        }
        if (line.text.starts_with("</dict") && !lastDictEndFrom(from + line.indent.size() + 1)) {
            break;  // the saved state's own end
        }
        from = line.next;
    }
    return indent;
}

bool PlistXmlLineRead::keyLineFurtherOutAfter(size_t at) {
    if (!_lastKeyLineFurtherOut) {
        // Found once, from the end: the start of the last line holding a key first that stands
        // further out than the entries' first indentation.
        _lastKeyLineFurtherOut = 0;
        for (size_t end = _document.size(); end > 0;) {
            const size_t from = lineStartBefore(end);
            const TextLine line = textLineAt(from);
            if (line.text.starts_with("<key") && furtherIn(_indent, line.indent)) {
                _lastKeyLineFurtherOut = from + 1;
                break;
            }
            end = from == 0 ? 0 : from - 1;
        }
    }
    return *_lastKeyLineFurtherOut > at + 1;
}

bool PlistXmlLineRead::standsInsideItsContainersLines(const ScannedLine& line) const {
    // A line passed over after its value (a note) shows the layout changed, where that value's
    // lines closed what they opened, lined up, or an end tag alone followed it; where an end was
    // typed out of line, they may go on after a note.
    const std::string_view indent = keyIndentOf(line);
    return _entry.any && !_stream->broken() && !_tentative.any && line.keyLine && _entry.outermostStart &&
           !(_entry.passedOverAfterItsValue && (_entry.containersInLine || _entry.endPassedOverAfterItsValue)) &&
           furtherIn(indent, _entry.keyIndent) &&
           furtherIn(indent, *_entry.outermostStart) && !(_entry.outermostArray && indent == _entry.outermostItems);
}

bool PlistXmlLineRead::nextLineStandsAmongTheTentative(const ScannedLine& line) const {
    const TextLine next = nextLineHoldingSomething(line.next);
    return !next.text.empty() && next.indent.starts_with(_tentative.indent);
}

PlistXmlLineRead::TextLine PlistXmlLineRead::nextLineHoldingSomething(size_t at) const {
    while (at < _document.size()) {
        const TextLine line = textLineAt(at);
        if (!line.text.empty()) {
            return line;
        }
        at = line.next;
    }
    return TextLine{};
}

size_t PlistXmlLineRead::endOfATextGoingOnFrom(size_t at) const {
    bool text = false;
    while (at < _document.size()) {
        const TextLine line = textLineAt(at);
        // Text, with comments, CDATA sections and instructions whole among it, or its end.
        const size_t tag = endOfATextIn(line.text);
        if (tag != std::string_view::npos) {
            return (text || tag > 0) && plist::readsAsText(line.text.substr(0, tag)) ? line.next : 0;
        }
        if (!plist::readsAsText(line.text)) {
            return 0;
        }
        text = text || !line.text.empty();
        at = line.next;
    }
    return 0;
}

bool PlistXmlLineRead::passOverTheText(const ScannedLine& line) {
    if (!passOver(line)) {
        return false;
    }
    _entry.lastLine = line.number;
    if (line.next >= _entry.textGoesOnTo) {
        _entry.textGoesOnAt = line.number;
    }
    return true;
}

size_t PlistXmlLineRead::lineStartBefore(size_t end) const {
    const size_t lineBreak = _document.find_last_of('\n', end - 1);
    return lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
}

PlistXmlLineRead::TextLine PlistXmlLineRead::textLineAt(size_t at) const {
    size_t end = _document.find('\n', at);
    const size_t next = end == std::string_view::npos ? _document.size() : end + 1;
    end = end == std::string_view::npos ? _document.size() : end;
    if (end > at && _document[end - 1] == '\r') {
        --end;
    }
    const std::string_view line = _document.substr(at, end - at);
    const size_t text = std::min(line.find_first_not_of(" \t"), line.size());
    return TextLine{line.substr(0, text), line.substr(text), next};
}

bool PlistXmlLineRead::insideAContainerStarted(std::string_view indent) const {
    return _entry.startedBeyond > 0 ||
           std::any_of(_entry.started.begin(), _entry.started.end(),
                       [&](const Entry::Started& started) { return furtherIn(indent, started.indent); });
}

bool PlistXmlLineRead::dropTentative(const ScannedLine& line, bool eachAnEntry) {
    // Begun inside a container's lines past its end, the entries that their own lines left out
    // stay counted; those read whole were that container's lines, and go with the entry before.
    const bool insideAContainersLines = _tentative.insideAContainersLines;
    // Begun after a value apart from its key line, and left out at a key line further out: the
    // XML read them where the entries stand, and whoever's lines they were, each key of them is
    // an entry lost. Past a <dict> line with no key line, they are counted with that line.
    const bool afterAValueApart = eachAnEntry && _tentative.afterAValueApart && !insideAContainersLines &&
                                  !_tentative.afterAStrayDictionary;
    size_t lostAmongThem = 0;
    if (insideAContainersLines || afterAValueApart) {
        if (_entry.any && !endEntry(line.at, line.number)) {
            return false;
        }
        lostAmongThem = _dropped->count - std::min(_dropped->count, _tentative.dropped.count);
    }
    // What the entry they follow counted inside it goes with it: it is left out as a whole.
    const bool held = _tentative.held.any;
    _dropped->rollBackTo(held ? _tentative.held.dropped : _tentative.dropped);
    _keeping = held ? _tentative.held.keeping : _tentative.keeping;
    if (_tentative.entryLines > 0) {
        const size_t entries = _tentative.entryLines;
        const uint64_t to = line.number;
        const uint64_t from = _tentative.firstLine;
        _dropped->addDescribedBy([&] {
            return "lines " + std::to_string(from) + " to " + std::to_string(to) + ": " + std::to_string(entries) +
                   (entries == 1 ? " entry's key line" : " entries' key lines") +
                   " within what an entry broken before them opened: left out";
        });
        _dropped->count += entries - 1;
    }
    if (_tentative.afterAStrayDictionary) {
        // Its lines were those of a <dict> no key line holds: that value is one loss, and the
        // entry before, which it may belong to, another.
        _strayDictionaries = std::max(_strayDictionaries - 1, 0);
        const std::string key = _tentative.held.key;
        const uint64_t from = held ? _tentative.held.from : _tentative.firstLine;
        const uint64_t to = line.number;
        _dropped->addDescribedBy([&] {
            return (held ? "key \"" + plist::shownText(key) + "\": " : std::string()) + linesShown(from, to) +
                   " left out: a <dict> line with no key line of its own follows " +
                   (held ? "its value" : "the entry before") + ", and they stand inside it";
        });
        _dropped->count += held ? 1 : 0;
        // A key line lined up with that <dict> that read no value of its own (its <dict> moved up
        // above it) is the one whose value it was, and counts as that loss already.
        const bool itsKeyLineAmongThem = _tentative.entryLines > _tentative.keptWhereTheHolderStands;
        _dropped->count -= itsKeyLineAmongThem ? 1 : 0;
        if (held) {
            keyInDoubt(key);
        }
    }
    if (afterAValueApart && lostAmongThem + _tentative.kept.size() > 0) {
        const size_t entries = lostAmongThem + _tentative.kept.size();
        const uint64_t from = _tentative.firstLine;
        const uint64_t to = line.number - 1;
        _dropped->addDescribedBy([&] {
            return linesShown(from, to) + " left out: they follow a value apart from its key line, and " +
                   "a line further out than them after them may show they were that value's";
        });
        _dropped->count += entries - 1;
    }
    if (insideAContainersLines) {
        const std::string key = _tentative.held.key;
        const uint64_t from = held ? _tentative.held.from : _tentative.firstLine;
        const uint64_t to = line.number - 1;
        // Those read whole the XML read where the entries stand: where only the saved state's
        // end shows they were that value's lines, they may as well be entries, and each counts.
        // So too where a line further out than that value stands after every key (the saved
        // state's </dict> typed twice, or something typed on it); one lined up with that value
        // is its own end. A key line further out than that value's, no entry after its end, may
        // stand where the entries did: they were entries as much as its lines.
        const bool furtherOutThanTheHolder = !indentOf(line).starts_with(_tentative.holder);
        const bool onlyTheEndAfter = theSavedStatesEndAt(line.at, line.next) ||
                                     ((onlyEndTagsFrom(line.at) || noKeyTagFrom(line.at) || line.keyLine) &&
                                      furtherOutThanTheHolder);
        const size_t readWhole = onlyTheEndAfter
                                     ? _tentative.kept.size() - (held ? 1 : 0) - _tentative.keptFurtherIn
                                     : 0;
        if (held || lostAmongThem + readWhole > 0) {
            _dropped->addDescribedBy([&] {
                return (held ? "key \"" + plist::shownText(key) + "\": " : std::string()) +
                       linesShown(from, to) + " left out: their key lines stand inside what " +
                       (held ? "its value" : "the value before them") + " opened, past its end";
            });
            _dropped->count += lostAmongThem + readWhole - (held ? 0 : 1);
        }
        if (held) {
            keyInDoubt(key);
        }
        _lastKeyIndent = _tentative.holder;
    } else if (_tentative.byContainers) {
        _lastKeyIndent = _tentative.holder;  // the entries stand where the one they were inside does
    }
    if (_tentative.afterAValueApart) {
        _heldBackAfter = _tentative.holder;
    }
    _tentative = Tentative{};
    forgetLinesApartOfTheEntry();
    _entry = Entry{};
    _keyAlone = KeyAlone{};
    return true;
}

bool PlistXmlLineRead::lastDictEndFrom(size_t at) {
    if (_lastDictEnd == 0) {
        const size_t last = documentsLastDictEnd();
        _lastDictEnd = last == std::string_view::npos ? 1 : last + 2;
        // Among the end tags the document ends with, a </dict> standing no further out than the
        // entries after one of the frame's is a value's end moved down there: the frame's is the
        // saved state's end.
        for (size_t end = _document.size(); last != std::string_view::npos && end > 0;) {
            const size_t from = lineStartBefore(end);
            const TextLine line = textLineAt(from);
            if (line.text.starts_with("</dict") && furtherIn(_indent, line.indent)) {
                if (onlyEndTagsFrom(from)) {
                    _lastDictEnd = from + line.indent.size() + 2;
                }
                break;  // else nothing before it is followed by end tags alone either
            }
            if (from == 0 || !(line.text.empty() || line.text.starts_with("</"))) {
                break;
            }
            end = from - 1;
        }
    }
    return _lastDictEnd >= at + 2;
}

bool PlistXmlLineRead::onlySectionsBeforeTheSavedStatesEnd(size_t at) {
    // A comment or an instruction holds no end tag, whatever it holds ("--" too, which breaks
    // the XML there): the lines from `at` to the saved state's end are all the XML left unread.
    // What is passed over in all stays within the document's size: past that, nothing is proven.
    const size_t from = at;
    if (_sectionsPassed > _document.size()) {
        return false;
    }
    while (at < _document.size()) {
        at = std::min(_document.find_first_not_of(" \t\r\n", at), _document.size());
        const std::string_view rest = _document.substr(at);
        const char* closer = rest.starts_with("<!--") ? "-->" : rest.starts_with("<?") ? "?>" : nullptr;
        if (closer == nullptr) {
            break;
        }
        const size_t closes = _document.find(closer, at + 2);
        at = closes == std::string_view::npos ? _document.size() : closes + std::char_traits<char>::length(closer);
    }
    _sectionsPassed += at - from;
    return at < _document.size() && theSavedStatesEndAt(at, textLineAt(at).next);
}

bool PlistXmlLineRead::theFramesEndBeforeAValue(const ScannedLine& line) {
    // The document's last </dict>, alone on its line where the entry's key line stands, its
    // value still to come, an array of it open or a key in it waiting for its value: it ends
    // no value, so it is the saved state's, moved up (where the entries stand as far out as the
    // frame, no line further out shows it). So is any </dict> there in the last entry at column
    // 0, where the frame stands too, its value's lines further in: moved up from the frame's end
    // or from the entry's own, the entry reads alike without it. A </plist> there ends no value.
    if (!_entry.any || !line.loneEndTag || line.frameTagCount != 1 || line.content ||
        indentOf(line) != _entry.keyIndent) {
        return false;
    }
    // Those of an entry begun inside the saved state's dictionary.
    const bool inTheDictionary = _entry.resume.frame == Frame::InTheDictionary;
    if (inTheDictionary && line.plists < 0 && line.dicts == 0) {
        return feedTo(line.at) && !_stream->broken() && (_reading.awaitsTheValue() || _reading.insideAValue());
    }
    // Where the entry's value stands further in than its key line (its lines not flat, where a
    // nested end would stand at column 0 too).
    const bool valueFurtherIn =
        _entry.outermostItems ? furtherIn(*_entry.outermostItems, _entry.keyIndent) : valueFollowsFurtherIn(line.next);
    if (line.dicts >= 0 || line.plists != 0 ||
        !((lastDictEndFrom(line.at) && !lastDictEndFrom(line.next)) ||
          (inTheDictionary && _entry.keyIndent.empty() && valueFurtherIn && noKeyLineAtColumnZeroFrom(line.next)))) {
        return false;
    }
    return feedTo(line.at) && !_stream->broken() &&
           (_reading.awaitsTheValue() ||
            (_reading.insideAValue() && (!_reading.inADictionary() || _reading.aKeyInsideWaits())));
}

bool PlistXmlLineRead::theFramesEndAfterItsValue(const ScannedLine& line) {
    // Where the entries stand as far out as the frame, the saved state's own end with something
    // typed before it on its line, the entry's value complete: what the line holds beside the
    // end is one spot, as it is wherever the frame's line stands further out, not a second value.
    if (!_entry.any || line.loneEndTag || line.keys > 0 || line.keyEnds > 0 || line.startsIn != Section::None ||
        line.frameTagCount == 0 || line.frameTags[line.frameTagCount - 1] == plist::FrameTag::PlistStart ||
        indentOf(line) != _entry.keyIndent) {
        return false;
    }
    const size_t end = _document.substr(line.at, line.end - line.at).rfind("</dict");
    if (end == std::string_view::npos || !theSavedStatesEndAt(line.at + end, line.next)) {
        return false;
    }
    return feedTo(line.at) && !_stream->broken() && !_stream->stopped() && _reading.atEntryLevel();
}

bool PlistXmlLineRead::keyLineFurtherInNext(const ScannedLine& line) const {
    const TextLine next = line.next < _document.size() ? textLineAt(line.next) : TextLine{};
    return next.text.starts_with("<key") && furtherIn(next.indent, indentOf(line));
}

bool PlistXmlLineRead::valueFollowsFurtherIn(size_t at) const {
    // The next line holding something starts a container where the entry's key line stands,
    // and the one after it stands further in.
    const TextLine start = at < _document.size() ? textLineAt(at) : TextLine{};
    if (start.indent != _entry.keyIndent || !(start.text.starts_with("<dict") || start.text.starts_with("<array"))) {
        return false;
    }
    const TextLine inside = start.next < _document.size() ? textLineAt(start.next) : TextLine{};
    return !inside.text.empty() && furtherIn(inside.indent, _entry.keyIndent);
}

bool PlistXmlLineRead::noKeyLineAtColumnZeroFrom(size_t at) {
    if (_lastKeyLineAtColumnZero == std::string_view::npos) {
        // Found once, from the end.
        _lastKeyLineAtColumnZero = 0;
        for (size_t end = _document.size(); end > 0;) {
            const size_t from = lineStartBefore(end);
            if (_document.substr(from).starts_with("<key")) {
                _lastKeyLineAtColumnZero = from + 1;
                break;
            }
            end = from == 0 ? 0 : from - 1;
        }
    }
    return _lastKeyLineAtColumnZero <= at;
}

bool PlistXmlLineRead::theFramesEndWhereTheEntriesStood(const ScannedLine& line) {
    if (!line.loneEndTag || line.frameTagCount != 1 || line.content || indentOf(line) != _indent ||
        !furtherIn(_entry.any ? _entry.keyIndent : _lastKeyIndent, _indent)) {
        return false;
    }
    if (_framesEndFrom == std::string_view::npos) {
        // Found once, from the end: past it, every line standing no further in than the entries
        // stood first stands where they did, a lone </dict> or </plist>; those further in are a
        // value's. Where the frame's end stands further out, none there is the frame's.
        _framesEndFrom = _document.size();
        for (size_t end = _document.size(); end > 0;) {
            const size_t from = lineStartBefore(end);
            const TextLine line = textLineAt(from);
            const std::string_view text = plist::trimmed(line.text);
            if (!text.empty() && !furtherIn(line.indent, _indent)) {
                if (line.indent != _indent) {
                    _framesEndFrom = _document.size();
                    break;
                }
                if (text != "</dict>" && text != "</plist>") {
                    break;
                }
                _framesEndFrom = from;
            }
            end = from == 0 ? 0 : from - 1;
        }
    }
    return line.at >= _framesEndFrom;
}

bool PlistXmlLineRead::onlyEndTagsFrom(size_t at) {
    if (at >= _onlyEndTagsFrom) {
        return true;  // and so from every place after it: asked once, whatever the lines
    }
    if (!plist::onlyEndTags(_document.substr(at), true)) {
        return false;
    }
    _onlyEndTagsFrom = at;
    return true;
}

bool PlistXmlLineRead::noKeyTagFrom(size_t at) {
    if (!_lastKeyTagAt) {
        _lastKeyTagAt = _document.rfind("<key");  // looked for once
    }
    return *_lastKeyTagAt == std::string_view::npos || at > *_lastKeyTagAt;
}

void PlistXmlLineRead::readTheEntryAgain(size_t upTo) {
    // An entry is read again once at most, and the document no more than once in all: past
    // that, the layout's word alone stands.
    _noMergesInto = _entry.at;
    _noMergesFrom = _entry.mergeFrom;
    const Resume resume = _entry.resume;
    readAgainFrom(resume, _entry.at, upTo);
}

void PlistXmlLineRead::readAgainFrom(const Resume& resume, size_t from, size_t upTo) {
    if (_openHolder.any && _openHolder.at >= from) {
        _openHolder = OpenHolder{};
    }
    _readAgain += upTo - from;
    forgetRecordsFrom(from);
    _scan = resume.scan;
    _frame = resume.frame;
    _frameTagsSeen = resume.frameTagsSeen;
    _entriesBegun = resume.entriesBegun;
    _lastEntryAt = resume.lastEntryAt;
    _toldEntriesOutsideTheDictionary = resume.toldEntriesOutsideTheDictionary;
    _wholeBreakTold = resume.wholeBreakTold;
    _lastKeyIndent = resume.lastKeyIndent;
    _dropped->rollBackTo(resume.dropped);
    _keeping = resume.keeping;
    _covering = Covering{};
    _entry = Entry{};
}

bool PlistXmlLineRead::feedTo(size_t at) {
    if (_stream->stopped() || _stream->broken()) {
        return true;  // nothing more is read of this entry
    }
    return !stopped(_stream->feed(at - _entry.at));
}

bool PlistXmlLineRead::passOver(const ScannedLine& line) {
    _wholeBreakTold = _wholeBreakTold || line.number == _wholeBreakLine;  // said as what it is
    if (!feedTo(line.at)) {
        return false;
    }
    if (_stream->stopped() || _stream->broken()) {
        return true;
    }
    return !stopped(_stream->feed(line.next - _entry.at, true));
}

bool PlistXmlLineRead::stopped(XmlStream::Outcome outcome) {
    if (outcome == XmlStream::Outcome::Read || outcome == XmlStream::Outcome::Malformed) {
        return false;  // a break costs the entry, at its end
    }
    // Too deep, too costly, no memory: the document cannot be read.
    plist::XmlReading::EntryRead ignored;
    std::string why;
    _reading.endEntry(outcome, _entry.lastLine, _entry.lastLine, false, &ignored, &why, &_outOfMemory);
    _failure = why.empty() ? _stream->message() : why;
    return true;
}

bool PlistXmlLineRead::endEntry(size_t nextAt, uint64_t nextLine) {
    const size_t end = nextAt == std::string_view::npos ? _document.size() : nextAt;
    XmlStream::Outcome outcome = XmlStream::Outcome::Malformed;
    if (!_stream->stopped() && !_stream->broken()) {
        outcome = _stream->feed(end - _entry.at, false, true);
    } else if (_stream->stopped()) {
        outcome = XmlStream::Outcome::Stopped;
    }
    // Where the file lacks an end tag, the XML cannot say where the container that lost it
    // ends, and the layout alone does: where the entry's lines stand as the file's entries do
    // (each container's lines further in than its start, its end lined up with it), and a
    // line after them shows where they end.
    // A container with a value after its start on its line never shows where it ends: its end
    // may have been lost on that line, or its start typed before the value. Nor do two left
    // open on one line, which no one end lines up with.
    const bool endShown =
        (nextAt != std::string_view::npos || _entry.frameAfter) && _entry.keyIndent == _indent &&
        _entry.linesInLine && _entry.containersInLine &&
        std::none_of(_entry.started.begin(), _entry.started.end(),
                     [](const Entry::Started& start) { return start.itemsOnItsLine || start.opened > 1; });
    plist::XmlReading::EntryRead read;
    if (nextLine == 0) {
        nextLine = _entry.frameAfter ? _entry.frameAfterLine : _entry.lastLine;
    }
    if (!_reading.endEntry(outcome, _entry.lastLine, nextLine, endShown, &read, &_failure, &_outOfMemory)) {
        return false;
    }
    notePlacesInItsDictionariesApart();
    for (const uint64_t offset : _reading.outOfPlaceInTheEntry()) {
        _outOfPlace.push_back(lineInTheEntry(_entry.at, offset));
    }
    Entry entry = std::exchange(_entry, Entry{});
    if (entry.outermostStart) {
        // Not kept, it is no one's to leave out, but its items are still where items stand.
        recordHolder(entry.at, end, entry.firstLine, read.kept ? &read.key : nullptr);
    }
    const std::optional<XmlStream::Break>& broken = _stream->broken();
    // With no value where its key line stands, its lines apart are its value, moved in; where
    // the XML broke among its lines, its own tags were edited, and they are its own lines,
    // as a line moved whole never breaks the XML.
    if (entry.apartFrom != std::string_view::npos &&
        (entry.valueLines == 0 || (broken && broken->line >= entry.firstLine && broken->line <= entry.lastLine))) {
        _apart.resize(entry.apartFrom);
    }
    // A key whose value is nowhere may have lost it to an array's items, whatever its lines.
    noteKeysWithoutValue(entry.at);
    if (broken && !broken->elementsLeftOpen && broken->line == entry.lastBrokenKeyLine) {
        ++entry.brokenKeyLines;  // the XML broke on that key's line
    }
    const KeyAlone keyAlone = std::exchange(_keyAlone, KeyAlone{});
    // Typed twice only where both stand alike: a key line further in is one of a dictionary.
    // A value passed over after the key with no value stood between it and this entry.
    const bool typedTwice =
        keyAlone.any && ((keyAlone.key == read.firstKey && keyAlone.indent == entry.keyIndent) || keyAlone.valueAfter);
    const bool afterAKeyAlone = keyAlone.any && !typedTwice && !keyAlone.beforeTheDictionary;
    if (typedTwice) {
        // The key line before was this one typed twice: it costs nothing.
        _dropped->forget(keyAlone.from, keyAlone.to);
        _dropped->readPastDescribedBy([&] {
            return "line " + std::to_string(keyAlone.line) + ": the key \"" + plist::shownText(keyAlone.key) +
                   "\" typed twice";
        });
    }
    const plist::DropLog::Mark after = _dropped->mark();
    std::string keptKey;
    if (!read.kept && _wholeBreakLine >= entry.firstLine && _wholeBreakLine <= entry.lastLine) {
        _wholeBreakTold = true;  // the entry left out says where its XML broke
    }
    // A dictionary: the saved state's own </dict> after an array, lined up with its key line,
    // is the frame's.
    const PlistValue::Dictionary* const dictionary = read.kept ? read.value.asDictionary() : nullptr;
    const bool tookTheEnd = dictionary != nullptr && tookTheSavedStatesEnd(entry, end);
    // Read whole, but left in doubt by what its lines or those around it show: why.
    const auto line = [](uint64_t number) { return "line " + std::to_string(number) + ": "; };
    const std::string doubt =
        entry.coveredFrom != 0
            ? line(entry.coveredFrom) + "a comment, a CDATA section or an instruction opens in its lines and covers them"
        : entry.textLineBroken != 0 ? line(entry.textLineBroken) + "a line of its text cannot be read as text"
        : entry.textGoesOnAt != 0
            ? line(entry.textGoesOnAt) + "a text's end tag after its value, whose text may go on to there"
        : afterAKeyAlone ? "it follows the key \"" + plist::shownText(keyAlone.key) +
                               "\", which had no value and may have had this one"
        : tookTheEnd
            ? line(entry.firstLine) +
                  "its key line stands further out than the entries, and its value ends with the saved state's own end"
            : std::string();
    // Not read whole, a holder typed further out than the entries, whose value the saved state's
    // own end closed: each key line it holds where the entries after it stand is one of them.
    const size_t heldKeys =
        !read.kept && tookTheSavedStatesEnd(entry, end) ? keyLinesFurthestOut(entry, documentsLastDictEnd()) : 0;
    if (read.kept) {
        if (!doubt.empty()) {
            // Each key its dictionary holds may be an entry, where the saved state's end was taken.
            const size_t held = tookTheEnd ? dictionary->size() : 0;
            _keeping = entry.kept;
            leftOutWithItsKey(read.key, entry);
            leaveOutReadWhole(read.key, entry, doubt.c_str());
            _dropped->count += held > 1 ? held - 1 : 0;
        } else if (entry.tentative) {
            _keeping = read.keeping;
            _tentative.kept.emplace_back(std::move(read.key), std::move(read.value));
            _tentative.keptFurtherIn += furtherIn(entry.keyIndent, _tentative.indent) ? 1 : 0;
            _tentative.keptWhereTheHolderStands += entry.keyIndent == _tentative.holder ? 1 : 0;
        } else if (_holdTheEntryEnding) {
            _keeping = read.keeping;
            _held = Held{true, std::move(read.key), std::move(read.value), entry.firstLine, entry.dropped, entry.kept};
        } else {
            keptKey = read.key;
            keep(std::move(read.key), std::move(read.value), read.keeping);
            if (read.closedEnds) {
                _dropped->readPastDescribedBy([&] {
                    return "line " + std::to_string(entry.lastLine) +
                           ": the entry ends without the end tags of what it holds, where its lines end";
                });
            }
        }
    } else if (read.countedAlready) {
        _keeping = read.keeping;  // it gave back what it took as it failed
        // Key lines of the file's entries among its lines that the XML read as no key of its own
        // are entries too.
        _dropped->count += std::max(entry.keyLinesInside, heldKeys > 0 ? heldKeys - 1 : 0);
        // A key whose value a section covered had one: the entry after it keeps its own.
        if (read.keyAlone && entry.keyLinesInside == 0 && !entry.valueCovered) {
            _keyAlone = KeyAlone{true,
                                 read.firstKey,
                                 entry.dropped,
                                 after,
                                 entry.firstLine,
                                 entry.keyIndent,
                                 entry.at,
                                 entry.resume,
                                 entry.valuePassedOver,
                                 entry.resume.frame == Frame::BeforeTheDictionary &&
                                     _frame != Frame::BeforeTheDictionary};
        } else {
            leftOutWithItsKey(read.firstKey, entry);
        }
    } else {
        // Left out whole, counted as the entries and values its lines hold, once described.
        std::string why = read.why;
        if (why.empty() && entry.dropped.named < _dropped->named.size()) {
            why = _dropped->named[entry.dropped.named];
        }
        _keeping = entry.kept;
        _dropped->rollBackTo(entry.dropped);
        _dropped->addDescribedBy([&] {
            return (why.empty() ? std::string() : why + "; ") + linesShown(entry.firstLine, entry.lastLine) +
                   " left out";
        });
        // Where the entries after it stand elsewhere (the layout changed), its lines standing there
        // held the file's entries and values too; where no entry follows, so did key lines standing
        // no further in than its key line, or after a value of its own, outside every container
        // its lines started, which are none of its value's. Where they stand further out, the
        // lines at its own indentation after the first of them may be their values'.
        const Entry::LinesAt* there = nullptr;
        if (entry.elsewhereHeld > 0) {
            const bool noEntryFollows = nextAt == std::string_view::npos || onlyEndTagsFrom(nextAt);
            const std::optional<std::string_view> nextIndent =
                noEntryFollows ? std::nullopt : entriesStandAt(nextAt);
            // Where no entry follows, the indentation holding the most key lines: a key line a
            // tag typed at column 0 stands before is one line, not where the entries stand.
            for (size_t i = 0; i < entry.elsewhereHeld && (there == nullptr || !nextIndent); ++i) {
                const Entry::LinesAt& lines = entry.elsewhere[i];
                if (nextIndent ? lines.indent == *nextIndent
                               : noEntryFollows && lines.keys > 0 &&
                                     (!furtherIn(lines.indent, entry.keyIndent) || lines.afterAValue) &&
                                     (there == nullptr || lines.keys > there->keys)) {
                    there = &lines;
                }
            }
        }
        const bool furtherOut = there != nullptr && furtherIn(entry.keyIndent, there->indent);
        const auto together = [&](size_t here, size_t before, size_t thereToo) {
            return furtherOut ? before + std::max(here - std::min(here, before), thereToo) : here + thereToo;
        };
        // Where the layout changed among its lines at a key line standing there, the values at its
        // own indentation after it are those entries' inner lines; else its value lines at its own
        // indentation may be theirs only where they stood inside a container its lines started
        // further out, and where a key line stands there, those after it are that key's value's,
        // counted with it.
        const bool changedAtAKeyLine = furtherOut && entry.movedOutAt == there->indent;
        const size_t valuesBefore = there ? there->valuesBefore : 0;
        const size_t valuesThere = there ? there->values : 0;
        const size_t own = furtherOut && there->keys > 0 ? there->valueLinesBefore : entry.valueLines;
        const size_t values = changedAtAKeyLine ? valuesBefore + valuesThere
                              : entry.valueLinesInsideFurtherOut > 0 && furtherOut
                                  ? std::max(own, valuesThere)
                                  : own + valuesThere;
        _dropped->count +=
            std::max({read.count, values, heldKeys, read.keys + entry.brokenKeyLines + entry.keyLinesInside,
                      1 + together(entry.keyLinesInside, there ? there->keysBefore : 0, there ? there->keys : 0)}) -
            1;
        leftOutWithItsKey(read.firstKey, entry);
    }
    // Its lines started a dictionary where its key line stands, and none stood inside it or closed
    // it: the entries after it may be that dictionary's lines.
    const auto bare = [&](const Entry::Started& start) {
        return start.dict && !start.holdsLines && start.indent == entry.keyIndent;
    };
    if (!entry.tentative && (entry.bareDictOpen || std::any_of(entry.started.begin(), entry.started.end(), bare))) {
        _openHolder = OpenHolder{true, entry.at, std::move(keptKey), {}};
    }
    entry.pending.addTo(_dropped);
    return true;
}

void PlistXmlLineRead::leftOutWithItsKey(const std::string& key, const Entry& entry) {
    // An entry left out leaves its key's value unknown: another entry of that key, before or
    // after it, may hold a value that is not the key's own. So it is where its key line stands
    // as the entry's before it or after it does: not a key line of a value, moved or copied.
    if (key.empty() || entry.tentative || _keysInDoubt.count(key) != 0) {
        return;
    }
    if (entry.keyIndent == entry.indentBefore) {
        keyInDoubt(key);
    } else {
        _leftOut = LeftOut{true, key, entry.keyIndent, std::nullopt};  // judged by the entry after it
        if (entry.startedBeyond == 0 && !entry.started.empty()) {
            _leftOut.open = entry.started.front().indent;
        }
    }
}

void PlistXmlLineRead::leftOutJudgedBy(std::string_view nextIndent) {
    LeftOut leftOut = std::exchange(_leftOut, LeftOut{});
    if (leftOut.any && leftOut.indent == nextIndent && !(leftOut.open && furtherIn(nextIndent, *leftOut.open))) {
        keyInDoubt(leftOut.key);
    }
}

void PlistXmlLineRead::keyInDoubt(const std::string& key) {
    if (_keysInDoubt.count(key) != 0) {
        return;
    }
    if (const auto at = _entries.find(key); at != _entries.end()) {
        _dropped->addDescribedBy([&] {
            return "key \"" + plist::shownText(key) + "\": another entry of it was left out: neither is kept";
        });
        _openHolder.keptSince.erase(at->first);
        _entries.erase(at);
    }
    _keysInDoubt.insert(key);
}

void PlistXmlLineRead::keep(std::string key, PlistValue value, const plist::Keeping& keeping) {
    // What it took stays taken when it is left out here: what the read holds of keys in doubt
    // is bounded as the entries are.
    _keeping = keeping;
    if (_keysInDoubt.count(key) != 0) {
        _dropped->addDescribedBy([&] {
            return "key \"" + plist::shownText(key) + "\": other entries hold it, left out or with other values: none is kept";
        });
        return;
    }
    auto [at, added] = _entries.try_emplace(std::move(key), std::move(value));
    if (added) {
        if (_openHolder.any) {
            _openHolder.keptSince.insert(at->first);
        }
        return;
    }
    if (at->second == value) {
        _dropped->addDescribedBy([&key = at->first] { return "key \"" + plist::shownText(key) + "\": " + plist::kRepeatedKey; });
        return;
    }
    if (_openHolder.any && _openHolder.keptSince.count(at->first) != 0) {
        // Both stand after a dictionary no line closed, where its lines may stand: no dictionary
        // holds a key twice, so the first is that dictionary's, and that dictionary held more
        // than it was read with. The second is the saved state's.
        const OpenHolder holder = std::exchange(_openHolder, OpenHolder{});
        _dropped->addDescribedBy([&key = at->first] {
            return "key \"" + plist::shownText(key) +
                   "\": the first of two entries of it after a dictionary no line closed is that dictionary's: "
                   "it is left out";
        });
        at->second = std::move(value);
        if (const auto it = _entries.find(holder.key); !holder.key.empty() && it != _entries.end()) {
            _dropped->addDescribedBy([&] {
                return "key \"" + plist::shownText(holder.key) +
                       "\": its dictionary held an entry read after it, at the top: left out";
            });
            _entries.erase(it);
            _keysInDoubt.insert(holder.key);
        }
        return;
    }
    // Which of the two values is the key's own the file cannot tell: both are left out.
    _dropped->addDescribedBy([&key = at->first] {
        return "key \"" + plist::shownText(key) + "\": two entries hold it with other values: neither is kept";
    });
    ++_dropped->count;
    _keysInDoubt.insert(at->first);
    _openHolder.keptSince.erase(at->first);
    _entries.erase(at);
}

size_t PlistXmlLineRead::documentsLastDictEnd() {
    if (!_lastDictEndTagAt) {
        size_t at = _document.rfind("</dict");
        // Past the file's first </plist>, one inside a note (a comment or an instruction holding
        // lines of the file, its end among them) ends nothing: the notes there are read from
        // their starts.
        const size_t plistEnd = _document.find("</plist");
        if (at != std::string_view::npos && plistEnd != std::string_view::npos && at > plistEnd) {
            at = _document.rfind("</dict", plistEnd);
            for (size_t from = plistEnd; (from = _document.find('<', from + 1)) != std::string_view::npos;) {
                const std::optional<size_t> noteEnd = plist::noteEndAt(_document, from);
                if (!noteEnd) {
                    at = _document.substr(from).starts_with("</dict") ? from : at;
                    continue;
                }
                if (*noteEnd == std::string_view::npos) {
                    break;  // the rest is that note's
                }
                from = *noteEnd - 1;
            }
        }
        _lastDictEndTagAt = at;
    }
    return *_lastDictEndTagAt;
}

bool PlistXmlLineRead::tookTheSavedStatesEnd(const Entry& entry, size_t end) {
    // A key line typed further out than the entries (a holder at column 0), whose <dict> the
    // saved state's own </dict> closes, lined up with it, the key lines inside standing further
    // in than the entries (a lower half indented anew): the file lacks an end, and its layout
    // cannot say whose.
    if (!furtherIn(_indent, entry.keyIndent)) {
        return false;
    }
    const size_t lastDictEnd = documentsLastDictEnd();
    if (lastDictEnd == std::string_view::npos || lastDictEnd < entry.at || lastDictEnd >= end ||
        textLineAt(lineStartBefore(lastDictEnd + 1)).indent != entry.keyIndent) {
        return false;
    }
    const size_t innerKey = _document.substr(0, lastDictEnd).find("<key", textLineAt(entry.at).next);
    return innerKey != std::string_view::npos &&
           furtherIn(textLineAt(lineStartBefore(innerKey + 1)).indent, _indent);
}

size_t PlistXmlLineRead::keyLinesFurthestOut(const Entry& entry, size_t to) const {
    // Of a dictionary's only (an array's items' keys stand further in anywhere), up to the saved
    // state's own end, which that entry's value took: those furthest out stand where the entries
    // after the holder do, wherever in another value's lines it was typed.
    const size_t valueLine = textLineAt(entry.at).next;
    if (!textLineAt(valueLine).text.starts_with("<dict>")) {
        return 0;
    }
    std::optional<std::string_view> furthestOut;
    size_t keys = 0;
    for (size_t at = textLineAt(valueLine).next; at < to;) {
        const TextLine line = textLineAt(at);
        if (line.text.starts_with("</dict") && line.indent == entry.keyIndent) {
            return 0;  // its dictionary closed by an end of its own: the saved state's took nothing
        }
        if (line.text.starts_with("<key")) {
            if (!furthestOut || line.indent.size() < furthestOut->size()) {
                furthestOut = line.indent;
                keys = 0;
            }
            keys += line.indent == *furthestOut ? 1 : 0;
        }
        at = line.next;
    }
    return keys;
}

void PlistXmlLineRead::leaveOutReadWhole(const std::string& key, const Entry& entry, const char* why) {
    // What its read skipped inside it goes with it: the entry is counted once, as a whole.
    const uint64_t firstLine = entry.firstLine;
    const uint64_t lastLine = entry.lastLine;
    _dropped->rollBackTo(entry.dropped);
    _dropped->addDescribedBy([&] {
        return "key \"" + plist::shownText(key) + "\": " + why + "; " + linesShown(firstLine, lastLine) + " left out";
    });
}

void PlistXmlLineRead::arrayBeforeTheDictionary(const ScannedLine& line) {
    // One after a key line, where the entries' key lines stand or further in, is an entry's value
    // (the frame's lines before it covered by a section).
    if (_entriesBegun || _frame != Frame::BeforeTheDictionary || line.arrays <= 0 || _arrayBeforeTheDictionary ||
        (_keyLineInTheOpen && !furtherIn(_indent, indentOf(line)))) {
        return;
    }
    _arrayBeforeTheDictionary = indentOf(line);
    _arrayLine = line.number;
    // An <array> and a <dict> started on one line: the first holds the second, where an </array>
    // stands after the document's last </dict>. Where none does, the <array> was typed on the
    // dictionary's line: one spot.
    const std::string_view text = _document.substr(line.at, line.end - line.at);
    const size_t lastDictEnd = _document.rfind("</dict");
    _dictionaryInTheArray = text.find("<dict") != std::string_view::npos && text.find("<array") < text.find("<dict") &&
                            (lastDictEnd == std::string_view::npos ||
                             _document.find("</array", lastDictEnd) != std::string_view::npos);
}

void PlistXmlLineRead::frameLine(const ScannedLine& line) {
    // The lines around the entries, in their order: <plist>, <dict>, the entries, </dict>,
    // </plist>. What stands out of that order is read past, and said.
    arrayBeforeTheDictionary(line);
    for (uint8_t i = 0; i < line.frameTagCount; ++i) {
        const plist::FrameTag tag = line.frameTags[i];
        const int order = static_cast<int>(tag) + 1;
        bool inOrder = order > _frameTagsSeen;
        switch (tag) {
            case plist::FrameTag::PlistStart: inOrder = inOrder && !_entriesBegun; break;
            case plist::FrameTag::DictStart:
                if (_frame == Frame::AfterTheDictionary) {
                    // A second dictionary: what it holds stands beside the saved state.
                    _frame = Frame::BesideTheDictionary;
                    inOrder = false;
                } else if (_frame == Frame::BeforeTheDictionary) {
                    _frame = Frame::InTheDictionary;
                    _dictionaryInTheArray =
                        _dictionaryInTheArray ||
                        (_arrayBeforeTheDictionary && furtherIn(indentOf(line), *_arrayBeforeTheDictionary));
                    inOrder = inOrder && !_entriesBegun;
                }
                break;
            case plist::FrameTag::DictEnd:
                if (_frame == Frame::BeforeTheDictionary && !_entriesBegun) {
                    inOrder = false;  // typed before the dictionary it would end began: it ends nothing
                    break;
                }
                if (_strayDictionaries > 0 && _frame == Frame::InTheDictionary) {
                    --_strayDictionaries;  // the end of a <dict> typed among the entries
                    keepHeld();            // it held no entry: the one before it stands
                    inOrder = false;
                    break;
                }
                _frame = Frame::AfterTheDictionary;
                break;
            case plist::FrameTag::PlistEnd: break;
        }
        if (inOrder) {
            _frameTagsSeen = order;
        } else {
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(line.number) + ": " + nameOf(tag) +
                       " stands out of place among the lines around the entries";
            });
        }
    }
}

void PlistXmlLineRead::outsideLine(const ScannedLine& line) {
    arrayBeforeTheDictionary(line);
    const bool afterASection = _lineAfterASection;
    if (!_outside.any) {
        _outside = Outside{true, line.number, line.number, false, 0, 0, 0, false, {}, 0, afterASection, true,
                           afterASection && _sectionLeftOpen, false, {}, {}, false};
    }
    _outside.lastLine = line.number;
    if (_outside.containers == 0 && line.dicts + line.arrays == 0) {
        // None of the lines of a value whose key line was lost.
        const size_t before = _apart.size();
        noteIfApart(line);
        if (_apart.size() > before && _outside.apartFrom == std::string_view::npos) {
            _outside.apartFrom = before;
        }
    }
    _outside.opens = _outside.opens || line.dicts + line.arrays > 0;
    _outside.containers += line.dicts + line.arrays;
    _outside.dictionaryFirst = _outside.dictionaryFirst && _outside.containers > 0;
    if (line.at + line.indent < line.end && !indentOf(line).starts_with(_lastKeyIndent)) {
        _outside.inLine = false;
    }
    // Not those of a value's lines, further in than the entries, and than what the lines hold
    // first: key lines lined up with a container's start stand where the entries did before the
    // layout changed, not inside it.
    const std::string_view indent = indentOf(line);
    bool firstKeyLine = false;
    if (!_outside.keyLineSeen && line.keys > 0) {
        _outside.keyLineSeen = true;
        // A tag typed at the start of the first line holding a key, before its indentation,
        // where nothing before that line opened anything: the blanks before its <key> say
        // where it stands. Before the first entry, a tag typed after the indentation says the
        // same: no value's lines can stand there, so its key is an entry's wherever the
        // entries after it stand.
        const std::string_view stands = keyIndentOf(line);
        const bool typedBefore = line.indent == 0 ? !stands.empty() : !_entriesBegun;
        if (typedBefore && !line.keyLine && line.startsIn == Section::None &&
            _outside.containers - (line.dicts + line.arrays) <= 0) {
            _outside.firstKeyStands = stands;
            firstKeyLine = true;
        }
    }
    // A <dict> line where the entries or their values stand is a value, not the frame's.
    const bool content = line.content || (line.frameOnly && line.startsIn == Section::None && !line.loneEndTag);
    // The first line holding something stands where the lines after it are judged from: a key
    // there is counted as those lined up with it are.
    const bool firstContent = content && !_outside.content;
    if (!furtherIn(indent, _lastKeyIndent) ||
        ((_outside.content || firstContent) && !_outside.afterAnOpenSection &&
         (firstContent || !furtherIn(indent, _outside.contentIndent))) ||
        ((line.keyLine || firstKeyLine) && _outside.firstKeyStands == indent)) {
        _outside.keys += line.keys;
    }
    if (content) {
        _outside.lastContentOpens = line.dicts + line.arrays > 0;
        _outside.lastContentIndent = indentOf(line);
    }
    if (firstContent) {
        _outside.content = true;
        _outside.contentLine = line.number;
        _outside.contentAt = line.content ? line.contentAt : line.at + line.indent;
        _outside.contentIndent = indentOf(line);
        _outside.dictionaryFirst = line.dicts == 1 && line.arrays == 0 && line.keys == 0;
    }
}

void PlistXmlLineRead::endOutside() {
    const Outside outside = std::exchange(_outside, Outside{});
    if (outside.apartFrom != std::string_view::npos && (outside.keys > 0 || outside.keyLineSeen)) {
        _apart.resize(outside.apartFrom);
    }
    if (!outside.any || !outside.content) {
        return;
    }
    if (outside.afterASection && _sectionCounted && outside.keys == 0) {
        // What is left of the entries a section covered, counted with them.
        _dropped->readPastDescribedBy([&] {
            return linesShown(outside.firstLine, outside.lastLine) +
                   " left out: what is left of the entries the section before covered";
        });
        return;
    }
    // What stands outside every entry that holds something: one spot, or as many entries as
    // its lines hold keys.
    _dropped->addDescribedBy([&] {
        return "line " + std::to_string(outside.contentLine) + ": skipped " + shownAt(outside.contentAt) +
               ", outside every entry; " + linesShown(outside.firstLine, outside.lastLine) + " left out";
    });
    _dropped->count += outside.keys > 1 ? outside.keys - 1 : 0;
}

std::string PlistXmlLineRead::shownAt(size_t at) const {
    const std::string_view rest = _document.substr(at);
    if (rest.starts_with("<![CDATA[")) {
        return "a CDATA section";
    }
    if (rest.size() > 1 && rest[0] == '<' && rest[1] != '<' && !plist::isXmlSpace(rest[1])) {
        size_t end = 1;
        while (end < rest.size() && end < plist::kShownBytes && !plist::isXmlSpace(rest[end]) && rest[end] != '>' &&
               rest[end] != '/' && rest[end] != '<') {
            ++end;
        }
        return "<" + plist::shownText(rest.substr(1, end - 1)) + ">";
    }
    size_t end = 0;
    while (end < rest.size() && end < plist::kShownBytes && rest[end] != '\n' && rest[end] != '\r' &&
           (end == 0 || rest[end] != '<')) {
        ++end;
    }
    const bool more = end < rest.size() && rest[end] != '\n' && rest[end] != '\r' && rest[end] != '<';
    return "the text \"" + plist::shownText(plist::trimmed(rest.substr(0, end)), more) + "\"";
}

void PlistXmlLineRead::recordHolder(size_t at, size_t end, uint64_t line, const std::string* keptKey) {
    static_assert(PlistLimits::kMaxFileSize < Holder::kKeptAside, "a holder's offsets fit in 32 bits");
    forgetHoldersFrom(at);
    if (_document.size() >= Holder::kKeptAside) {
        return;  // no file the store reads
    }
    Holder holder{static_cast<uint32_t>(at), static_cast<uint32_t>(end), static_cast<uint32_t>(line), 0,
                  Holder::kNotKept};
    if (keptKey != nullptr) {
        const std::string_view text = textLineAt(at).text;
        const size_t close = text.find("</key>");
        if (text.starts_with("<key>") && close != std::string_view::npos && text.substr(5, close - 5) == *keptKey) {
            holder.keyAt = static_cast<uint32_t>(text.data() + 5 - _document.data());
            holder.keyLength = static_cast<uint32_t>(keptKey->size());
        } else {
            holder.keyAt = static_cast<uint32_t>(_holderKeys.size());
            holder.keyLength = Holder::kKeptAside;
            _holderKeys.push_back(*keptKey);
        }
    }
    _holders.push_back(holder);
}

void PlistXmlLineRead::forgetHoldersFrom(size_t from) {
    while (!_holders.empty() && _holders.back().at >= from) {
        if (_holders.back().keyLength == Holder::kKeptAside) {
            _holderKeys.pop_back();
        }
        _holders.pop_back();
    }
}

std::string PlistXmlLineRead::keyOf(const Holder& holder) const {
    return holder.keyLength == Holder::kKeptAside ? _holderKeys[holder.keyAt]
                                                   : std::string(_document.substr(holder.keyAt, holder.keyLength));
}

void PlistXmlLineRead::noteApartInTheEntry(size_t at) {
    if (_entry.apartFrom == std::string_view::npos) {
        _entry.apartFrom = _apart.size();
    }
    _apart.push_back(at);
}

size_t PlistXmlLineRead::lineInTheEntry(size_t entryAt, uint64_t offset) const {
    return lineStartBefore(entryAt + _stream->documentOffset(offset) + 1);
}

PlistXmlLineRead::TextLine PlistXmlLineRead::nextLineShown(size_t at) const {
    TextLine line = textLineAt(at);
    while (line.text.empty() && line.next < _document.size()) {
        line = textLineAt(line.next);
    }
    return line;
}

void PlistXmlLineRead::notePlacesInItsDictionariesApart() {
    for (const uint64_t offset : _reading.valuesApartInTheEntry()) {
        const size_t at = lineInTheEntry(_entry.at, offset);
        plist::LineScan scan(_document.substr(at));
        ScannedLine line;
        // A value whole on its line, nothing typed before it, as an item moved stands.
        if (scan.next(&line) && holdsAValueWhole(line) && textLineAt(at).text.starts_with('<')) {
            noteApartInTheEntry(at);
        }
    }
}

void PlistXmlLineRead::noteKeysWithoutValue(size_t entryAt) {
    for (const uint64_t offset : _reading.keysWithoutValueInTheEntry()) {
        const size_t at = lineInTheEntry(entryAt, offset);
        plist::LineScan scan(_document.substr(at));
        ScannedLine line;
        // A key whole on its line, the next line another key lined up with it or its
        // dictionary's end no further in, as where its value's line was taken away. Blank lines
        // between say nothing: a value cut may leave one.
        const TextLine text = textLineAt(at);
        if (scan.next(&line) && holdsAKeyWhole(line) && text.text.starts_with('<')) {
            const TextLine after = nextLineShown(text.next);
            if ((after.text.starts_with("<key") && after.indent == text.indent) ||
                (after.text.starts_with("</dict") && !furtherIn(after.indent, text.indent))) {
                _apart.push_back(at);
            }
        }
    }
}

void PlistXmlLineRead::forgetLinesApartOfTheEntry() {
    if (_entry.apartFrom != std::string_view::npos) {
        _apart.resize(_entry.apartFrom);
    }
}

void PlistXmlLineRead::forgetRecordsFrom(size_t from) {
    forgetHoldersFrom(from);
    while (!_apart.empty() && _apart.back() >= from) {
        _apart.pop_back();
    }
    while (!_outOfPlace.empty() && _outOfPlace.back() >= from) {
        _outOfPlace.pop_back();
    }
}

void PlistXmlLineRead::leaveOutWhatLinesApartMayHaveLeft() {
    if (_apart.empty() || _holders.empty()) {
        return;
    }
    std::sort(_apart.begin(), _apart.end());
    _apart.erase(std::unique(_apart.begin(), _apart.end()), _apart.end());
    const auto own = [](std::string_view text) {
        return text.starts_with('<') && !text.starts_with("<!") && !text.starts_with("<?");
    };
    // Where lines apart stand, in order, with the first such line's number: values, but not those
    // right after a key line where they stand (each of these is that key's value, moved out of
    // its dictionary with it: that dictionary's end moved up, or its start down, and no
    // array's); and keys whose value is nowhere. Where a value stands out of place, apart or
    // not, where such a key stands, it may be that key's, and the key puts no array in doubt.
    std::map<std::string_view, uint64_t> values;
    std::map<std::string_view, uint64_t> keys;
    {
        std::unordered_map<std::string_view, bool> keyLineLast;  // by where lines stand
        // From the first line: a key line moved up above its dictionary may stand before both.
        const size_t first = 0;
        const std::string_view between = _document.substr(first, _holders.front().at - first);
        uint64_t number = _holders.front().line - static_cast<uint64_t>(std::count(between.begin(), between.end(), '\n'));
        size_t apart = 0;
        for (size_t at = first; apart < _apart.size() && at < _document.size(); ++number) {
            const TextLine line = textLineAt(at);
            // A line apart that starts no line of this walk's (a line break of another kind) is
            // passed over.
            while (apart < _apart.size() && _apart[apart] < at) {
                ++apart;
            }
            if (apart < _apart.size() && _apart[apart] == at) {
                ++apart;
                const auto before = keyLineLast.find(line.indent);
                if (line.text.starts_with("<key")) {
                    keys.emplace(line.indent, number);
                } else if (before == keyLineLast.end() || !before->second) {
                    values.emplace(line.indent, number);
                }
            }
            if (own(line.text)) {
                keyLineLast[line.indent] = line.text.starts_with("<key");
            }
            at = line.next;
        }
    }
    for (const size_t at : _outOfPlace) {
        keys.erase(textLineAt(at).indent);
    }
    for (const auto& [indent, number] : values) {
        keys.erase(indent);
    }
    if (values.empty() && keys.empty()) {
        return;
    }
    // A value apart may be an item moved out of any array whose items stand where it does, or
    // of one holding nothing further out; a key's value may have moved in among the items of
    // any array whose items stand where the key does: the file cannot tell which, and none is
    // kept. A dictionary that reads whole lost no line alone. The lines standing further in
    // than an indentation follow it in order, and the first of them starts with it.
    const auto standingFurtherIn = [&](std::string_view indent) {
        const auto it = values.upper_bound(indent);
        return it != values.end() && it->first.starts_with(indent) ? it : values.end();
    };
    std::vector<bool> arrays;  // the containers open in a holder's lines, innermost last
    for (const Holder& holder : _holders) {
        if (holder.keyLength == Holder::kNotKept) {
            continue;
        }
        const auto kept = _entries.find(keyOf(holder));
        if (kept == _entries.end()) {
            continue;
        }
        arrays.clear();
        auto value = values.end();
        auto key = keys.end();
        size_t at = textLineAt(holder.at).next;
        TextLine line = textLineAt(at);
        while (at < holder.end && value == values.end() && key == keys.end()) {
            const TextLine next = textLineAt(line.next);
            if (own(line.text)) {
                if (!line.text.starts_with("</") && !arrays.empty() && arrays.back()) {
                    value = values.find(line.indent);
                    key = keys.find(line.indent);
                }
                if (value == values.end() && line.text == "<array>") {
                    // Nothing but blank lines between its two tags: it holds nothing.
                    const TextLine end = nextLineShown(line.next);
                    if (end.indent == line.indent && end.text.starts_with("</array>")) {
                        value = standingFurtherIn(line.indent);
                    }
                }
                if (line.text == "<array>" || line.text == "<dict>") {
                    arrays.push_back(line.text == "<array>");
                } else if (line.text.starts_with("</") && !arrays.empty()) {
                    arrays.pop_back();
                }
            }
            at = line.next;
            line = next;
        }
        if (value != values.end() || key != keys.end()) {
            _dropped->addDescribedBy([&] {
                return "key \"" + plist::shownText(kept->first) + "\": " +
                       (value != values.end()
                            ? "line " + std::to_string(value->second) +
                                  " holds an item standing apart from every array, where this entry's items stand or "
                                  "would: it may be one of them, and the entry is left out"
                            : "the key on line " + std::to_string(key->second) +
                                  " has no value, which may stand among this entry's items: the entry is left out");
            });
            _openHolder.keptSince.erase(kept->first);
            _entries.erase(kept);
        }
    }
}

}  // namespace host
