#include "kumo/platform/host/store/PlistXmlReading.h"

#include "kumo/platform/host/store/PlistXmlReader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <utility>

namespace host::plist {

XmlReading::XmlReading(XmlStream* stream, DropLog* dropped) : _stream(stream), _dropped(dropped) { bind(); }

bool XmlReading::read(std::string_view document, PlistValue* out, std::string* error, bool* outOfMemory,
                      std::string_view prefix, bool documentStartsALine) {
    return finish(_stream->read(document, prefix, std::nullopt, documentStartsALine), out, error, outOfMemory);
}

void XmlReading::bind(bool foreignDocumentType) {
    XML_Parser parser = _stream->parser();
    if (parser == nullptr) {
        return;  // the read reports the want of memory
    }
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetStartDoctypeDeclHandler(parser, onDoctype);
    XML_SetEntityDeclHandler(parser, onEntityDeclaration);
    XML_SetSkippedEntityHandler(parser, onSkippedEntity);
    if (_dropped != nullptr) {
        // Handed as they stand in expat's buffer, copied nowhere; entities are still expanded.
        XML_SetDefaultHandlerExpand(parser, onOtherMarkup);
    }
    if (_dropped != nullptr && foreignDocumentType) {
        // As if every document named a document type of its own, read from nowhere: an
        // entity declared nowhere is then skipped, and costs what holds it, rather than
        // breaking the XML (it does so without a document type declaration).
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
        XML_SetExternalEntityRefHandler(parser, onExternalEntity);
        XML_UseForeignDTD(parser, XML_TRUE);
    }
}

bool XmlReading::finish(XmlStream::Outcome outcome, PlistValue* out, std::string* error, bool* outOfMemory) {
    *outOfMemory = _stop == Stop::OutOfMemory || outcome == XmlStream::Outcome::OutOfMemory;
    if (_dropped != nullptr) {
        _top.underWay = atTopBoundary() ? TopLevel::kNone : _unitStart;
        _top.afterTheDictionary = _result && _result->asDictionary() != nullptr;
    }
    if (outcome == XmlStream::Outcome::Stopped) {
        if (_fatal.empty()) {
            return failWith(error, "line " + std::to_string(_stopLine) + ": " +
                                       (_stop == Stop::OutOfMemory ? "no memory to read it" : "the read failed"));
        }
        return failWith(error, _fatal);
    }
    if (outcome != XmlStream::Outcome::Read) {
        return failWith(error, _stream->message());
    }
    if (!_softRefusal.empty()) {
        return failWith(error, _softRefusal);
    }
    if (!_rootRefusal.empty()) {
        return failWith(error, _rootRefusal);  // it read whole under another root: no property list
    }
    if (!_result) {
        return failWith(error, "no property list");
    }
    *out = std::move(*_result);
    return true;
}

bool XmlReading::dictionaryAtTheEnd(PlistValue* out) {
    if (_result && _result->asDictionary() != nullptr) {
        *out = std::move(*_result);
        return true;
    }
    if (!dictionaryOpen()) {
        return false;
    }
    *out = std::move(_open[1].value);
    return true;
}

void XmlReading::letGoOfTheValues() {
    std::vector<Open>().swap(_open);
    _result.reset();
    _short.reset();
    _real.reset();
    _data.reset();
    releaseText();
    std::vector<size_t>().swap(_holdersOfEmptyArrays);
}

void XmlReading::leaveOutEntriesInDoubt(PlistValue::Dictionary* entries) {
    for (const HeldTwiceInside& held : _heldTwiceInside) {
        if (entries->erase(held.key) > 0) {
            // The entry goes as a whole: what its value counted inside it goes with it.
            _dropped->count -= std::min(_dropped->count, held.counted);
            _dropped->addDescribedBy([&] {
                return "key \"" + shownText(held.key) + "\": its value held a key twice with other values: left out";
            });
        }
    }
    _heldTwiceInside.clear();
    for (const std::string& key : _entriesInDoubt) {
        if (entries->erase(key) > 0) {
            _dropped->addDescribedBy([&] {
                return "key \"" + shownText(key) + "\": its value held something out of place, which may have moved "
                       "another entry's lines into it";
            });
        }
    }
    _entriesInDoubt.clear();
    leaveOutKeysWithTwoValues(entries);
    leaveOutWhatAValueApartMayHaveLeft(entries);
}

namespace {

// Whether the value holds an array holding an item, at any depth.
bool holdsAnItem(const PlistValue& value) {
    if (const PlistValue::Array* items = value.asArray()) {
        return !items->empty();
    }
    if (const PlistValue::Dictionary* entries = value.asDictionary()) {
        for (const auto& [key, inner] : *entries) {
            if (holdsAnItem(inner)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void XmlReading::noteValueApart(uint64_t line, uint64_t offset) {
    if (_pairedWithAKey) {
        return;  // the value of the key right before that end
    }
    if (_entryMode) {
        if (offset != 0) {
            _outOfPlaceInTheEntry.push_back(offset);
        }
        if (_open.size() > 2) {
            _valuesApartInTheEntry.push_back(offset);
        }
    } else if (_top.firstValueApartLine == 0) {
        _top.firstValueApartLine = line;
    }
}

void XmlReading::leaveOutWhatAValueApartMayHaveLeft(PlistValue::Dictionary* entries) {
    const uint64_t valueLine = _top.firstValueApartLine != 0 ? _top.firstValueApartLine : _valueApartElsewhere;
    const uint64_t keyLine =
        _top.firstKeyWithoutValueLine != 0 ? _top.firstKeyWithoutValueLine : _keyWithoutValueElsewhere;
    if (valueLine != 0 || keyLine != 0) {
        // The file cannot tell which array it left, or came into: every array it may have
        // left, or come into, goes.
        std::sort(_holdersOfEmptyArrays.begin(), _holdersOfEmptyArrays.end());
        for (auto at = entries->begin(); at != entries->end();) {
            const bool items = holdsAnItem(at->second);
            if (!items && (valueLine == 0 || !std::binary_search(_holdersOfEmptyArrays.begin(),
                                                                 _holdersOfEmptyArrays.end(),
                                                                 std::hash<std::string>{}(at->first)))) {
                ++at;
                continue;
            }
            _dropped->addDescribedBy([&] {
                return "key \"" + shownText(at->first) + "\": " +
                       (valueLine != 0 ? "line " + std::to_string(valueLine) +
                                             " holds a value standing apart from every array, which may be one of "
                                             "this entry's items"
                                       : "the key on line " + std::to_string(keyLine) +
                                             " has no value, which may stand among this entry's items") +
                       ": the entry is left out";
            });
            at = entries->erase(at);
        }
    }
    std::vector<size_t>().swap(_holdersOfEmptyArrays);
}

void XmlReading::leaveOutKeysWithTwoValues(PlistValue::Dictionary* entries) {
    for (const std::string& key : _keysWithTwoValues) {
        if (entries->erase(key) > 0) {
            _dropped->addDescribedBy(
                [&] { return "key \"" + shownText(key) + "\": held twice with other values: neither is kept"; });
        }
    }
    _keysWithTwoValues.clear();
}

bool XmlReading::mayHoldADictionary() const {
    return _dictionaryTaken || _keysInPlist || _firstValueKind == Kind::Other || _dictionaryInAnArray;
}

template <typename Work>
void XmlReading::guarded(void* data, Work&& work) {
    XmlReading* reader = static_cast<XmlReading*>(data);
    if (reader->_stream->stopped()) {
        return;
    }
    // What a failure here does allocates nothing: an exception from within a catch
    // would cross expat's frames. `finish` says why.
    try {
        work(reader);
    } catch (const std::bad_alloc&) {
        reader->stopFor(Stop::OutOfMemory);
    } catch (...) {
        reader->stopFor(Stop::Failed);
    }
}

void XMLCALL XmlReading::onStart(void* data, const XML_Char* name, const XML_Char** /*attributes*/) {
    guarded(data, [name](XmlReading* r) { r->startEvent(name); });
}

void XMLCALL XmlReading::onEnd(void* data, const XML_Char* /*name*/) {
    guarded(data, [](XmlReading* r) { r->endEvent(); });
}

void XMLCALL XmlReading::onText(void* data, const XML_Char* text, int length) {
    guarded(data,
            [text, length](XmlReading* r) { r->characters(std::string_view(text, static_cast<size_t>(length))); });
}

void XMLCALL XmlReading::onDoctype(void* data, const XML_Char* /*name*/, const XML_Char* /*systemId*/,
                                   const XML_Char* /*publicId*/, int hasInternalSubset) {
    if (hasInternalSubset != 0) {
        guarded(data, [](XmlReading* r) {
            r->fatal("a document type declaration with an internal subset, which no property list has");
        });
    }
}

void XMLCALL XmlReading::onEntityDeclaration(void* data, const XML_Char* name, int, const XML_Char*, int,
                                             const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    guarded(data, [name](XmlReading* r) {
        r->fatal("the entity declaration of \"" + shownText(name) + "\", which no property list has");
    });
}

void XMLCALL XmlReading::onSkippedEntity(void* data, const XML_Char* name, int) {
    guarded(data, [name](XmlReading* r) { r->skippedEntity(name); });
}

void XMLCALL XmlReading::onOtherMarkup(void* data, const XML_Char* text, int length) {
    guarded(data,
            [text, length](XmlReading* r) { r->otherMarkup(std::string_view(text, static_cast<size_t>(length))); });
}

void XmlReading::otherMarkup(std::string_view text) {
    if (text == "]]>") {
        _watch.cdata = false;
        return;
    }
    // Between an entry's key and its value, or inside its value's text: inside a container, a
    // player's note may hold inner entries, which a layout that stands them where the entries do
    // cannot tell apart. Opened inside a text, it covers that value from its start.
    const bool cdata = text == "<![CDATA[";
    const bool inText = _open.size() == 3 && (_open[2].kind == Kind::String || _open[2].kind == Kind::Data);
    if (_entryMode || (_open.size() != 2 && !inText) || _open[1].kind != Kind::Dict ||
        _open[1].entry != Open::Entry::HasKey || !_entryKeyPlace.beginsLine ||
        !(cdata || text.starts_with("<!--") || text.starts_with("<?"))) {
        return;
    }
    _watch = SectionWatch{};
    _watch.inText = inText;
    _watch.valueCovered = inText;
    if (cdata) {
        _watch.cdata = true;
        return;
    }
    // The instruction's target is no text of the lines it covers.
    size_t from = text.starts_with("<!--") ? 4 : std::min(text.size(), text.find_first_of(" \t\r\n", 2));
    for (;;) {
        const size_t end = text.find('\n', from);
        coveredLine(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from),
                    from > 0 && text[from - 1] == '\n');
        if (end == std::string_view::npos || _watch.keyCovered) {
            break;
        }
        from = end + 1;
    }
}

void XmlReading::coveredText(std::string_view text) {
    if (!text.empty() && !_watch.keyCovered) {
        coveredLine(text, _watch.lineStarts);
        _watch.lineStarts = text.back() == '\n';
    }
}

void XmlReading::coveredLine(std::string_view line, bool startsALine) {
    size_t from = 0;
    uint32_t tabs = 0;
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) {
        tabs += line[from] == '\t' ? 1 : 0;
        ++from;
    }
    const std::string_view text = line.substr(from);
    if (_watch.valueCovered && startsALine && from == _entryKeyPlace.indent && tabs == _entryKeyPlace.tabs &&
        text.starts_with("<key>")) {
        // The entry's value covered, then a key line where its own stands: the value after the
        // section may be that key's. Opened inside the entry's text, the section made that text
        // of the entries' lines.
        _watch.keyCovered = true;
        _watch.cdata = false;
        if (_watch.inText) {
            noteAnomaly(TopLevel::kNone);
        }
        return;
    }
    for (const std::string_view value : {"<integer", "<string", "<real", "<true", "<false", "<date", "<data", "<dict",
                                         "<array"}) {
        if (text.starts_with(value)) {
            _watch.valueCovered = true;
            return;
        }
    }
}

void XmlReading::valueAfterACoveredKey(Kind kind) {
    _watch = SectionWatch{};
    // A container's lines the line read may not tell apart from the entries' (its start on
    // the section's line, its inner lines where the entries stand): read as the XML reads it.
    // So is a value on a line of its own standing elsewhere than the entry's key line, where
    // the layout changed: the lines after it may be read apart from their entries.
    const XmlStream::LinePlace place = _stream->linePlace();
    const bool whereItsKeyStands =
        !place.beginsLine || (place.indent == _entryKeyPlace.indent && place.tabs == _entryKeyPlace.tabs);
    if (kind != Kind::Dict && kind != Kind::Array && whereItsKeyStands) {
        noteAnomaly(TopLevel::kNone);
    }
}

int XMLCALL XmlReading::onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* /*base*/,
                                         const XML_Char* /*systemId*/, const XML_Char* /*publicId*/) {
    XML_Parser nothing = XML_ExternalEntityParserCreate(parser, context, nullptr);
    if (nothing == nullptr) {
        return XML_STATUS_ERROR;
    }
    const XML_Status status = XML_Parse(nothing, "", 0, XML_TRUE);
    XML_ParserFree(nothing);
    return status;
}

void XmlReading::startEvent(const char* name) {
    if (_synthetic > 0) {
        --_synthetic;  // the root and the dictionary an entry's lines are read in
        return;
    }
    if (++_openElements > PlistXmlReader::kMostOpenElements) {
        fatal("elements nested more than " + std::to_string(PlistXmlReader::kMostOpenElements) + " deep");
        return;
    }
    const bool key = isKey(name);
    const Kind kind = key ? Kind::Other : valueKind(name);
    if (_entryMode) {
        judgeStart(name, kind == Kind::Dict || kind == Kind::Array);
    }
    const EndAfterAKey endBefore = std::exchange(_endAfterAKey, {});
    if (endBefore.any && !key && kind != Kind::Other &&
        (!endBefore.keyLine.any() || _layout.line() == endBefore.keyLine)) {
        // The key's value right after the end of its dictionary: that end moved up above it,
        // or the value down past it. In the saved state's entries, what follows may be the
        // dictionary's own lines, read where it no longer is.
        if (endBefore.insideAnEntry && _skipping == 0 && _top.firstEndMovedUp == TopLevel::kNone) {
            _top.firstEndMovedUp = _top.lastEntry;
            _top.endMovedUpLine = _stream->line();
        }
        // Neither it nor the key stands apart from its own.
        _top.firstKeyWithoutValueLine = endBefore.keyWithoutValueBefore;
        _keysWithoutValueInTheEntry.resize(
            std::min(_keysWithoutValueInTheEntry.size(), endBefore.keysWithoutValueBefore));
        _pairedWithAKey = true;
    }
    start(name, key, kind);
    _pairedWithAKey = false;
}

void XmlReading::endEvent() {
    if (_entryMode) {
        judgeEnd();
    }
    _endAfterAKey = {};
    --_openElements;
    end();
}

void XmlReading::skippedEntity(const char* name) {
    const std::string what = "the entity &" + shownText(name) + "; is declared nowhere";
    if (_dropped == nullptr) {
        fatal(what);
        return;
    }
    if (_skipping > 0 || _open.empty()) {
        return;
    }
    switch (_open.back().kind) {
        case Kind::Plist:
            // Beside the value of <plist>, where text is read past: a spot all the same.
            _dropped->addDescribedBy([&] {
                return "line " + std::to_string(_stream->line()) + ": skipped &" + shownText(name) +
                       ";, an entity declared nowhere, " + spot();
            });
            return;
        case Kind::Dict:
        case Kind::Array:
            characters("&" + std::string(name) + ";");
            return;
        default:
            fail(what);
            return;
    }
}

void XmlReading::start(const char* name, bool key, Kind kind) {
    if (_skipping > 0) {
        if (key && _dropped != nullptr && (_keysSkippedCount || _skipping == _keysAmongItemsAt)) {
            ++_dropped->count;
        }
        ++_skipping;
        return;
    }
    if (_open.empty()) {
        startRoot(name);
        if (_open.empty() || std::strcmp(name, "dict") != 0) {
            return;
        }
    }
    if (_watch.keyCovered) [[unlikely]] {
        if (_open.size() == 2 && !key) {
            valueAfterACoveredKey(kind);
        } else {
            _watch = SectionWatch{};
        }
    }
    Open& parent = _open.back();
    if (_dropped != nullptr && salvagedAt(parent, name, key, kind)) {
        return;
    }
    if (_stray.any) {
        skipStrayText();
    }
    if (parent.kind == Kind::Dict && parent.entry == Open::Entry::NeedsKey && key) {
        startKey();
        return;
    }
    switch (parent.kind) {
        case Kind::Plist:
            if (parent.holdsValue) {
                fatal("<plist> holds more than one value");
                return;
            }
            parent.holdsValue = true;
            startValue(name, kind, 0);
            return;
        case Kind::Dict:
            if (parent.entry == Open::Entry::HasKey) {
                startValue(name, kind, parent.depth + 1);
            } else if (parent.entry == Open::Entry::KeyLeftOut) {
                parent.entry = Open::Entry::NeedsKey;  // the value goes with its key
                _skipping = 1;
            } else {
                fail("<dict> holds " + tag(name) + " where a <key> belongs", 1);
            }
            return;
        case Kind::Array:
            startValue(name, kind, parent.depth + 1);
            return;
        default:
            fail(std::string("<") + nameOf(parent.kind) + "> cannot hold the element " + tag(name), 1);
            if (key && _keysSkippedCount) {
                ++_dropped->count;  // the key it cannot hold, counted as the others skipped with it
            }
            return;
    }
}

void XmlReading::startRoot(const char* name) {
    const bool plist = std::strcmp(name, "plist") == 0;
    if (!plist && _dropped == nullptr) {
        fatal("the root element is " + tag(name) + ", not <plist>: no property list");
        return;
    }
    push(Kind::Plist, 0);
    if (plist) {
        return;
    }
    if (std::strcmp(name, "dict") == 0) {
        // The <plist> line gone: its dictionary is the saved state all the same.
        _dropped->readPastDescribedBy(
            [&] { return "line " + std::to_string(_stream->line()) + ": a <dict> with no <plist> around it"; });
        return;
    }
    // Read as if it were <plist>: a document that reads whole under another root is no
    // property list, but one whose <plist> line was misspelt and then broke is read again.
    _rootRefusal = "line " + std::to_string(_stream->line()) + ": the root element is " + tag(name) +
                   ", not <plist>: no property list";
}

void XmlReading::startKey() {
    Open& dictionary = _open.back();
    dictionary.keptBeforeEntry = _keeping;
    dictionary.delivered = false;
    dictionary.displaced.reset();
    dictionary.heldTwiceInside = 0;
    dictionary.heldTwiceNoted = false;
    dictionary.afterAKeyWithoutValue = std::exchange(dictionary.nextAfterAKeyWithoutValue, false);
    if (_dropped != nullptr) {
        dictionary.droppedBeforeEntry = _dropped->mark();
        if (_open.size() == 2) {
            if (_entryMode) {
                if (_tally.keys++ == 0) {
                    _tally.keyLine = _layout.line();
                }
                _tally.keysInLine += _layout.line() == _tally.keyLine ? 1 : 0;
            } else {
                beginTopUnit(true);
                _entryKeyPlace = _stream->linePlace();
            }
        } else if (_open.size() == 3 && _open[1].secondValue && !_entryMode) {
            ++_open[1].secondKeys;
        }
        if (_entryMode) {
            dictionary.keyOffset = _stream->offset();
            dictionary.keyLine = _layout.line();
        }
    }
    dictionary.key.clear();
    push(Kind::Key, dictionary.depth);
    _text.clear();
    if (_keeping.valuesLeft < 1) {
        fail(_keeping.refusal(1));
    }
}

void XmlReading::startValue(const char* name, Kind kind, int depth) {
    if (_entryMode && _open.size() == 2 && _layout.line() == _tally.keyLine) {
        ++_tally.valuesInLine;
    }
    push(kind, depth);
    if (depth == 0) {
        _firstValueKind = _firstValueKind == Kind::Other ? kind : _firstValueKind;
        _dictionaryTaken = _dictionaryTaken || kind == Kind::Dict;
    } else if (depth == 1 && kind == Kind::Dict && _open.size() == 3 && _open[1].kind == Kind::Array) {
        // A <dict> the first array holds: that array's start line may have moved up before the
        // saved state's, which the lines tell.
        _dictionaryInAnArray = true;
    } else if (_dropped != nullptr && !_entryMode && (kind == Kind::Dict || kind == Kind::Array) &&
               _open[1].kind == Kind::Dict) {
        // In an entry of the saved state: what the rule that keeps what came before a break
        // asks of its containers.
        size_t& first = kind == Kind::Dict ? _top.firstDictionaryEntry : _top.firstArrayEntry;
        first = first == TopLevel::kNone ? _top.lastEntry : first;
        _top.lastEntryHoldsADictionary = _top.lastEntryHoldsADictionary || kind == Kind::Dict;
    }
    if (!_keeping.take(1, 0)) {
        fail(_keeping.refusal(1));
        return;
    }
    if (_open.size() >= 2 && _open[_open.size() - 2].kind == Kind::Dict && _open[_open.size() - 2].afterAKeyWithoutValue) {
        // The key before had no value: this value may be that key's (its key line moved down
        // past this one), and the file cannot tell.
        fail(std::string("<") + nameOf(kind) + "> after a key with no value, which may be that key's");
        return;
    }
    switch (kind) {
        case Kind::Dict:
        case Kind::Array:
            if (!PlistLimits::containerFitsAt(depth)) {
                fail("nested too deeply");
                return;
            }
            _open.back().value = kind == Kind::Dict ? PlistValue(PlistValue::Dictionary{})
                                                    : PlistValue(PlistValue::Array{});
            return;
        case Kind::String:
            _text.clear();
            return;
        case Kind::Integer:
        case Kind::Date:
            _short.emplace(kind == Kind::Integer);
            return;
        case Kind::Real:
            _real.emplace();
            return;
        case Kind::Data:
            _data.emplace(_keeping.textBytesLeft);
            return;
        case Kind::True:
        case Kind::False:
            return;
        default:
            fail("unknown element " + tag(name));
            return;
    }
}

// Inlined where expat hands text over: a read is mostly text between elements.
[[gnu::always_inline]] inline void XmlReading::characters(std::string_view text) {
    if (_skipping > 0 || _open.empty()) {
        return;
    }
    Open& open = _open.back();
    switch (open.kind) {
        case Kind::Plist:
            return;
        case Kind::Dict:
        case Kind::Array:
            if (_watch.cdata) {
                coveredText(text);
            }
            if (_stray.any) {
                strayText(text);
            } else if (!blank(text)) {
                if (_dropped == nullptr) {
                    fail(std::string("text outside a value in <") + nameOf(open.kind) + ">");
                    return;
                }
                if (_open.size() <= 2 && atTopBoundary()) {
                    beginTopUnit(false);  // a spot of its own between entries
                }
                strayText(text);
            }
            return;
        case Kind::Key:
        case Kind::String:
            if (_watch.cdata) [[unlikely]] {
                coveredText(text);
            }
            // Measured before it is kept: a text never holds more than may still be kept.
            if (_text.size() + text.size() > _keeping.textBytesLeft) {
                fail(_keeping.refusal(0));
                return;
            }
            _text.append(text);
            return;
        case Kind::Integer:
        case Kind::Date:
            _short->add(text);
            return;
        case Kind::Real:
            _real->add(text);
            return;
        case Kind::Data:
            if (_watch.cdata) [[unlikely]] {
                coveredText(text);
            }
            _data->add(text);
            if (_data->tooLarge()) {
                fail(_keeping.refusal(0));
            } else if (_data->failed()) {
                fail("data that is not base64");
            }
            return;
        case Kind::True:
        case Kind::False:
            if (!blank(text)) {
                fail("a boolean holds no text");
            }
            return;
        case Kind::Other:
            return;
    }
}

void XmlReading::end() {
    if (_skipping > 0) {
        --_skipping;
        _keysSkippedCount = _keysSkippedCount && _skipping > 0;
        _keysAmongItemsAt = _skipping < _keysAmongItemsAt ? 0 : _keysAmongItemsAt;
        return;
    }
    Open& open = _open.back();
    if (_open.size() <= 2 && (_open.size() == 1 ? _framesTypedTwice.plists : _framesTypedTwice.dicts) > 0) {
        // The end of a frame tag typed twice, read past with it.
        --(_open.size() == 1 ? _framesTypedTwice.plists : _framesTypedTwice.dicts);
        return;
    }
    if (_dropped != nullptr && open.kind == Kind::Dict && open.entry == Open::Entry::HasKey) {
        if (arrayHolding(_open.size() - 1) != 0) {
            if (!_inValuePlace.any && !_stray.any) {
                // Its value may have moved among items, unless it stands right after this end
                // where the key does. With no layout to say where, what follows an item's end
                // may as well be the next item: no value pairs with it there.
                if (_entryMode) {
                    _endAfterAKey = {true, false, _top.firstKeyWithoutValueLine, _keysWithoutValueInTheEntry.size(),
                                     open.keyLine};
                    _keysWithoutValueInTheEntry.push_back(open.keyOffset);
                } else {
                    _top.keyWithoutValueInAnItem = true;
                    if (_top.firstKeyWithoutValueLine == 0) {
                        _top.firstKeyWithoutValueLine = _stream->line();
                    }
                }
            }
            fail("a <key> with no value before the end of the <dict> in an item of an <array>", 0, false);
            return;
        }
        const uint64_t keyWithoutValueBefore = _top.firstKeyWithoutValueLine;
        const size_t keysWithoutValueBefore = _keysWithoutValueInTheEntry.size();
        const PlistXmlLayout::Indent keyLine = open.keyLine;
        leaveOutKeyWithoutValue("the end of the <dict>");
        _endAfterAKey = {true, !_entryMode && dictionaryOpen(), keyWithoutValueBefore, keysWithoutValueBefore,
                         _entryMode ? keyLine : PlistXmlLayout::Indent{}};
    }
    if (_stray.any) {
        skipStrayText();
    }
    std::optional<PlistValue> value;
    switch (open.kind) {
        case Kind::Plist:
            if (!open.holdsValue) {
                // A salvaging read that skipped the one value says why it could not be read.
                const std::string why = _firstValue.failure.empty()
                                            ? "line " + std::to_string(_stream->line()) + ": <plist> holds no value"
                                            : _firstValue.failure;
                if (!_rootRefusal.empty() && _dropped == nullptr) {
                    fatal(_rootRefusal, false);  // no <plist> at all
                } else if (!_rootRefusal.empty()) {
                    // A line moved above the <plist> line: what follows it is read again.
                    _softRefusal = _rootRefusal;
                } else if (_dropped != nullptr && _keysInPlist) {
                    _softRefusal = why;  // its dictionary's lines gone: read again by its lines
                } else if (_dropped != nullptr && _firstValue.failure.empty() && !_entryMode) {
                    _softRefusal = why;  // its end typed before its value: read again by its lines
                } else {
                    fatal(why, false);
                }
            }
            _top.plistEnded = !_entryMode;
            _open.pop_back();
            return;
        case Kind::Key:
            if (!_keeping.take(1, _text.size())) {
                fail(_keeping.refusal(1), 0, false);
                return;
            }
            _open.pop_back();
            _open.back().key = takeText();
            _open.back().entry = Open::Entry::HasKey;
            _text.clear();
            if (_entryMode && _open.size() == 2 && _tally.key.empty()) {
                _tally.key = _open.back().key;
            }
            if (_keyWithoutValue.any && !forgiveKeyTypedTwice(_open.back().key) &&
                arrayHolding(_open.size() - 1) != 0) {
                fail("a <key> with no value before the next, in an item of an <array>");
            }
            return;
        case Kind::String:
            if (!_keeping.take(0, _text.size())) {
                fail(_keeping.refusal(0), 0, false);
                return;
            }
            value.emplace(takeText());
            _text.clear();
            break;
        case Kind::Integer: {
            const std::optional<std::string_view> text = _short->text();
            int64_t integer = 0;
            if (!text || !parseInteger(*text, &integer)) {
                fail((text && hexadecimalAfterSignOrSpace(*text)
                          ? "a hexadecimal integer after a sign or white space: \""
                          : "not an integer in range: \"") +
                         _short->shown() + "\"", 0, false);
                return;
            }
            value.emplace(static_cast<long long>(integer));
            break;
        }
        case Kind::Real: {
            const std::optional<double> real = _real->value();
            if (!real) {
                fail("not a real number in range: \"" + _real->shown() + "\"", 0, false);
                return;
            }
            value.emplace(*real);
            break;
        }
        case Kind::Date: {
            const std::optional<std::string_view> text = _short->text();
            PlistValue::Date date;
            if (!text || !parseDate(*text, &date)) {
                fail((text && !text->empty() && isXmlSpace(text->front())
                          ? "a date after white space: \""
                          : "not a date of the form YYYY-MM-DDTHH:MM:SSZ: \"") +
                         _short->shown() + "\"", 0, false);
                return;
            }
            value.emplace(date);
            break;
        }
        case Kind::Data: {
            PlistValue::Bytes bytes;
            if (!_data->finish(&bytes)) {
                fail(_data->tooLarge()   ? _keeping.refusal(0)
                     : _data->unpadded() ? "base64 data whose last group lacks its '=' padding"
                                         : "data that is not base64",
                     0, false);
                return;
            }
            _keeping.take(0, bytes.size());  // within what the decoder was allowed
            value.emplace(std::move(bytes));
            break;
        }
        case Kind::True:
        case Kind::False:
            value.emplace(open.kind == Kind::True);
            break;
        case Kind::Dict:
            // Only a plain read gets here with a key waiting (a key left out in a
            // salvaging read is counted already).
            if (open.entry == Open::Entry::HasKey) {
                fail("a <key> without a value", 0, false);
                return;
            }
            value.emplace(std::move(open.value));
            break;
        case Kind::Array:
            if (_dropped != nullptr && !_entryMode && _open.size() > 2 && _open[1].kind == Kind::Dict &&
                _open[1].entry == Open::Entry::HasKey && open.value.asArray()->empty() &&
                !_stream->endedInItsStartTag()) {
                // Its one item may have moved out.
                const size_t holder = std::hash<std::string>{}(_open[1].key);
                if (_holdersOfEmptyArrays.empty() || _holdersOfEmptyArrays.back() != holder) {
                    _holdersOfEmptyArrays.push_back(holder);
                }
            }
            value.emplace(std::move(open.value));
            break;
        case Kind::Other:
            return;
    }
    _open.pop_back();
    deliver(std::move(*value));
}

void XmlReading::deliver(PlistValue&& value) {
    Open& parent = _open.back();
    if (parent.kind == Kind::Plist) {
        _result = std::move(value);
        return;
    }
    if (parent.kind == Kind::Array) {
        parent.value.asArray()->push_back(std::move(value));
        return;
    }
    if (parent.secondValue) {
        secondValueRead(parent, std::move(value));
        return;
    }
    if (parent.lostInside) {
        leaveOutWhatLostInside(parent);
        return;
    }
    // One value a key, the last as in a plain read; the others are counted.
    PlistValue::Dictionary& entries = *parent.value.asDictionary();
    auto [at, added] = entries.try_emplace(std::move(parent.key), std::move(value));
    if (!added) {
        if (_dropped != nullptr) {
            const bool other = !(at->second == value);
            if (!_entryMode && _open.size() == 2 && other) {
                // Two values for one key of the saved state: where the read salvages, the file
                // cannot tell which is its own.
                _keysWithTwoValues.push_back(at->first);
            }
            if (other && _open.size() > 2 && _open[1].kind == Kind::Dict) {
                // Inside an entry's value, no more: that value is not the file's as it stands.
                if (_entryMode) {
                    loseInsideTheEntry();
                } else {
                    ++_open[1].heldTwiceInside;
                }
            }
            parent.displaced.emplace(std::move(at->second));
            _dropped->addDescribedBy(
                [&key = at->first] { return "key \"" + shownText(key) + "\": " + kRepeatedKey; });
        }
        at->second = std::move(value);
    }
    if (_entryMode && _open.size() == 2) {
        ++_tally.values;
    }
    parent.heldTwiceNoted = parent.heldTwiceInside > 0;
    if (parent.heldTwiceNoted) {
        _heldTwiceInside.push_back({at->first, parent.heldTwiceInside});
    }
    parent.key.clear();
    parent.entry = Open::Entry::NeedsKey;
    parent.delivered = true;
    parent.deliveredAt = at;
    if (_dropped != nullptr) {
        parent.droppedAtDelivery = _dropped->mark();
    }
}

void XmlReading::undoEntry(Open& dictionary) {
    _keeping = dictionary.keptBeforeEntry;
    _dropped->rollBackTo(dictionary.droppedBeforeEntry);
    dictionary.lostInside = false;
}

void XmlReading::loseInsideTheEntry() {
    if (_open.size() <= 2 || _open[1].kind != Kind::Dict) {
        return;
    }
    Open& top = _open[1];
    if (!top.lostInside || top.lostInsideNamed > _dropped->named.size()) {
        top.lostInside = true;
        top.lostInsideNamed = _dropped->named.size();  // where what is left out now is described
    }
}

void XmlReading::leaveOutWhatLostInside(Open& dictionary) {
    std::string why = dictionary.lostInsideNamed < _dropped->named.size()
                          ? _dropped->named[dictionary.lostInsideNamed]
                          : std::string("something inside it was left out");
    const std::string key = std::move(dictionary.key);
    if (!_entriesInDoubt.empty() && _entriesInDoubt.back() == key) {
        // With no layout to say where its lines end, the keys left out inside it may be entries
        // of the saved state that its value took in: they stay counted, and it with them.
        _entriesInDoubt.pop_back();
        _keeping = dictionary.keptBeforeEntry;
        dictionary.lostInside = false;
    } else {
        undoEntry(dictionary);
    }
    if (_entryMode) {
        ++_tally.values;
        _tally.lost = true;
    }
    _dropped->addDescribedBy([&] { return "key \"" + shownText(key) + "\": its value is not whole: " + why; });
    dictionary.key.clear();
    dictionary.entry = Open::Entry::NeedsKey;
    dictionary.delivered = false;
}

void XmlReading::fail(const std::string& message, uint64_t children, bool stillOpen) {
    const std::string described = "line " + std::to_string(_stream->line()) + ": " + message;
    size_t entry = _open.size() - 1;
    while (entry > 0 && _open[entry - 1].kind != Kind::Dict) {
        --entry;
    }
    if (_dropped != nullptr && children > 0) {
        noteAnomaly();  // an element where none belongs: a tag may have been lost before it
    }
    if (_dropped != nullptr && entry > 0) {
        if (const size_t array = arrayHolding(entry - 1)) {
            entry = array;  // an item of an array is read whole, or the array not at all
        }
    }
    if (entry == 0 && _dropped != nullptr && _open.size() >= 2 && _open[1].kind != Kind::Dict) {
        // A value of <plist> that is no dictionary: skipped whole, a spot beside where the
        // saved state belongs.
        _dropped->add("line " + std::to_string(_firstValue.line) + ": skipped <" + nameOf(_open[1].kind) +
                      ">, a value that cannot be read, beside the value of <plist>: " + described);
        _firstValue.failure = described;
        _skipping = _open.size() - 1 - (stillOpen ? 0 : 1) + children;
        _open.resize(1);
        _open[0].holdsValue = false;
        _stray = {};
        releaseText();
        return;
    }
    if (entry == 0 || _dropped == nullptr) {
        fatal(described, false);
        return;
    }
    Open& dictionary = _open[entry - 1];
    const bool keyLeftOut = _open[entry].kind == Kind::Key;
    const std::string key = keyLeftOut                ? _text
                            : dictionary.secondValue ? dictionary.deliveredAt->first
                                                     : dictionary.key;
    if (dictionary.secondValue) {
        // A second value after the entry's own that cannot be read: the file cannot tell
        // which was the entry's, and the entry goes with it.
        dictionary.secondValue = false;
        _dropped->rollBackTo(dictionary.droppedBeforeSecond);
        takeBackDelivered(dictionary);
        ++_dropped->count;  // the second value, which may be another entry's, counted with it
    } else {
        undoEntry(dictionary);
    }
    if (_entryMode && entry == 2) {
        _tally.lost = true;
    }
    if (entry > 2) {
        loseInsideTheEntry();
    }
    _dropped->add("key \"" + shownText(key) + "\": " + described);
    // A key the XML reads inside a text or a key that cannot hold it may be an entry of the
    // file's whose line lost its place: each is counted with the entry it is skipped with.
    const Kind failed = _open.back().kind;
    _keysSkippedCount = stillOpen && failed != Kind::Dict && failed != Kind::Array;
    _skipping = _open.size() - entry - (stillOpen ? 0 : 1) + children;
    _open.resize(entry);
    dictionary.key.clear();
    dictionary.entry = keyLeftOut ? Open::Entry::KeyLeftOut : Open::Entry::NeedsKey;
    dictionary.delivered = false;
    _inValuePlace = {};
    _stray = {};
    _keyWithoutValue = {};
    releaseText();
}

void XmlReading::stopFor(Stop why) {
    if (_stop == Stop::No) {
        _stop = why;
        _stopLine = _stream->line();
    }
    _stream->stop();
}

std::string XmlReading::takeText() {
    if (_text.capacity() <= 2 * _text.size() + kTextKeptRoom) {
        return std::move(_text);
    }
    std::string text(_text);
    releaseText();
    return text;
}

void XmlReading::releaseText() {
    if (_text.capacity() > kTextKeptRoom) {
        std::string().swap(_text);
    } else {
        _text.clear();
    }
}

void XmlReading::fatal(const std::string& message, bool withLine) {
    if (_fatal.empty()) {
        _fatal = withLine ? "line " + std::to_string(_stream->line()) + ": " + message : message;
    }
    _stream->stop();
}

bool XmlReading::atTopBoundary() const {
    return _skipping == 0 && !_stray.any && !_inValuePlace.any &&
           (_open.size() < 2 || (_open.size() == 2 && _open[1].entry == Open::Entry::NeedsKey));
}

void XmlReading::beginTopUnit(bool entry) {
    _unitStart = here();
    if (entry) {
        _top.firstEntry = std::min(_top.firstEntry, _unitStart);
        _top.lastEntry = _unitStart;
        _top.lastEntryHoldsADictionary = false;
    }
}

size_t XmlReading::arrayHolding(size_t below) const {
    for (size_t i = 2; i < below && i < _open.size(); ++i) {
        if (_open[i].kind == Kind::Array && _open[i - 1].kind == Kind::Dict) {
            return i;
        }
    }
    return 0;
}

void XmlReading::noteAnomaly(size_t unit) {
    ++_anomalies;
    if (!_entryMode && _open.size() > 2 && _open[1].kind == Kind::Dict && _open[1].entry == Open::Entry::HasKey &&
        (_entriesInDoubt.empty() || _entriesInDoubt.back() != _open[1].key)) {
        // Inside the value of a saved state's entry: a tag of it may have moved, and with no
        // layout to say, the value may hold another entry's lines.
        _entriesInDoubt.push_back(_open[1].key);
    }
    if (!_entryMode && _top.firstAnomaly == TopLevel::kNone) {
        _top.firstAnomaly = unit != TopLevel::kNone                                 ? unit
                            : _unitStart != TopLevel::kNone && !atTopBoundary() ? _unitStart
                                                                                : here();
    }
}

}  // namespace host::plist
