#include "kumo/platform/host/store/PlistXmlReading.h"

#include "kumo/platform/host/store/PlistXmlReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace host::plist {

XmlReading::XmlReading(XmlStream* stream, DropLog* dropped, std::string_view document, uint64_t linesBefore,
                       bool watchLayout)
    : _stream(stream), _dropped(dropped), _document(document), _linesBefore(linesBefore),
          _watchLayout(dropped != nullptr && watchLayout) {
    _written = writtenTextSize(document);
    _asRead = _written == document.size();
    bind();
}

bool XmlReading::read(PlistValue* out, std::string* error, bool* outOfMemory) {
    XmlStream::Outcome outcome = _stream->read(_document, {}, _written);
    if (_dropped != nullptr && !_watchLayout && outcome == XmlStream::Outcome::Malformed && _stream->broken()) {
        _mustWatchTheLayout = true;
        return false;
    }
    while (_dropped != nullptr) {
        if (outcome == XmlStream::Outcome::Malformed && _stream->broken()) {
            const Answer answer = afterBreak();
            if (answer == Answer::Keep) {
                return keepTheDictionary(out, error);
            }
            if (answer == Answer::Refuse) {
                return failWith(error, _stream->message());
            }
        } else if (!(outcome == XmlStream::Outcome::Stopped && _resume)) {
            break;
        }
        if (!readAfresh(&outcome)) {
            break;
        }
    }
    return finish(outcome, out, error, outOfMemory);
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
    if (outcome == XmlStream::Outcome::Stopped && _endsHere && _fatal.empty() && _stop == Stop::No) {
        closeEverythingOpen();
        outcome = XmlStream::Outcome::Read;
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
    if (_doubting) {
        // Read to its end in doubt: the saved state's dictionary ended out of line.
        endDoubt(_stream->line() + 1);
        return keepTheDictionary(out, error);
    }
    if (!_result) {
        return failWith(error, "no property list");
    }
    *out = std::move(*_result);
    return true;
}

bool XmlReading::keepTheDictionary(PlistValue* out, std::string* error) {
    if (_result && _result->asDictionary() != nullptr) {
        *out = std::move(*_result);
        return true;
    }
    if (!dictionaryOpen()) {
        return failWith(error, _stream->message().empty() ? "no property list" : _stream->message());
    }
    *out = std::move(_open[1].value);
    return true;
}

void XmlReading::closeEverythingOpen() {
    for (uint64_t left = _closeAll; left > 0 && _fatal.empty() && _stop == Stop::No; --left) {
        try {
            if (_openElements > 0) {
                --_openElements;
            }
            end();
        } catch (const std::bad_alloc&) {
            stopFor(Stop::OutOfMemory);
        }
    }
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
    guarded(data, [text, length](XmlReading* r) {
        const std::string_view chunk(text, static_cast<size_t>(length));
        if (r->_doubting) {
            r->textWhileInDoubt(chunk);
        } else {
            r->characters(chunk);
        }
    });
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
        --_synthetic;  // the root and the dictionary a segment read afresh starts in
        return;
    }
    if (++_openElements > PlistXmlReader::kMostOpenElements) {
        fatal("elements nested more than " + std::to_string(PlistXmlReader::kMostOpenElements) + " deep");
        return;
    }
    const bool key = isKey(name);
    const Kind kind = key ? Kind::Other : valueKind(name);
    if (!_watchLayout) {
        start(name, key, kind);
        return;
    }
    XmlStream::LinePlace place;
    if (_layout.wantsPlaces()) {
        place = _stream->linePlace();
        _everyElementOnItsLine = _everyElementOnItsLine && place.beginsLine;
    }
    _place = place;
    const Element element{name, key, kind};
    const PlistXmlLayout::Start seen = _layout.start(layoutClass(element), place);
    if (_doubting) {
        startWhileInDoubt(element, seen, place);
    } else if (seen.fault == PlistXmlLayout::Fault::None) {
        start(name, key, kind);
    } else if (_layoutActs) {
        disagreeAtStart(element, seen, place);
    } else {
        noteFirstFault(seen.fault == PlistXmlLayout::Fault::FurtherOutReadInTheDictionary || (seen.entryLine && key),
                       seen.entryLine && key);
        start(name, key, kind);
    }
}

PlistXmlLayout::Element XmlReading::layoutClass(const Element& element) {
    using Class = PlistXmlLayout::Element;
    switch (element.kind) {
        case Kind::Dict: return Class::Dict;
        case Kind::Array: return Class::Array;
        case Kind::Other: return element.key ? Class::Key : element.plist() ? Class::Plist : Class::Other;
        default: return Class::Leaf;
    }
}

bool XmlReading::salvagedAt(Open& parent, const char* name, bool key, Kind kind) {
    switch (parent.kind) {
        case Kind::Plist:
            return besideTheDictionary(parent, name, key, kind);
        case Kind::Array:
            if (kind == Kind::Other) {
                // No item may take another's index: an item that cannot be read costs the
                // entry that holds the array, as an unreadable value does.
                fail("<array> holds " + tag(name) + ", " + strayWhat(name, kind) + ", among its items", 1);
                return true;
            }
            return false;
        case Kind::Dict:
            break;
        default:
            return false;  // inside a leaf: the entry fails
    }
    switch (parent.entry) {
        case Open::Entry::NeedsKey:
            // A value typed twice, or whose key line is gone: that spot alone.
            if (!key) {
                if (kind != Kind::Other) {
                    noteOutOfPlace();
                }
                skipStrayElement(name, strayWhat(name, kind));
                return true;
            }
            return false;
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

void XmlReading::endEvent() {
    if (!_watchLayout) {
        --_openElements;
        end();
        return;
    }
    const bool judged = _layout.judgesEnd();
    const bool dictionaryWasOpen = _layout.dictionaryOpen();
    const PlistXmlLayout::Fault fault = _layout.end(judged ? _stream->linePlace() : XmlStream::LinePlace{});
    if (_doubting) {
        --_openElements;
        endWhileInDoubt(fault, dictionaryWasOpen);
    } else if (fault != PlistXmlLayout::Fault::None && _layoutActs) {
        disagreeAtEnd(fault);
    } else {
        if (fault != PlistXmlLayout::Fault::None) {
            noteFirstFault(false);
        }
        --_openElements;
        end();
    }
}

void XmlReading::textWhileInDoubt(std::string_view text) {
    if (!_doubt.content && !blank(text)) {
        _doubt.content = true;
    }
    if (_doubt.keyOpen && _doubt.key.size() < kShownBytes + 4) {
        _doubt.key.append(text.substr(0, kShownBytes + 4 - _doubt.key.size()));
    }
}

void XmlReading::skippedEntity(const char* name) {
    const std::string what = "the entity &" + shownText(name) + "; is declared nowhere";
    if (_dropped == nullptr) {
        fatal(what);
        return;
    }
    if (_doubting || _skipping > 0 || _open.empty()) {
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
        ++_skipping;
        if (_unit.any && !_unit.content && !Element{name, key, kind}.structural()) {
            _unit.content = true;
        }
        return;
    }
    if (_open.empty()) {
        const bool plist = std::strcmp(name, "plist") == 0;
        if (!plist && !(_dropped != nullptr && std::strcmp(name, "dict") == 0)) {
            fatal("the root element is " + tag(name) + ", not <plist>: no property list");
            return;
        }
        push(Kind::Plist, 0);
        if (plist) {
            return;
        }
        // The <plist> line gone: its dictionary is the saved state all the same.
        _dropped->readPastDescribedBy(
            [&] { return "line " + std::to_string(_stream->line()) + ": a <dict> with no <plist> around it"; });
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
            return;
    }
}

void XmlReading::startKey() {
    Open& dictionary = _open.back();
    dictionary.keptBeforeEntry = _keeping;
    if (_dropped != nullptr) {
        dictionary.droppedBeforeEntry = _dropped->mark();
        if (_open.size() == 2) {
            beginUnit(true, true);  // an entry of the saved state
        } else {
            _lastEntryHoldsKeys = true;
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
    push(kind, depth);
    if (!_keeping.take(1, 0)) {
        fail(_keeping.refusal(1));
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
        if (_skipping > 0 && _unit.any && !_unit.content && !blank(text)) {
            _unit.content = true;
        }
        return;
    }
    Open& open = _open.back();
    switch (open.kind) {
        case Kind::Plist:
            return;
        case Kind::Dict:
        case Kind::Array:
            if (_stray.any) {
                strayText(text);
            } else if (!blank(text)) {
                if (_dropped == nullptr) {
                    fail(std::string("text outside a value in <") + nameOf(open.kind) + ">");
                    return;
                }
                if (_open.size() <= 2 && atTopBoundary()) {
                    beginUnit(false, true, false);  // a spot of its own between entries
                }
                strayText(text);
            }
            return;
        case Kind::Key:
        case Kind::String:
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
        return;
    }
    Open& open = _open.back();
    if (_dropped != nullptr && open.kind == Kind::Dict && open.entry == Open::Entry::HasKey) {
        leaveOutKeyWithoutValue("the end of the <dict>");
    }
    if (_stray.any) {
        skipStrayText();
    }
    std::optional<PlistValue> value;
    switch (open.kind) {
        case Kind::Plist:
            if (!open.holdsValue) {
                // A salvaging read that skipped the one value says why it could not be read.
                if (_firstValue.failure.empty()) {
                    fatal("<plist> holds no value");
                } else {
                    fatal(_firstValue.failure, false);
                }
            }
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
            if (_keyWithoutValue.any) {
                forgiveKeyTypedTwice(_open.back().key);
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
    } else if (parent.kind == Kind::Array) {
        parent.value.asArray()->push_back(std::move(value));
    } else {
        // One value a key, the last as in a plain read; the others are counted.
        const auto [at, added] = _watchLayout && _open.size() == 2
                                     ? deliverEntry(std::move(parent.key), std::move(value))
                                     : parent.value.asDictionary()->insert_or_assign(std::move(parent.key),
                                                                                     std::move(value));
        if (!added && _dropped != nullptr) {
            _dropped->addDescribedBy(
                [&key = at->first] { return "key \"" + shownText(key) + "\": " + kRepeatedKey; });
        }
        parent.key.clear();
        parent.entry = Open::Entry::NeedsKey;
    }
}

void XmlReading::undoEntry(const Open& dictionary) {
    _keeping = dictionary.keptBeforeEntry;
    _dropped->rollBackTo(dictionary.droppedBeforeEntry);
}

void XmlReading::fail(const std::string& message, uint64_t children, bool stillOpen) {
    const std::string described = "line " + std::to_string(_stream->line()) + ": " + message;
    size_t entry = _open.size() - 1;
    while (entry > 0 && _open[entry - 1].kind != Kind::Dict) {
        --entry;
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
    const std::string key = keyLeftOut ? _text : dictionary.key;
    undoEntry(dictionary);
    _dropped->add("key \"" + shownText(key) + "\": " + described);
    _skipping = _open.size() - entry - (stillOpen ? 0 : 1) + children;
    _open.resize(entry);
    dictionary.key.clear();
    dictionary.entry = keyLeftOut ? Open::Entry::KeyLeftOut : Open::Entry::NeedsKey;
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

}  // namespace host::plist
