#pragma once
// A salvaging read of a saved state laid out as the common writers lay it out, entry by entry
// from its lines. The store's own; PlistXmlReader runs it where a read of the whole document
// found its structure broken.

#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"
#include "kumo/platform/host/store/PlistXmlLines.h"
#include "kumo/platform/host/store/PlistXmlReading.h"
#include "kumo/platform/host/store/XmlStream.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

/// Reads the saved state's dictionary from a document laid out as the game writes its save:
/// the top-level keys on lines of their own at one indentation, further in than the lines of
/// <plist> and <dict>, and each level further in than the one that holds it.
///
/// Three witnesses speak of each entry: the XML, the layout, and the entry's own lines read
/// alone by a parser made afresh for them. An entry is kept only where all that speak of it
/// agree on its key, its level and its value; where two disagree, every entry they disagree
/// on is left out and counted, never guessed:
/// - An entry is its lines, from its key line to the next entry's, and is kept only where
///   they give exactly one key and one value laid out as the XML reads them (`PlistXmlLayout`);
///   a value line typed twice, the same, counts once.
/// - The next entry begins at a key line at the entries' indentation, or at a broken one (its
///   <key> misspelt or lost, something typed before it), which is then an entry of its own; or,
///   where the layout changed midway, at a key line on a line of its own once the entry before
///   stands complete (the XML reads it at entry level; past a break in the XML, the entry
///   before's lines stand in line and its containers' lines are closed).
/// - A key line the XML reads inside a dictionary of the entry under way begins no entry where
///   the file's container tags add up: the layout and the XML disagree, and the entry is left
///   out whole. Where they do not add up, the XML says nothing of where the container lost
///   its end, and the layout alone places the lines after it: an entry lacking only the end
///   tags of what it holds is closed where its lines end, if they stand as the file's entries
///   stand.
/// - An entry after a key with no value is left out with it: its value may be that key's. Two
///   entries with one key and other values are both left out.
/// - A comment, a CDATA section or an instruction that opens inside an entry and covers one of
///   its lines leaves the entry out; each entry's key line one covers is an entry left out,
///   unless it is a comment or an instruction of its own lines between entries, closed by its
///   own closer.
///
/// What stands outside every entry costs no entry: the prolog; a line further out than the
/// entries holding no key (the lines of <plist> and <dict> wherever they stand, even between a
/// key line and its value, where the read passes over them); an end tag alone on a line, a
/// comment or an instruction between entries. What such lines hold beside their tags, text or
/// elements, is one spot; keys there are as many entries.
class PlistXmlLineRead {
public:
    /// The indentation of the saved state's entries where the document is laid out so: that
    /// of its first line with a <key> first, when it stands further in than a line of the
    /// document's outermost markup.
    static std::optional<std::string_view> entryIndent(std::string_view document);

    /// `document` is read after the file's first `linesBefore` lines.
    PlistXmlLineRead(std::string_view document, uint64_t linesBefore, std::string_view entryIndent, XmlStream* stream,
                     plist::DropLog* dropped);

    /// Where a read of the whole document found its XML broken: said, as what costs nothing,
    /// where no entry left out holds it.
    /// The XML read the value of <plist> as an array holding the dictionaries: the entries are
    /// the saved state's only where a <dict> line of its own stands outside that array.
    void readAsAnArray() { _readAsAnArray = true; }
    void brokeAt(uint64_t line, std::string what) {
        _wholeBreakLine = line;
        _wholeBreak = std::move(what);
    }

    /// The saved state's dictionary as its lines give it; false, with why, where the document
    /// cannot be read at all (nesting past what the reader follows, no memory, or no entry).
    bool read(PlistValue* out, std::string* error, bool* outOfMemory);

private:
    // How the lines of <plist> and <dict> stood so far.
    enum class Frame : uint8_t { BeforeTheDictionary, InTheDictionary, AfterTheDictionary, BesideTheDictionary };

    bool take(const plist::ScannedLine& line);
    // A line that begins inside markup opened on a line before.
    bool takeCovered(const plist::ScannedLine& line);
    // A line of the dictionary's frame, or one standing as far out holding no key.
    bool takeFrameLine(const plist::ScannedLine& line);
    // Whether a line is a container's start and its end alone.
    bool closedOnItsLine(const plist::ScannedLine& line) const;
    // Where a line's own text starts after something typed at column 0 before its indentation
    // (0: nothing typed so).
    size_t afterSomethingTyped(const plist::ScannedLine& line) const;
    // Where the end of the last container the entry's lines started stands on a line, lined up
    // with its start, after something typed at column 0 before it (0: no such line).
    size_t ownEndAfterSomethingTyped(const plist::ScannedLine& line) const;
    // The containers a line's text up to `end` opens less those it closes.
    int32_t containersTypedBefore(const plist::ScannedLine& line, size_t end) const;
    // Whether a line is a key line with one tag typed before its <key>, after its indentation or
    // at column 0.
    bool tagBeforeItsKey(const plist::ScannedLine& line) const;
    // Whether something stands after the last <dict> or <array> start tag on a line, or, in
    // an array, a value before it.
    bool somethingBesideItsStart(const plist::ScannedLine& line, bool inAnArray) const;
    // Whether a line holds the saved state's <plist> or <dict> start tag, before any entry.
    bool theFramesStartBeforeAnyEntry(const plist::ScannedLine& line) const;
    // Whether a line is one of the prolog's (the XML declaration, the document type), before any
    // line of the frame.
    bool aPrologLine(const plist::ScannedLine& line) const;
    // Whether a line is the saved state's <plist> or <dict> line, or one of the prolog's, with a
    // key typed on it.
    bool keyOnTheDictionarysLine(const plist::ScannedLine& line) const;
    // Whether a line is a key line further out than the entries (or apart from them and from
    // the first entry), before any entry, with the saved state's <dict> line after it, before
    // any key line where the entries stand.
    bool keyLineBeforeTheDictionary(const plist::ScannedLine& line);
    // Whether no <dict> line starts right after the end of the one before `from`, lined up with
    // it at `indent`: else that one is the saved state's, and this one a value's.
    bool noDictionaryRightAfterItsEnd(size_t from, std::string_view indent) const;
    // Whether the next line holding something after `line` is a key line further in than the
    // entry's.
    bool keyLineOfTheEntrysValueNext(const plist::ScannedLine& line) const;
    // Where the first key line from `from` on stands outside every container opened since, if
    // one does.
    std::optional<std::string_view> firstKeyLineFrom(size_t from) const;
    // What the look for that <dict> line found, from where to where, so that it runs once.
    size_t _aheadFrom = std::string_view::npos;
    size_t _aheadTo = 0;
    bool _dictionaryAhead = false;
    std::string_view _dictionaryAheadStands;         // where that <dict> line stands
    std::optional<std::string_view> _firstKeyAhead;  // where the first key line after that <dict> stands
    bool _coveredBeforeTheDictionary = false;  // a line inside a section, before the <dict> line
    bool takeKeyLine(const plist::ScannedLine& line);
    bool takeInEntry(const plist::ScannedLine& line);
    // A line of a text over several lines, inside it: the text's own, wherever it stands.
    bool takeTextLine(const plist::ScannedLine& line);
    // Tentatively, or inside the lines of a container the entry before opened, which holds that
    // entry back with the entries begun there.
    bool startEntry(const plist::ScannedLine& line, bool tentative = false, bool insideItsContainersLines = false);
    // Whether a key line stands further in than the entry's where the XML ended the saved
    // state's dictionary right after its key: that end tag may stand for a <dict> start tag,
    // whose lines the entries begun there are, where an end lined up with the key line closes
    // them before the saved state's own end.
    bool endForAStart(const plist::ScannedLine& line) const;
    // Whether a key line stands further in than the entry's inside the one container its lines
    // started, a <dict> at its key line's indentation that the line after it showed to hold no
    // line, standing there too: where the layout changed, the entries begun there may be its
    // lines all the same, till an end lined up with it shows whether they were.
    bool pastADictionaryHoldingNothing(const plist::ScannedLine& line) const;
    // Where the key lines read inside the entry under way turn out to stand where the file
    // lost an end tag: the entry is read again from its first line, by the layout.
    void readTheEntryAgain(size_t upTo);
    // Whether what the key lines were read inside turns out to end where the file lacks its end
    // tag, judged at the start of the line at `at` (npos: the document's end came first).
    bool mergeRefuted(size_t at);
    void mergeHeldBy();
    // Whether, by the lines from `from` on, the container started at `holder` ends with an end
    // of its own lined up with it.
    bool endLinedUpFrom(size_t from, std::string_view holder);
    // Ends the entry under way where `nextAt` begins (the document's end: npos), on line
    // `nextLine` (at the end: that of the frame's line after it, if any).
    bool endEntry(size_t nextAt, uint64_t nextLine = 0);
    // Keeps an entry its lines gave, where no other entry holds its key with another value.
    void keep(std::string key, PlistValue value, const plist::Keeping& keeping);
    // Leaves out an entry that read whole, for what the other witnesses say of it.
    struct Entry;
    void leftOutWithItsKey(const std::string& key, const Entry& entry);
    void leftOutJudgedBy(std::string_view nextIndent);
    void keyInDoubt(const std::string& key);
    void leaveOutReadWhole(const std::string& key, const Entry& entry, const char* why);
    // `indent`: where the line stands.
    void linesStarted(const plist::ScannedLine& line, std::string_view indent, int32_t net);
    // Whether a line of the entries begun tentatively ends a start lined up with the holder's
    // key line begun among them; keeps count of those starts.
    bool endsAStartAtTheHolder(const plist::ScannedLine& line);
    // Where a key line or a new entry ends the starts counted there: a start followed by a key
    // line as far out stands where the entries do.
    void forgetStartsAtTheHolder();
    // Whether an end lined up with the holder's key line, taken by no start begun since, ends the
    // last container the entry the XML broke in left open there; `take`: counts it ended.
    bool endsTheLastOpenWhereTheHolderStands(const plist::ScannedLine& line, bool take);
    // Whether an end lined up with the holder's key line closes what the entry the XML broke in
    // opened, `containers` left open among the entries begun since; `take` as above.
    bool endClosesTheHolder(const plist::ScannedLine& line, int64_t containers, bool take);
    // Whether a line is the end of the last container the entry's lines started, broken.
    bool brokenEndLinedUp(const plist::ScannedLine& line) const;
    // Whether a key line stands further in than a <dict> the entry's lines started and left
    // open, though their tags add up.
    bool insideADictionaryLeftOpen(std::string_view indent) const;
    bool keyOfADictionaryStarted(std::string_view indent) const;
    // Whether a key line further in than the entry under way's, which the XML reads at the
    // entries' level, stands past all that entry's lines opened, where the layout changed.
    bool deeperWhereTheEntryBeforeEnded(const plist::ScannedLine& line) const;
    void arrayBeforeTheDictionary(const plist::ScannedLine& line);
    void frameLine(const plist::ScannedLine& line);
    void outsideLine(const plist::ScannedLine& line);
    void endOutside();
    // What a line holds besides its tags, outside every entry: one spot.
    void spotOutside(const plist::ScannedLine& line);
    // Hands the entry's parser its lines up to `at`, or a line passed over as blanks.
    bool feedTo(size_t at);
    bool passOver(const plist::ScannedLine& line);
    // Counts what a line of the entry under way begins with, where it stands at its key line's
    // indentation, and the containers it opens.
    void countLine(const plist::ScannedLine& line);
    bool stopped(XmlStream::Outcome outcome);
    // A comment, a CDATA section or an instruction that runs on past the line it opens on.
    bool sectionOpens(const plist::ScannedLine& line);
    // What runs on past a line and covers others: a comment, a CDATA section, an instruction.
    bool coversLines(plist::Section section) const;
    void sectionCloses(uint64_t lastLine, bool closed);

    std::string_view indentOf(const plist::ScannedLine& line) const { return _document.substr(line.at, line.indent); }
    // Where a key line stands: its indentation, or, where something was typed before it at the
    // start of the line, the blanks before its tag.
    std::string_view keyIndentOf(const plist::ScannedLine& line) const;
    // Where any line stands: so too for a line of another kind, something typed before its
    // indentation and its first tag.
    std::string_view standsAt(const plist::ScannedLine& line) const;
    // Whether a line stands where the entries' key lines do: no further in than their
    // indentation, or at that of the entry under way, where the layout changed.
    bool atAnEntrysIndent(const plist::ScannedLine& line) const;
    // Whether a line is one of the dictionary's frame: further out than the entries (and than
    // the key line of the entry under way), holding no key.
    bool frameLike(const plist::ScannedLine& line) const;
    // Whether a line at `indent` stands no further out than the entry before's key line, where
    // the entries stand further out than they first did and the entry under way's key line
    // further in: where the entries stand now, not further out, whatever the first entries show.
    bool whereTheEntriesStandNow(std::string_view indent) const;
    // Whether a declaration opened on a line holds a tag: one typed before an element.
    bool declarationHidesATag(const plist::ScannedLine& line) const;
    // A <dict> line of the frame's kind inside the saved state's dictionary, its entries begun.
    bool strayDictionary(const plist::ScannedLine& line) const;
    // Keeps the entry held behind a stray <dict> that turned out to hold no entry.
    void keepHeld();
    // What stands at `at` as a message shows it: a tag, or the start of a text.
    std::string shownAt(size_t at) const;

    std::string_view _document;
    std::string_view _indent;
    XmlStream* _stream;
    plist::DropLog* _dropped;
    bool _inPieces = false;
    plist::LineScan _scan;
    plist::XmlReading _reading;
    PlistValue::Dictionary _entries;
    // Keys two entries held with other values: neither is kept, nor any later one.
    std::set<std::string> _keysInDoubt;
    // An entry whose lines started a dictionary where its key line stands, and none of them
    // stood inside it or closed it: the entries after it, read where the layout places them,
    // may be that dictionary's lines. The keys kept since, as `_entries` holds them.
    struct OpenHolder {
        bool any = false;
        size_t at = 0;    // where its first line starts
        std::string key;  // where that entry was kept
        std::set<std::string_view> keptSince;
    };
    OpenHolder _openHolder;
    // An entry left out whose key line stands elsewhere than the one's before it: whether its
    // key is in doubt the next entry's key line tells.
    struct LeftOut {
        bool any = false;
        std::string key;
        std::string_view indent;
        // Where the outermost container its lines started and left open stands: a key line
        // further in stands inside it, and is none of its neighbours.
        std::optional<std::string_view> open;
    };
    LeftOut _leftOut;
    plist::Keeping _keeping;
    // The scan as it stood before the line under way, where an entry may be read again from.
    plist::LineScan _scanBeforeLine;
    // Where the entry read again starts, whose lines the layout alone then places; and how
    // much of the document was read again, which stays within its size.
    size_t _noMergesInto = std::string_view::npos;
    size_t _noMergesFrom = 0;  // in that entry: from the key line where the merge read again began
    size_t _readAgain = 0;
    Frame _frame = Frame::BeforeTheDictionary;
    int _frameTagsSeen = 0;  // of <plist>, <dict>, </dict>, </plist> in their order, how far
    bool _entriesBegun = false;
    size_t _lastEntryAt = 0;  // where the last entry's first line starts
    bool _toldEntriesOutsideTheDictionary = false;
    // An <array> opened before the saved state's <dict> and any entry: where the entries stand
    // inside it, the property list holds no saved state.
    std::optional<std::string_view> _arrayBeforeTheDictionary;
    uint64_t _arrayLine = 0;
    bool _dictionaryInTheArray = false;
    bool _readAsAnArray = false;
    std::string _failure;
    bool _outOfMemory = false;

    // What is counted while an entry is under way but stands outside it (spots passed over, the
    // entries a section covered): added after the entry's own count, which may go back to
    // where the entry began.
    struct Pending {
        size_t count = 0;
        std::string first;  // the first one's description, while descriptions are kept

        template <typename Describe>
        void add(size_t entries, Describe describe, bool describes) {
            if (count == 0 && describes) {
                first = describe();
            }
            count += entries;
        }
        void addTo(plist::DropLog* dropped) const {
            if (count == 0) {
                return;
            }
            if (first.empty()) {
                dropped->count += count;
            } else {
                dropped->add(first);
                dropped->count += count - 1;
            }
        }
    };

    // What the read stood at as an entry began, to read it again from there.
    struct Resume {
        plist::LineScan scan{std::string_view()};
        Frame frame = Frame::BeforeTheDictionary;
        int frameTagsSeen = 0;
        bool entriesBegun = false;
        size_t lastEntryAt = 0;
        bool toldEntriesOutsideTheDictionary = false;
        bool wholeBreakTold = false;
        plist::DropLog::Mark dropped;
        plist::Keeping keeping;
        std::string_view lastKeyIndent;
    };
    // Goes back to where the read stood at `from`, reading again what it read up to `upTo`.
    void readAgainFrom(const Resume& resume, size_t from, size_t upTo);

    struct Entry {
        bool any = false;
        size_t at = 0;          // where its first line starts
        uint64_t firstLine = 0;
        uint64_t lastLine = 0;
        std::string_view keyIndent;
        std::string_view indentBefore;  // the key line's of the entry before, or its own
        bool linesInLine = true;  // every line stands at its key line's indentation or further in
        // Where the first line further out than its key line is a key line (the layout changed
        // among its lines): where it stands, and whether every line since stands there or further in.
        std::optional<std::string_view> movedOutAt;
        bool inLineWhereMovedOut = true;
        // Where the last line that does not stands, and whether every such line is an end tag
        // alone on its line standing there.
        std::string_view endsOut;
        bool endsOutAlike = false;
        // The containers its lines started and have not ended, as their lines stand: whose a
        // key line further in than one of them is. The deepest are not held, only counted.
        struct Started {
            std::string_view indent;
            bool dict = false;
            bool holdsLines = false;  // a line further in than its start came after it
            bool followed = false;     // a line came after it
            bool heldNothing = false;  // a <dict> whose next line was a leaf value standing where it does
            bool itemsOnItsLine = false;  // a value beside its start on its line
            int32_t opened = 1;           // containers its line left open
        };
        std::vector<Started> started;
        size_t startedBeyond = 0;
        // Where the last line starts whose end took a start of the other kind off `started`.
        size_t tookAnotherKindAt = std::string_view::npos;
        // A <dict> of its lines where its key line stands, none of them inside it, that an end
        // of another kind was lined up with.
        bool bareDictOpen = false;
        // Its lines opened a container and closed all they opened since.
        bool closedWhatItOpened = false;
        // Where the outermost container its lines started stands, closed or not: a key line
        // further in than it after its value stands where that container's lines did.
        std::optional<std::string_view> outermostStart;
        // That container an array, and where the first line inside it stood: a key line standing
        // there is none of its items.
        bool outermostArray = false;
        std::optional<std::string_view> outermostItems;
        bool passedOverAfterItsValue = false;  // a line between its value and the next entry
        bool endPassedOverAfterItsValue = false;  // an end tag alone on its line there
        // Its last line taken is a container's start and its end alone (an end tag typed right
        // after a <dict>): the lines after it may be that container's.
        bool lastClosedOnItsLine = false;
        // Every line inside a container its lines started stands further in than its start,
        // and each end they hold is lined up with its start.
        bool containersInLine = true;
        // So, or lined up with the start of the container they stand in, where its end was lost.
        bool containersLinedUp = true;
        bool endsLinedUp = true;  // each end it holds lined up with a start
        // Where the first outermost container its lines started stood, ended by an end lined up
        // with it.
        std::optional<std::string_view> outermostEndedAt;
        bool outermostEndedADictionary = false;
        // An end alone on its line further in than that, of nothing its lines started, after
        // it, that container a dictionary: lines of its own stand after its end, which was moved
        // up among them. (Key lines where an array's items stand are none of its lines.)
        bool endedNothingOnceClosed = false;
        bool passingOver = false; // a section opened between its value and the next entry is passed over
        bool frameAfter = false;  // a line of the frame was passed over after its last line
        uint64_t frameAfterLine = 0;  // the first of them
        // A comment, a CDATA section or an instruction opened inside it and covered its lines.
        uint64_t coveredFrom = 0;
        // One such opened after its key line covered its value, and closed: the key had one.
        bool valueCovered = false;
        // Its lines at its key line's indentation that begin with a value: what it held of the
        // file's values.
        size_t valueLines = 0;
        // Of them, those inside a container its lines started further out: that container's.
        size_t valueLinesInsideFurtherOut = 0;
        // Its lines elsewhere, outside every container its lines started (or a key line inside an
        // array, which holds no key), that begin with a key or a value, by where they stand: where
        // the entries after it stand there (the layout changed), or none follows and they stand no
        // further in than its key line, they held as many of the file's entries and values. The
        // first few held. Where they stand further out, those at its key line's indentation before
        // the first of them are its own layout's entries and values, never theirs.
        struct LinesAt {
            std::string_view indent;
            size_t keys = 0;
            size_t values = 0;
            // `keyLinesInside` and `valueLines` as they stood at its first key line there
            // (`keysBefore`, `valueLinesBefore`), and `valueLines` at its first line there.
            size_t keysBefore = 0;
            size_t valuesBefore = 0;
            size_t valueLinesBefore = 0;
            // A value stood at its key line's indentation or further out before its first key
            // line there: key lines there after it are none of that value's.
            bool afterAValue = false;
        };
        std::array<LinesAt, 4> elsewhere{};
        size_t elsewhereHeld = 0;
        // Its lines at its key line's indentation that begin with a key the XML could not read
        // as one, where the XML broke: what it held of the file's entries.
        size_t brokenKeyLines = 0;
        uint64_t lastBrokenKeyLine = 0;
        Pending pending;
        // Key lines at the entries' indentation the XML read inside its value: entries of the
        // file as the lines have them.
        size_t keyLinesInside = 0;
        uint64_t lastLineInside = 0;  // the last of them
        // Whether the dictionary such a key line was read in is still open: where it closes
        // before the saved state's own end, or the XML breaks in it, the XML and the layout
        // disagree and the entry is left out; where the saved state's own end closes it, or
        // none, the file lacks its end tag, the XML says nothing of where it ends, and the
        // entry is read again by its lines.
        bool mergeOpen = false;
        bool mergePastTheEnd = false;  // the saved state's own end was passed over since
        size_t mergeDepth = 0;  // how deep the XML read the first of them
        size_t mergeFrom = 0;   // where the first of them starts
        // Where the XML broke while they were read inside it, the container its lines started
        // last, which an end lined up with closes, where its lines stood as the file's entries do.
        bool mergeInLine = false;
        std::string_view mergeHolder;
        // Whether the XML read the first of them inside a leaf, which holds no key: its end tag
        // was lost, and a break before any end came says nothing of where it ends.
        bool mergeInALeaf = false;
        // The first line of a text over several lines that cannot be read as text, passed over.
        uint64_t textLineBroken = 0;
        // Whether a line after its value held something; and, where its value is a text, the
        // line after it that ends a text, where the text may have gone on (an end tag typed among
        // its lines), and where the line after that starts: the lines up to there are its own.
        bool somethingAfterItsValue = false;
        // Where its value lines standing further in than its key line, outside every container
        // its lines started, begin among `_apart` (npos: none). With no value line where its
        // key line stands, or where the XML broke among its lines, they are its own.
        size_t apartFrom = std::string_view::npos;
        uint64_t textGoesOnAt = 0;
        size_t textGoesOnTo = 0;
        Resume resume;
        bool tentative = false;  // one of the entries of `_tentative`
        bool afterAValueApart = false;  // begun after a value apart from its key line
        bool afterAnOpening = false;  // lines outside every entry right before it opened a container
        bool valuePassedOver = false;  // a value of the key with no value before it, among its lines
        bool spotRunning = false;  // the line before, after its value, was a spot of text
        // Containers its lines opened less those they closed, as the lines show them.
        int64_t containersOpen = 0;
        plist::DropLog::Mark dropped;
        plist::Keeping kept;
    };
    Entry _entry;

    // An entry read whole, held back until the entries after it show whether it stands.
    struct Held {
        bool any = false;
        std::string key;
        PlistValue value;
        uint64_t from = 0;
        plist::DropLog::Mark dropped;  // before it, and what it took
        plist::Keeping keeping;
    };

    // Entries begun past a break at key lines where the layout changed, and those after them
    // that the layout change begins: they stand as entries once the next entry of the file's
    // indentation, a line of the frame or the end comes; where a line of theirs stands
    // further out than the first of them before that, they were lines of the value of the
    // entry the XML broke in after all, and go with it, uncounted.
    struct Tentative {
        bool any = false;
        std::string_view indent;  // of the first of them
        plist::DropLog::Mark dropped;
        plist::Keeping keeping;
        std::vector<std::pair<std::string, PlistValue>> kept;
        // Begun past an entry whose lines opened containers they did not close: what its lines
        // opened less what the lines since closed, and its key line's indentation, which an end
        // closing them lines up with.
        bool byContainers = false;
        int64_t containers = 0;
        std::string_view holder;
        // Starts lined up with that key line among the lines of the entry under way, not yet
        // ended: an end lined up with one is its end, not that of what the entry before opened.
        int64_t startsAtTheHolder = 0;
        size_t entryLines = 0;  // of them, those begun at the entries' key lines
        uint64_t firstLine = 0;
        // Begun further in than a key with no value: where a line of them stands further out
        // than the first of them, they were lines of that key's value after all, and the read
        // goes back to that key's line.
        bool deeperThanAKeyAlone = false;
        size_t keyAloneAt = 0;
        Resume keyAloneResume;
        // Begun at a key line further in than the entry before, where that entry's container's
        // lines stood: the layout changed there, or that container's end was moved up above
        // lines of its own. Any line further out than them before the saved state's end shows
        // the second, and leaves that entry out with them; till then its read is held here, its
        // value the first of `kept`.
        bool insideAContainersLines = false;
        Held held;
        // Begun after a <dict> line as far out as the frame's: where they turn out to be its
        // lines, that value, whose key line was lost, is the one loss, counted with the entry
        // before where it is held, else on its own.
        bool afterAStrayDictionary = false;
        // Begun after a value that stood apart from its key line, whose indentation `holder` is.
        bool afterAValueApart = false;
        // Of `kept`, those whose key line stands further in than the first of them: lines of a
        // value among them (its end tag lost), no entries of the file.
        size_t keptFurtherIn = 0;
        // Of `kept`, those whose key line is lined up with the holder.
        size_t keptWhereTheHolderStands = 0;
        // Containers the entry the XML broke in left open where its key line stands, less the
        // ends of their kinds lined up with them since.
        int64_t dictsOpenWhereTheHolderStands = 0;
        int64_t arraysOpenWhereTheHolderStands = 0;
        // A start lined up with that key line was followed by a key line as far out: the
        // lines stand where the entries do, and only the count of tags tells whose an end is.
        bool startsWhereTheEntriesStand = false;
    };
    Tentative _tentative;
    // Whether the entry ending now is the one a tentative run inside its container's lines follows.
    bool _holdTheEntryEnding = false;
    // Whether the entry starting now follows a value that stood apart from its key line.
    bool _startingAfterAValueApart = false;
    Held _held;
    // A <dict> line as far out as the frame's, inside the saved state's dictionary after its
    // entries began: the frame's line typed again, or a value whose key line was lost where the
    // layout changed. The entries after it stand only once no line further out than them comes
    // before the saved state's end; such a line shows they were that value's, and leaves out the
    // entry before with them. `_strayDictionaries` counts those whose </dict> is still to come.
    std::optional<std::string_view> _strayDictionary;
    int _strayDictionaries = 0;
    // Where the key line stood that the entries last left out after a value apart from its key
    // line followed, till an entry begins.
    std::optional<std::string_view> _heldBackAfter;
    // Leaves out the entries begun tentatively, as the line at `line` shows they were lines of
    // the value before them; `eachAnEntry`: where they followed a value apart from its key line,
    // each is counted, as the XML read them where the entries stand.
    bool dropTentative(const plist::ScannedLine& line, bool eachAnEntry = false);
    // Whether the next line holding anything stands where the entries begun tentatively do, or
    // further in.
    bool nextLineStandsAmongTheTentative(const plist::ScannedLine& line) const;
    // Whether a key line after the entry's value stands further in than its key line, where the
    // lines of a container its value opened stood, and nothing stood between.
    bool standsInsideItsContainersLines(const plist::ScannedLine& line) const;
    // Whether a key line further out than the entries' first indentation stands after `at`:
    // the layout changed to stand further out, not one line typed so.
    bool keyLineFurtherOutAfter(size_t at);
    // Where the entries stand from the key line at `at` on: its indentation, column 0 too, where
    // the next key line stands alike (none where it does not).
    std::optional<std::string_view> entriesStandAt(size_t at);
    std::optional<size_t> _lastKeyLineFurtherOut;  // just past its line's start (0: none)
    // Keeps the entries tentatively begun.
    void confirmTentative();
    // Whether a key line holds `key` as it stands, with nothing to unescape.
    bool sameKeyAs(const plist::ScannedLine& line, const std::string& key) const;
    // Whether nothing but end tags stands from `at` on: the saved state's end.
    bool onlyEndTagsFrom(size_t at);
    // Whether the document's last </dict>, the saved state's own end, stands at `at` or after it.
    bool lastDictEndFrom(size_t at);
    // Whether the line from `at` to `end` is the saved state's own end: its last </dict>, only
    // end tags after it.
    bool theSavedStatesEndAt(size_t at, size_t end) { return onlyEndTagsFrom(at) && !lastDictEndFrom(end); }
    // Whether from `at` on only comments and instructions stand before the saved state's end.
    bool onlySectionsBeforeTheSavedStatesEnd(size_t at);
    size_t _sectionsPassed = 0;
    // A line of the document as its text stands: its indentation, what follows it (no line
    // break), and where the next line starts.
    struct TextLine {
        std::string_view indent;
        std::string_view text;
        size_t next = 0;
    };
    TextLine textLineAt(size_t at) const;
    // Whether a line holds only the end of a container, lined up with the entry's key line.
    bool endLinedUpWithTheKeyLine(const TextLine& line) const;
    // Whether the entry, its key line further out than the entries, took the saved state's own
    // end for its value's, holding key lines further in than the entries.
    bool tookTheSavedStatesEnd(const Entry& entry, size_t end);
    // Of the key lines inside such an entry's value up to `to` (the saved state's own end),
    // those standing furthest out.
    size_t keyLinesFurthestOut(const Entry& entry, size_t to) const;
    // Where the document's last "</dict" starts (npos: none), looked for once a read.
    size_t documentsLastDictEnd();
    std::optional<size_t> _lastDictEndTagAt;
    // Whether the line before the one at `at` holds only the end of the entry's value, of its
    // kind, lined up with its start where its key line stands, and took a start of the other
    // kind off the record of its lines.
    bool valuesOwnEndBefore(size_t at) const;
    // The first line from `at` that is not blank.
    TextLine nextLineShown(size_t at) const;
    // The first line from `at` on that holds something but blanks; none (empty) where none does.
    TextLine nextLineHoldingSomething(size_t at) const;
    // Where the lines of text from `at` on (blank ones, and notes whole on a line, among them)
    // end with a line that ends a text (text, then a </string> or </data> end tag): where the
    // line after that one starts; 0 where they do not. A lone end tag ends them only after a
    // line holding something.
    size_t endOfATextGoingOnFrom(size_t at) const;
    // Passes over a line of those, the entry's own: the last of them shows where its text went on.
    bool passOverTheText(const plist::ScannedLine& line);
    // Where the line ending at `end` (a line break, or the document's end) starts: the walks back
    // from the end go line by line through it.
    size_t lineStartBefore(size_t end) const;
    // Whether a line standing at `indent` stands inside a container the entry's lines started.
    bool insideAContainerStarted(std::string_view indent) const;
    size_t _onlyEndTagsFrom = std::string_view::npos;
    // Whether no <key tag stands from `at` on, text and notes among it.
    bool noKeyTagFrom(size_t at);
    std::optional<size_t> _lastKeyTagAt;
    // Just past where the document's last </dict> starts (1: none), found when first asked.
    size_t _lastDictEnd = 0;
    // Just past where the document's last key line at column 0 starts (0: none), once found.
    size_t _lastKeyLineAtColumnZero = std::string_view::npos;

    // Where the entries stand further in since the layout changed, whether a line is the saved
    // state's own end standing where they stood first: moved up or typed twice, it is a line of
    // the frame still.
    bool theFramesEndWhereTheEntriesStood(const plist::ScannedLine& line);
    // Whether a line is the saved state's own end moved up into the entry under way, where it
    // ends nothing of its value.
    bool theFramesEndBeforeAValue(const plist::ScannedLine& line);
    // Whether a line is the saved state's own end with something typed before it, the entry's
    // value complete.
    bool theFramesEndAfterItsValue(const plist::ScannedLine& line);
    // Whether no line from `at` on begins with a <key> at column 0.
    bool noKeyLineAtColumnZeroFrom(size_t at);
    // Whether the lines from `at` start a container where the entry's key line stands, the next
    // one standing further in.
    bool valueFollowsFurtherIn(size_t at) const;
    // Whether the line after a line is a key line standing further in than it.
    bool keyLineFurtherInNext(const plist::ScannedLine& line) const;

    size_t _framesEndFrom = std::string_view::npos;
    // The key line's indentation of the last entry begun: where the entries stand now.
    std::string_view _lastKeyIndent;

    struct Outside {
        bool any = false;
        uint64_t firstLine = 0;
        uint64_t lastLine = 0;
        bool content = false;
        uint64_t contentLine = 0;
        size_t contentAt = 0;
        size_t keys = 0;  // <key> start tags on its lines: each may have begun an entry
        bool opens = false;  // its lines open a container: the entry after it may be inside it
        // The first line holding something, where it stands, and the containers its lines
        // opened less those they closed: a value whose key line was lost, where the layout
        // changed, ends where its containers close.
        std::string_view contentIndent;
        int64_t containers = 0;
        // They follow an entry a section ended, and each stands where the last entry's key line
        // does or further in: what is left of the entries the section covered.
        bool afterASection = false;
        bool inLine = true;
        // They begin right after a section whose text opened a container it did not close: their
        // lines further in than the entries are that container's.
        bool afterAnOpenSection = false;
        // Where its first line holding a key stands, where a tag typed at its start, before
        // its indentation, opened nothing: key lines there are lined up with it, and each may
        // have begun an entry too.
        bool keyLineSeen = false;
        std::optional<std::string_view> firstKeyStands;
        // Where its last line holding something stands, and whether that line opens a container.
        std::string_view lastContentIndent;
        bool lastContentOpens = false;
        // Where its lines apart begin among `_apart` (npos: none): where its lines hold a key,
        // they are the values of entries left out, not apart.
        size_t apartFrom = std::string_view::npos;
        bool dictionaryFirst = false;  // its first line holding something opens a <dict>, and only that
    };
    Outside _outside;

    // An entry whose lines held its key line alone, counted, until the next entry shows
    // whether it was the same key line typed twice, which costs nothing, or an entry whose
    // value may be that key's.
    struct KeyAlone {
        bool any = false;
        std::string key;
        plist::DropLog::Mark from;
        plist::DropLog::Mark to;
        uint64_t line = 0;
        std::string_view indent;
        size_t at = 0;  // where its line starts, and the read as it stood there
        Resume resume;
        bool valueAfter = false;  // a value passed over after it, before the next entry
        // It stood before the saved state's <dict> line, which no value of its own follows: no
        // entry after that line was it moved or typed away from.
        bool beforeTheDictionary = false;
    };
    KeyAlone _keyAlone;
    // Where a key alone was followed by key lines further in that turned out to be its value's
    // lines: read again from there, its lines are that entry's.
    size_t _noDeeperEntriesAfter = std::string_view::npos;
    // Whether a line before the one under way held a key, covered or not.
    bool _keyLineSeen = false;
    bool _keyLineInTheOpen = false;  // a key line seen, starting in no comment or the like
    // The last entry ended where a section closed, on the line before the one under way.
    bool _endedBySection = false;
    bool _lineAfterASection = false;
    bool _sectionLeftOpen = false;  // the last section's text opened a container it did not close
    bool _sectionCounted = false;   // the last section counted the entries it covered
    bool _keyLineBefore = false;
    // Where that entry, read again, ends (npos: where its lines say), and where the entries after
    // it stand.
    size_t _readAgainEndsAt = std::string_view::npos;
    std::string_view _indentAfterReadAgain;

    uint64_t _wholeBreakLine = 0;
    std::string _wholeBreak;
    bool _wholeBreakTold = false;

    // A comment, a CDATA section or an instruction under way past the line it opened on.
    struct Covering {
        bool any = false;
        uint64_t line = 0;
        // Opened first on a line of its own between entries, where a player comments lines out.
        bool ownLines = false;
        // It holds an opener of its own kind: the closer that ends it is another's.
        bool anotherInside = false;
        size_t keys = 0;  // the entries' key lines it covers
        // The containers its text opened less those it closed, and where the saved state's
        // entries stand in that count.
        int64_t depth = 0;
        int64_t entriesDepth = 0;
        bool afterKey = false;  // a key read where the entries stand, its value to come
        bool valueCovered = false;  // it covers the value the key it opened after waited for
        bool afterTheValue = false;  // opened on the entry's last line, after its value ended
        const char* innerCloser = nullptr;  // of a CDATA section or the like its text holds, open
        // Key lines it covers where the entries' stand: what never closes holds at least those,
        // however its own text reads (a CDATA section opened inside a comment).
        size_t keyLines = 0;
    };
    // Reads the covered text from `from` to `to`: what it opens and closes, and its entries.
    void cover(size_t from, size_t to);
    Covering _covering;

    // The first reference to an entity no document declares, at or after the last entry's
    // first line (npos: none from there on); found once, whatever the number of entries.
    size_t _nextEntityReferenceAt = 0;

    // A value line standing apart from every entry's value, further in than the entries, may be
    // an item moved out of an array whose items stand there: any entry holding such an array
    // may have held it, and none is kept. The entries whose lines started a container, in the
    // document's order: where their lines start and end, the first line's number, and their key
    // where they were kept; and where the lines apart start. A read that goes back drops what
    // it recorded past where it goes back.
    // Small, as a file may hold millions of them: offsets within a file of at most
    // `PlistLimits::kMaxFileSize`, and the key where the document holds it as read (between
    // <key> and </key>); one read otherwise (entities, a CDATA section) is kept aside in
    // `_holderKeys`, `keyAt` its index there.
    struct Holder {
        static constexpr uint32_t kNotKept = UINT32_MAX;
        static constexpr uint32_t kKeptAside = UINT32_MAX - 1;
        uint32_t at = 0;
        uint32_t end = 0;
        uint32_t line = 0;
        uint32_t keyAt = 0;
        uint32_t keyLength = kNotKept;
    };
    std::vector<Holder> _holders;
    std::vector<std::string> _holderKeys;
    std::vector<size_t> _apart;
    // Where entries' lines held values out of place, in order: a key with no value where one
    // stands may own it.
    std::vector<size_t> _outOfPlace;
    void recordHolder(size_t at, size_t end, uint64_t line, const std::string* keptKey);
    void forgetHoldersFrom(size_t from);
    std::string keyOf(const Holder& holder) const;
    void forgetRecordsFrom(size_t from);
    // Records a line holding a value whole, further in than the entries, where no entry's
    // value is under way.
    void noteIfApart(const plist::ScannedLine& line);
    void noteApartInTheEntry(size_t at);
    // Values the entry's lines held in a dictionary of its value where a key belongs, each
    // whole on its line: items moved in from an array, as the file may tell it.
    void notePlacesInItsDictionariesApart();
    // Keys of the entry's lines, starting at `entryAt`, whose value is nowhere, each whole on
    // its line: the value may have moved in among an array's items.
    void noteKeysWithoutValue(size_t entryAt);
    // Where the line starts that holds what the entry's read found at `offset`.
    size_t lineInTheEntry(size_t entryAt, uint64_t offset) const;
    // The lines apart of an entry given up before it ends are none of its.
    void forgetLinesApartOfTheEntry();
    // Leaves out the entries that may have held a line apart, once every entry is read.
    void leaveOutWhatLinesApartMayHaveLeft();
};

}  // namespace host
