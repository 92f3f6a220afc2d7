#include "kumo/platform/host/store/PlistXmlLineRead.h"

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistXmlText.h"

#include <algorithm>
#include <new>
#include <utility>

namespace host {

namespace {

using plist::ScannedLine;
using plist::Section;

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
    while (scan.next(&line)) {
        if (line.startsIn != Section::None) {
            continue;
        }
        const std::string_view indent = document.substr(line.at, line.indent);
        if (line.frameOnly && (!frame || indent.size() < frame->size())) {
            frame = indent;
        }
        if (line.keyLine && !indent.empty() && (!keys || indent.size() < keys->size())) {
            keys = indent;
        }
        if (keys && keys->size() == 1 && frame && frame->empty()) {
            break;  // as the game writes it: no line can stand further out than these
        }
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
      _reading(stream, dropped) {}

bool PlistXmlLineRead::read(PlistValue* out, std::string* error, bool* outOfMemory) {
    *outOfMemory = false;
    try {
        _keeping.take(1, 0);  // the saved state's dictionary
        ScannedLine line;
        bool going = true;
        while (going && _scan.next(&line)) {
            going = take(line);
        }
        if (going) {
            going = _entry.any ? endEntry(std::string_view::npos) : true;
            endOutside();
        }
        if (going && !_wholeBreak.empty() && !_wholeBreakTold) {
            _dropped->readPastDescribedBy([&] { return _wholeBreak + ", which costs no entry"; });
        }
        if (going && line.endsIn != Section::None && _sectionKeys > 0) {
            // A comment, a CDATA section or an instruction that never closes holds the rest of
            // the file: each entry's key line in it is an entry left out.
            const uint64_t from = _sectionLine;
            const size_t keys = _sectionKeys;
            _dropped->addDescribedBy([&] {
                return "lines " + std::to_string(from) + " to " + std::to_string(line.number) +
                       ": what opens on line " + std::to_string(from) + " never closes, and the " +
                       std::to_string(keys) + (keys == 1 ? " entry" : " entries") + " in it " +
                       (keys == 1 ? "is" : "are") + " left out";
            });
            _dropped->count += keys - 1;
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
        return plist::failWith(error, _stream->message().empty() ? "no entry of the saved state could be read"
                                                                 : _stream->message());
    }
    *out = PlistValue(std::move(_entries));
    return true;
}

bool PlistXmlLineRead::take(const ScannedLine& line) {
    if (line.startsIn != Section::None) {
        // Inside markup that opened on a line before: the lines of an entry, or passed over.
        if (line.looksLikeKeyLine && indentOf(line) == _indent) {
            ++_sectionKeys;
        }
        if (!_entry.any) {
            outsideLine(line);
        } else if (_entry.passingOver) {
            if (!passOver(line)) {
                return false;
            }
            _entry.passingOver = line.endsIn != Section::None;
        } else {
            _entry.lastLine = line.number;
        }
        return true;
    }
    if (line.endsIn != Section::None) {
        _sectionLine = line.number;
    }
    // What runs on past the line holds the keys typed in it there.
    _sectionKeys = line.endsIn != Section::None && line.endsIn != Section::Tag ? line.keysInSections : 0;
    if (line.frameOnly && furtherIn(_indent, indentOf(line)) && !valueOfTheEntry(line)) {
        // A line of <plist> or <dict>: it ends the entry before it, and holds none.
        if (_entry.any && !endEntry(line.at)) {
            return false;
        }
        _keyAlone = {};
        endOutside();
        frameLine(line);
        return true;
    }
    if (line.keyLine && _frame != Frame::BesideTheDictionary) {
        if (indentOf(line) == _indent) {
            return startEntry(line);
        }
        if (_entry.any) {
            if (!feedTo(line.at)) {
                return false;
            }
            // Where the layout changed (a pasted block, a part indented anew): a key line the
            // XML reads as an entry's key, the lines before it standing as the layout has them,
            // no further in than the entry before's key line; or, where the XML broke in the
            // entry before, one at that entry's own indentation, every line of it standing at
            // it or further in.
            const std::string_view indent = indentOf(line);
            const bool newEntry = _stream->broken()
                                      ? indent == _entry.keyIndent && _entry.linesInLine
                                      : _reading.atEntryLevel() && _reading.laidOutSoFar() &&
                                            !furtherIn(indent, _entry.keyIndent);
            if (newEntry) {
                return startEntry(line);
            }
        }
    }
    if (!_entry.any) {
        outsideLine(line);
        return true;
    }
    return takeInEntry(line);
}

bool PlistXmlLineRead::valueOfTheEntry(const ScannedLine& line) {
    // A <dict> line where the entry's key line stands, its value awaited, is the entry's own.
    if (!_entry.any || line.frameTagCount != 1 || line.frameTags[0] != plist::FrameTag::DictStart ||
        indentOf(line) != _entry.keyIndent || !feedTo(line.at)) {
        return false;
    }
    return _reading.awaitsTheValue();
}

bool PlistXmlLineRead::takeInEntry(const ScannedLine& line) {
    const bool cut = line.endsIn == Section::Tag && line.next == _document.size();
    if (cut) {
        // The file ends inside a tag on a line of its own: what it begins is lost.
        if (!feedTo(line.at)) {
            return false;
        }
        if (_reading.atEntryLevel()) {
            if (!passOver(line)) {
                return false;
            }
            if (line.endTagFirst) {
                _dropped->readPastDescribedBy([&] {
                    return "line " + std::to_string(line.number) +
                           ": the file ends inside an end tag, outside every entry";
                });
            } else {
                _dropped->addDescribedBy([&] {
                    return "line " + std::to_string(line.number) + ": the file ends inside " +
                           shownAt(line.at + line.indent) + ", outside every entry; it is left out";
                });
            }
            return true;
        }
    }
    if (line.loneEndTag || line.opensSection) {
        if (!feedTo(line.at)) {
            return false;
        }
        if (_reading.atEntryLevel()) {
            // Between this entry's value and the next entry: an end tag alone on its line, a
            // comment or an instruction stands outside every entry, and is passed over.
            if (!passOver(line)) {
                return false;
            }
            _entry.passingOver = line.endsIn != Section::None;
            if (line.content) {
                _dropped->addDescribedBy([&] {
                    return "line " + std::to_string(line.number) + ": skipped " + shownAt(line.contentAt) +
                           ", outside every entry";
                });
            } else if (line.loneEndTag) {
                _dropped->readPastDescribedBy([&] {
                    return "line " + std::to_string(line.number) +
                           ": an end tag alone on its line, outside every entry";
                });
            }
            return true;
        }
    }
    if (line.at + line.indent < line.end && !indentOf(line).starts_with(_entry.keyIndent)) {
        _entry.linesInLine = false;  // a line further out than the entry's key line
    }
    _entry.lastLine = line.number;
    return countLine(line);
}

bool PlistXmlLineRead::countLine(const ScannedLine& line) {
    if (indentOf(line) != _entry.keyIndent) {
        return true;
    }
    // An element misspelt at its start is what its end tag says it is. A value counts where
    // it ends on its line: a container's start line typed twice is no second value.
    const ScannedLine::First what = line.first == ScannedLine::First::Other ? line.firstEnd : line.first;
    _entry.valueLines +=
        what == ScannedLine::First::Value && (line.firstEmpty || line.firstEnd == ScannedLine::First::Value) ? 1 : 0;
    if (what == ScannedLine::First::Key && !line.keyLine && line.number != _entry.firstLine) {
        // A key the XML cannot read as one breaks it there, or where it broke before.
        if (!feedTo(line.at)) {
            return false;
        }
        if (_stream->broken()) {
            ++_entry.brokenKeyLines;
        } else {
            _entry.lastBrokenKeyLine = line.number;
        }
    }
    return true;
}

bool PlistXmlLineRead::startEntry(const ScannedLine& line) {
    if (_entriesBegun && line.at <= _lastEntryAt) {
        // Each entry is read from a line past the last one's: a read that came back to a line
        // it read would never end.
        _failure = "line " + std::to_string(line.number) + ": the read did not move past the entry before";
        return false;
    }
    _lastEntryAt = line.at;
    if (_entry.any && !endEntry(line.at)) {
        return false;
    }
    endOutside();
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
    _entry = Entry{};
    _entry.any = true;
    _entry.at = line.at;
    _entry.firstLine = line.number;
    _entry.lastLine = line.number;
    _entry.keyIndent = indentOf(line);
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
    return true;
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
    _reading.endEntry(outcome, _entry.lastLine, false, &ignored, &why, &_outOfMemory);
    _failure = why.empty() ? _stream->message() : why;
    return true;
}

bool PlistXmlLineRead::endEntry(size_t nextAt) {
    const size_t end = nextAt == std::string_view::npos ? _document.size() : nextAt;
    XmlStream::Outcome outcome = XmlStream::Outcome::Malformed;
    if (!_stream->stopped() && !_stream->broken()) {
        outcome = _stream->feed(end - _entry.at, false, true);
    } else if (_stream->stopped()) {
        outcome = XmlStream::Outcome::Stopped;
    }
    plist::XmlReading::EntryRead read;
    if (!_reading.endEntry(outcome, _entry.lastLine, nextAt != std::string_view::npos, &read, &_failure,
                           &_outOfMemory)) {
        return false;
    }
    Entry entry = std::exchange(_entry, Entry{});
    const std::optional<XmlStream::Break>& broken = _stream->broken();
    if (broken && !broken->elementsLeftOpen && broken->line == entry.lastBrokenKeyLine) {
        ++entry.brokenKeyLines;  // the XML broke on that key's line
    }
    const KeyAlone keyAlone = std::exchange(_keyAlone, KeyAlone{});
    if (keyAlone.any && keyAlone.key == read.firstKey) {
        // The key line before was this one typed twice: it costs nothing.
        _dropped->forget(keyAlone.from, keyAlone.to);
        _dropped->readPastDescribedBy([&] {
            return "line " + std::to_string(keyAlone.line) + ": the key \"" + plist::shownText(keyAlone.key) +
                   "\" typed twice";
        });
    }
    const plist::DropLog::Mark after = _dropped->mark();
    if (!read.kept && _wholeBreakLine >= entry.firstLine && _wholeBreakLine <= entry.lastLine) {
        _wholeBreakTold = true;  // the entry left out says where its XML broke
    }
    if (read.kept) {
        _keeping = read.keeping;
        auto [at, added] = _entries.try_emplace(std::move(read.key), std::move(read.value));
        if (!added) {
            at->second = std::move(read.value);
            _dropped->addDescribedBy(
                [&key = at->first] { return "key \"" + plist::shownText(key) + "\": " + plist::kRepeatedKey; });
        }
        if (read.closedEnds) {
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(entry.lastLine) +
                       ": the entry ends without the end tags of what it holds, where its lines end";
            });
        }
        return true;
    }
    if (read.countedAlready) {
        _keeping = read.keeping;  // it gave back what it took as it failed
        if (read.keyAlone) {
            _keyAlone = KeyAlone{true, read.firstKey, entry.dropped, after, entry.firstLine};
        }
        return true;
    }
    // Left out whole, counted as the entries and values its lines hold, once described.
    std::string why = read.why;
    if (why.empty() && entry.dropped.named < _dropped->named.size()) {
        why = _dropped->named[entry.dropped.named];
    }
    _keeping = entry.kept;
    _dropped->rollBackTo(entry.dropped);
    _dropped->addDescribedBy([&] {
        return (why.empty() ? std::string() : why + "; ") + linesShown(entry.firstLine, entry.lastLine) + " left out";
    });
    _dropped->count += std::max({read.count, entry.valueLines, read.keys + entry.brokenKeyLines}) - 1;
    return true;
}

void PlistXmlLineRead::frameLine(const ScannedLine& line) {
    // The lines around the entries, in their order: <plist>, <dict>, the entries, </dict>,
    // </plist>. What stands out of that order is read past, and said.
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
                    inOrder = inOrder && !_entriesBegun;
                }
                break;
            case plist::FrameTag::DictEnd:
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
    if (!_outside.any) {
        _outside = Outside{true, line.number, line.number, false, 0, 0, 0};
    }
    _outside.lastLine = line.number;
    if (!furtherIn(indentOf(line), _indent)) {
        _outside.keys += line.keys;  // not those of a value's lines, further in than the entries
    }
    // A <dict> line where the entries or their values stand is a value, not the frame's.
    const bool content = line.content || (line.frameOnly && line.startsIn == Section::None);
    if (content && !_outside.content) {
        _outside.content = true;
        _outside.contentLine = line.number;
        _outside.contentAt = line.content ? line.contentAt : line.at + line.indent;
    }
}

void PlistXmlLineRead::endOutside() {
    const Outside outside = std::exchange(_outside, Outside{});
    if (!outside.any || !outside.content) {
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

}  // namespace host
