#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct XML_ParserStruct;

namespace host {

/// One streaming pass of expat over a document held in memory: the reader sets expat's
/// handlers on `parser()` and builds what it reads as the events come; nothing of the
/// document is kept but what expat holds of the markup under way.
///
/// The document is read as UTF-8 whatever its declaration says, and a byte that is no part
/// of valid UTF-8 is handed to expat as U+FFFD (markup is ASCII, so this changes no markup).
/// A document is handed to expat whole, in one buffer; only where the text so made would be
/// more than `mostBytes` long is it handed over in pieces, and then no piece of markup (a
/// comment, a tag, a declaration) may be longer than 8 MiB. Everything expat allocates comes out of
/// a budget of `mostHeld` bytes: a document that would make it hold more (names, attributes
/// or declarations far beyond any property list, or elements nested beyond what the reader
/// stops at) is refused, instead of costing what it claims.
class XmlStream {
public:
    enum class Outcome {
        Read,         // the document was read to its end
        Stopped,      // a handler stopped the pass (it knows why)
        Malformed,    // not well-formed XML, or markup too long to read in pieces: `message` says why
        TooCostly,    // expat would have held more than its budget
        OutOfMemory,  // the system refused memory within the budget
    };

    /// In pieces: the bytes of the document handed over at a time (less where a character
    /// would be cut in two), and the most markup one piece may leave waiting for the next.
    static constexpr size_t kPieceBytes = 1u << 20;
    /// The first piece of a document read after a prefix, which the next ones double.
    static constexpr size_t kFirstPieceAfresh = 512;
    static constexpr uint64_t kMostMarkupInPieces = 8u << 20;

    /// `linesBefore`: lines of the file before the document handed over, which every line
    /// given counts in.
    XmlStream(uint64_t mostBytes, uint64_t mostHeld, uint64_t linesBefore = 0);
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    /// The parser, to set handlers on (their user data is free); null when it could not be
    /// made, which `read` then reports as `OutOfMemory`.
    XML_ParserStruct* parser() const { return _parser; }

    /// Reads the whole document in one pass. A `prefix` of markup (ASCII, ending with a whole
    /// tag) goes before it: offsets and lines given count in the document alone, and the
    /// document's first line is a line of its own where `documentStartsALine` says so.
    /// `writtenSize`, when known already, is the document's size with each byte that is not
    /// UTF-8 taken as U+FFFD (`plist::writtenTextSize`), which saves reading it.
    Outcome read(std::string_view document, std::string_view prefix = {},
                 std::optional<uint64_t> writtenSize = std::nullopt, bool documentStartsALine = true);
    /// Begins a read of `document` handed over in parts (`feed`), the parts a reader judges
    /// one by one: `prefix` goes before it, and offsets and lines count in the document, as
    /// with `read`. `inPieces`: the file the document lies in is larger than a file with each
    /// byte that is not UTF-8 read as U+FFFD, so that no part is handed over whole and no piece
    /// of markup may be longer than `kMostMarkupInPieces`.
    void begin(std::string_view document, std::string_view prefix, bool documentStartsALine, bool inPieces);
    /// Hands over the document from where the last part ended up to `to`: as it is, or as
    /// spaces (`blank`), every byte but the line ends, so that what the reader passes over
    /// keeps the offsets and lines of what follows it. `last`: the document ends there.
    Outcome feed(size_t to, bool blank = false, bool last = false);
    /// Makes the parser afresh for another `read`, of a document whose first line is the
    /// file's line `linesBefore` + 1: what it held is let go, and its handlers with it.
    /// False when the parser cannot be made again (no memory).
    bool restart(uint64_t linesBefore);
    /// Lets go of the parser and all it holds (the text handed over among it), once nothing
    /// more is read with it: what the pass found (`broken`, `message`) stays.
    void release();
    /// Stops the pass from within a handler. Expat may still call a handler or two for the
    /// markup under way (the end of an empty element): handlers look at `stopped` first.
    void stop();
    bool stopped() const { return _stopped; }

    /// The line of the event under way (within a handler), or of the fault.
    uint64_t line() const;
    /// The offset in the text handed to expat (each byte that is not UTF-8 taken as the three
    /// of U+FFFD) of the event under way: where its markup starts.
    uint64_t offset() const;
    /// The offset in the document handed over of an offset in the text expat read: the same
    /// when it was handed as it is, else found by reading the document from its start.
    size_t documentOffset(uint64_t at) const;
    /// The same in any document: where expat, reading it from its start, reads `at`.
    static size_t offsetInDocument(std::string_view document, uint64_t at);

    /// Within an end handler: whether the element ended in its own start tag (`<array/>`).
    bool endedInItsStartTag() const;
    /// Within a start handler: whether its start tag ends it too.
    bool startTagEndsIt() const;

    /// Where the markup of the event under way (within a handler) stands on its line:
    /// whether nothing but spaces and tabs stand before it there, and how many. Read from
    /// what expat holds of the text, so that it costs the white space before the markup.
    struct LinePlace {
        bool beginsLine = false;
        uint32_t indent = 0;  // spaces and tabs
        uint32_t tabs = 0;    // of them tabs
        uint64_t offset = 0;  // of the markup, as `offset` gives it
    };
    LinePlace linePlace() const;
    /// Where expat found the document no longer well-formed, for a `Malformed` read that
    /// failed there (not for markup too long to read in pieces): the offset and the line of
    /// the fault, and expat's word for it.
    struct Break {
        uint64_t offset = 0;
        uint64_t line = 0;
        std::string what;
        // The text ended with elements still open, and nothing else was wrong: what a read of
        // lines that end before the document does meets at their end.
        bool elementsLeftOpen = false;
    };
    const std::optional<Break>& broken() const { return _broken; }
    /// Why the pass failed, for `Malformed`, `TooCostly` and `OutOfMemory`.
    const std::string& message() const { return _message; }

    /// Makes every stream's allocations fail as the system's would once expat would hold
    /// more than `bytes`; `std::nullopt` lifts it. For tests of a read that runs out of memory;
    /// not safe while a stream reads on another thread.
    static void refuseMemoryPastForTesting(std::optional<uint64_t> bytes);

    /// The budget's accounts; public only for the allocation functions handed to expat.
    struct Account {
        uint64_t held = 0;
        uint64_t budget = 0;
        bool overBudget = false;
        bool systemRefused = false;
    };

private:
    // Hands a piece of the document to expat in expat's own buffer, as UTF-8 (the one copy
    // made), after what is left of the prefix; false when the buffer cannot be had.
    bool handOver(std::string_view piece, uint64_t pieceSize, bool blank, bool last);
    Outcome outcomeOf();
    Outcome failedForMemory();

    uint64_t _mostBytes;
    uint64_t _linesBefore;
    uint64_t _prefixBytes = 0;
    uint64_t _prefixLines = 0;
    std::string_view _document;
    std::string_view _prefix;
    bool _documentStartsALine = true;
    bool _handedAsItIs = true;
    std::string_view _prefixLeft;  // of the prefix, what the next piece takes before it
    int _status = 1;               // expat's status of the last piece handed over
    size_t _fedTo = 0;
    bool _inPieces = false;
    uint64_t _handed = 0;          // bytes handed to expat, the prefix's too
    bool _markupTooLong = false;
    Account _account;
    XML_ParserStruct* _parser = nullptr;
    unsigned long _hashSalt = 0;
    bool _stopped = false;
    std::string _message;
    std::optional<Break> _broken;
};

}  // namespace host
