/*
 * Walks a property list's text line by line and records for each line where it lies, which tags,
 * keys and values stand on it, and what markup it starts and ends inside of. next() bounds a line,
 * then hands it on piece by piece: to scanText while no markup is open, to scanSection, which
 * passes tags on to scanTag, while some is. The open section and a declaration's bracket depth
 * carry over from line to line; an open tag or quote is dropped at the line's end. The two free
 * functions search a text directly and share none of that state.
 */
#include "kumo/platform/host/store/PlistXmlLines.h"

#include "kumo/platform/host/store/PlistXmlText.h"

#include <cstring>

namespace host::plist {

namespace {

// Where the first CR or LF at or after `at` stands; the text's end where none does.
size_t lineEndFrom(std::string_view text, size_t at) {
    const char* from = text.data() + at;
    const size_t left = text.size() - at;
    const void* lf = std::memchr(from, '\n', left);
    const size_t newlineAt =
        lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
    // Looking for a CR only before the LF keeps the search within this line, instead of running
    // through the whole rest of a text that has no CR.
    const void* cr = std::memchr(from, '\r', newlineAt - at);
    return cr != nullptr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : newlineAt;
}

bool nameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Compared unsigned, since char may be signed: the bytes of a multi-byte UTF-8 character then
    // pass as name characters without being decoded.
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool nameEnds(char c) { return isXmlSpace(c) || c == '>' || c == '/' || c == '<'; }

bool keyTagAt(std::string_view text, size_t at, size_t end) {
    // More than four characters must be left, so that text[at + 4] still lies on the line. "<key>"
    // and "<key/>" pass; "<keys>" and a "<key" cut off by the line end do not.
    return end - at > 4 && text.compare(at, 4, "<key") == 0 && nameEnds(text[at + 4]) && text[at + 4] != '<';
}

bool blankBetween(std::string_view text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (!isXmlSpace(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

size_t declaredEntityReferenceFrom(std::string_view text, size_t at) {
    // "&#" stands for decimal and hexadecimal character references alike, so it has no semicolon
    // to match.
    static constexpr std::string_view kBuiltIn[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#"};
    while (at < text.size()) {
        const void* found = std::memchr(text.data() + at, '&', text.size() - at);
        if (found == nullptr) {
            return std::string_view::npos;
        }
        at = static_cast<size_t>(static_cast<const char*>(found) - text.data());
        const std::string_view rest = text.substr(at);
        bool builtIn = false;
        for (const std::string_view name : kBuiltIn) {
            builtIn = builtIn || rest.starts_with(name);
        }
        if (!builtIn) {
            return at;
        }
        ++at;
    }
    return std::string_view::npos;
}

bool indentedKeyLineIn(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t first = at;
        while (first < text.size() && (text[first] == ' ' || text[first] == '\t')) {
            ++first;
        }
        // At least one blank must stand before the tag. Only four characters are compared, so
        // "<keys" passes too; where the blanks run to the text's end, compare sees an empty piece
        // and answers no.
        if (first > at && text.compare(first, 4, "<key") == 0) {
            return true;
        }
        const size_t end = lineEndFrom(text, first);
        if (end == text.size()) {
            return false;
        }
        // One character is enough even for CR LF: the LF then reads as an empty line, which has no
        // indent and cannot match.
        at = end + 1;
    }
    return false;
}

bool LineScan::next(ScannedLine* out) {
    if (_at >= _text.size()) {
        return false;
    }
    ScannedLine line;
    line.at = _at;
    line.number = _line;
    line.startsIn = _section;
    line.end = lineEndFrom(_text, _at);
    // CR LF is one line end: in "a\r\nb" the first line has end 1 and next 3. A last line without
    // a line end has next equal to end, so the following call finds nothing left.
    line.next = line.end == _text.size()                                          ? line.end
                : _text[line.end] == '\r' && line.end + 1 < _text.size() && _text[line.end + 1] == '\n' ? line.end + 2
                                                                                   : line.end + 1;
    size_t first = _at;
    while (first < line.end && (_text[first] == ' ' || _text[first] == '\t')) {
        ++first;
    }
    line.indent = first - _at;
    // Judged by the characters alone, whatever section is open, so a key line that a comment
    // covers can still be recognised.
    line.looksLikeKeyLine = keyTagAt(_text, first, line.end);
    _lineHasItems = false;
    _tagOnLine = false;
    // On a line that begins inside a section nothing counts as first, not even a tag right after
    // the section's closer.
    bool firstItem = _section == Section::None;
    size_t at = firstItem ? first : _at;
    while (at < line.end) {
        // Both calls return a place past `at`, so the loop ends; a piece that closes a section
        // hands the rest of the line back to scanText.
        at = _section == Section::None ? scanText(at, line.end, &line, &firstItem) : scanSection(at, line.end, &line);
    }
    // Taken before an open tag is dropped below: a line with an unclosed tag ends in Tag, yet the
    // next one starts in None.
    line.endsIn = _section;
    line.sectionAt = _sectionAt;
    if (_section == Section::Tag) {
        _section = Section::None;
    }
    _quote = 0;
    // An end tag such as </array> is no content but does set _lineHasItems, so both have to be
    // tested.
    line.frameOnly = line.startsIn == Section::None && line.frameTagCount > 0 && !_lineHasItems && !line.content;
    *out = line;
    _at = line.next;
    ++_line;
    return true;
}

void LineScan::noteContent(ScannedLine* line, size_t at) {
    // Only the first place is kept; later content on the same line leaves contentAt as it is.
    if (!line->content) {
        line->content = true;
        line->contentAt = at;
    }
    _lineHasItems = true;
}

size_t LineScan::scanText(size_t at, size_t end, ScannedLine* line, bool* first) {
    const void* found = std::memchr(_text.data() + at, '<', end - at);
    const size_t lt = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - _text.data()) : end;
    for (size_t i = at; i < lt; ++i) {
        if (!isXmlSpace(_text[i])) {
            noteContent(line, i);
            *first = false;
            break;
        }
    }
    if (lt == end) {
        return end;
    }
    const std::string_view rest = _text.substr(lt, end - lt);
    // Remembered before the flag is cleared, since what follows needs to know whether only blanks
    // came before this '<'.
    const bool wasFirst = *first;
    *first = false;
    static constexpr struct {
        std::string_view opener;
        Section section;
    } kSections[] = {{"<!--", Section::Comment}, {"<![CDATA[", Section::CData}, {"<?", Section::Instruction}};
    // These go before the "<!" test below, which would otherwise take a comment or a CDATA section
    // for a declaration. The opener must stand whole on the line.
    for (const auto& [opener, section] : kSections) {
        if (rest.starts_with(opener)) {
            _section = section;
            _sectionAt = lt;
            line->opensSection = wasFirst;
            if (section == Section::CData) {
                noteContent(line, lt);  // a CDATA section is text
            }
            return lt + opener.size();
        }
    }
    if (rest.starts_with("<!")) {
        _section = Section::Declaration;
        _sectionAt = lt;
        _quote = 0;
        _brackets = 0;
        return lt + 2;
    }
    const bool endTag = rest.starts_with("</");
    const size_t nameAt = lt + (endTag ? 2 : 1);
    if (nameAt >= end || !nameStart(_text[nameAt])) {
        noteContent(line, lt);  // a '<' no markup opens with: text, however it reads
        // Only the '<' is passed, so that a real tag later on the line is still found: in "<
        // <key>" the key counts.
        return lt + 1;
    }
    size_t nameEnd = nameAt;
    while (nameEnd < end && !nameEnds(_text[nameEnd])) {
        ++nameEnd;
    }
    const std::string_view name = _text.substr(nameAt, nameEnd - nameAt);
    const bool key = name == "key";
    _section = Section::Tag;
    _endTag = endTag;
    _tagFirst = wasFirst;
    _tagAt = lt;
    _quote = 0;
    _tagKey = !endTag && key;
    // The name is settled here once; scanTag counts by it when it reaches the '>'.
    _tagName = key ? Name::Other : nameOf(name);
    _tagFrame = _tagName == Name::Dict || _tagName == Name::Plist;
    _tagValue = _tagName == Name::Dict || _tagName == Name::Array || _tagName == Name::Leaf;
    const ScannedLine::First what = key         ? ScannedLine::First::Key
                                    : _tagValue ? ScannedLine::First::Value
                                                : ScannedLine::First::Other;
    // The first tag of a line that starts in no markup, stray text before it or not.
    const bool firstTag = !_tagOnLine && line->startsIn == Section::None;
    _tagFirstOnLine = firstTag;
    _tagOnLine = true;
    if (firstTag && !endTag) {
        line->first = what;
    }
    if (endTag && line->firstEnd == ScannedLine::First::Nothing) {
        line->firstEnd = what;
    }
    if (_tagFrame) {
        _frameTag = name == "plist" ? (endTag ? FrameTag::PlistEnd : FrameTag::PlistStart)
                                    : (endTag ? FrameTag::DictEnd : FrameTag::DictStart);
    }
    line->endTagFirst = line->endTagFirst || (endTag && wasFirst);
    line->keyEnds += endTag && key ? 1 : 0;
    // Keys are counted as soon as the name is read, so "<key" with its '>' lost still counts,
    // while starts, ends and values wait for the '>'.
    if (_tagKey) {
        ++line->keys;
        line->keyLine = line->keyLine || wasFirst;
    }
    if (!endTag && !_tagFrame) {
        noteContent(line, lt);
    } else if (!_tagFrame) {
        // An end tag of another element brings no content, but it keeps the line from being
        // frameOnly.
        _lineHasItems = true;
    }
    return nameEnd;
}

size_t LineScan::scanSection(size_t at, size_t end, ScannedLine* line) {
    const std::string_view rest = _text.substr(at, end - at);
    // Counts what the section hides on this line, up to the closer or, without one, to the line's
    // end. scanText has already passed the section's own opener, so "<!-- a <!-- b -->" counts one
    // opener, the second.
    const auto closeAt = [&](std::string_view closer, std::string_view opener) {
        const size_t found = rest.find(closer);
        line->keysInSections += keysIn(rest.substr(0, found));
        line->openersInSections += occurrences(rest.substr(0, found), opener);
        if (found == std::string_view::npos) {
            return end;
        }
        _section = Section::None;
        return at + found + closer.size();
    };
    switch (_section) {
        case Section::Comment: return closeAt("-->", "<!--");
        case Section::CData: {
            const size_t closer = rest.find("]]>");
            // Blank lines inside a CDATA section are no content; the line that opens one was noted
            // by scanText already.
            if (!blankBetween(_text, at, closer == std::string_view::npos ? end : at + closer)) {
                noteContent(line, at);
            }
            return closeAt("]]>", "<![CDATA[");
        }
        case Section::Instruction: return closeAt("?>", "<?");
        case Section::Declaration:
            // Ends at a '>' outside quotes and brackets. In <!DOCTYPE plist [<!ENTITY a "b">]> the
            // '[' raises the depth to 1, the inner '>' is passed over, ']' brings it back to 0 and
            // the last '>' closes.
            for (size_t i = at; i < end; ++i) {
                const char c = _text[i];
                if (_quote != 0) {
                    _quote = c == _quote ? 0 : _quote;
                } else if (c == '"' || c == '\'') {
                    _quote = c;
                } else if (c == '[') {
                    ++_brackets;
                } else if (c == ']' && _brackets > 0) {
                    --_brackets;
                } else if (c == '>' && _brackets == 0) {
                    _section = Section::None;
                    return i + 1;
                }
            }
            return end;
        case Section::Tag: return scanTag(at, end, line);
        // next() comes here only with a section open; the case completes the switch.
        case Section::None: break;
    }
    return end;
}

size_t LineScan::scanTag(size_t at, size_t end, ScannedLine* line) {
    for (size_t i = at; i < end; ++i) {
        const char c = _text[i];
        // A '>' inside a quoted attribute value does not end the tag.
        if (_quote != 0) {
            _quote = c == _quote ? 0 : _quote;
            continue;
        }
        if (c == '"' || c == '\'') {
            _quote = c;
            continue;
        }
        if (c != '>') {
            continue;
        }
        _section = Section::None;
        const bool empty = !_endTag && i > _tagAt && _text[i - 1] == '/';
        if (_endTag) {
            ++line->ends;
        } else if (!empty) {
            ++line->starts;
        }
        // An empty element opens and closes at once, so it leaves the balances alone:
        // <dict><dict/></dict> adds 1 and -1 and comes to 0.
        if (!empty) {
            const int32_t one = _endTag ? -1 : 1;
            line->dicts += _tagName == Name::Dict ? one : 0;
            line->arrays += _tagName == Name::Array ? one : 0;
            line->plists += _tagName == Name::Plist ? one : 0;
        }
        line->values += !_endTag && _tagValue ? 1 : 0;
        const bool sameLine = _tagAt >= line->at;
        // An empty element is the line's first, as `first` says, stray text before it or not.
        line->firstEmpty = line->firstEmpty || (empty && (_tagFirst || _tagFirstOnLine) && sameLine);
        if (_endTag && _tagFirst && sameLine && blankBetween(_text, i + 1, end)) {
            line->loneEndTag = true;
        }
        line->otherTags += !_tagFrame || empty ? 1 : 0;
        if (_tagFrame && empty) {
            noteContent(line, _tagAt);  // an empty <dict/> is a value
        } else if (_tagFrame && sameLine) {
            // Four is the size of frameTags, enough for <plist><dict></dict></plist>. A fifth is
            // not stored but marks the line as holding more, so it cannot pass as frameOnly.
            if (line->frameTagCount < 4) {
                line->frameTags[line->frameTagCount++] = _frameTag;
            } else {
                _lineHasItems = true;
            }
        }
        return i + 1;
    }
    // No '>' on this line: the section stays Tag for next() to record, and the tag enters neither
    // the start nor the end counts.
    return end;
}

LineScan::Name LineScan::nameOf(std::string_view name) {
    // Choosing by length first leaves a few comparisons at most for each tag. Names match exactly,
    // case included.
    switch (name.size()) {
        case 4:
            return name == "dict"                                                         ? Name::Dict
                   : name == "real" || name == "true" || name == "date" || name == "data" ? Name::Leaf
                                                                                          : Name::Other;
        case 5:
            return name == "array"   ? Name::Array
                   : name == "plist" ? Name::Plist
                   : name == "false" ? Name::Leaf
                                     : Name::Other;
        case 6: return name == "string" ? Name::Leaf : Name::Other;
        case 7: return name == "integer" ? Name::Leaf : Name::Other;
        default: return Name::Other;
    }
}

uint32_t LineScan::occurrences(std::string_view text, std::string_view what) {
    uint32_t found = 0;
    // Goes on after each match, so matches never overlap; `what` must not be empty, or the search
    // would not advance.
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) {
        ++found;
    }
    return found;
}

uint32_t LineScan::keysIn(std::string_view text) {
    uint32_t keys = 0;
    for (size_t at = text.find("<key"); at != std::string_view::npos; at = text.find("<key", at + 4)) {
        // The same test as keyTagAt: "<key" at the very end of the piece or before another '<' is
        // not counted.
        keys += at + 4 < text.size() && nameEnds(text[at + 4]) && text[at + 4] != '<' ? 1 : 0;
    }
    return keys;
}

}  // namespace host::plist
