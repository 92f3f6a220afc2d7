#pragma once
// One read of XML property-list text: the events expat hands over, turned into values as they
// come, and, in a salvaging read, what a hand edit broke costing as little as it can (see
// `PlistXmlReader`). It reads a whole document, or the lines of one entry of the saved state
// that `PlistXmlLineRead` hands it. The store's own.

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
    // In an entry's lines, read alone: where its key starts, and where the key's line stands.
    uint64_t keyOffset = 0;
    PlistXmlLayout::Indent keyLine;
    plist::Keeping keptBeforeEntry;
    DropLog::Mark droppedBeforeEntry;
    // The entry delivered last, until a <key> or the dictionary's end follows it: a second
    // value there leaves it out, as the file cannot tell which of the two is its own. What its
    // key held before (the same key typed in an entry before it) comes back then.
    bool delivered = false;
    PlistValue::Dictionary::iterator deliveredAt;
    std::optional<PlistValue> displaced;
    DropLog::Mark droppedAtDelivery;
    // Whether the entry under way follows a key left out for want of a value, nothing in its
    // place: its value may have been the other key's, that key's line moved down past this one.
    bool afterAKeyWithoutValue = false;
    bool nextAfterAKeyWithoutValue = false;
    // A second value under way after the entry delivered last: where it began, and what could
    // be kept and what had been left out by then.
    bool secondValue = false;
    Kind secondKind = Kind::Other;
    uint64_t secondLine = 0;
    uint64_t secondOffset = 0;  // where its markup starts, as `XmlStream::offset` gives it
    bool secondPaired = false;  // right after a dictionary's end that came after a key with no value
    std::string secondShown;  // the text typed just before it, as a message shows it
    plist::Keeping keptBeforeSecond;
    DropLog::Mark droppedBeforeSecond;
    size_t doubtsBeforeSecond = 0;
    size_t secondKeys = 0;  // the keys the second value holds at its own level
    // Of the saved state's dictionary: something inside the value of its entry under way was
    // left out, the first of it described at `lostInsideNamed` among what is left out.
    bool lostInside = false;
    size_t lostInsideNamed = 0;
    // Of the saved state's dictionary: keys held twice with other values in the value of its
    // entry under way, each counted as it came; and whether the entry delivered last was noted
    // for them.
    size_t heldTwiceInside = 0;
    bool heldTwiceNoted = false;
};

/// One read: of a whole document (`read`), or, in a salvaging read, of the lines of one entry
/// of the saved state, which the caller hands to the stream part by part (`beginEntry`).
class XmlReading {
public:
    /// Without `dropped`, a plain read: what is not a property list fails the document.
    XmlReading(XmlStream* stream, DropLog* dropped);

    /// Reads `document` (what expat reads, as the file holds it, after the lines the stream was
    /// made with) in one pass; `prefix`, markup read before it (see `XmlStream::read`).
    bool read(std::string_view document, PlistValue* out, std::string* error, bool* outOfMemory,
              std::string_view prefix = {}, bool documentStartsALine = true);

    // --- what a salvaging read of a whole document found ----------------------------------

    /// Whether the document's structure broke where a hand edit may have moved what follows:
    /// a key without its value, a value where a key belongs, an item an array cannot hold,
    /// anything beside the saved state's dictionary, or the XML itself. Such a document is
    /// read again: by its lines where it is laid out, else up to the first entry in doubt.
    bool anomalous() const { return _anomalies > 0 || _stream->broken().has_value() || !_softRefusal.empty(); }
    /// What the read refused that a read again may still read: a <plist> holding no value (its
    /// dictionary's lines gone), and, where the XML then broke, a root other than <plist>.
    const std::string& softRefusal() const { return _softRefusal; }
    /// After a read that ended before the document did: the saved state's dictionary as it
    /// stood, closed or not; false where there was none.
    bool dictionaryAtTheEnd(PlistValue* out);
    /// Whether the value <plist> holds (or would, its lines lost) may be the saved state's
    /// dictionary: not a leaf, or an array holding no dictionary, with no dictionary beside it.
    bool mayHoldADictionary() const;
    /// Whether it may only as an item of the array <plist> took first: where the lines show no
    /// dictionary of the saved state outside that array, there is none.
    bool dictionaryOnlyInAnArray() const {
        return _dictionaryInAnArray && !_dictionaryTaken && !_keysInPlist && _firstValueKind == Kind::Array;
    }
    /// Whether keys stood in <plist> itself: the lines of its dictionary lost or moved.
    bool keysInPlist() const { return _keysInPlist; }
    /// Lets go of the values read so far, the rest of what the read found kept: a read again
    /// then holds no more at once than one read does.
    void letGoOfTheValues();
    /// The saved state's <plist> and <dict> start tags, which a read takes as typed twice
    /// where one stands right after the other (before the first value or entry), and reads
    /// past with their end tags: where the document's tags show one more start tag than ends.
    struct FramesTypedTwice {
        int plists = 0;
        int dicts = 0;
    };
    void readFramesTypedTwice(FramesTypedTwice which) { _readsFramesTypedTwice = which; }
    /// Where the read salvages: leaves out each key the saved state's dictionary held twice with
    /// other values (which of them is the key's own the file cannot tell), counting the one it
    /// held last (the others were counted as they were displaced).
    void leaveOutKeysWithTwoValues(PlistValue::Dictionary* entries);
    /// The same, and where the read salvages with no layout to go by, each entry whose value
    /// held something out of place (a value where a key belongs, a key with no value), which
    /// may be another entry's lines its tags moved into it, and each entry whose value held a
    /// key twice with other values; then `leaveOutKeysWithTwoValues`.
    void leaveOutEntriesInDoubt(PlistValue::Dictionary* entries);
    /// Whether a value stood where no value belongs, or a key had none (see `TopLevel`): with
    /// no layout to say where, an item may have moved out of an array or into one.
    bool itemMayHaveMoved() const { return _top.firstValueApartLine != 0 || _top.firstKeyWithoutValueLine != 0; }
    /// Whether, where a layout tells, an item may have moved: as above, or a key in an array's
    /// item had no value.
    bool itemMayHaveMovedByTheLines() const { return itemMayHaveMoved() || _top.keyWithoutValueInAnItem; }
    /// Where it may have, with no layout to say where: leaves out each entry holding an array
    /// that may have held that value (one holding an item, or none between its two tags), or
    /// taken in the value of a key that has none (one holding an item).
    void leaveOutWhatAValueApartMayHaveLeft(PlistValue::Dictionary* entries);
    /// Where a read again keeps only what came before a break: the line of a value the first
    /// read found standing where no value belongs, which the entries kept may have held.
    /// And the same of a key with no value.
    void valueApartElsewhere(uint64_t valueLine, uint64_t keyLine) {
        _valueApartElsewhere = valueLine;
        _keyWithoutValueElsewhere = keyLine;
    }

    /// Where the saved state's top-level units stood, as offsets in the text expat read (see
    /// `XmlStream::offsetInDocument`): what the rule that keeps what came before a break asks
    /// of the read.
    struct TopLevel {
        static constexpr size_t kNone = SIZE_MAX;
        size_t underWay = kNone;      // the unit (an entry from its key, or a spot) the read ended in
        size_t firstEntry = kNone;    // the first entry begun: where its key starts
        size_t lastEntry = kNone;     // the last entry begun
        bool lastEntryHoldsADictionary = false;
        size_t firstDictionaryEntry = kNone;  // the first entry whose value holds a dictionary
        size_t firstArrayEntry = kNone;       // the first entry whose value holds an array
        size_t firstAnomaly = kNone;  // the unit where the structure first broke
        size_t firstKeyTypedTwice = kNone;  // the first entry whose key line was typed twice
        // The first entry in which a dictionary (one in its value, or the saved state's) ended
        // right after its key, a value right after that end: the end tag moved up above lines
        // of its own, which then read as the entries after it.
        size_t firstEndMovedUp = kNone;
        uint64_t endMovedUpLine = 0;  // where the value after that end stood
        size_t firstValueOutOfPlace = kNone;  // the first value where a saved state's key belongs
        // The first key or value beside the saved state's dictionary after it ended, and its line.
        size_t besideAfterTheEnd = kNone;
        uint64_t besideAfterTheEndLine = 0;
        bool keyFirstBesideAfterTheEnd = false;
        // That first one a key with its value: an entry, as the saved state's end moved up
        // above entries of its own leaves them.
        bool entryFirstBesideAfterTheEnd = false;
        bool afterTheDictionary = false;  // the saved state's dictionary had ended
        // A <plist> start tag stood right after <plist>, a <dict> one right after the saved
        // state's <dict>: typed twice, where the document's tags show no end for it.
        bool plistTypedTwice = false;
        bool dictTypedTwice = false;
        // The line of the first value standing where no value belongs: where a key does, or
        // beside the saved state's dictionary (0: none). With no layout to say where it stood,
        // it may be an item moved out of any array.
        uint64_t firstValueApartLine = 0;
        // The line of the first key with no value, none in its place: that value may have moved
        // in among any array's items (0: none).
        uint64_t firstKeyWithoutValueLine = 0;
        // Whether a key in an array's item had no value, none in its place, whether or not a
        // value followed its dictionary's end: where a layout tells, it says whose that value is.
        bool keyWithoutValueInAnItem = false;
        bool plistEnded = false;  // the root element had ended
    };
    const TopLevel& topLevel() const { return _top; }

    // --- a read of one entry's lines -------------------------------------------------------

    /// The root and the saved state's dictionary, before an entry's lines: the markup the
    /// stream is begun with for them.
    static constexpr std::string_view kEntryPrefix = "<plist><dict>";
    /// Begins a read of one entry's lines (the stream begun with `kEntryPrefix`), with what
    /// may still be kept; the layout judges each line inside its value. `entitiesReferred`:
    /// whether the lines may refer to an entity no document declares for itself, which is
    /// then skipped as in a whole document; where none can, the read saves setting that up.
    void beginEntry(const Keeping& keeping, bool entitiesReferred);
    /// Where values stood in the entry's lines, in a dictionary of its value, where a key
    /// belongs (but a value typed twice, the same), and values inside a container standing
    /// apart from its lines, as `XmlStream::offset` gives them.
    const std::vector<uint64_t>& valuesApartInTheEntry() const { return _valuesApartInTheEntry; }
    /// Where keys of the entry's lines started whose value is nowhere (nor right after their
    /// dictionary's end), as `XmlStream::offset` gives them.
    const std::vector<uint64_t>& keysWithoutValueInTheEntry() const { return _keysWithoutValueInTheEntry; }
    /// Where the entry's lines held values out of place (where a key belongs, or a second value
    /// that is not the same), as `XmlStream::offset` gives them.
    const std::vector<uint64_t>& outOfPlaceInTheEntry() const { return _outOfPlaceInTheEntry; }
    /// Whether the read stands between entries: the entry's value ended, or none began.
    bool atEntryLevel() const;
    /// Whether the read is inside the value of the entry's key, or inside something it skips,
    /// so that a <key> now is read as part of it.
    bool insideAValue() const {
        return (_skipping > 0 || _open.size() > 2) && _fatal.empty() && _stop == Stop::No && !_stream->broken();
    }
    /// Whether a <key> now would be read as a key of the saved state's dictionary: nothing
    /// of a value is open (the entry's key may wait for its value, or something stray stand
    /// in its place).
    bool keyReadsAtEntryLevel() const {
        return _open.size() == 2 && _skipping == 0 && _fatal.empty() && _stop == Stop::No && !_stream->broken();
    }
    /// Whether the saved state's dictionary has ended: a <key> now stands beside it.
    bool pastTheDictionary() const {
        return _open.size() < 2 && _skipping == 0 && _fatal.empty() && _stop == Stop::No && !_stream->broken();
    }
    /// Whether the innermost element open is a leaf of the value (a text, a number, a boolean,
    /// an element of no known kind skipped), which holds no element: a <key> now would be read
    /// inside it.
    bool insideALeaf() const {
        return _skipping == 0 ? _open.size() > 2 && _open.back().kind != Kind::Dict && _open.back().kind != Kind::Array
                              : _keysSkippedCount;
    }
    /// Whether the read stands inside a text of the entry's value (a <string> or <data> left
    /// open on a line before): a line of text now is that text's own.
    bool insideAText() const {
        return _skipping == 0 && _open.size() > 2 &&
               (_open.back().kind == Kind::String || _open.back().kind == Kind::Data) && _fatal.empty() &&
               _stop == Stop::No && !_stream->broken();
    }
    /// Whether the entry's value, read whole and nothing after it yet, is a text (a <string> or
    /// <data>): a line of text after it, ending in a text's end tag, may be the rest of it.
    bool deliveredAText() const {
        if (_skipping != 0 || _open.size() != 2 || !_open[1].delivered || !_fatal.empty() || _stop != Stop::No ||
            _stream->broken()) {
            return false;
        }
        const PlistValue::Type type = _open[1].deliveredAt->second.type();
        return type == PlistValue::Type::String || type == PlistValue::Type::Data;
    }
    /// Whether the innermost element open is a dictionary, which a <key> now would be one of.
    bool inADictionary() const { return _skipping == 0 && !_open.empty() && _open.back().kind == Kind::Dict; }
    /// Whether the innermost element open is a dictionary of the value whose key waits for
    /// its value, where a </dict> now would end it short.
    bool aKeyInsideWaits() const {
        return _skipping == 0 && _open.size() > 2 && _open.back().kind == Kind::Dict &&
               _open.back().entry == Open::Entry::HasKey;
    }
    /// How deep the read stands: elements open, those it skips counted.
    size_t depth() const { return _open.size() + _skipping; }
    /// Whether an element stands where the value of the entry's key belongs.
    bool somethingWhereTheValueBelongs() const { return _inValuePlace.any; }
    /// Whether the read waits for the value of the entry's key.
    bool awaitsTheValue() const {
        return _open.size() == 2 && _open[1].entry == Open::Entry::HasKey && !_inValuePlace.any;
    }
    /// Whether every line of the entry so far stood where the XML put it.
    bool laidOutSoFar() const { return _layoutFault == PlistXmlLayout::Fault::None; }
    /// Whether the first line of the entry that stood elsewhere than the XML put it was its
    /// value's, apart from its key line.
    bool valueApartFirst() const { return _layoutFault == PlistXmlLayout::Fault::ApartFromItsKeyLine; }
    /// What an entry's lines gave, once the caller handed over the last of them.
    struct EntryRead {
        bool kept = false;
        std::string key;
        PlistValue value;
        size_t count = 0;  // when not kept: how many entries and values it costs
        size_t keys = 0;   // the keys the XML read at the entry's level, on lines where its key line stands
        std::string why;   // when not kept, counted here: what stood at fault
        bool countedAlready = false;  // when not kept: its one entry was counted as it failed
        bool keyAlone = false;        // when not kept: its lines hold its key line and nothing more
        std::string firstKey;         // the text of its first key, where it was read
        Keeping keeping;   // what may still be kept after it
        bool closedEnds = false;  // it lacked only the end tags of what it holds, closed here
    };
    /// `outcome`: the stream's, after the last of the lines; `endLine`: the line where the
    /// entry's lines end, and `nextLine` the one where what follows them begins, for a
    /// message; `endShown`: whether a line after them shows where
    /// they end (the next entry's, or one of the dictionary's frame), so that the end tags
    /// the entry lacks, if any, belong there. False when the document cannot be read at all
    /// (too deep, no memory): `error` says why.
    bool endEntry(XmlStream::Outcome outcome, uint64_t endLine, uint64_t nextLine, bool endShown, EntryRead* entry,
                  std::string* error, bool* outOfMemory);

private:
    // Sets expat's handlers on the stream's parser (made afresh for each entry's lines); with
    // `foreignDocumentType`, an undeclared entity is skipped rather than breaking the XML.
    void bind(bool foreignDocumentType = true);

    bool finish(XmlStream::Outcome outcome, PlistValue* out, std::string* error, bool* outOfMemory);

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
    // Markup no other handler takes, as the document holds it: comments and instructions.
    static void XMLCALL onOtherMarkup(void* data, const XML_Char* text, int length);
    // The document type's own declarations, or the one every document is read as if it named:
    // read as empty, from nowhere. Nothing outside the document is ever fetched.
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* /*base*/,
                                        const XML_Char* /*systemId*/, const XML_Char* /*publicId*/);

    // --- events -------------------------------------------------------------------------

    void startEvent(const char* name);
    void endEvent();

    // An entity declared nowhere: in a salvaging read, it costs the entry whose text holds it,
    // or is a spot where it stands between entries.
    void skippedEntity(const char* name);

    void start(const char* name, bool key, Kind kind);
    void startRoot(const char* name);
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

    // A <plist> or <dict> start tag of the saved state's frame typed twice (its line doubled):
    // read past, and its end tag with it; true when it is.
    [[gnu::noinline]] bool frameTypedTwice(const Open& holder);

    // The value <plist> held first, no dictionary, is left out as a spot beside the saved
    // state's dictionary.
    void leaveOutTheValueBesideTheDictionary();

    // A value standing where no value belongs, on `line` at `offset` (see `XmlStream::offset`):
    // with no layout to say which, any array may have held it. Of an entry's lines, one inside
    // a dictionary of its value is kept for the layout to judge.
    void noteValueApart(uint64_t line, uint64_t offset);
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
    // `line`: where what follows it stands, when not where the read is.
    [[gnu::noinline]] void leaveOutKeyWithoutValue(const char* before, bool keyFollows = false, uint64_t line = 0);

    // The same key typed twice, its line doubled: the first costs nothing after all. False
    // where the key before was another.
    [[gnu::noinline]] bool forgiveKeyTypedTwice(const std::string& key);

    // Text where only elements belong: held (its start, to show) until the next element
    // starts or ends, then skipped and counted as one spot, however many pieces expat
    // hands it in.
    void strayText(std::string_view text);

    [[gnu::noinline]] void skipStrayText();

    std::string strayTextShown() const;

    // --- an entry and its one value -------------------------------------------------------

    // A value where a key belongs, after the entry delivered last: read whole, to be compared
    // with that entry's value.
    [[gnu::noinline]] void startSecondValue(Open& dictionary, const char* name, Kind kind);

    // The second value read: the same as the entry's own, a line typed twice, it is a spot;
    // another, the entry is left out, and the value with it.
    [[gnu::noinline]] void secondValueRead(Open& dictionary, PlistValue&& value);

    // Takes the entry delivered last out of its dictionary again, what it took given back and
    // what was left out in it gone with it.
    void takeBackDelivered(Open& dictionary);

    // The outermost array above the element at `below`, held by a dictionary: where an item of
    // an array loses anything, the entry holding the array goes with it, so that no array is
    // read other than whole. 0 where none is.
    size_t arrayHolding(size_t below) const;

    // The structure broke here (see `anomalous`), in the top-level unit that begins at `unit`
    // where it is known to lie in one before.
    void noteAnomaly(size_t unit = TopLevel::kNone);

    void characters(std::string_view text);
    // A comment, an instruction or a CDATA section's start: one that opens between the key of an
    // entry of the saved state and its value, and covers a value and then a key line where that
    // entry's own stands, hides entries' lines, whose value the XML may read as that entry's.
    void otherMarkup(std::string_view text);
    // The same of a CDATA section's text, as expat hands it over, and of one line of what a
    // section covers (`startsALine`: at a line's start).
    void coveredText(std::string_view text);
    void coveredLine(std::string_view line, bool startsALine);
    // The entry's value after such a section.
    void valueAfterACoveredKey(Kind kind);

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
    void undoEntry(Open& dictionary);

    // Something is about to be left out inside the value of the saved state's entry under way
    // (an entry of a dictionary it holds, or an item of an array there): that value is no
    // longer the file's, and the entry goes whole when its value ends.
    void loseInsideTheEntry();

    // The saved state's entry whose value ended after something inside it was left out: it
    // is left out whole, and counted once, for what was left out first.
    [[gnu::noinline]] void leaveOutWhatLostInside(Open& dictionary);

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

    // --- the saved state's top level ------------------------------------------------------

    // Whether the read stands between two top-level entries or spots: nothing of one under way.
    bool atTopBoundary() const;

    // Whether the saved state's dictionary is open in the read (closed, it is `_result`).
    bool dictionaryOpen() const { return _open.size() >= 2 && _open[1].kind == Kind::Dict; }

    // Where the event under way stands in the text expat reads.
    size_t here() const { return static_cast<size_t>(_stream->offset()); }

    // A top-level unit begins here: an entry of the saved state, or a spot between entries.
    void beginTopUnit(bool entry);

    // --- the layout of one entry's lines --------------------------------------------------

    void judgeStart(const char* name, bool container);
    void judgeEnd();

    // Whether the entry under way lacks only the end tags of the containers it holds open,
    // each between its entries or items.
    bool lacksOnlyItsEndTags() const;

    XmlStream* _stream;
    DropLog* _dropped;
    plist::Keeping _keeping;
    std::vector<Open> _open;
    uint64_t _openElements = 0;
    uint64_t _skipping = 0;  // elements open within an entry left out, or an element skipped
    bool _keysSkippedCount = false;  // the keys skipped are counted: they stood inside a leaf
    size_t _keysAmongItemsAt = 0;    // the keys skipped at this depth are counted: an array's items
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
    std::string _softRefusal;
    std::string _rootRefusal;  // a root other than <plist>, read as if it were one
    Stop _stop = Stop::No;
    uint64_t _stopLine = 0;
    // The element before was a dictionary that ended right after a key with no value: whether
    // inside a saved state's entry, and the first such key noted before it. A value right after
    // that end is that key's, moved down past it or the end moved up above it, and neither
    // stands apart.
    struct EndAfterAKey {
        bool any = false;
        bool insideAnEntry = false;
        uint64_t keyWithoutValueBefore = 0;
        size_t keysWithoutValueBefore = 0;  // in an entry's lines
        PlistXmlLayout::Indent keyLine;  // where a layout tells: the key's value stands there
    };
    EndAfterAKey _endAfterAKey;
    bool _pairedWithAKey = false;  // the value starting now is such a value
    size_t _anomalies = 0;
    TopLevel _top;
    size_t _unitStart = TopLevel::kNone;  // where the top-level unit under way began
    XmlStream::LinePlace _entryKeyPlace;  // where the key line of the entry under way stands
    // A comment, a CDATA section or an instruction that opened between that entry's key and
    // its value, or inside its text: what it covered, and where the read stands after it.
    struct SectionWatch {
        bool cdata = false;          // a CDATA section, still open
        bool lineStarts = false;     // its text handed over next starts a line
        bool valueCovered = false;   // it covered a value
        bool keyCovered = false;     // and then a key line where the entry's stands
        bool inText = false;         // it opened inside the entry's text value
    };
    SectionWatch _watch;
    // A key read last without a value, held until the next key's text shows whether it was
    // the same key typed twice, which costs nothing.
    struct KeyTyped {
        bool any = false;
        std::string key;
        DropLog::Mark dropped;
        bool lostBefore = false;        // whether the entry's level had lost anything before it
        bool firstAnomalyHere = false;  // whether it was the first thing out of place
        size_t unitStart = 0;           // where its line began the unit
        bool lostInsideBefore = false;  // whether the saved state's entry had lost inside before it
        uint64_t keyWithoutValueBefore = 0;  // the first key with no value before it
        size_t keysWithoutValueBefore = 0;  // in an entry's lines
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
    bool _dictionaryTaken = false;  // a dictionary was the value of <plist>
    bool _dictionaryInAnArray = false;  // or an item of the array that was
    Kind _firstValueKind = Kind::Other;  // of the first value <plist> took; Other: none
    bool _keysInPlist = false;      // keys stood in <plist> itself, its dictionary's lines gone
    // The saved state's <plist> and <dict> start tags typed twice that the read reads past,
    // and those it read past whose end tags are still to come.
    FramesTypedTwice _readsFramesTypedTwice;
    FramesTypedTwice _framesTypedTwice;
    // Keys the saved state's dictionary held twice with other values: kept in a read that is
    // sound, as the XML has them, and left out where it salvages.
    std::vector<std::string> _keysWithTwoValues;
    // Keys of the saved state's entries inside whose values the structure broke.
    std::vector<std::string> _entriesInDoubt;
    // Entries of the saved state whose values held a key twice with other values, and how many
    // such keys each counted: kept in a read that is sound, as the XML has them, and left out,
    // counted once, where it salvages.
    struct HeldTwiceInside {
        std::string key;
        size_t counted = 0;
    };
    std::vector<HeldTwiceInside> _heldTwiceInside;
    // The saved state's entries whose values held an array with nothing between its two tags,
    // which may have lost its one item, by their keys' hashes (a few bytes each, whatever the
    // keys: one whose hash is alike is left out with them); and the line of a value apart that
    // the read before this one found.
    std::vector<size_t> _holdersOfEmptyArrays;
    std::vector<uint64_t> _valuesApartInTheEntry;
    std::vector<uint64_t> _keysWithoutValueInTheEntry;
    std::vector<uint64_t> _outOfPlaceInTheEntry;
    uint64_t _valueApartElsewhere = 0;
    uint64_t _keyWithoutValueElsewhere = 0;

    // A read of one entry's lines: its elements, keys and values at the entry's level.
    bool _entryMode = false;
    uint64_t _synthetic = 0;  // start tags of the prefix still to come
    struct Tally {
        uint32_t keys = 0;
        uint32_t values = 0;
        // Of them, those on lines at the indentation of the entry's key line: entries and
        // values of the file, not lines of a value the XML read at the entry's level.
        uint32_t keysInLine = 0;
        uint32_t valuesInLine = 0;
        PlistXmlLayout::Indent keyLine;
        bool lost = false;  // something at the entry's level was left out
        bool keyWithoutValue = false;  // a key was left out with nothing where its value belongs
        std::string key;    // the first key's text, to name the entry by
    };
    Tally _tally;
    PlistXmlLayout _layout;
    PlistXmlLayout::Fault _layoutFault = PlistXmlLayout::Fault::None;
    std::string _layoutFaultAt;
};

}  // namespace host::plist
