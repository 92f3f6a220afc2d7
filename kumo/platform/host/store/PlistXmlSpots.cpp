// What a salvaging read makes of what stands where it does not belong: stray text and
// elements (spots), keys without values, values beside the saved state's dictionary, and a
// second value after an entry's own.

#include "kumo/platform/host/store/PlistXmlReading.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace host::plist {

bool XmlReading::salvagedAt(Open& parent, const char* name, bool key, Kind kind) {
    switch (parent.kind) {
        case Kind::Plist:
            return besideTheDictionary(parent, name, key, kind);
        case Kind::Array:
            if (kind == Kind::Other) {
                // No item may take another's index: an item that cannot be read costs the
                // entry that holds the array, as an unreadable value does.
                fail("<array> holds " + tag(name) + ", " + strayWhat(name, kind) + ", among its items", 1);
                if (key && !_entryMode) {
                    // Read as a whole, a key among an array's items is an entry of the dictionary
                    // the array's end tag moved past, as is each key after it among them.
                    ++_dropped->count;
                    _keysAmongItemsAt = _skipping - 1;
                }
                return true;
            }
            return false;
        case Kind::Dict:
            break;
        default:
            return false;  // inside a leaf: the entry fails
    }
    // In an item of an array, what moves an entry costs the entry holding the array.
    if (kind != Kind::Other && !key && parent.entry == Open::Entry::NeedsKey &&
        arrayHolding(_open.size() - 1) != 0) {
        noteValueApart(_stream->line(), _stream->offset());
        fail("<dict> holds " + tag(name) + " where a <key> belongs, in an item of an <array>", 1);
        return true;
    }
    if (key && parent.entry == Open::Entry::HasKey && (_inValuePlace.any || _stray.any) &&
        arrayHolding(_open.size() - 1) != 0) {
        fail("a <key> with no value, in an item of an <array>", 1);
        return true;
    }
    switch (parent.entry) {
        case Open::Entry::NeedsKey: {
            if (key) {
                return false;
            }
            const bool mayBeTheFrameTypedTwice = _top.dictTypedTwice;
            if (kind == Kind::Dict && frameTypedTwice(parent)) {
                return true;
            }
            if (kind != Kind::Other && !parent.delivered &&
                (kind != Kind::Dict || _top.dictTypedTwice == mayBeTheFrameTypedTwice || _stream->startTagEndsIt())) {
                noteValueApart(_stream->line(), _stream->offset());  // a second value is judged once read
            }
            if (kind != Kind::Other) {
                // A value where a key belongs: a value line typed twice, a key line deleted,
                // lines swapped, or a container's start tag lost in the entry before it.
                const size_t doubtsBefore = _entriesInDoubt.size();
                noteAnomaly(parent.delivered && &parent == &_open[1] ? _top.lastEntry : TopLevel::kNone);
                if (&parent == &_open[1] && !_entryMode) {
                    _top.firstValueOutOfPlace = std::min(_top.firstValueOutOfPlace, here());
                }
                if (parent.delivered) {
                    startSecondValue(parent, name, kind);
                    parent.doubtsBeforeSecond = doubtsBefore;
                    return true;
                }
            }
            if (kind != Kind::Other) {
                loseInsideTheEntry();  // a nested dictionary's key line lost: that value holds less
            }
            skipStrayElement(name, strayWhat(name, kind));
            if ((kind == Kind::Array || kind == Kind::Dict) && &parent == &_open[1] && !_entryMode) {
                // Each key among its items is an entry of the saved state, the array's start
                // tag moved up above it: counted. So is each key at a dictionary's own level,
                // its start tag moved up above the first entry.
                _keysAmongItemsAt = 1;
            }
            return true;
        }
        case Open::Entry::HasKey:
            if (key) {
                // The key before it has no value: that entry alone is left out (unless the
                // next key is the same, typed twice).
                leaveOutKeyWithoutValue("the next <key>", true);
                return false;
            }
            if (kind == Kind::Other) {
                holdInValuePlace(name, strayWhat(name, kind));
                return true;
            }
            if (_inValuePlace.any) {
                countInValuePlaceAsSpot();  // a value follows: the key pairs with it
            }
            return false;
        case Open::Entry::KeyLeftOut:
            if (key) {
                parent.entry = Open::Entry::NeedsKey;  // the key left out had no value
                return false;
            }
            if (foreignElement(name, kind)) {
                skipStrayElement(name, strayWhat(name, kind));
                return true;
            }
            return false;
    }
    return false;
}

bool XmlReading::frameTypedTwice(const Open& holder) {
    if (_entryMode) {
        return false;
    }
    // The saved state's <plist> before its value, or its dictionary before its first entry:
    // the same line typed twice. Its end tag, when it comes, goes with it.
    const bool plist = holder.kind == Kind::Plist;
    if (plist ? holder.holdsValue || _keyBesideTheDictionary || _firstValue.kind != Kind::Other
              : &holder != &_open[1] || holder.delivered || !holder.value.asDictionary()->empty() || _stray.any) {
        return false;
    }
    // Which it is the tags of the whole document tell: a read that knows reads it past, one
    // that does not notes where it stood (as a value where none belongs, it is a spot).
    if (!(plist ? _readsFramesTypedTwice.plists : _readsFramesTypedTwice.dicts)) {
        (plist ? _top.plistTypedTwice : _top.dictTypedTwice) = true;
        return false;
    }
    ++(plist ? _framesTypedTwice.plists : _framesTypedTwice.dicts);
    _dropped->readPastDescribedBy([&] {
        return "line " + std::to_string(_stream->line()) + ": " + (plist ? "<plist>" : "<dict>") + " typed twice";
    });
    return true;
}

bool XmlReading::besideTheDictionary(Open& plist, const char* name, bool key, Kind kind) {
    if (!key && kind == Kind::Other && std::strcmp(name, "plist") == 0 && frameTypedTwice(plist)) {
        return true;
    }
    if (plist.holdsValue || kind == Kind::Other) {
        noteAnomaly();
    }
    if ((key || kind != Kind::Other) && _result && _result->asDictionary() != nullptr && !_entryMode &&
        _top.besideAfterTheEnd == TopLevel::kNone) {
        // After the saved state's dictionary ended: that end may have come early.
        _top.besideAfterTheEnd = here();
        _top.besideAfterTheEndLine = _stream->line();
        _top.keyFirstBesideAfterTheEnd = key;
    } else if ((key || kind != Kind::Other) && std::exchange(_top.keyFirstBesideAfterTheEnd, false)) {
        _top.entryFirstBesideAfterTheEnd = !key;  // the second thing beside it: that key's value
    }
    if (kind == Kind::Other) {
        _keyBesideTheDictionary = key;
        _keysInPlist = _keysInPlist || (key && !_dictionaryTaken);
        skipStrayElement(name, strayWhat(name, kind));
        return true;
    }
    const bool entryOutside = std::exchange(_keyBesideTheDictionary, false);
    if (entryOutside && kind != Kind::Dict) {
        _skipping = 1;  // the value of a key typed beside the dictionary goes with it
        _keysAmongItemsAt = _entryMode ? 0 : 1;  // each key among its items is an entry
        return true;
    }
    if (!plist.holdsValue) {
        _firstValue = {kind, _stream->line(), std::move(_firstValue.failure)};
        return false;
    }
    if (kind == Kind::Dict && !(_result && _result->asDictionary() != nullptr)) {
        // The value before it was no dictionary: it is the spot.
        noteValueApart(_firstValue.line, 0);
        leaveOutTheValueBesideTheDictionary();
        plist.holdsValue = false;
        _firstValue = {kind, _stream->line(), {}};
        return false;
    }
    if (entryOutside) {
        // Each key it holds may be an entry of the saved state, whose end moved up above it.
        _skipping = 1;
        _keysAmongItemsAt = _entryMode ? 0 : 1;
        return true;
    }
    noteValueApart(_stream->line(), 0);
    skipStrayElement(name, "a value other than the dictionary");
    if (kind == Kind::Dict && !_entryMode && _result->asDictionary()->empty()) {
        // Each key it holds may be an entry of the saved state, read beside an empty
        // dictionary's line moved up above it.
        _keysAmongItemsAt = 1;
    }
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
        beginTopUnit(false);  // a spot of its own between entries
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

void XmlReading::leaveOutKeyWithoutValue(const char* before, bool keyFollows, uint64_t line) {
    Open& dictionary = _open.back();
    undoEntry(dictionary);
    // Nothing stood where its value belongs: the value after the next key may be this key's.
    const bool nothingInItsPlace = !_inValuePlace.any && !_stray.any;
    KeyTyped typed{true,
                   dictionary.key,
                   _dropped->mark(),
                   _tally.lost,
                   _top.firstAnomaly == TopLevel::kNone,
                   _unitStart,
                   _open.size() > 2 && _open[1].lostInside,
                   _top.firstKeyWithoutValueLine,
                   _keysWithoutValueInTheEntry.size()};
    if (nothingInItsPlace && !_entryMode && _top.firstKeyWithoutValueLine == 0) {
        _top.firstKeyWithoutValueLine = line != 0 ? line : _stream->line();
    }
    if (nothingInItsPlace && _entryMode) {
        // Its value may stand among an array's items, moved there whole.
        _keysWithoutValueInTheEntry.push_back(dictionary.keyOffset);
    }
    noteAnomaly();
    loseInsideTheEntry();
    if (_entryMode && _open.size() == 2) {
        _tally.lost = true;
    }
    if (keyFollows && nothingInItsPlace) {
        _keyWithoutValue = std::move(typed);
    }
    dictionary.nextAfterAKeyWithoutValue = keyFollows && nothingInItsPlace;
    if (_entryMode && _open.size() == 2 && nothingInItsPlace && (keyFollows || line != 0)) {
        _tally.keyWithoutValue = true;  // followed by the next key, or by the next entry's line
    }
    _dropped->addDescribedBy([&] {
        std::string why;
        if (_inValuePlace.any && !_inValuePlace.shown.empty()) {
            why = "line " + std::to_string(_inValuePlace.line) + ": " + _inValuePlace.shown + ", " +
                  _inValuePlace.what + ", where its value belongs";
        } else if (_stray.any) {
            why = "line " + std::to_string(spotLine()) + ": " + strayTextShown() + " where its value belongs";
        } else {
            why = "line " + std::to_string(line != 0 ? line : _stream->line()) + ": no value before " + before;
        }
        return "key \"" + shownText(dictionary.key) + "\": " + why;
    });
    _inValuePlace = {};
    _stray = {};
    dictionary.key.clear();
    dictionary.entry = Open::Entry::NeedsKey;
    dictionary.delivered = false;
}

bool XmlReading::forgiveKeyTypedTwice(const std::string& key) {
    const bool same = key == _keyWithoutValue.key;
    if (same) {
        const DropLog::Mark before = _keyWithoutValue.dropped;
        _dropped->rollBackTo(before);
        Open& dictionary = _open.back();
        dictionary.droppedBeforeEntry = before;
        dictionary.afterAKeyWithoutValue = false;
        _top.firstKeyWithoutValueLine = _keyWithoutValue.keyWithoutValueBefore;
        _keysWithoutValueInTheEntry.resize(
            std::min(_keysWithoutValueInTheEntry.size(), _keyWithoutValue.keysWithoutValueBefore));
        --_anomalies;
        if (_keyWithoutValue.firstAnomalyHere) {
            _top.firstAnomaly = TopLevel::kNone;
        }
        if (_open.size() > 2) {
            _open[1].lostInside = _keyWithoutValue.lostInsideBefore;
        }
        if (_open.size() == 2) {
            if (_entryMode) {
                --_tally.keys;
                --_tally.keysInLine;
                _tally.lost = _keyWithoutValue.lostBefore;
                _tally.keyWithoutValue = false;
            } else {
                // The entry's lines begin at the first key line; where no layout says where
                // entries are, a <dict> line lost between two keys alike reads as the same.
                _unitStart = _keyWithoutValue.unitStart;
                _top.lastEntry = _unitStart;
                _top.firstKeyTypedTwice = std::min(_top.firstKeyTypedTwice, _unitStart);
            }
        }
        _dropped->readPastDescribedBy([&] {
            return "line " + std::to_string(_stream->line()) + ": the key \"" + shownText(key) + "\" typed twice";
        });
    }
    _keyWithoutValue = {};
    return same;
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

void XmlReading::startSecondValue(Open& dictionary, const char* name, Kind kind) {
    // Text typed just before it goes with it: `note <string>mine</string>` is one value.
    dictionary.secondShown = _stray.any ? strayTextShown() + " and " : std::string();
    _stray = {};
    dictionary.secondValue = true;
    dictionary.secondLine = _stream->line();
    dictionary.secondOffset = _stream->offset();
    dictionary.secondPaired = _pairedWithAKey;
    dictionary.secondKind = kind;
    dictionary.secondKeys = 0;
    dictionary.keptBeforeSecond = _keeping;
    dictionary.droppedBeforeSecond = _dropped->mark();
    startValue(name, kind, dictionary.depth + 1);
}

void XmlReading::secondValueRead(Open& dictionary, PlistValue&& value) {
    dictionary.secondValue = false;
    // What it read may be less than it holds: then it is another value all the same.
    const bool lostInside = std::exchange(dictionary.lostInside, false);
    // Kept neither way, and what was left out inside it goes with it.
    _keeping = dictionary.keptBeforeSecond;
    _dropped->rollBackTo(dictionary.droppedBeforeSecond);
    const std::string second = dictionary.secondShown + "<" + nameOf(dictionary.secondKind) + ">";
    // In a nested dictionary, even the same value again may stand where a key line was lost
    // between two entries alike: that dictionary may hold less than the file's.
    loseInsideTheEntry();
    if (!lostInside && dictionary.deliveredAt->second == value) {
        // A value line typed twice: that spot alone, which puts nothing around it in doubt.
        _entriesInDoubt.resize(std::min(_entriesInDoubt.size(), dictionary.doubtsBeforeSecond));
        _dropped->addDescribedBy([&] {
            return "line " + std::to_string(dictionary.secondLine) + ": skipped " + second +
                   ", the value of the key \"" + shownText(dictionary.deliveredAt->first) + "\" typed twice, " +
                   spot();
        });
        return;
    }
    // Another value: which of the two is the key's own the file cannot tell. The entry is
    // left out, and the second value, which may be another entry's, is counted with it.
    if (!dictionary.secondPaired) {
        noteValueApart(dictionary.secondLine, dictionary.secondOffset);
    }
    const std::string key = dictionary.deliveredAt->first;
    takeBackDelivered(dictionary);
    if (_entryMode && &dictionary == &_open[1]) {
        ++_tally.values;
        _tally.lost = true;
    }
    _dropped->addDescribedBy([&] {
        return "key \"" + shownText(key) + "\": line " + std::to_string(dictionary.secondLine) + ": " + second +
               ", a second value, where a <key> belongs: neither is kept";
    });
    // Each key it holds may be an entry of the saved state, its container's start tag moved up.
    _dropped->count += std::max<size_t>(1, dictionary.secondKeys);
}

void XmlReading::takeBackDelivered(Open& dictionary) {
    if (dictionary.displaced) {
        dictionary.deliveredAt->second = std::move(*dictionary.displaced);
        dictionary.displaced.reset();
    } else {
        dictionary.value.asDictionary()->erase(dictionary.deliveredAt);
    }
    dictionary.delivered = false;
    dictionary.lostInside = false;
    if (std::exchange(dictionary.heldTwiceNoted, false)) {
        _heldTwiceInside.pop_back();
    }
    // What the entry took and what was left out inside it go with it; what was counted after
    // it (stray spots before the second value) stays counted.
    _keeping = dictionary.keptBeforeEntry;
    _dropped->forget(dictionary.droppedBeforeEntry, dictionary.droppedAtDelivery);
}

}  // namespace host::plist
