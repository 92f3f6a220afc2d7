#include "kumo/platform/host/store/PlistXmlReader.h"

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistXmlText.h"
#include "kumo/platform/host/store/XmlStream.h"

#include <expat.h>

#include <algorithm>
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
    DropLog::Mark droppedBeforeEntry;
    // Of a dictionary in a salvaging read: where its entry's key starts, and, once that entry's
    // value is a dictionary, where the key's line starts (kNoKey where that is not known).
    uint64_t keyAt = 0;
    uint64_t keyLineAt = kNoKey;
    static constexpr uint64_t kNoKey = UINT64_MAX;
};

// The line `at` lies on, counting line ends as XML does (CR LF, CR and LF one each).
uint64_t lineAt(std::string_view text, size_t at) {
    uint64_t line = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        line += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
    }
    return line;
}

// Where the markup that `at` lies in starts (expat places a fault inside a tag, at its name):
// `at` itself, outside markup.
size_t markupStartAt(std::string_view text, size_t at) {
    const size_t open = text.rfind('<', at);
    return open != std::string_view::npos && text.find('>', open) >= at ? open : at;
}

// Whether nothing but white space and end tags stands in `text`: what a document that lost its
// last end tags, or had them mismatched, holds after its break. An end tag cut short by the
// end of the file counts too.
bool onlyEndTags(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        if (plist::isXmlSpace(text[at])) {
            ++at;
        } else if (text.compare(at, 2, "</") == 0) {
            const size_t close = text.find_first_of("<>", at + 2);
            if (close == std::string_view::npos) {
                return true;
            }
            if (text[close] == '<') {
                return false;
            }
            at = close + 1;
        } else {
            return false;
        }
    }
    return true;
}

class Reader {
public:
    // `document`: what expat reads, as the file holds it (expat reads each byte of it that is
    // no UTF-8 as U+FFFD); `linesBefore`: the file's lines before it.
    Reader(XmlStream* stream, DropLog* dropped, std::string_view document)
        : _stream(stream), _dropped(dropped), _document(document) {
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
            if (outcome == XmlStream::Outcome::Malformed && _dropped != nullptr && _stream->broken() &&
                keepWhatCameBefore(out)) {
                return true;
            }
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
            dictionary.droppedBeforeEntry = _dropped->mark();
        }
        dictionary.key.clear();
        if (_dropped != nullptr) {
            noteKeyPlace(dictionary);
        }
        push(Kind::Key, dictionary.depth);
        _text.clear();
        if (_keeping.valuesLeft < 1) {
            fail(_keeping.refusal(1));
        }
    }

    void startValue(const char* name, Kind kind, int depth) {
        if (_dropped != nullptr && kind == Kind::Dict && _open.back().kind == Kind::Dict) {
            noteDictionaryInEntry(_open.back());
        }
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

    // In <plist>, in a salvaging read: the first value is read; a dictionary is the value
    // (the saved state) whatever stands beside it, before or after, each a spot. A <key>
    // skipped there takes the value right after it along, as one spot (an entry typed
    // outside the dictionary).
    [[gnu::noinline]] bool besideTheDictionary(Open& plist, const char* name, bool key, Kind kind) {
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
            _dropped->addDescribedBy([&] {
                return "line " + std::to_string(_firstValue.line) + ": skipped <" + nameOf(_firstValue.kind) +
                       ">, a value other than the dictionary, beside the value of <plist>";
            });
            _result.reset();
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

    // --- what a salvaging read keeps where the XML breaks ----------------------------------

    // Whether the read stands between two top-level entries or spots: nothing of one under way.
    bool atTopBoundary() const {
        return _skipping == 0 && !_stray.any && !_inValuePlace.any &&
               (_open.size() < 2 || (_open.size() == 2 && _open[1].entry == Open::Entry::NeedsKey));
    }

    void beginTopUnit(uint64_t at) { _topUnit = {at, _dropped->mark()}; }

    // A key starts in `dictionary`: where, and whether it stands no deeper than the key that
    // holds its dictionary, which makes the top-level entry that holds both doubtful should
    // the document end with an end tag missing.
    void noteKeyPlace(Open& dictionary) {
        dictionary.keyAt = _stream->offset();
        if (_open.size() == 2) {
            beginTopUnit(dictionary.keyAt);  // a new top-level entry
            _lastTopDictionary = {};
        } else if (_lastTopDictionary.any && !_lastTopDictionary.inDoubt && _open[_open.size() - 2].kind == Kind::Dict &&
                   !indentedDeeper(_open[_open.size() - 2], dictionary)) {
            _lastTopDictionary.inDoubt = true;
        }
    }

    // The value of an entry of `holder` is a dictionary: where the entry's key stands, should
    // it lie in the last top-level entry, and whether that entry is a top-level one.
    [[gnu::noinline]] void noteDictionaryInEntry(Open& holder) {
        if (_open.size() == 2) {
            _lastTopDictionary.any = true;
            _lastTopDictionary.entry.reset();
            _lastTopDictionary.at = holder.keyAt;
            _lastTopDictionary.dropped = holder.droppedBeforeEntry;
            _lastTopDictionary.inDoubt = false;
        }
        holder.keyLineAt = _lastTopDictionary.any ? lineStartAt(holder.keyAt) : Open::kNoKey;
    }

    // Whether the key starting in `dictionary` stands deeper than the key of `holder`'s entry
    // whose value it is: further in, on a later line. On the same line, nothing tells.
    [[gnu::noinline]] bool indentedDeeper(const Open& holder, const Open& dictionary) {
        const uint64_t keyLine = lineStartAt(dictionary.keyAt);
        return holder.keyLineAt != Open::kNoKey && keyLine != Open::kNoKey && keyLine > holder.keyAt &&
               dictionary.keyAt - keyLine > holder.keyAt - holder.keyLineAt;
    }

    // Where the line holding `at` starts, found by reading on from where it was asked last:
    // the offsets asked for only grow, so that the document is read once however it is laid
    // out. kNoKey where that cannot be told (an offset behind the last, or a document some
    // byte of which expat read as U+FFFD).
    [[gnu::noinline]] uint64_t lineStartAt(uint64_t at) {
        if (!asRead() || at < _linesReadTo || at > _document.size()) {
            return Open::kNoKey;
        }
        const char* from = _document.data() + _linesReadTo;
        const auto* lineFeed = static_cast<const char*>(memrchr(from, '\n', at - _linesReadTo));
        if (lineFeed != nullptr) {
            from = lineFeed + 1;
            _lineReadAt = static_cast<uint64_t>(from - _document.data());
        }
        // A line may end in a carriage return alone, as XML reads it.
        const size_t left = static_cast<size_t>(_document.data() + at - from);
        if (const auto* ret = static_cast<const char*>(memrchr(from, '\r', left)); ret != nullptr) {
            _lineReadAt = static_cast<uint64_t>(ret + 1 - _document.data());
        }
        _linesReadTo = at;
        return _lineReadAt;
    }

    // Whether expat's offsets are offsets in the document (no byte of it was read as U+FFFD).
    bool asRead() const { return _stream->handedAsItIs(); }

    // The offset in the document of an offset in the text expat read.
    size_t documentOffset(uint64_t at) {
        if (asRead()) {
            return static_cast<size_t>(std::min<uint64_t>(at, _document.size()));
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(_document.data());
        size_t in = 0;
        uint64_t read = 0;
        while (in < _document.size() && read < at) {
            const plist::Utf8Sequence sequence = plist::utf8SequenceAt(bytes + in, _document.size() - in);
            in += sequence.length > 0 ? sequence.length : 1;
            read += sequence.length > 0 ? sequence.length : 3;
        }
        return in;
    }

    // The line of the file at an offset in the text expat read.
    uint64_t lineOf(uint64_t at) { return _stream->linesBefore() + lineAt(_document, documentOffset(at)); }

    // The same key typed twice, its line doubled: the first costs nothing after all.
    [[gnu::noinline]] void forgiveKeyTypedTwice(const std::string& key) {
        if (key == _keyWithoutValue.key) {
            _dropped->rollBackTo(_keyWithoutValue.dropped);
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(_stream->line()) + ": the key \"" + plist::shownText(key) +
                       "\" typed twice";
            });
        }
        _keyWithoutValue = {};
    }

    // The XML broke. In a salvaging read, every entry of the saved state's dictionary that was
    // complete before the break is kept as read; the top-level entry or spot under way and
    // everything after the break are left out, counted once as the rest. No value comes from
    // after the break. Where the document only lacks end tags, or has them mismatched, past
    // its last entry, nothing is lost, unless its last entry is a dictionary that may hold
    // what followed it (a key inside it stands no deeper than its own key): that one goes with
    // the rest. False, keeping nothing, where no complete entry came before the break.
    [[gnu::noinline]] bool keepWhatCameBefore(PlistValue* out) {
        const XmlStream::Break& broken = *_stream->broken();
        const bool closed = _result && _result->asDictionary() != nullptr;
        if (!closed && (_open.size() < 2 || _open[1].kind != Kind::Dict)) {
            return false;
        }
        PlistValue& kept = closed ? *_result : _open[1].value;
        PlistValue::Dictionary& entries = *kept.asDictionary();
        uint64_t lostFrom = broken.offset;
        bool lost = true;
        if (!atTopBoundary()) {
            lostFrom = _topUnit.at;
            _dropped->rollBackTo(_topUnit.dropped);
        } else if (!closed && _lastTopDictionary.entry && _lastTopDictionary.inDoubt) {
            lostFrom = _lastTopDictionary.at;
            entries.erase(*_lastTopDictionary.entry);
            _dropped->rollBackTo(_lastTopDictionary.dropped);
        } else {
            lost = !onlyEndTags(_document.substr(markupStartAt(_document, documentOffset(broken.offset))));
        }
        if (!closed && entries.empty()) {
            return false;
        }
        const std::string where = "line " + std::to_string(broken.line) + ": malformed XML: " + broken.what;
        if (lost) {
            ++_dropped->count;
            _dropped->broken = where + "; nothing from line " + std::to_string(lineOf(lostFrom)) + " on is read";
        } else {
            _dropped->readPastDescribedBy([&] { return where + ", after the last entry, before nothing but end tags"; });
        }
        *out = std::move(kept);
        return true;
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
        if (_open.size() <= 2 && atTopBoundary()) {
            beginTopUnit(_stream->offset());
        }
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
    [[gnu::noinline]] void leaveOutKeyWithoutValue(const char* before, bool keyFollows = false) {
        Open& dictionary = _open.back();
        undoEntry(dictionary);
        if (keyFollows && !_inValuePlace.any && !_stray.any) {
            _keyWithoutValue = {true, dictionary.key, _dropped->mark()};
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
                        return;
                    }
                    if (_open.size() == 2 && atTopBoundary()) {
                        beginTopUnit(_stream->offset());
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
            if (_lastTopDictionary.any && _open.size() == 2) {
                _lastTopDictionary.entry = at;
            }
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
        _dropped->rollBackTo(dictionary.droppedBeforeEntry);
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
        _dropped->add("key \"" + plist::shownText(key) + "\": " + described);
        _skipping = _open.size() - entry - (stillOpen ? 0 : 1) + children;
        _open.resize(entry);
        dictionary.key.clear();
        dictionary.entry = keyLeftOut ? Open::Entry::KeyLeftOut : Open::Entry::NeedsKey;
        _inValuePlace = {};
        _stray = {};
        _keyWithoutValue = {};
        if (entry == 2) {
            _lastTopDictionary = {};  // left out: not in the dictionary to be in doubt
        }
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
    std::string_view _document;
    uint64_t _linesReadTo = 0;    // how far `lineStartAt` has read, and the line start it found
    uint64_t _lineReadAt = 0;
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

    // What a salvaging read needs should the XML break: where the top-level entry or spot
    // under way began, and what had been left out by then.
    struct Unit {
        uint64_t at = 0;
        DropLog::Mark dropped;
    };
    Unit _topUnit;
    // The last top-level entry, when its value is a dictionary: where its key starts, the
    // entry once read, and whether a key inside it stands no deeper than the key that holds its
    // dictionary (what follows a dictionary whose end tag is gone reads as inside it).
    struct TopDictionary {
        bool any = false;
        std::optional<PlistValue::Dictionary::iterator> entry;
        uint64_t at = 0;
        DropLog::Mark dropped;  // what had been left out before its entry
        bool inDoubt = false;
    };
    TopDictionary _lastTopDictionary;
    // A key read last without a value, held until the next key's text shows whether it was
    // the same key typed twice, which costs nothing.
    struct KeyTyped {
        bool any = false;
        std::string key;
        DropLog::Mark dropped;
    };
    KeyTyped _keyWithoutValue;
    // A <key> skipped beside the dictionary <plist> holds: the value after it goes with it.
    bool _keyBesideTheDictionary = false;
    // The value <plist> holds, while it is no dictionary: what it is and where it starts.
    struct FirstValue {
        Kind kind = Kind::Other;
        uint64_t line = 0;
        std::string failure;  // why it could not be read, should nothing follow it
    };
    FirstValue _firstValue;
};

// The white space (after a byte-order mark, if any) that stands before an XML declaration,
// where XML allows none: its length with the mark's; 0 where there is none.
size_t blankBeforeDeclaration(std::string_view text) {
    constexpr std::string_view kOrderMark = "\xEF\xBB\xBF";
    constexpr std::string_view kDeclaration = "<?xml";
    size_t at = text.starts_with(kOrderMark) ? kOrderMark.size() : 0;
    const size_t blankFrom = at;
    while (at < text.size() && plist::isXmlSpace(text[at])) {
        ++at;
    }
    const bool declaration = text.substr(at).starts_with(kDeclaration) && at + kDeclaration.size() < text.size() &&
                             plist::isXmlSpace(text[at + kDeclaration.size()]);
    return at > blankFrom && declaration ? at : 0;
}

}  // namespace

bool PlistXmlReader::read(std::string_view text, PlistValue* out, std::string* error, plist::DropLog* dropped,
                          bool* outOfMemory) {
    bool wantOfMemory = false;
    bool read = false;
    try {
        // A salvaging read takes white space typed before the XML declaration as if it were
        // not there, the lines it took counted all the same.
        const size_t blank = dropped != nullptr ? blankBeforeDeclaration(text) : 0;
        const std::string_view document = text.substr(blank);
        const uint64_t linesBefore = blank > 0 ? lineAt(text, blank) - 1 : 0;
        if (blank > 0) {
            dropped->readPastDescribedBy([] { return std::string("line 1: white space before the XML declaration"); });
        }
        XmlStream stream(PlistLimits::kMaxFileSize, kMostHeldByTheParser, linesBefore);
        Reader reader(&stream, dropped, document);
        read = reader.finish(stream.read(document), out, error, &wantOfMemory);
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
