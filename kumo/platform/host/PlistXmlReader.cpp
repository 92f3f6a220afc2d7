#include "kumo/platform/host/PlistXmlReader.h"

#include "kumo/platform/host/PlistLimits.h"
#include "kumo/platform/host/PlistXmlText.h"
#include "kumo/platform/host/XmlStream.h"

#include <expat.h>

#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace host {

namespace {

using plist::DropLog;
using plist::failWith;

enum class Kind : uint8_t { Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False, Other };

const char* nameOf(Kind kind) {
    switch (kind) {
        case Kind::Plist: return "plist";
        case Kind::Dict: return "dict";
        case Kind::Array: return "array";
        case Kind::Key: return "key";
        case Kind::String: return "string";
        case Kind::Integer: return "integer";
        case Kind::Real: return "real";
        case Kind::Date: return "date";
        case Kind::Data: return "data";
        case Kind::True: return "true";
        case Kind::False: return "false";
        case Kind::Other: break;
    }
    return "?";
}

bool blank(std::string_view text) { return plist::trimmed(text).empty(); }

// An element's name as a message shows it: names may be as long as the parser holds.
std::string tag(const char* name) { return "<" + plist::shownText(name) + ">"; }

// The kind of value an element of this name holds; Other for a name no value has.
Kind valueKind(const char* name) {
    static constexpr std::pair<std::string_view, Kind> kValues[] = {
        {"dict", Kind::Dict},   {"array", Kind::Array}, {"string", Kind::String}, {"integer", Kind::Integer},
        {"real", Kind::Real},   {"date", Kind::Date},   {"data", Kind::Data},     {"true", Kind::True},
        {"false", Kind::False},
    };
    const std::string_view text(name);
    for (const auto& [known, kind] : kValues) {
        if (text == known) {
            return kind;
        }
    }
    return Kind::Other;
}

bool isKey(const char* name) { return name[0] == 'k' && name[1] == 'e' && name[2] == 'y' && name[3] == '\0'; }

// Whether no property list has an element of this name anywhere.
bool foreignElement(const char* name, Kind kind) {
    return kind == Kind::Other && !isKey(name) && std::strcmp(name, "plist") != 0;
}

// What an element skipped as a spot is, for the message that counts it.
const char* strayWhat(const char* name, Kind kind) {
    if (kind != Kind::Other) {
        return "a value where a <key> belongs";
    }
    return foreignElement(name, kind) ? "an element no property list has" : "out of place";
}

// An element being read: <plist>, a container under way, or a leaf value.
struct Open {
    Kind kind = Kind::Other;
    int depth = 0;  // of a value: how deep it nests, the top value at 0
    PlistValue value;  // a container's items so far
    bool holdsValue = false;  // of <plist>: its value has begun

    // A dictionary's entry under way: whether its key is read, or was left out with the
    // entry (the value that follows is the entry's too), what could be kept before the entry
    // began and what had been left out by then.
    enum class Entry : uint8_t { NeedsKey, HasKey, KeyLeftOut };
    Entry entry = Entry::NeedsKey;
    std::string key;
    plist::Keeping keptBeforeEntry;
    size_t droppedBeforeEntry = 0;
    size_t namedBeforeEntry = 0;
};

class Reader {
public:
    Reader(XmlStream* stream, DropLog* dropped) : _stream(stream), _dropped(dropped) {
        XML_Parser parser = stream->parser();
        if (parser == nullptr) {
            return;  // the read reports the want of memory
        }
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, onStart, onEnd);
        XML_SetCharacterDataHandler(parser, onText);
        XML_SetStartDoctypeDeclHandler(parser, onDoctype);
        XML_SetEntityDeclHandler(parser, onEntityDeclaration);
        XML_SetSkippedEntityHandler(parser, onSkippedEntity);
    }

    bool finish(XmlStream::Outcome outcome, PlistValue* out, std::string* error, bool* outOfMemory) {
        *outOfMemory = _stop == Stop::OutOfMemory || outcome == XmlStream::Outcome::OutOfMemory;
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
        if (!_result) {
            return failWith(error, "no property list");
        }
        *out = std::move(*_result);
        return true;
    }

private:
    // --- expat's handlers: none lets an exception through expat ---------------------------

    template <typename Work>
    static void guarded(void* data, Work&& work) {
        Reader* reader = static_cast<Reader*>(data);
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

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** /*attributes*/) {
        guarded(data, [name](Reader* r) { r->start(name); });
    }
    static void XMLCALL onEnd(void* data, const XML_Char* /*name*/) {
        guarded(data, [](Reader* r) { r->end(); });
    }
    static void XMLCALL onText(void* data, const XML_Char* text, int length) {
        guarded(data, [text, length](Reader* r) { r->characters(std::string_view(text, static_cast<size_t>(length))); });
    }
    static void XMLCALL onDoctype(void* data, const XML_Char* /*name*/, const XML_Char* /*systemId*/,
                                  const XML_Char* /*publicId*/, int hasInternalSubset) {
        if (hasInternalSubset != 0) {
            guarded(data, [](Reader* r) {
                r->fatal("a document type declaration with an internal subset, which no property list has");
            });
        }
    }
    static void XMLCALL onEntityDeclaration(void* data, const XML_Char* name, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        guarded(data, [name](Reader* r) {
            r->fatal("the entity declaration of \"" + plist::shownText(name) + "\", which no property list has");
        });
    }
    static void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int) {
        guarded(data,
                [name](Reader* r) { r->fatal("the entity &" + plist::shownText(name) + "; is declared nowhere"); });
    }

    // --- events -------------------------------------------------------------------------

    void start(const char* name) {
        if (++_openElements > PlistXmlReader::kMostOpenElements) {
            fatal("elements nested more than " + std::to_string(PlistXmlReader::kMostOpenElements) + " deep");
            return;
        }
        if (_skipping > 0) {
            ++_skipping;
            return;
        }
        if (_open.empty()) {
            if (std::strcmp(name, "plist") != 0) {
                fatal("the root element is " + tag(name) + ", not <plist>: no property list");
                return;
            }
            push(Kind::Plist, 0);
            return;
        }
        Open& parent = _open.back();
        const bool key = isKey(name);
        const Kind kind = key ? Kind::Other : valueKind(name);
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

    void startKey() {
        Open& dictionary = _open.back();
        dictionary.keptBeforeEntry = _keeping;
        if (_dropped != nullptr) {
            dictionary.droppedBeforeEntry = _dropped->count;
            dictionary.namedBeforeEntry = _dropped->named.size();
        }
        dictionary.key.clear();
        push(Kind::Key, dictionary.depth);
        _text.clear();
        if (_keeping.valuesLeft < 1) {
            fail(_keeping.refusal(1));
        }
    }

    void startValue(const char* name, Kind kind, int depth) {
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

    // --- what a salvaging read skips between a container's entries or items ---------------

    // What a salvaging read does with an element that starts in `parent` where it does not
    // belong; true when it is skipped (the element's content and end with it). A spot never
    // costs the container that holds it: the dictionary, the array or the document reads on.
    bool salvagedAt(Open& parent, const char* name, bool key, Kind kind) {
        switch (parent.kind) {
            case Kind::Plist:
            case Kind::Array:
                // Beside the document's one value, or among an array's items, only values belong.
                if (kind == Kind::Other) {
                    skipStrayElement(name, strayWhat(name, kind));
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
                    skipStrayElement(name, strayWhat(name, kind));
                    return true;
                }
                return false;
            case Open::Entry::HasKey:
                if (key) {
                    // The key before it has no value: that entry alone is left out.
                    leaveOutKeyWithoutValue("the next <key>");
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

    // Where the spot lies, for the message that counts it.
    std::string spot() const {
        const Open& container = _open.back();
        if (container.kind == Kind::Plist) {
            return "beside the value of <plist>";
        }
        if (container.kind == Kind::Array) {
            return "between the items of an <array>";
        }
        switch (container.entry) {
            case Open::Entry::HasKey:
                return "between the key \"" + plist::shownText(container.key) + "\" and its value";
            case Open::Entry::KeyLeftOut: return "between a key left out and its value";
            case Open::Entry::NeedsKey: break;
        }
        return "between the entries of a <dict>";
    }

    // An element where it does not belong: skipped with everything in it and counted alone,
    // with the stray text just before it (`note <string>mine</string>` is one spot); the
    // entry under way goes on after it.
    [[gnu::noinline]] void skipStrayElement(const char* name, const char* what) {
        _dropped->addDescribedBy([&] { return skippedElement(spotLine(), strayTextBefore() + tag(name), what); });
        _stray = {};
        _skipping = 1;
    }

    std::string skippedElement(uint64_t line, const std::string& shown, const char* what) const {
        return "line " + std::to_string(line) + ": skipped " + shown + ", " + what + ", " + spot();
    }

    // The line a spot starts on: its stray text's, if any.
    uint64_t spotLine() const { return _stray.any && _stray.line > 0 ? _stray.line : _stream->line(); }
    std::string strayTextBefore() const { return _stray.any ? strayTextShown() + " and " : std::string(); }

    // An element no property list has (or a <plist>) where a key's value belongs: a misspelt
    // value, or a spot before the value. Which one the next element tells: a value pairs with the key
    // and the element was a spot; the next key, or the dictionary's end, leaves the entry out.
    [[gnu::noinline]] void holdInValuePlace(const char* name, const char* what) {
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

    [[gnu::noinline]] void countInValuePlaceAsSpot() {
        _dropped->addDescribedBy(
            [&] { return skippedElement(_inValuePlace.line, _inValuePlace.shown, _inValuePlace.what); });
        _inValuePlace = {};
    }

    // The key read last has no value: its entry is left out, once, with what stood in the
    // value's place, and what it took is given back.
    [[gnu::noinline]] void leaveOutKeyWithoutValue(const char* before) {
        Open& dictionary = _open.back();
        undoEntry(dictionary);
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
            return "key \"" + plist::shownText(dictionary.key) + "\": " + why;
        });
        _inValuePlace = {};
        _stray = {};
        dictionary.key.clear();
        dictionary.entry = Open::Entry::NeedsKey;
    }

    // Text where only elements belong: held (its start, to show) until the next element
    // starts or ends, then skipped and counted as one spot, however many pieces expat
    // hands it in.
    void strayText(std::string_view text) {
        if (!_stray.any) {
            _stray.any = true;
            _stray.line = _dropped->describes() ? _stream->line() : 0;
            text = plist::trimmed(text);  // blank text before it is no part of it
        }
        for (const char c : text) {
            if (_stray.shown.size() >= plist::kShownBytes + 4) {
                // Held past what is shown by a character's length, as a cut needs.
                if (!plist::isXmlSpace(c)) {
                    _stray.more = true;
                    break;
                }
                continue;
            }
            if (!plist::isXmlSpace(c)) {
                _stray.shown.push_back(c);
            } else if (!_stray.shown.empty() && _stray.shown.back() != ' ') {
                _stray.shown.push_back(' ');  // one line of log, however the text runs
            }
        }
    }

    [[gnu::noinline]] void skipStrayText() {
        _dropped->addDescribedBy(
            [&] { return "line " + std::to_string(_stray.line) + ": skipped " + strayTextShown() + " " + spot(); });
        _stray = {};
    }

    std::string strayTextShown() const {
        std::string_view shown = _stray.shown;
        while (!_stray.more && !shown.empty() && shown.back() == ' ') {
            shown.remove_suffix(1);
        }
        return "the text \"" + plist::shownText(shown, _stray.more) + "\"";
    }

    void characters(std::string_view text) {
        if (_skipping > 0 || _open.empty()) {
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
                    } else {
                        strayText(text);
                    }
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

    void end() {
        --_openElements;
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
                    fatal("<plist> holds no value");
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
                if (!text || !plist::parseInteger(*text, &integer)) {
                    fail((text && plist::hexadecimalAfterSignOrSpace(*text)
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
                if (!text || !plist::parseDate(*text, &date)) {
                    fail((text && !text->empty() && plist::isXmlSpace(text->front())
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

    // Hands a finished value to what holds it.
    void deliver(PlistValue&& value) {
        Open& parent = _open.back();
        if (parent.kind == Kind::Plist) {
            _result = std::move(value);
        } else if (parent.kind == Kind::Array) {
            parent.value.asArray()->push_back(std::move(value));
        } else {
            // One value a key, the last as in a plain read; the others are counted.
            const auto [at, added] = parent.value.asDictionary()->insert_or_assign(std::move(parent.key), std::move(value));
            if (!added && _dropped != nullptr) {
                _dropped->addDescribedBy(
                    [&key = at->first] { return "key \"" + plist::shownText(key) + "\": " + plist::kRepeatedKey; });
            }
            parent.key.clear();
            parent.entry = Open::Entry::NeedsKey;
        }
    }

    void push(Kind kind, int depth) {
        Open& open = _open.emplace_back();
        open.kind = kind;
        open.depth = depth;
    }

    // What a dictionary's entry under way took is given back, and what was left out inside
    // it goes with it: the entry is counted once, as a whole.
    void undoEntry(const Open& dictionary) {
        _keeping = dictionary.keptBeforeEntry;
        _dropped->count = dictionary.droppedBeforeEntry;
        _dropped->named.resize(std::min(_dropped->named.size(), dictionary.namedBeforeEntry));
    }

    // The innermost element read (`_open.back()`) cannot be: it fails, and with it what
    // holds it, up to the dictionary entry it lies in, which a salvaging read leaves out
    // whole (its content is passed over to its end); else the document fails. `children`
    // counts elements opened in it, not read; `stillOpen` says whether its own end is to come.
    void fail(const std::string& message, uint64_t children = 0, bool stillOpen = true) {
        const std::string described = "line " + std::to_string(_stream->line()) + ": " + message;
        size_t entry = _open.size() - 1;
        while (entry > 0 && _open[entry - 1].kind != Kind::Dict) {
            --entry;
        }
        if (entry == 0 || _dropped == nullptr) {
            fatal(described, false);
            return;
        }
        Open& dictionary = _open[entry - 1];
        const bool keyLeftOut = _open[entry].kind == Kind::Key;
        const std::string key = keyLeftOut ? _text : dictionary.key;
        undoEntry(dictionary);
        _dropped->add("key \"" + plist::shownText(key) + "\": " + described);
        _skipping = _open.size() - entry - (stillOpen ? 0 : 1) + children;
        _open.resize(entry);
        dictionary.key.clear();
        dictionary.entry = keyLeftOut ? Open::Entry::KeyLeftOut : Open::Entry::NeedsKey;
        _inValuePlace = {};
        releaseText();
    }

    enum class Stop : uint8_t { No, OutOfMemory, Failed };

    void stopFor(Stop why) {
        if (_stop == Stop::No) {
            _stop = why;
            _stopLine = _stream->line();
        }
        _stream->stop();
    }

    // The text read, in a buffer of its own size: a buffer grown for a longer text before
    // (one left out, say) goes with no value, and is let go.
    std::string takeText() {
        if (_text.capacity() <= 2 * _text.size() + kTextKeptRoom) {
            return std::move(_text);
        }
        std::string text(_text);
        releaseText();
        return text;
    }
    void releaseText() {
        if (_text.capacity() > kTextKeptRoom) {
            std::string().swap(_text);
        } else {
            _text.clear();
        }
    }
    static constexpr size_t kTextKeptRoom = 4096;

    void fatal(const std::string& message, bool withLine = true) {
        if (_fatal.empty()) {
            _fatal = withLine ? "line " + std::to_string(_stream->line()) + ": " + message : message;
        }
        _stream->stop();
    }

    XmlStream* _stream;
    DropLog* _dropped;
    plist::Keeping _keeping;
    std::vector<Open> _open;
    uint64_t _openElements = 0;
    uint64_t _skipping = 0;  // elements open within an entry left out, or an element skipped
    struct StrayText {
        bool any = false;
        std::string shown;  // its first bytes, white space as one space
        bool more = false;
        uint64_t line = 0;
    };
    StrayText _stray;
    // An element no property list has where the innermost dictionary's value belongs.
    struct InValuePlace {
        bool any = false;
        uint64_t line = 0;
        std::string shown;  // what stood there, while descriptions are kept
        const char* what = "";
    };
    InValuePlace _inValuePlace;
    // The leaf under way: its text, or what reads it.
    std::string _text;
    std::optional<plist::ShortText> _short;
    std::optional<plist::RealText> _real;
    std::optional<plist::Base64Decoder> _data;
    std::optional<PlistValue> _result;
    std::string _fatal;
    Stop _stop = Stop::No;
    uint64_t _stopLine = 0;
};

}  // namespace

bool PlistXmlReader::read(std::string_view text, PlistValue* out, std::string* error, plist::DropLog* dropped,
                          bool* outOfMemory) {
    bool wantOfMemory = false;
    bool read = false;
    try {
        XmlStream stream(PlistLimits::kMaxFileSize, kMostHeldByTheParser);
        Reader reader(&stream, dropped);
        read = reader.finish(stream.read(text), out, error, &wantOfMemory);
    } catch (const std::bad_alloc&) {
        wantOfMemory = true;
        read = plist::failForWantOfMemory(error);
    }
    if (outOfMemory != nullptr) {
        *outOfMemory = wantOfMemory;
    }
    return read;
}

}  // namespace host
