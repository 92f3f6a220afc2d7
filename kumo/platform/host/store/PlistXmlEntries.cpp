#include "kumo/platform/host/store/PlistXmlReading.h"

#include "kumo/platform/host/store/PlistXmlMarkup.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace host::plist {

// Where a segment read afresh starts: the root and the saved state's dictionary stand open.
// (An entity declared nowhere breaks the XML there, and costs the entry that holds it all the
// same, as the break does.)
constexpr std::string_view kResumeInTheDictionary = "<plist><dict>";

bool XmlReading::atTopBoundary() const {
    return _skipping == 0 && !_stray.any && !_inValuePlace.any &&
           (_open.size() < 2 || (_open.size() == 2 && _open[1].entry == Open::Entry::NeedsKey));
}

void XmlReading::beginUnit(bool entry, bool content, bool atElement) {
    if (!_watchLayout) {
        return;  // read again, watched, should the XML break
    }
    if (!entry && _unit.entry) {
        _lastEntry = _unit;  // the entry stays the last one, past the spots after it
    }
    if (entry) {
        if (!keepsDeliveries()) {
            _delivered.clear();
            _displaced.clear();
        }
        _lastEntryHoldsKeys = false;
    }
    _unit = unitHere(atElement);
    _unit.entry = entry;
    _unit.content = content;
}

void XmlReading::noteOutOfPlace() {
    if (_watchLayout && !_outOfPlace.any && !_layout.laidOut()) {
        _outOfPlace = _unit.any ? _unit : unitHere(false);
        _outOfPlaceAfterTheDictionary = _result && _result->asDictionary() != nullptr;
    }
}

XmlReading::Unit XmlReading::unitHere(bool atElement) {
    Unit unit;
    unit.any = true;
    unit.at = {_base, atElement && _layout.wantsPlaces() ? _place.offset : _stream->offset()};
    unit.dropped = _dropped->mark();
    unit.kept = _keeping;
    unit.delivered = _delivered.size();
    unit.beganLine = atElement && _place.beginsLine;
    unit.indent = _place.indent;
    return unit;
}

void XmlReading::noteFirstFault(bool ownLine, bool entryLine) {
    if (_firstFault.any) {
        return;
    }
    const bool here = !_unit.any || (ownLine && atTopBoundary());
    _firstFault.unit = here ? unitHere(true) : _unit;
    _firstFault.heldValue = _result.has_value() || dictionaryOpen();
    const Unit& unit = _firstFault.unit;
    size_t at = unit.at.base + _stream->documentOffset(unit.at.at);
    if (unit.beganLine) {
        at -= std::min<size_t>(unit.indent, at - unit.at.base);
    }
    _firstFault.resume = Resume{at, lineOf(unit.at), unit.beganLine, here && entryLine};
    _firstFault.any = true;
}

XmlReading::Answer XmlReading::readAgainFromTheFirstFault() {
    const FirstFault fault = _firstFault;
    _firstFault = {};
    _layoutActs = true;
    if (!fault.heldValue) {
        _result.reset();  // what <plist> came to hold since is read again
        _open.resize(std::min<size_t>(_open.size(), 1));
    } else if (_result && _result->asDictionary() != nullptr) {
        reopenTheDictionary();  // it closed early
    }
    if (dictionaryOpen()) {
        _open.resize(2);
        takeBack(fault.unit);
    } else {
        _keeping = fault.unit.kept;
        _dropped->rollBackTo(fault.unit.dropped);
    }
    _delivered.clear();
    _displaced.clear();
    _unit = {};
    _outOfPlace = {};
    _resume = fault.resume;
    return Answer::ReadOn;
}

void XmlReading::reopenTheDictionary() {
    _open.resize(std::min<size_t>(_open.size(), 1));
    if (_open.empty()) {
        push(Kind::Plist, 0);
    }
    _open[0].holdsValue = true;
    push(Kind::Dict, 0);
    _open[1].value = std::move(*_result);
    _result.reset();
}

std::pair<PlistValue::Dictionary::iterator, bool> XmlReading::deliverEntry(std::string&& key, PlistValue&& value) {
    PlistValue::Dictionary& entries = *_open[1].value.asDictionary();
    // Neither is moved from where the key is there already.
    const auto [at, added] = entries.try_emplace(std::move(key), std::move(value));
    if (!added) {
        _displaced.emplace_back(_delivered.size(), std::move(at->second));
        at->second = std::move(value);
    }
    _delivered.push_back(at);
    return {at, added};
}

void XmlReading::takeBack(const Unit& unit) {
    while (_delivered.size() > unit.delivered) {
        const auto at = _delivered.back();
        if (!_displaced.empty() && _displaced.back().first == _delivered.size() - 1) {
            at->second = std::move(_displaced.back().second);
            _displaced.pop_back();
        } else {
            _open[1].value.asDictionary()->erase(at);
        }
        _delivered.pop_back();
    }
    _keeping = unit.kept;
    _dropped->rollBackTo(unit.dropped);
}

std::string XmlReading::unitShown(const Unit& unit) const {
    if (!dictionaryOpen()) {
        return {};
    }
    const Open& dictionary = _open[1];
    if (dictionary.entry != Open::Entry::NeedsKey && !dictionary.key.empty()) {
        return "key \"" + shownText(dictionary.key) + "\": ";
    }
    if (_open.size() > 2 && _open[2].kind == Kind::Key && !_text.empty()) {
        return "key \"" + shownText(_text) + "\": ";
    }
    if (_delivered.size() > unit.delivered) {
        return "key \"" + shownText(_delivered[unit.delivered]->first) + "\": ";
    }
    return {};
}

template <typename Describe>
void XmlReading::beginDoubt(uint64_t line, Describe describe) {
    _doubting = true;
    _doubt = {};
    _doubt.unit = _unit;
    _doubt.line = line;
    _doubt.content = _unit.any ? _unit.content : true;
    if (_dropped->describes() || (!_doubt.content && _dropped->readPast.size() < DropLog::kMostReadPastNamed)) {
        _doubt.shown = unitShown(_unit) + describe();
    }
    if (_unit.any) {
        takeBack(_unit);
    }
    _unit = {};
    // The read stands in the dictionary again, between entries, as before the unit.
    if (dictionaryOpen()) {
        _open.resize(2);
        _open[1].entry = Open::Entry::NeedsKey;
        _open[1].key.clear();
    } else if (!_open.empty()) {
        _open.resize(1);
    }
    forgetWhatWasUnderWay();
}

void XmlReading::forgetWhatWasUnderWay() {
    _skipping = 0;
    _stray = {};
    _inValuePlace = {};
    _keyWithoutValue = {};
    _keyBesideTheDictionary = false;
    releaseText();
}

void XmlReading::endDoubt(std::optional<uint64_t> nextLine) {
    _doubting = false;
    const auto described = [&] {
        const uint64_t from = _doubt.unit.any ? lineOf(_doubt.unit.at) : _doubt.line;
        std::string text = _doubt.shown + "; ";
        if (!_doubt.key.empty() && !text.starts_with("key \"")) {
            text = "key \"" + shownText(_doubt.key) + "\": " + text;
        }
        if (!nextLine) {
            return text + "nothing from line " + std::to_string(from) + " on is read";
        }
        const uint64_t to = std::max(from, *nextLine - 1);
        const bool one = to == from;
        const std::string lines =
            one ? "line " + std::to_string(from) : "lines " + std::to_string(from) + " to " + std::to_string(to);
        return text + lines +
               (_doubt.content ? (one ? " is left out" : " are left out")
                               : (one ? " holds no entry and is read past" : " hold no entry and are read past"));
    };
    if (_doubt.content) {
        _dropped->addDescribedBy(described);
    } else {
        _dropped->readPastDescribedBy(described);
    }
}

void XmlReading::disagreeAtStart(const Element& element, const PlistXmlLayout::Start& seen,
                                 XmlStream::LinePlace place) {
    const bool entryLine = seen.entryLine && element.key;
    if (entryLine && !_unit.any) {
        readOnFromEntryLine(element, seen, place);  // nothing under way is in doubt
        return;
    }
    if (entryLine && wholeButForItsEnds()) {
        // The entry before lacks only the end tags of what it holds: it is kept whole.
        _dropped->readPastDescribedBy([&] {
            return "line " + std::to_string(_stream->line()) + ": the entry before ends without its end tags";
        });
        closeTheUnit();
        readOnFromEntryLine(element, seen, place);
        return;
    }
    if (!entryLine && atTopBoundary() &&
        (seen.fault == PlistXmlLayout::Fault::FurtherOutReadInTheDictionary || !_unit.any)) {
        // Lines out of place between entries are a unit of their own: the entry before
        // them ended whole.
        beginUnit(false, !element.structural());
    }
    const uint64_t line = _stream->line();
    beginDoubt(line, [&] { return faultAt(line, tag(element.name), seen.fault); });
    _doubt.keyOpen = element.key && !entryLine;  // a key out of place: named by its text
    if (entryLine) {
        endDoubt(line);
        readOnFromEntryLine(element, seen, place);
    }
}

std::string XmlReading::faultAt(uint64_t line, const std::string& shown, PlistXmlLayout::Fault fault) const {
    return "line " + std::to_string(line) + ": " + shown + " " + PlistXmlLayout::describe(fault);
}

void XmlReading::disagreeAtEnd(PlistXmlLayout::Fault fault) {
    const size_t at = _base + _stream->documentOffset(_stream->offset());
    if (onlyEndTags(_document.substr(at))) {
        readPastBeforeOnlyEndTags(faultAt(_stream->line(), "an end tag", fault));
        _closeAll = _openElements;
        _endsHere = true;
        _stream->stop();
        return;
    }
    --_openElements;
    if (atTopBoundary() && loneEndTagLineAt(_document, at)) {
        beginUnit(false, false);  // a line of an end tag alone, between entries, holds nothing
    }
    const uint64_t line = _stream->line();
    beginDoubt(line, [&] { return faultAt(line, "an end tag", fault); });
}

bool XmlReading::wholeButForItsEnds() const {
    if (_skipping > 0 || _stray.any || _inValuePlace.any || !dictionaryOpen() || _open.size() < 3) {
        return false;
    }
    // Each container between entries or items; one that holds another open, in its entry.
    for (size_t i = 2; i < _open.size(); ++i) {
        const bool innermost = i + 1 == _open.size();
        const Open& open = _open[i];
        if (!(open.kind == Kind::Array ||
              (open.kind == Kind::Dict &&
               open.entry == (innermost ? Open::Entry::NeedsKey : Open::Entry::HasKey)))) {
            return false;
        }
    }
    return true;
}

void XmlReading::closeTheUnit() {
    while (_open.size() > 2 && _fatal.empty()) {
        end();
    }
}

void XmlReading::startWhileInDoubt(const Element& element, const PlistXmlLayout::Start& seen,
                                   XmlStream::LinePlace place) {
    if (seen.entryLine && element.key) {
        endDoubt(_stream->line());
        readOnFromEntryLine(element, seen, place);
        return;
    }
    if (!_doubt.content && !element.structural()) {
        _doubt.content = true;
    }
}

void XmlReading::readOnFromEntryLine(const Element& element, const PlistXmlLayout::Start& seen,
                                     XmlStream::LinePlace place) {
    if (seen.entryLevel && dictionaryOpen()) {
        start(element.name, element.key, element.kind);
        return;
    }
    const uint64_t offset = _stream->offset();
    const size_t at = _base + _stream->documentOffset(offset - std::min<uint64_t>(place.indent, offset));
    if (at <= _base) {
        // A segment's first line is read as an entry's: this cannot be. Pass over what
        // follows, as in a doubt that costs nothing more.
        _doubting = true;
        _doubt = {};
        _doubt.content = false;
        return;
    }
    _resume = Resume{at, _stream->line(), true, true};
    _stream->stop();
}

void XmlReading::endWhileInDoubt(PlistXmlLayout::Fault fault, bool dictionaryWasOpen) {
    _doubt.keyOpen = false;
    // The dictionary's own end, lined up with its start, ends the doubt; the read closes it.
    if (dictionaryWasOpen && !_layout.dictionaryOpen() && fault == PlistXmlLayout::Fault::None &&
        dictionaryOpen()) {
        endDoubt(_stream->line());
        end();
    }
}

bool XmlReading::readAfresh(XmlStream::Outcome* outcome) {
    const Resume resume = *_resume;
    _resume.reset();
    if (!_asRead) {
        _writtenBefore += writtenTextSize(_document.substr(_base, resume.at - _base));
    }
    _base = resume.at;
    if (!_stream->restart(resume.line - 1)) {
        *outcome = XmlStream::Outcome::OutOfMemory;
        return false;
    }
    bind(false);
    standInTheDictionary(resume);
    const std::string_view segment = _document.substr(_base);
    *outcome = _stream->read(segment, kResumeInTheDictionary, _asRead ? segment.size() : _written - _writtenBefore,
                             resume.lineStart);
    return true;
}

void XmlReading::standInTheDictionary(const Resume& resume) {
    forgetWhatWasUnderWay();
    if (_open.empty()) {
        push(Kind::Plist, 0);
    }
    if (!dictionaryOpen()) {
        _open.resize(1);
        if (_result) {
            leaveOutTheValueBesideTheDictionary();
        }
        if (resume.entryLine) {
            // Its <dict> line gone (read again from elsewhere, the doubt there says why).
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(resume.line) +
                       ": the entries from here on read as the saved state's, no <dict> of it open before them";
            });
        }
        push(Kind::Dict, 0);
        _open[1].value = PlistValue(PlistValue::Dictionary{});
        _keeping.take(1, 0);
    }
    _open.resize(2);
    _open[0].holdsValue = true;
    _open[1].entry = Open::Entry::NeedsKey;
    _open[1].key.clear();
    _openElements = 2;
    _synthetic = 2;
    _layout.resumeInTheDictionary();
}

XmlReading::Answer XmlReading::afterBreak() {
    const XmlStream::Break& broken = *_stream->broken();
    const std::string where = "line " + std::to_string(broken.line) + ": malformed XML: " + broken.what;
    const size_t brokenAt = _base + _stream->documentOffset(broken.offset);
    const size_t markupAt = markupStartAt(_document, brokenAt);
    const bool laidOut = _layout.laidOut() && _everyElementOnItsLine;
    if (laidOut && !_layoutActs && _firstFault.any) {
        return readAgainFromTheFirstFault();
    }
    if (!laidOut && _outOfPlace.any && !_outOfPlaceAfterTheDictionary && _result &&
        _result->asDictionary() != nullptr) {
        // The dictionary ended after something in it or before it was read out of place:
        // it may have ended early, and what follows be its own.
        reopenTheDictionary();
    }
    if (_result && _result->asDictionary() != nullptr) {
        // After the saved state's dictionary: what follows is lost, unless only end tags,
        // with the spot under way there.
        uint64_t from = broken.line;
        if (!atTopBoundary() && _unit.any) {
            _dropped->rollBackTo(_unit.dropped);
            from = lineOf(_unit.at);
        } else if (onlyEndTags(_document.substr(markupAt))) {
            readPastBeforeOnlyEndTags(where);
            return Answer::Keep;
        }
        ++_dropped->count;
        _dropped->broken = where + "; nothing from line " + std::to_string(from) + " on is read";
        return Answer::Keep;
    }
    if (!dictionaryOpen()) {
        return Answer::Refuse;
    }
    if (!laidOut) {
        return breakWithoutLayout(broken, where, markupAt);
    }
    _layoutActs = true;
    if (_doubting) {
        if (!_doubt.shown.empty()) {
            _doubt.shown += ", and then " + where;
        }
    } else if (onlyEndTags(_document.substr(markupAt)) &&
               (atTopBoundary() || (completeEndTagAt(_document, markupAt) && wholeButForItsEnds()))) {
        // Only end tags missing or out of place at the end: nothing is lost.
        closeTheUnit();
        readPastBeforeOnlyEndTags(where);
        return keepsAny() ? Answer::Keep : Answer::Refuse;
    } else {
        if (atTopBoundary()) {
            // Between entries: the entry before ended whole. A line of an end tag alone
            // holds nothing; else what stands there is a spot of its own.
            beginUnit(false, !loneEndTagLineAt(_document, markupAt), false);
        }
        beginDoubt(broken.line, [&] { return where; });
    }
    // On at the next entry's line after the one the XML broke on.
    const size_t from = nextLineStart(_document, brokenAt);
    std::optional<EntryLine> next;
    if (from != std::string_view::npos) {
        next = nextEntryLine(_document, from, broken.line + 1, _layout.entryIndent(), markupAt);
    }
    // With no entry after it, the lines up to the break hold what is left out; after the
    // break, no more than end tags and what no entry holds.
    endDoubt(next ? next->line : broken.line + 1);
    if (!next) {
        return keepsAny() ? Answer::Keep : Answer::Refuse;
    }
    _resume = Resume{next->at, next->line, true, true};
    return Answer::ReadOn;
}

XmlReading::Answer XmlReading::breakWithoutLayout(const XmlStream::Break& broken, const std::string& where,
                                            size_t markupAt) {
    const bool endTagsOnly = onlyEndTags(_document.substr(markupAt));
    std::optional<Unit> lostFrom;
    const auto earliest = [&lostFrom](const Unit& unit) {
        if (!lostFrom || unit.at.at < lostFrom->at.at) {
            lostFrom = unit;
        }
    };
    if (_outOfPlace.any) {
        earliest(_outOfPlace);
    }
    if (!atTopBoundary() && _unit.any) {
        earliest(_unit);
    }
    if (lastEntry().any && !_open[1].value.asDictionary()->empty()) {
        const std::string_view closes = endTagNameAt(_document, markupAt);
        if ((!closes.empty() && !isOpen(closes)) || (endTagsOnly && _lastEntryHoldsKeys)) {
            earliest(lastEntry());
        }
    }
    if (!lostFrom && atTopBoundary() && endTagsOnly) {
        readPastBeforeOnlyEndTags(where);
        return keepsAny() ? Answer::Keep : Answer::Refuse;
    }
    uint64_t from = broken.line;
    if (lostFrom) {
        takeBack(*lostFrom);
        from = lineOf(lostFrom->at);
    }
    if (!keepsAny()) {
        return Answer::Refuse;
    }
    ++_dropped->count;
    _dropped->broken = where + "; nothing from line " + std::to_string(from) + " on is read";
    return Answer::Keep;
}

void XmlReading::readPastBeforeOnlyEndTags(const std::string& where) {
    _dropped->readPastDescribedBy([&] { return where + ", after the last entry, before nothing but end tags"; });
}

bool XmlReading::isOpen(std::string_view name) const {
    return std::any_of(_open.begin(), _open.end(), [name](const Open& open) { return nameOf(open.kind) == name; });
}

void XmlReading::forgiveKeyTypedTwice(const std::string& key) {
    if (key == _keyWithoutValue.key) {
        const DropLog::Mark before = _keyWithoutValue.dropped;
        _dropped->rollBackTo(before);
        Open& dictionary = _open.back();
        dictionary.droppedBeforeEntry = before;
        if (_open.size() == 2 && _keyWithoutValue.unit.any) {
            // The entry's lines begin at the first key line.
            _unit.at = _keyWithoutValue.unit.at;
            _unit.beganLine = _keyWithoutValue.unit.beganLine;
            _unit.indent = _keyWithoutValue.unit.indent;
            _unit.dropped = before;
        }
        if (_keyWithoutValue.outOfPlace) {
            _outOfPlace = {};
        }
        _dropped->readPastDescribedBy([&] {
            return "line " + std::to_string(_stream->line()) + ": the key \"" + shownText(key) +
                   "\" typed twice";
        });
    }
    _keyWithoutValue = {};
}

uint64_t XmlReading::lineOf(const Place& place) {
    size_t at = place.base;
    at += _asRead ? static_cast<size_t>(std::min<uint64_t>(place.at, _document.size() - place.base))
                  : XmlStream::offsetInDocument(_document.substr(place.base), place.at);
    if (at < _linesCountedTo) {
        _linesCountedTo = 0;
        _linesCounted = 1;
    }
    _linesCounted += lineAt(_document.substr(_linesCountedTo), at - _linesCountedTo) - 1;
    // A line end split at `at` (CR before, LF after) is counted once, as the line ends.
    _linesCountedTo = at;
    return _linesBefore + _linesCounted;
}

}  // namespace host::plist
