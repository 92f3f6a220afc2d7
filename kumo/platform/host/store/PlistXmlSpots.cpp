#include "kumo/platform/host/store/PlistXmlReading.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace host::plist {

bool XmlReading::besideTheDictionary(Open& plist, const char* name, bool key, Kind kind) {
    if (plist.holdsValue || kind == Kind::Other) {
        noteOutOfPlace();
    }
    if (kind == Kind::Other) {
        _keyBesideTheDictionary = key;
        skipStrayElement(name, strayWhat(name, kind));
        return true;
    }
    const bool entryOutside = std::exchange(_keyBesideTheDictionary, false);
    if (!plist.holdsValue) {
        _firstValue = {kind, _stream->line(), std::move(_firstValue.failure)};
        return false;
    }
    if (kind == Kind::Dict && !(_result && _result->asDictionary() != nullptr)) {
        // The value before it was no dictionary: it is the spot.
        leaveOutTheValueBesideTheDictionary();
        plist.holdsValue = false;
        _firstValue = {kind, _stream->line(), {}};
        return false;
    }
    if (entryOutside) {
        _skipping = 1;
        return true;
    }
    skipStrayElement(name, "a value other than the dictionary");
    return true;
}

void XmlReading::leaveOutTheValueBesideTheDictionary() {
    _dropped->addDescribedBy([&] {
        return "line " + std::to_string(_firstValue.line) + ": skipped <" + nameOf(_firstValue.kind) +
               ">, a value other than the dictionary, beside the value of <plist>";
    });
    _result.reset();
}

std::string XmlReading::spot() const {
    const Open& container = _open.back();
    if (container.kind == Kind::Plist) {
        return "beside the value of <plist>";
    }
    if (container.kind == Kind::Array) {
        return "between the items of an <array>";
    }
    switch (container.entry) {
        case Open::Entry::HasKey:
            return "between the key \"" + shownText(container.key) + "\" and its value";
        case Open::Entry::KeyLeftOut: return "between a key left out and its value";
        case Open::Entry::NeedsKey: break;
    }
    return "between the entries of a <dict>";
}

void XmlReading::skipStrayElement(const char* name, const char* what) {
    if (_open.size() <= 2 && atTopBoundary()) {
        // A spot of its own between entries.
        beginUnit(false, !Element{name, isKey(name), valueKind(name)}.structural());
    }
    _dropped->addDescribedBy([&] { return skippedElement(spotLine(), strayTextBefore() + tag(name), what); });
    _stray = {};
    _skipping = 1;
}

std::string XmlReading::skippedElement(uint64_t line, const std::string& shown, const char* what) const {
    return "line " + std::to_string(line) + ": skipped " + shown + ", " + what + ", " + spot();
}

void XmlReading::holdInValuePlace(const char* name, const char* what) {
    if (_inValuePlace.any) {
        countInValuePlaceAsSpot();
    }
    _inValuePlace.any = true;
    _inValuePlace.what = what;
    if (_dropped->describes()) {
        _inValuePlace.line = spotLine();
        _inValuePlace.shown = strayTextBefore() + tag(name);
    }
    _stray = {};
    _skipping = 1;
}

void XmlReading::countInValuePlaceAsSpot() {
    _dropped->addDescribedBy(
        [&] { return skippedElement(_inValuePlace.line, _inValuePlace.shown, _inValuePlace.what); });
    _inValuePlace = {};
}

void XmlReading::leaveOutKeyWithoutValue(const char* before, bool keyFollows) {
    Open& dictionary = _open.back();
    undoEntry(dictionary);
    const bool outOfPlaceHere = !_outOfPlace.any;
    noteOutOfPlace();
    if (keyFollows && !_inValuePlace.any && !_stray.any) {
        _keyWithoutValue = {true, dictionary.key, _dropped->mark(), outOfPlaceHere && _outOfPlace.any, _unit};
    }
    _dropped->addDescribedBy([&] {
        std::string why;
        if (_inValuePlace.any && !_inValuePlace.shown.empty()) {
            why = "line " + std::to_string(_inValuePlace.line) + ": " + _inValuePlace.shown + ", " +
                  _inValuePlace.what + ", where its value belongs";
        } else if (_stray.any) {
            why = "line " + std::to_string(spotLine()) + ": " + strayTextShown() + " where its value belongs";
        } else {
            why = "line " + std::to_string(_stream->line()) + ": no value before " + before;
        }
        return "key \"" + shownText(dictionary.key) + "\": " + why;
    });
    _inValuePlace = {};
    _stray = {};
    dictionary.key.clear();
    dictionary.entry = Open::Entry::NeedsKey;
}

void XmlReading::strayText(std::string_view text) {
    if (!_stray.any) {
        _stray.any = true;
        _stray.line = _dropped->describes() ? _stream->line() : 0;
        text = trimmed(text);  // blank text before it is no part of it
    }
    for (const char c : text) {
        if (_stray.shown.size() >= kShownBytes + 4) {
            // Held past what is shown by a character's length, as a cut needs.
            if (!isXmlSpace(c)) {
                _stray.more = true;
                break;
            }
            continue;
        }
        if (!isXmlSpace(c)) {
            _stray.shown.push_back(c);
        } else if (!_stray.shown.empty() && _stray.shown.back() != ' ') {
            _stray.shown.push_back(' ');  // one line of log, however the text runs
        }
    }
}

void XmlReading::skipStrayText() {
    _dropped->addDescribedBy(
        [&] { return "line " + std::to_string(_stray.line) + ": skipped " + strayTextShown() + " " + spot(); });
    _stray = {};
}

std::string XmlReading::strayTextShown() const {
    std::string_view shown = _stray.shown;
    while (!_stray.more && !shown.empty() && shown.back() == ' ') {
        shown.remove_suffix(1);
    }
    return "the text \"" + shownText(shown, _stray.more) + "\"";
}

}  // namespace host::plist
