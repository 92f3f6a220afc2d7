#pragma once
// One read of an XML property list: the events expat hands over, turned into values as they
// come, and, in a salvaging read, what a hand edit broke costing as little as it can (see
// `PlistXmlReader`). The store's own; PlistXmlReader.cpp runs it.

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"
#include "kumo/platform/host/store/PlistXmlLayout.h"
#include "kumo/platform/host/store/PlistXmlText.h"
#include "kumo/platform/host/store/XmlStream.h"

#include <expat.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::plist {

enum class Kind : uint8_t { Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False, Other };

inline const char* nameOf(Kind kind) {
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

inline bool blank(std::string_view text) { return trimmed(text).empty(); }

// An element's name as a message shows it: names may be as long as the parser holds.
inline std::string tag(const char* name) { return "<" + shownText(name) + ">"; }

// Whether a name is `known`, compared a character at a time: names are short, and a read
// asks for every element's.
template <size_t N>
inline bool named(const char* name, const char (&known)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (name[i] != known[i]) {
            return false;
        }
    }
    return true;
}

// The kind of value an element of this name holds; Other for a name no value has.
inline Kind valueKind(const char* name) {
    switch (name[0]) {
        case 'd':
            return named(name, "dict")   ? Kind::Dict
                   : named(name, "date") ? Kind::Date
                   : named(name, "data") ? Kind::Data
                                         : Kind::Other;
        case 'a': return named(name, "array") ? Kind::Array : Kind::Other;
        case 's': return named(name, "string") ? Kind::String : Kind::Other;
        case 'i': return named(name, "integer") ? Kind::Integer : Kind::Other;
        case 'r': return named(name, "real") ? Kind::Real : Kind::Other;
        case 't': return named(name, "true") ? Kind::True : Kind::Other;
        case 'f': return named(name, "false") ? Kind::False : Kind::Other;
        default: return Kind::Other;
    }
}

inline bool isKey(const char* name) { return name[0] == 'k' && name[1] == 'e' && name[2] == 'y' && name[3] == '\0'; }

// Whether no property list has an element of this name anywhere.
inline bool foreignElement(const char* name, Kind kind) {
    return kind == Kind::Other && !isKey(name) && std::strcmp(name, "plist") != 0;
}

// What an element skipped as a spot is, for the message that counts it.
inline const char* strayWhat(const char* name, Kind kind) {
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

/// One read of one document, in one pass or, where a salvaging read must, in segments read
/// afresh from entries' lines.
class XmlReading {
public:
    // `document`: what expat reads, as the file holds it (expat reads each byte of it that is
    // no UTF-8 as U+FFFD); `linesBefore`: the file's lines before it.
    // `watchLayout`: whether the layout watches the read, as it must once the XML broke (in
    // a read without it, the XML breaking only ends the read: `mustWatchTheLayout` says so).
    XmlReading(XmlStream* stream, DropLog* dropped, std::string_view document, uint64_t linesBefore,
               bool watchLayout);

    // Reads the document: once in one pass, and in a salvaging read afresh from an entry's
    // line wherever the structure before it is in doubt.
    bool read(PlistValue* out, std::string* error, bool* outOfMemory);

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
        // Where a <key> put it in doubt, that key's text, to name it by (while it is read).
        bool keyOpen = false;
        std::string key;
    };
    // Where the read goes on afresh: an entry's line.
    struct Resume {
        size_t at = 0;
        uint64_t line = 0;
        bool lineStart = true;  // at the start of its line; else where a unit began within it
        bool entryLine = true;  // an entry's line: the saved state's dictionary is read on there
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
    void bind(bool foreignDocumentType = true);

    bool finish(XmlStream::Outcome outcome, PlistValue* out, std::string* error, bool* outOfMemory);

    // The saved state's dictionary as read so far, closed or not.
    bool keepTheDictionary(PlistValue* out, std::string* error);

    // The end tags a document that lost only its last ones lacks, as if they were there.
    void closeEverythingOpen();

    // --- expat's handlers: none lets an exception through expat ---------------------------

    template <typename Work>
    static void guarded(void* data, Work&& work);

    static void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** /*attributes*/);
    static void XMLCALL onEnd(void* data, const XML_Char* /*name*/);
    static void XMLCALL onText(void* data, const XML_Char* text, int length);
    static void XMLCALL onDoctype(void* data, const XML_Char* /*name*/, const XML_Char* /*systemId*/,
                                  const XML_Char* /*publicId*/, int hasInternalSubset);
    static void XMLCALL onEntityDeclaration(void* data, const XML_Char* name, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*);
    static void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int);
    // The document type's own declarations, or the one every document is read as if it named:
    // read as empty, from nowhere. Nothing outside the document is ever fetched.
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* /*base*/,
                                        const XML_Char* /*systemId*/, const XML_Char* /*publicId*/);

    // --- events -------------------------------------------------------------------------

    void startEvent(const char* name);

    // An element as the read names it: its name, and what the name says it is.
    struct Element {
        const char* name;
        bool key;
        Kind kind;  // of value; Other for a key, <plist> and a name no value has
        bool plist() const { return !key && kind == Kind::Other && std::strcmp(name, "plist") == 0; }
        // Lines that say nothing of the saved state but where it stands: a <plist> or a <dict>.
        bool structural() const { return kind == Kind::Dict || plist(); }
    };
    static PlistXmlLayout::Element layoutClass(const Element& element);

    void endEvent();

    void textWhileInDoubt(std::string_view text);

    // An entity declared nowhere: in a salvaging read, it costs the entry whose text holds it,
    // or is a spot where it stands between entries.
    void skippedEntity(const char* name);

    void start(const char* name, bool key, Kind kind);

    void startKey();

    void startValue(const char* name, Kind kind, int depth);
    // --- what a salvaging read skips between a container's entries or items ---------------

    // What a salvaging read does with an element that starts in `parent` where it does not
    // belong; true when it is skipped (the element's content and end with it). A spot never
    // costs the container that holds it: the dictionary, the array or the document reads on.
    bool salvagedAt(Open& parent, const char* name, bool key, Kind kind);

    // In <plist>, in a salvaging read: the first value is read; a dictionary is the value
    // (the saved state) whatever stands beside it, before or after, each a spot. A <key>
    // skipped there takes the value right after it along, as one spot (an entry typed
    // outside the dictionary).
    [[gnu::noinline]] bool besideTheDictionary(Open& plist, const char* name, bool key, Kind kind);

    // The value <plist> held first, no dictionary, is left out as a spot beside the saved
    // state's dictionary.
    void leaveOutTheValueBesideTheDictionary();

    // Where the spot lies, for the message that counts it.
    std::string spot() const;

    // An element where it does not belong: skipped with everything in it and counted alone,
    // with the stray text just before it (`note <string>mine</string>` is one spot); the
    // entry under way goes on after it.
    [[gnu::noinline]] void skipStrayElement(const char* name, const char* what);

    std::string skippedElement(uint64_t line, const std::string& shown, const char* what) const;

    // The line a spot starts on: its stray text's, if any.
    uint64_t spotLine() const { return _stray.any && _stray.line > 0 ? _stray.line : _stream->line(); }
    std::string strayTextBefore() const { return _stray.any ? strayTextShown() + " and " : std::string(); }

    // An element no property list has (or a <plist>) where a key's value belongs: a misspelt
    // value, or a spot before the value. Which one the next element tells: a value pairs with the key
    // and the element was a spot; the next key, or the dictionary's end, leaves the entry out.
    [[gnu::noinline]] void holdInValuePlace(const char* name, const char* what);

    [[gnu::noinline]] void countInValuePlaceAsSpot();

    // The key read last has no value: its entry is left out, once, with what stood in the
    // value's place, and what it took is given back.
    [[gnu::noinline]] void leaveOutKeyWithoutValue(const char* before, bool keyFollows = false);

    // Text where only elements belong: held (its start, to show) until the next element
    // starts or ends, then skipped and counted as one spot, however many pieces expat
    // hands it in.
    void strayText(std::string_view text);

    [[gnu::noinline]] void skipStrayText();

    std::string strayTextShown() const;

    void characters(std::string_view text);

    void end();

    // Hands a finished value to what holds it.
    void deliver(PlistValue&& value);

    void push(Kind kind, int depth) {
        Open& open = _open.emplace_back();
        open.kind = kind;
        open.depth = depth;
    }

    // What a dictionary's entry under way took is given back, and what was left out inside
    // it goes with it: the entry is counted once, as a whole.
    void undoEntry(const Open& dictionary);

    // The innermost element read (`_open.back()`) cannot be: it fails, and with it what
    // holds it, up to the dictionary entry it lies in, which a salvaging read leaves out
    // whole (its content is passed over to its end); else the document fails. `children`
    // counts elements opened in it, not read; `stillOpen` says whether its own end is to come.
    void fail(const std::string& message, uint64_t children = 0, bool stillOpen = true);

    enum class Stop : uint8_t { No, OutOfMemory, Failed };

    void stopFor(Stop why);

    // The text read, in a buffer of its own size: a buffer grown for a longer text before
    // (one left out, say) goes with no value, and is let go.
    std::string takeText();
    void releaseText();
    static constexpr size_t kTextKeptRoom = 4096;

    void fatal(const std::string& message, bool withLine = true);

    // --- what a salvaging read keeps: entries and spots of the saved state, one by one -------

    // Whether the read stands between two top-level entries or spots: nothing of one under way.
    bool atTopBoundary() const;

    // Whether the saved state's dictionary is open in the read (closed, it is `_result`).
    bool dictionaryOpen() const { return _open.size() >= 2 && _open[1].kind == Kind::Dict; }

    // A top-level unit begins: an entry of the saved state (at its key), a spot between
    // entries, or lines out of place outside every entry. What it takes and leaves out from
    // here is its own, given back should it be in doubt. `content`: whether losing it loses
    // anything (lines that only open or close the dictionary do not).
    void beginUnit(bool entry, bool content, bool atElement = true);

    // The last entry begun: the unit under way, or the one before the spots after it.
    const Unit& lastEntry() const { return _unit.entry ? _unit : _lastEntry; }

    // Whether entries delivered before the unit under way may still be taken back: in a
    // document read without its layout, once something was read out of place.
    bool keepsDeliveries() const { return (_outOfPlace.any && !_layout.laidOut()) || _firstFault.any; }

    // Something read out of place (a key without a value, a value where a key belongs, what
    // stands beside the dictionary): should the document then break, where no layout can say
    // where the entries are, the structure is in doubt from the unit it lies in on.
    void noteOutOfPlace();

    // A unit that begins at the event under way, without becoming the one under way.
    Unit unitHere(bool atElement);

    // The layout disagrees with the XML for the first time while it only watches: the unit
    // under way is where it would read again (at an outer line between entries, or with no
    // unit yet, the line itself), and what is delivered from here on is held to be taken
    // back. `ownLine`: the line is no part of the unit under way.
    [[gnu::noinline]] void noteFirstFault(bool ownLine, bool entryLine = false);

    // The document broke after the layout disagreed with the XML: it is read again from the
    // unit the layout first put in doubt, with the layout acting on what it sees. What was
    // read from there is taken back.
    [[gnu::noinline]] Answer readAgainFromTheFirstFault();

    // The saved state's dictionary, read to its end, stands open again to take entries back.
    void reopenTheDictionary();

    // A top-level entry is delivered: what it replaced, if its key was read before, is held
    // so that the entry can be taken back.
    std::pair<PlistValue::Dictionary::iterator, bool> deliverEntry(std::string&& key, PlistValue&& value);

    // Takes back the entries delivered since `unit` began, and what it took and left out.
    void takeBack(const Unit& unit);

    // What a unit in doubt was, as the message names it: its key where it had one.
    std::string unitShown(const Unit& unit) const;

    // The layout and the XML disagree, or the XML broke, within the unit under way: it is in
    // doubt, and left out whole. The read passes over what follows until the next entry's
    // line, where it reads on, afresh if need be. `at`: what it stands at, for the message.
    template <typename Describe>
    void beginDoubt(uint64_t line, Describe describe);

    // The doubt ends: at the line before `nextLine`, where the read goes on, or (nothing) at
    // the end of the document. It is counted as one entry or spot left out, or as nothing
    // where it only opened or closed the dictionary.
    void endDoubt(std::optional<uint64_t> nextLine);

    // Where a start tag disagrees with the layout.
    void disagreeAtStart(const Element& element, const PlistXmlLayout::Start& seen, XmlStream::LinePlace place);

    std::string faultAt(uint64_t line, const std::string& shown, PlistXmlLayout::Fault fault) const;

    // Where an end tag disagrees with the layout: a document that lost only its last end tags
    // loses nothing; else the unit under way is in doubt.
    void disagreeAtEnd(PlistXmlLayout::Fault fault);

    // Whether the unit under way is whole but for the end tags of the containers it holds
    // open: each line of it agreed with the layout, and the next entry's line, or the end of
    // the document, comes where they belong.
    bool wholeButForItsEnds() const;
    // Closes what the unit under way holds open, as if its end tags were there.
    void closeTheUnit();

    void startWhileInDoubt(const Element& element, const PlistXmlLayout::Start& seen, XmlStream::LinePlace place);

    // At the next entry's line: where the XML reads it as an entry's key, the read goes on in
    // place; else it starts afresh at that line.
    void readOnFromEntryLine(const Element& element, const PlistXmlLayout::Start& seen, XmlStream::LinePlace place);

    void endWhileInDoubt(PlistXmlLayout::Fault fault, bool dictionaryWasOpen);

    // Reads on afresh where a doubt or a break asked to: from the start of an entry's line,
    // inside the saved state's dictionary. False when the parser cannot be made again.
    bool readAfresh(XmlStream::Outcome* outcome);

    // The reader stands inside the saved state's dictionary, between entries, as the segment
    // read afresh starts. Where no dictionary was open (its line gone or misspelt), the entries
    // are read as its own all the same.
    void standInTheDictionary(const Resume& resume);
    // What was under way between entries (a spot, a key without its value, a text) is gone
    // with the unit it lay in.
    void forgetWhatWasUnderWay();

    // The XML broke. Where the document is laid out, the unit under way is left out, and the
    // read goes on at the next entry's line, afresh; else every entry complete before the
    // break is kept, and the rest left out once. `Keep`: the dictionary as it stands is what
    // was read; `Refuse`: nothing can be.
    [[gnu::noinline]] Answer afterBreak();

    // Whether anything of the saved state is kept: with nothing, a document that broke is
    // one that could not be read.
    bool keepsAny() const { return dictionaryOpen() && !_open[1].value.asDictionary()->empty(); }

    // Where no layout tells where the entries are: the entries complete before the break are
    // kept, and the rest, from the first of these on, left out once: the unit under way; the
    // unit something was read out of place in; the last entry, where the break is an end tag
    // of an element that is not open (its start is lost, so it may lie in that entry), or where
    // only end tags follow and that entry holds a dictionary that may hold what followed it.
    [[gnu::noinline]] Answer breakWithoutLayout(const XmlStream::Break& broken, const std::string& where,
                                                size_t markupAt);

    // What follows the break or the end tag out of line (`where`) is nothing but end tags,
    // after the last entry: read past, costing nothing.
    void readPastBeforeOnlyEndTags(const std::string& where);

    // Whether an element of this name is open in the read.
    bool isOpen(std::string_view name) const;

    // The same key typed twice, its line doubled: the first costs nothing after all, and the
    // entry begins, for what it may cost, where the first line was.
    [[gnu::noinline]] void forgiveKeyTypedTwice(const std::string& key);

    // --- lines ----------------------------------------------------------------------------

    // Where in the file a place read lies: its line, read from the start of the file or from
    // the place asked last (messages ask for lines in the order they come, most often).
    uint64_t lineOf(const Place& place);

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
        Unit unit;                // the top-level unit it began, at the top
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

}  // namespace host::plist
