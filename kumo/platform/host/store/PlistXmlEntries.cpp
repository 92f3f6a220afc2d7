// A read of one entry's lines of the saved state, alone: its elements as the XML reads them,
// each line inside its value judged by the layout, and what the lines gave at the end.

#include "kumo/platform/host/store/PlistXmlReading.h"

#include <algorithm>
#include <new>

namespace host::plist {

void XmlReading::beginEntry(const Keeping& keeping, bool entitiesReferred) {
    bind(entitiesReferred);  // the stream was made afresh for the entry
    _keeping = keeping;
    _open.clear();
    _openElements = 2;
    _skipping = 0;
    _keysSkippedCount = false;
    _keysAmongItemsAt = 0;
    _stray = {};
    _inValuePlace = {};
    releaseText();
    _short.reset();
    _real.reset();
    _data.reset();
    _result.reset();
    _fatal.clear();
    _softRefusal.clear();
    _rootRefusal.clear();
    _stop = Stop::No;
    _keyWithoutValue = {};
    _keyBesideTheDictionary = false;
    _valuesApartInTheEntry.clear();
    _keysWithoutValueInTheEntry.clear();
    _outOfPlaceInTheEntry.clear();
    _entryMode = true;
    _synthetic = 2;
    _tally = {};
    _layout.beginEntry();
    _layoutFault = PlistXmlLayout::Fault::None;
    _layoutFaultAt.clear();
    push(Kind::Plist, 0);
    _open[0].holdsValue = true;
    push(Kind::Dict, 0);
    _open[1].value = PlistValue(PlistValue::Dictionary{});
}

bool XmlReading::atEntryLevel() const {
    return _open.size() == 2 && _skipping == 0 && _open[1].entry == Open::Entry::NeedsKey && !_inValuePlace.any &&
           _fatal.empty() && _stop == Stop::No && !_stream->broken();
}

void XmlReading::judgeStart(const char* name, bool container) {
    bool apartFromItsLines = false;
    const PlistXmlLayout::Fault fault = _layout.start(_stream->linePlace(), container, &apartFromItsLines);
    if (apartFromItsLines && !isKey(name)) {
        // A value inside a container that stands where its other lines do not: an item moved
        // in, may be.
        _valuesApartInTheEntry.push_back(_stream->offset());
    }
    if (fault != PlistXmlLayout::Fault::None && _layoutFault == PlistXmlLayout::Fault::None) {
        _layoutFault = fault;
        _layoutFaultAt = "line " + std::to_string(_stream->line()) + ": " + tag(name) + " " +
                         PlistXmlLayout::describe(fault);
    }
}

void XmlReading::judgeEnd() {
    const PlistXmlLayout::Fault fault =
        _layout.end(_layout.judgesEnd() ? _stream->linePlace() : XmlStream::LinePlace{});
    if (fault != PlistXmlLayout::Fault::None && _layoutFault == PlistXmlLayout::Fault::None) {
        _layoutFault = fault;
        _layoutFaultAt = "line " + std::to_string(_stream->line()) + ": an end tag " + PlistXmlLayout::describe(fault);
    }
}

bool XmlReading::lacksOnlyItsEndTags() const {
    if (_skipping > 0 || _inValuePlace.any || _open.size() < 3 || !dictionaryOpen()) {
        return false;
    }
    // Each container between its entries or items; one that holds another open, in its entry.
    for (size_t i = 2; i < _open.size(); ++i) {
        const bool innermost = i + 1 == _open.size();
        const Open& open = _open[i];
        if (!(open.kind == Kind::Array ||
              (open.kind == Kind::Dict && open.entry == (innermost ? Open::Entry::NeedsKey : Open::Entry::HasKey)))) {
            return false;
        }
    }
    return true;
}

bool XmlReading::endEntry(XmlStream::Outcome outcome, uint64_t endLine, uint64_t nextLine, bool endShown,
                          EntryRead* entry,
                          std::string* error, bool* outOfMemory) {
    *outOfMemory = _stop == Stop::OutOfMemory || outcome == XmlStream::Outcome::OutOfMemory;
    const std::optional<XmlStream::Break>& broken = _stream->broken();
    if (outcome == XmlStream::Outcome::Stopped || outcome == XmlStream::Outcome::OutOfMemory ||
        outcome == XmlStream::Outcome::TooCostly || (outcome == XmlStream::Outcome::Malformed && !broken)) {
        if (!_fatal.empty()) {
            return failWith(error, _fatal);
        }
        if (outcome == XmlStream::Outcome::Stopped) {
            return failWith(error, "line " + std::to_string(_stopLine) + ": " +
                                       (_stop == Stop::OutOfMemory ? "no memory to read it" : "the read failed"));
        }
        return failWith(error, _stream->message());
    }
    if ((outcome == XmlStream::Outcome::Malformed && !broken->elementsLeftOpen) || _open.size() > 2) {
        // Its own lines broke, or left a container open: they are its own, edited, as a line
        // moved whole never breaks the XML.
        _valuesApartInTheEntry.clear();
        _keysWithoutValueInTheEntry.clear();
        _outOfPlaceInTheEntry.clear();
    }
    std::string why;
    try {
        if (outcome == XmlStream::Outcome::Malformed && !broken->elementsLeftOpen) {
            why = "line " + std::to_string(broken->line) + ": malformed XML: " + broken->what;
        } else {
            if (_stray.any) {
                skipStrayText();
            }
            if (_layoutFault != PlistXmlLayout::Fault::None) {
                why = _layoutFaultAt;
            } else if (_open.size() > 2) {
                if (endShown && lacksOnlyItsEndTags()) {
                    // Its lines end where the layout puts the end tags it lacks.
                    while (_open.size() > 2 && _fatal.empty()) {
                        --_openElements;
                        end();
                    }
                    entry->closedEnds = true;
                } else {
                    why = "line " + std::to_string(endLine) + ": its lines end before its value does";
                }
            }
            if (why.empty() && dictionaryOpen() && _open.size() == 2 && _open[1].entry == Open::Entry::HasKey) {
                leaveOutKeyWithoutValue("the next entry's line", false, nextLine);
            }
        }
    } catch (const std::bad_alloc&) {
        *outOfMemory = true;
        return failForWantOfMemory(error);
    }
    if (!_fatal.empty()) {
        return failWith(error, _fatal);
    }
    entry->keeping = _keeping;
    // The dictionary its lines read into: still open, or closed by an end tag on one of them.
    PlistValue::Dictionary* entries = dictionaryOpen()                            ? _open[1].value.asDictionary()
                                      : _result && _result->asDictionary() != nullptr ? _result->asDictionary()
                                                                                      : nullptr;
    entry->firstKey = _tally.key;
    if (why.empty() && entries != nullptr && _tally.keys == 1 && _tally.values == 1 && !_tally.lost &&
        entries->size() == 1) {
        entry->kept = true;
        entry->key = entries->begin()->first;
        entry->value = std::move(entries->begin()->second);
        return true;
    }
    entry->kept = false;
    entry->count = std::max<size_t>({1, _tally.keysInLine, _tally.valuesInLine});
    entry->keys = _tally.keysInLine;
    entry->countedAlready = why.empty() && _tally.lost && _tally.keys <= 1 && _tally.values <= 1;
    entry->keyAlone = entry->countedAlready && _tally.keys == 1 && _tally.values == 0 && !_tally.key.empty() &&
                      _tally.keyWithoutValue;
    if (!why.empty()) {
        entry->why = (_tally.key.empty() ? std::string() : "key \"" + shownText(_tally.key) + "\": ") + why;
    }
    return true;
}

}  // namespace host::plist
