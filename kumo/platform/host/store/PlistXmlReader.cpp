#include "kumo/platform/host/store/PlistXmlReader.h"

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistXmlLayout.h"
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

// Whether a name is `known`, compared a character at a time: names are short, and a read
// asks for every element's.
template <size_t N>
bool named(const char* name, const char (&known)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (name[i] != known[i]) {
            return false;
        }
    }
    return true;
}

// The kind of value an element of this name holds; Other for a name no value has.
Kind valueKind(const char* name) {
    switch (name[0]) {
        case 'd':
            return named(name, "dict") ? Kind::Dict : named(name, "date") ? Kind::Date : named(name, "data") ? Kind::Data : Kind::Other;
        case 'a': return named(name, "array") ? Kind::Array : Kind::Other;
        case 's': return named(name, "string") ? Kind::String : Kind::Other;
        case 'i': return named(name, "integer") ? Kind::Integer : Kind::Other;
        case 'r': return named(name, "real") ? Kind::Real : Kind::Other;
        case 't': return named(name, "true") ? Kind::True : Kind::Other;
        case 'f': return named(name, "false") ? Kind::False : Kind::Other;
        default: return Kind::Other;
    }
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

// The name an end tag at `at` closes ("</name"), for a break there; empty where no end tag
// starts there.
std::string_view endTagNameAt(std::string_view text, size_t at) {
    if (text.compare(at, 2, "</") != 0) {
        return {};
    }
    const size_t from = at + 2;
    size_t to = from;
    while (to < text.size() && !plist::isXmlSpace(text[to]) && text[to] != '>' && text[to] != '<') {
        ++to;
    }
    return text.substr(from, to - from);
}

// Whether a <key> element starts at `at`.
bool keyTagAt(std::string_view text, size_t at) {
    if (text.compare(at, 4, "<key") != 0 || at + 4 >= text.size()) {
        return false;
    }
    const char after = text[at + 4];
    return after == '>' || after == '/' || plist::isXmlSpace(after);
}

// Where a comment, a CDATA section or an instruction open at `to` ends, of those that start
// in [from, to): npos where none is open there. A line inside one is no entry's line.
size_t endOfSectionOpenAt(std::string_view text, size_t from, size_t to) {
    static constexpr std::pair<std::string_view, std::string_view> kSections[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    while (from < to) {
        const std::string_view range = text.substr(from, to - from);
        size_t opens = std::string_view::npos;
        std::string_view closer;
        for (const auto& [opener, close] : kSections) {
            const size_t found = range.find(opener);
            if (found < opens) {
                opens = found;
                closer = close;
            }
        }
        if (opens == std::string_view::npos) {
            return std::string_view::npos;
        }
        const size_t closes = text.find(closer, from + opens + 2 + (closer == "-->" ? 2 : 0));
        if (closes == std::string_view::npos) {
            return text.size();
        }
        from = closes + closer.size();
        if (from > to) {
            return from;
        }
    }
    return std::string_view::npos;
}

// The next line from `from` (a line start, the file's line `line`) that holds a <key> at the
// entries' indentation, outside comments and CDATA sections: where it starts, and its line.
struct EntryLine {
    size_t at = 0;
    uint64_t line = 0;
};
std::optional<EntryLine> nextEntryLine(std::string_view text, size_t from, uint64_t line,
                                      PlistXmlLayout::Indent indent, size_t sectionsFrom) {
    size_t at = from;
    size_t checkedTo = std::min(sectionsFrom, from);
    while (at < text.size()) {
        size_t markup = at;
        uint32_t tabs = 0;
        while (markup < text.size() && (text[markup] == ' ' || text[markup] == '\t')) {
            tabs += text[markup] == '\t' ? 1 : 0;
            ++markup;
        }
        size_t next = markup;
        if (static_cast<int64_t>(markup - at) == indent.width && tabs == indent.tabs && keyTagAt(text, markup)) {
            const size_t sectionEnd = endOfSectionOpenAt(text, checkedTo, at);
            if (sectionEnd == std::string_view::npos) {
                return EntryLine{at, line};
            }
            checkedTo = sectionEnd;
            next = std::max(next, sectionEnd);
        }
        // On to the next line start, counting the line ends passed (CR LF, CR and LF one each).
        for (size_t i = at; i < next && i < text.size(); ++i) {
            line += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ? 1 : 0;
        }
        const size_t end = text.find_first_of("\r\n", next);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++line;
    }
    return std::nullopt;
}

// Where a segment read afresh starts: the root and the saved state's dictionary stand open.
// (An entity declared nowhere breaks the XML there, and costs the entry that holds it all the
// same, as the break does.)
constexpr std::string_view kResumeInTheDictionary = "<plist><dict>";

class Reader {
public:
    // `document`: what expat reads, as the file holds it (expat reads each byte of it that is
    // no UTF-8 as U+FFFD); `linesBefore`: the file's lines before it.
    // `watchLayout`: whether the layout watches the read, as it must once the XML broke (in
    // a read without it, the XML breaking only ends the read: `mustWatchTheLayout` says so).
    Reader(XmlStream* stream, DropLog* dropped, std::string_view document, uint64_t linesBefore, bool watchLayout)
        : _stream(stream), _dropped(dropped), _document(document), _linesBefore(linesBefore),
          _watchLayout(dropped != nullptr && watchLayout) {
        _written = plist::writtenTextSize(document);
        _asRead = _written == document.size();
        bind();
    }

    // Reads the document: once in one pass, and in a salvaging read afresh from an entry's
    // line wherever the structure before it is in doubt.
    bool read(PlistValue* out, std::string* error, bool* outOfMemory) {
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

    // The XML broke in a read the layout did not watch: it is to be read again, watched.
    bool mustWatchTheLayout() const { return _mustWatchTheLayout; }

private:
    enum class Answer : uint8_t { Keep, Refuse, ReadOn };

    // Where in the file a place read lies: the start of the segment read, and the offset in
    // what expat read of it.
    struct Place {
        size_t base = 0;
        uint64_t at = 0;
    };
    // A top-level unit of the saved state, an entry or a spot: where it began, and what had
    // been left out, could still be kept and was delivered by then.
    struct Unit {
        bool any = false;
        Place at;
        DropLog::Mark dropped;
        plist::Keeping kept;
        size_t delivered = 0;
        bool content = true;
        bool entry = false;  // an entry, not a spot
        // Whether it began at an element that begins its line, and that line's indentation.
        bool beganLine = false;
        uint32_t indent = 0;
    };
    // A unit in doubt, passed over until the next entry's line.
    struct Doubt {
        Unit unit;
        uint64_t line = 0;     // of what put it in doubt
        bool content = true;   // whether losing it loses anything
        std::string shown;     // what the message says of it
    };
    // Where the read goes on afresh: an entry's line.
    struct Resume {
        size_t at = 0;
        uint64_t line = 0;
        bool lineStart = true;  // at the start of its line; else where a unit began within it
    };
    // Where the layout first disagreed with the XML, while it only watches: the unit it put
    // in doubt, and where to read it again should the document break.
    struct FirstFault {
        bool any = false;
        Unit unit;
        Resume resume;
        bool heldValue = false;  // whether <plist> held a value by then
    };

    // `foreignDocumentType`: the document is read as if it named a document type of its own
    // (a segment read afresh names one in its prefix).
    void bind(bool foreignDocumentType = true) {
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

    bool finish(XmlStream::Outcome outcome, PlistValue* out, std::string* error, bool* outOfMemory) {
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
            endDoubt(std::nullopt);
            return keepTheDictionary(out, error);
        }
        if (!_result) {
            return failWith(error, "no property list");
        }
        *out = std::move(*_result);
        return true;
    }

    // The saved state's dictionary as read so far, closed or not.
    bool keepTheDictionary(PlistValue* out, std::string* error) {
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

    // The end tags a document that lost only its last ones lacks, as if they were there.
    void closeEverythingOpen() {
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
        guarded(data, [name](Reader* r) { r->startEvent(name); });
    }
    static void XMLCALL onEnd(void* data, const XML_Char* /*name*/) {
        guarded(data, [](Reader* r) { r->endEvent(); });
    }
    static void XMLCALL onText(void* data, const XML_Char* text, int length) {
        guarded(data, [text, length](Reader* r) {
            const std::string_view chunk(text, static_cast<size_t>(length));
            if (r->_doubting) {
                r->textWhileInDoubt(chunk);
            } else {
                r->characters(chunk);
            }
        });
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
        guarded(data, [name](Reader* r) { r->skippedEntity(name); });
    }
    // The document type's own declarations, or the one every document is read as if it named:
    // read as empty, from nowhere. Nothing outside the document is ever fetched.
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* /*base*/,
                                        const XML_Char* /*systemId*/, const XML_Char* /*publicId*/) {
        XML_Parser nothing = XML_ExternalEntityParserCreate(parser, context, nullptr);
        if (nothing == nullptr) {
            return XML_STATUS_ERROR;
        }
        const XML_Status status = XML_Parse(nothing, "", 0, XML_TRUE);
        XML_ParserFree(nothing);
        return status;
    }

    // --- events -------------------------------------------------------------------------

    void startEvent(const char* name) {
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
            noteFirstFault(seen.fault == PlistXmlLayout::Fault::FurtherOutReadInTheDictionary || (seen.entryLine && key));
            start(name, key, kind);
        }
    }

    // An element as the read names it: its name, and what the name says it is.
    struct Element {
        const char* name;
        bool key;
        Kind kind;  // of value; Other for a key, <plist> and a name no value has
        bool plist() const { return !key && kind == Kind::Other && std::strcmp(name, "plist") == 0; }
        // Lines that say nothing of the saved state but where it stands: a <plist> or a <dict>.
        bool structural() const { return kind == Kind::Dict || plist(); }
    };
    static PlistXmlLayout::Element layoutClass(const Element& element) {
        using Class = PlistXmlLayout::Element;
        switch (element.kind) {
            case Kind::Dict: return Class::Dict;
            case Kind::Array: return Class::Array;
            case Kind::Other: return element.key ? Class::Key : element.plist() ? Class::Plist : Class::Other;
            default: return Class::Leaf;
        }
    }

    void endEvent() {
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

    void textWhileInDoubt(std::string_view text) {
        if (!_doubt.content && !blank(text)) {
            _doubt.content = true;
        }
    }

    // An entity declared nowhere: in a salvaging read, it costs the entry whose text holds it,
    // or is a spot where it stands between entries.
    void skippedEntity(const char* name) {
        const std::string what = "the entity &" + plist::shownText(name) + "; is declared nowhere";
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
                    return "line " + std::to_string(_stream->line()) + ": skipped &" + plist::shownText(name) +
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

    void start(const char* name, bool key, Kind kind) {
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

    void startKey() {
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

    // In <plist>, in a salvaging read: the first value is read; a dictionary is the value
    // (the saved state) whatever stands beside it, before or after, each a spot. A <key>
    // skipped there takes the value right after it along, as one spot (an entry typed
    // outside the dictionary).
    [[gnu::noinline]] bool besideTheDictionary(Open& plist, const char* name, bool key, Kind kind) {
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
            beginUnit(false, !Element{name, isKey(name), valueKind(name)}.structural());  // a spot of its own between entries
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
        const bool outOfPlaceHere = !_outOfPlace.any;
        noteOutOfPlace();
        if (keyFollows && !_inValuePlace.any && !_stray.any) {
            _keyWithoutValue = {true, dictionary.key, _dropped->mark(), outOfPlaceHere && _outOfPlace.any};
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

    [[gnu::always_inline]] void characters(std::string_view text) {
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

    void end() {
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
            const auto [at, added] = _watchLayout && _open.size() == 2
                                         ? deliverEntry(std::move(parent.key), std::move(value))
                                         : parent.value.asDictionary()->insert_or_assign(std::move(parent.key),
                                                                                         std::move(value));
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


    // --- what a salvaging read keeps: entries and spots of the saved state, one by one -------

    // Whether the read stands between two top-level entries or spots: nothing of one under way.
    bool atTopBoundary() const {
        return _skipping == 0 && !_stray.any && !_inValuePlace.any &&
               (_open.size() < 2 || (_open.size() == 2 && _open[1].entry == Open::Entry::NeedsKey));
    }

    // Whether the saved state's dictionary is open in the read (closed, it is `_result`).
    bool dictionaryOpen() const { return _open.size() >= 2 && _open[1].kind == Kind::Dict; }


    // A top-level unit begins: an entry of the saved state (at its key), a spot between
    // entries, or lines out of place outside every entry. What it takes and leaves out from
    // here is its own, given back should it be in doubt. `content`: whether losing it loses
    // anything (lines that only open or close the dictionary do not).
    void beginUnit(bool entry, bool content, bool atElement = true) {
        if (!_watchLayout) {
            return;  // read again, watched, should the XML break
        }
        if (!entry && _unit.entry) {
            _lastEntry = _unit;  // the entry stays the last one, past the spots after it
        }
        _unit.any = true;
        _unit.entry = entry;
        _unit.at = {_base, atElement && _layout.wantsPlaces() ? _place.offset : _stream->offset()};
        _unit.dropped = _dropped->mark();
        _unit.kept = _keeping;
        _unit.content = content;
        _unit.beganLine = atElement && _place.beginsLine;
        _unit.indent = _place.indent;
        if (entry) {
            if (!keepsDeliveries()) {
                _delivered.clear();
                _displaced.clear();
            }
            _lastEntryHoldsKeys = false;
        }
        _unit.delivered = _delivered.size();
    }

    // The last entry begun: the unit under way, or the one before the spots after it.
    const Unit& lastEntry() const { return _unit.entry ? _unit : _lastEntry; }

    // Whether entries delivered before the unit under way may still be taken back: in a
    // document read without its layout, once something was read out of place.
    bool keepsDeliveries() const { return (_outOfPlace.any && !_layout.laidOut()) || _firstFault.any; }

    // Something read out of place (a key without a value, a value where a key belongs, what
    // stands beside the dictionary): should the document then break, where no layout can say
    // where the entries are, the structure is in doubt from the unit it lies in on.
    void noteOutOfPlace() {
        if (_watchLayout && !_outOfPlace.any && !_layout.laidOut()) {
            _outOfPlace = _unit.any ? _unit : unitHere(false);
            _outOfPlaceAfterTheDictionary = _result && _result->asDictionary() != nullptr;
        }
    }

    // A unit that begins at the event under way, without becoming the one under way.
    Unit unitHere(bool atElement) {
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

    // The layout disagrees with the XML for the first time while it only watches: the unit
    // under way is where it would read again (at an outer line between entries, or with no
    // unit yet, the line itself), and what is delivered from here on is held to be taken
    // back. `ownLine`: the line is no part of the unit under way.
    [[gnu::noinline]] void noteFirstFault(bool ownLine) {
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
        _firstFault.resume = Resume{at, lineOf(unit.at), unit.beganLine};
        _firstFault.any = true;
    }

    // The document broke after the layout disagreed with the XML: it is read again from the
    // unit the layout first put in doubt, with the layout acting on what it sees. What was
    // read from there is taken back.
    [[gnu::noinline]] Answer readAgainFromTheFirstFault() {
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

    // The saved state's dictionary, read to its end, stands open again to take entries back.
    void reopenTheDictionary() {
        _open.resize(std::min<size_t>(_open.size(), 1));
        if (_open.empty()) {
            push(Kind::Plist, 0);
        }
        _open[0].holdsValue = true;
        push(Kind::Dict, 0);
        _open[1].value = std::move(*_result);
        _result.reset();
    }

    // A top-level entry is delivered: what it replaced, if its key was read before, is held
    // so that the entry can be taken back.
    std::pair<PlistValue::Dictionary::iterator, bool> deliverEntry(std::string&& key, PlistValue&& value) {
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

    // Takes back the entries delivered since `unit` began, and what it took and left out.
    void takeBack(const Unit& unit) {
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

    // What a unit in doubt was, as the message names it: its key where it had one.
    std::string unitShown(const Unit& unit) const {
        if (!dictionaryOpen()) {
            return {};
        }
        const Open& dictionary = _open[1];
        if (dictionary.entry != Open::Entry::NeedsKey && !dictionary.key.empty()) {
            return "key \"" + plist::shownText(dictionary.key) + "\": ";
        }
        if (_open.size() > 2 && _open[2].kind == Kind::Key && !_text.empty()) {
            return "key \"" + plist::shownText(_text) + "\": ";
        }
        if (_delivered.size() > unit.delivered) {
            return "key \"" + plist::shownText(_delivered[unit.delivered]->first) + "\": ";
        }
        return {};
    }

    // The layout and the XML disagree, or the XML broke, within the unit under way: it is in
    // doubt, and left out whole. The read passes over what follows until the next entry's
    // line, where it reads on, afresh if need be. `at`: what it stands at, for the message.
    template <typename Describe>
    void beginDoubt(uint64_t line, Describe describe) {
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
        _skipping = 0;
        _stray = {};
        _inValuePlace = {};
        _keyWithoutValue = {};
        _keyBesideTheDictionary = false;
        releaseText();
    }

    // The doubt ends: at the line before `nextLine`, where the read goes on, or (nothing) at
    // the end of the document. It is counted as one entry or spot left out, or as nothing
    // where it only opened or closed the dictionary.
    void endDoubt(std::optional<uint64_t> nextLine) {
        _doubting = false;
        const auto described = [&] {
            const uint64_t from = _doubt.unit.any ? lineOf(_doubt.unit.at) : _doubt.line;
            std::string text = _doubt.shown + "; ";
            if (!nextLine) {
                return text + "nothing from line " + std::to_string(from) + " on is read";
            }
            const uint64_t to = std::max(from, *nextLine - 1);
            const bool one = to == from;
            return text + (one ? "line " + std::to_string(from) : "lines " + std::to_string(from) + " to " + std::to_string(to)) +
                   (_doubt.content ? (one ? " is left out" : " are left out")
                                   : (one ? " holds no entry and is read past" : " hold no entry and are read past"));
        };
        if (_doubt.content) {
            _dropped->addDescribedBy(described);
        } else {
            _dropped->readPastDescribedBy(described);
        }
    }

    // Where a start tag disagrees with the layout.
    void disagreeAtStart(const Element& element, const PlistXmlLayout::Start& seen, XmlStream::LinePlace place) {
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
        if (entryLine) {
            endDoubt(line);
            readOnFromEntryLine(element, seen, place);
        }
    }

    std::string faultAt(uint64_t line, const std::string& shown, PlistXmlLayout::Fault fault) const {
        return "line " + std::to_string(line) + ": " + shown + " " + PlistXmlLayout::describe(fault);
    }

    // Where an end tag disagrees with the layout: a document that lost only its last end tags
    // loses nothing; else the unit under way is in doubt.
    void disagreeAtEnd(PlistXmlLayout::Fault fault) {
        const size_t at = _base + _stream->documentOffset(_stream->offset());
        if (onlyEndTags(_document.substr(at))) {
            _dropped->readPastDescribedBy([&] {
                return faultAt(_stream->line(), "an end tag", fault) + ", after the last entry, before nothing but end tags";
            });
            _closeAll = _openElements;
            _endsHere = true;
            _stream->stop();
            return;
        }
        --_openElements;
        if (atTopBoundary() && loneEndTagLine(at)) {
            beginUnit(false, false);  // a line of an end tag alone, between entries, holds nothing
        }
        const uint64_t line = _stream->line();
        beginDoubt(line, [&] { return faultAt(line, "an end tag", fault); });
    }

    // Whether the unit under way is whole but for the end tags of the containers it holds
    // open: each line of it agreed with the layout, and the next entry's line, or the end of
    // the document, comes where they belong.
    bool wholeButForItsEnds() const {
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
    // Closes what the unit under way holds open, as if its end tags were there.
    void closeTheUnit() {
        while (_open.size() > 2 && _fatal.empty()) {
            end();
        }
    }

    // Whether a whole end tag stands at `at`: one the file holds, not one cut short.
    bool completeEndTagAt(size_t at) const {
        if (_document.compare(at, 2, "</") != 0) {
            return false;
        }
        const size_t close = _document.find_first_of("<>", at + 2);
        return close != std::string_view::npos && _document[close] == '>';
    }

    // Whether an end tag at `at` stands alone on its line.
    bool loneEndTagLine(size_t at) const {
        if (_document.compare(at, 2, "</") != 0) {
            return false;
        }
        size_t before = at;
        while (before > 0 && (_document[before - 1] == ' ' || _document[before - 1] == '\t')) {
            --before;
        }
        if (before > 0 && _document[before - 1] != '\n' && _document[before - 1] != '\r') {
            return false;
        }
        size_t after = _document.find('>', at);
        if (after == std::string_view::npos) {
            return false;
        }
        ++after;
        while (after < _document.size() && (_document[after] == ' ' || _document[after] == '\t')) {
            ++after;
        }
        return after == _document.size() || _document[after] == '\n' || _document[after] == '\r';
    }

    void startWhileInDoubt(const Element& element, const PlistXmlLayout::Start& seen, XmlStream::LinePlace place) {
        if (seen.entryLine && element.key) {
            endDoubt(_stream->line());
            readOnFromEntryLine(element, seen, place);
            return;
        }
        if (!_doubt.content && !element.structural()) {
            _doubt.content = true;
        }
    }

    // At the next entry's line: where the XML reads it as an entry's key, the read goes on in
    // place; else it starts afresh at that line.
    void readOnFromEntryLine(const Element& element, const PlistXmlLayout::Start& seen, XmlStream::LinePlace place) {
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
        _resume = Resume{at, _stream->line(), true};
        _stream->stop();
    }

    void endWhileInDoubt(PlistXmlLayout::Fault fault, bool dictionaryWasOpen) {
        // The dictionary's own end, lined up with its start, ends the doubt; the read closes it.
        if (dictionaryWasOpen && !_layout.dictionaryOpen() && fault == PlistXmlLayout::Fault::None &&
            dictionaryOpen()) {
            endDoubt(_stream->line());
            end();
        }
    }

    // Reads on afresh where a doubt or a break asked to: from the start of an entry's line,
    // inside the saved state's dictionary. False when the parser cannot be made again.
    bool readAfresh(XmlStream::Outcome* outcome) {
        const Resume resume = *_resume;
        _resume.reset();
        if (!_asRead) {
            _writtenBefore += plist::writtenTextSize(_document.substr(_base, resume.at - _base));
        }
        _base = resume.at;
        if (!_stream->restart(resume.line - 1)) {
            *outcome = XmlStream::Outcome::OutOfMemory;
            return false;
        }
        bind(false);
        standInTheDictionary(resume.line);
        const std::string_view segment = _document.substr(_base);
        *outcome = _stream->read(segment, kResumeInTheDictionary, _asRead ? segment.size() : _written - _writtenBefore,
                                 resume.lineStart);
        return true;
    }

    // The reader stands inside the saved state's dictionary, between entries, as the segment
    // read afresh starts. Where no dictionary was open (its line gone or misspelt), the entries
    // are read as its own all the same.
    void standInTheDictionary(uint64_t line) {
        _skipping = 0;
        _stray = {};
        _inValuePlace = {};
        _keyWithoutValue = {};
        _keyBesideTheDictionary = false;
        releaseText();
        if (_open.empty()) {
            push(Kind::Plist, 0);
        }
        if (!dictionaryOpen()) {
            _open.resize(1);
            if (_result) {
                _dropped->addDescribedBy([&] {
                    return "line " + std::to_string(_firstValue.line) + ": skipped <" + nameOf(_firstValue.kind) +
                           ">, a value other than the dictionary, beside the value of <plist>";
                });
                _result.reset();
            }
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(line) + ": the entries from here on read as the saved state's, no "
                       "<dict> of it open before them";
            });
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

    // The XML broke. Where the document is laid out, the unit under way is left out, and the
    // read goes on at the next entry's line, afresh; else every entry complete before the
    // break is kept, and the rest left out once. `Keep`: the dictionary as it stands is what
    // was read; `Refuse`: nothing can be.
    [[gnu::noinline]] Answer afterBreak() {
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
                _dropped->readPastDescribedBy([&] { return where + ", after the last entry, before nothing but end tags"; });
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
                   (atTopBoundary() || (completeEndTagAt(markupAt) && wholeButForItsEnds()))) {
            // Only end tags missing or out of place at the end: nothing is lost.
            closeTheUnit();
            _dropped->readPastDescribedBy([&] { return where + ", after the last entry, before nothing but end tags"; });
            return keepsAny() ? Answer::Keep : Answer::Refuse;
        } else {
            if (atTopBoundary()) {
                // Between entries: the entry before ended whole. A line of an end tag alone
                // holds nothing; else what stands there is a spot of its own.
                beginUnit(false, !loneEndTagLine(markupAt), false);
            }
            beginDoubt(broken.line, [&] { return where; });
        }
        // On at the next entry's line after the one the XML broke on.
        const size_t lineEnd = _document.find_first_of("\r\n", brokenAt);
        std::optional<EntryLine> next;
        if (lineEnd != std::string_view::npos) {
            const size_t from = lineEnd + (_document.compare(lineEnd, 2, "\r\n") == 0 ? 2 : 1);
            next = nextEntryLine(_document, from, broken.line + 1, _layout.entryIndent(), markupAt);
        }
        endDoubt(next ? std::optional<uint64_t>(next->line) : std::nullopt);
        if (!next) {
            return keepsAny() ? Answer::Keep : Answer::Refuse;
        }
        _resume = Resume{next->at, next->line, true};
        return Answer::ReadOn;
    }

    // Whether anything of the saved state is kept: with nothing, a document that broke is
    // one that could not be read.
    bool keepsAny() const { return dictionaryOpen() && !_open[1].value.asDictionary()->empty(); }

    // Where no layout tells where the entries are: the entries complete before the break are
    // kept, and the rest, from the first of these on, left out once: the unit under way; the
    // unit something was read out of place in; the last entry, where the break is an end tag
    // of an element that is not open (its start is lost, so it may lie in that entry), or where
    // only end tags follow and that entry holds a dictionary that may hold what followed it.
    [[gnu::noinline]] Answer breakWithoutLayout(const XmlStream::Break& broken, const std::string& where,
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
            _dropped->readPastDescribedBy([&] { return where + ", after the last entry, before nothing but end tags"; });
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

    // Whether an element of this name is open in the read.
    bool isOpen(std::string_view name) const {
        return std::any_of(_open.begin(), _open.end(), [name](const Open& open) { return nameOf(open.kind) == name; });
    }

    // The same key typed twice, its line doubled: the first costs nothing after all, and the
    // entry begins, for what it may cost, where the first line was.
    [[gnu::noinline]] void forgiveKeyTypedTwice(const std::string& key) {
        if (key == _keyWithoutValue.key) {
            const DropLog::Mark before = _keyWithoutValue.dropped;
            _dropped->rollBackTo(before);
            Open& dictionary = _open.back();
            dictionary.droppedBeforeEntry = before;
            if (_open.size() == 2) {
                _unit.dropped = before;
            }
            if (_keyWithoutValue.outOfPlace) {
                _outOfPlace = {};
            }
            _dropped->readPastDescribedBy([&] {
                return "line " + std::to_string(_stream->line()) + ": the key \"" + plist::shownText(key) +
                       "\" typed twice";
            });
        }
        _keyWithoutValue = {};
    }

    // --- lines ----------------------------------------------------------------------------

    // Where in the file a place read lies: its line, read from the start of the file or from
    // the place asked last (messages ask for lines in the order they come, most often).
    uint64_t lineOf(const Place& place) {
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

    XmlStream* _stream;
    DropLog* _dropped;
    std::string_view _document;
    uint64_t _linesBefore;
    bool _watchLayout;
    bool _mustWatchTheLayout = false;
    uint64_t _written = 0;  // the document's size as expat reads it (`plist::writtenTextSize`)
    bool _asRead = true;    // expat reads it as it is: no byte of it that is not UTF-8
    PlistXmlLayout _layout;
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

    Unit _unit;       // the one under way, or the last
    Unit _lastEntry;  // the last entry begun, once spots came after it
    bool _lastEntryHoldsKeys = false;
    Unit _outOfPlace; // where something was first read out of place, in a document read without its layout
    bool _outOfPlaceAfterTheDictionary = false;
    // The entries delivered to the saved state's dictionary since the oldest unit that may
    // still be taken back, and the values they replaced (by their index there).
    std::vector<PlistValue::Dictionary::iterator> _delivered;
    std::vector<std::pair<size_t, PlistValue>> _displaced;
    // The layout acts on what it sees only in a document that breaks: until then it watches,
    // and a document that reads whole as XML is read as the XML has it.
    bool _layoutActs = false;
    FirstFault _firstFault;
    // Whether every element so far began a line of its own: a document laid out so.
    bool _everyElementOnItsLine = true;
    XmlStream::LinePlace _place;  // of the element that started last
    bool _doubting = false;
    Doubt _doubt;
    std::optional<Resume> _resume;
    size_t _base = 0;              // where the segment read starts in the document
    uint64_t _writtenBefore = 0;   // the document before it, as expat would read it
    uint64_t _synthetic = 0;       // start tags of a segment's own prefix still to come
    // Only end tags follow an end tag out of line: the read ends there, closing what is open.
    bool _endsHere = false;
    uint64_t _closeAll = 0;
    // Lines counted so far for messages: up to where, and how many.
    size_t _linesCountedTo = 0;
    uint64_t _linesCounted = 1;
    // A key read last without a value, held until the next key's text shows whether it was
    // the same key typed twice, which costs nothing.
    struct KeyTyped {
        bool any = false;
        std::string key;
        DropLog::Mark dropped;
        bool outOfPlace = false;  // it was the first thing read out of place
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
        // A document that reads whole as XML is read as the XML has it: the layout, which costs
        // a little on every element, watches only a read again of one whose XML broke.
        for (const bool watchLayout : {false, true}) {
            if (dropped != nullptr) {
                *dropped = plist::DropLog{};
                if (blank > 0) {
                    dropped->readPastDescribedBy(
                        [] { return std::string("line 1: white space before the XML declaration"); });
                }
            }
            XmlStream stream(PlistLimits::kMaxFileSize, kMostHeldByTheParser, linesBefore);
            Reader reader(&stream, dropped, document, linesBefore, watchLayout);
            read = reader.read(out, error, &wantOfMemory);
            if (!reader.mustWatchTheLayout()) {
                break;
            }
        }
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
