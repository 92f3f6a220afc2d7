#include "kumo/platform/host/store/XmlStream.h"

#include "kumo/platform/host/store/PlistShared.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

// Expat's allocation functions take no user data: the account of the stream whose expat
// calls are under way on this thread is here.
thread_local XmlStream::Account* tAccount = nullptr;

// Past this, the allocations fail as the system's would (see refuseMemoryPastForTesting).
std::optional<uint64_t> gSystemLimitForTesting;

class Accounting {
public:
    explicit Accounting(XmlStream::Account* account) : _previous(tAccount) { tAccount = account; }
    ~Accounting() { tAccount = _previous; }
    Accounting(const Accounting&) = delete;
    Accounting& operator=(const Accounting&) = delete;

private:
    XmlStream::Account* _previous;
};

// Each block carries its size before it, kept aligned as malloc's own blocks are.
constexpr size_t kHeader = alignof(std::max_align_t);

size_t sizeOf(void* pointer) { return *reinterpret_cast<size_t*>(static_cast<char*>(pointer) - kHeader); }

// Whether `size` more bytes fit the budget; counted before the block is made, and while a
// block moves, the old and the new one both.
bool fits(XmlStream::Account* account, size_t size) {
    if (gSystemLimitForTesting && account->held + size > *gSystemLimitForTesting) {
        account->systemRefused = true;
        return false;
    }
    if (account->held + size > account->budget) {
        account->overBudget = true;
        return false;
    }
    return true;
}

void* allocate(size_t size) {
    XmlStream::Account* account = tAccount;
    if (account == nullptr || !fits(account, size)) {
        return nullptr;
    }
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) {
        account->systemRefused = true;
        return nullptr;
    }
    *static_cast<size_t*>(block) = size;
    account->held += size;
    return static_cast<char*>(block) + kHeader;
}

void* reallocate(void* pointer, size_t size) {
    if (pointer == nullptr) {
        return allocate(size);
    }
    XmlStream::Account* account = tAccount;
    const size_t old = sizeOf(pointer);
    if (account == nullptr || !fits(account, size)) {
        return nullptr;
    }
    void* block = std::realloc(static_cast<char*>(pointer) - kHeader, size + kHeader);
    if (block == nullptr) {
        account->systemRefused = true;
        return nullptr;
    }
    *static_cast<size_t*>(block) = size;
    account->held = account->held - old + size;
    return static_cast<char*>(block) + kHeader;
}

void release(void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    if (tAccount != nullptr) {
        tAccount->held -= sizeOf(pointer);
    }
    std::free(static_cast<char*>(pointer) - kHeader);
}

const XML_Memory_Handling_Suite kAccountedMemory = {allocate, reallocate, release};

}  // namespace

XmlStream::XmlStream(uint64_t mostBytes, uint64_t mostHeld, uint64_t linesBefore)
    : _mostBytes(mostBytes), _linesBefore(linesBefore) {
    _account.budget = mostHeld;
    Accounting accounting(&_account);
    // UTF-8 whatever the document declares: the text expat is handed is UTF-8.
    _parser = XML_ParserCreate_MM("UTF-8", &kAccountedMemory, nullptr);
}

XmlStream::~XmlStream() {
    Accounting accounting(&_account);
    if (_parser != nullptr) {
        XML_ParserFree(_parser);
    }
}

bool XmlStream::restart(uint64_t linesBefore) {
    Accounting accounting(&_account);
    if (_parser == nullptr || XML_ParserReset(_parser, "UTF-8") != XML_TRUE) {
        return false;
    }
    _linesBefore = linesBefore;
    _stopped = false;
    _message.clear();
    _broken.reset();
    return true;
}

XmlStream::Outcome XmlStream::read(std::string_view document, std::string_view prefix,
                                   std::optional<uint64_t> writtenSize, bool documentStartsALine) {
    Accounting accounting(&_account);
    _document = document;
    _prefix = prefix;
    _documentStartsALine = documentStartsALine;
    _prefixBytes = prefix.size();
    _prefixLines = static_cast<uint64_t>(std::count(prefix.begin(), prefix.end(), '\n'));
    auto failedForMemory = [this] {
        if (_account.overBudget && !_account.systemRefused) {
            _message = "reading it would take more than the " + std::to_string(_account.budget >> 20) +
                       " MiB the XML parser may hold: its markup is far beyond any property list's";
            return Outcome::TooCostly;
        }
        _message = "no memory to read it";
        return Outcome::OutOfMemory;
    };
    if (_parser == nullptr) {
        return failedForMemory();
    }
    const uint64_t size = writtenSize ? *writtenSize : plist::writtenTextSize(document);
    _handedAsItIs = size == document.size();
    // Hands expat a piece of the document, as UTF-8, in expat's own buffer: the one copy made.
    // The prefix goes in the same buffer as the first piece, so that what expat holds of the
    // text around an event reaches back into it.
    XML_Status status = XML_STATUS_OK;
    std::string_view before = prefix;
    const auto handOver = [this, &status, &before](std::string_view piece, uint64_t pieceSize, bool last) {
        void* buffer = XML_GetBuffer(_parser, static_cast<int>(pieceSize + before.size()));
        if (buffer == nullptr) {
            return false;
        }
        char* to = static_cast<char*>(buffer);
        if (!before.empty()) {
            std::memcpy(to, before.data(), before.size());
            to += before.size();
        }
        if (pieceSize == piece.size()) {
            std::memcpy(to, piece.data(), piece.size());  // UTF-8 already, as nearly always
        } else {
            plist::copyAsWritten(piece, to);
        }
        status = XML_ParseBuffer(_parser, static_cast<int>(pieceSize + before.size()), last ? XML_TRUE : XML_FALSE);
        before = {};
        return true;
    };
    if (size == 0 && prefix.empty()) {
        status = XML_Parse(_parser, "", 0, XML_TRUE);
    } else if (size == 0) {
        if (!handOver({}, 0, true)) {
            return failedForMemory();
        }
    } else if (size <= _mostBytes && prefix.empty()) {
        // Whole: no markup is ever scanned twice, however long it is.
        if (!handOver(document, size, true)) {
            return failedForMemory();
        }
    } else {
        // In pieces. Repaired, the document would be larger than a file: pieces of a fixed
        // size. Expat scans markup cut by a piece's end again with the next, so a piece of
        // markup may only be so long (texts are handed on as they come, and cost nothing
        // here). A segment read afresh (after a prefix) goes in pieces that double from a
        // small first one: a read that stops soon (at the next break) has copied little,
        // and markup cut by a piece's end is scanned again no more than the pieces add up to.
        const bool larger = size > _mostBytes;
        size_t pieceBytes = larger ? kPieceBytes : kFirstPieceAfresh;
        size_t at = 0;
        uint64_t handed = 0;
        while (status != XML_STATUS_ERROR && at < document.size()) {
            // A piece reads as the whole does: no character is cut in two.
            const size_t end = plist::characterCut(document, at + std::min(pieceBytes, document.size() - at));
            const std::string_view piece = document.substr(at, end - at);
            const uint64_t pieceSize = plist::writtenTextSize(piece);
            at = end;
            handed += pieceSize;
            const bool last = at == document.size();
            if (!handOver(piece, pieceSize, last)) {
                return failedForMemory();
            }
            if (!larger) {
                pieceBytes = std::min(2 * pieceBytes, document.size());
                continue;
            }
            const XML_Index from = XML_GetCurrentByteIndex(_parser);
            if (status != XML_STATUS_ERROR && !last && from >= 0 &&
                handed + _prefixBytes - static_cast<uint64_t>(from) > kMostMarkupInPieces) {
                _message = "line " + std::to_string(line()) + ": a piece of markup longer than " +
                           std::to_string(kMostMarkupInPieces >> 20) +
                           " MiB in a document that, with each byte that is not UTF-8 read as U+FFFD, is larger "
                           "than a file";
                return Outcome::Malformed;
            }
        }
    }
    if (status == XML_STATUS_OK) {
        return Outcome::Read;
    }
    const XML_Error code = XML_GetErrorCode(_parser);
    if (code == XML_ERROR_ABORTED && _stopped) {
        return Outcome::Stopped;
    }
    if (code == XML_ERROR_NO_MEMORY) {
        return failedForMemory();
    }
    const XML_LChar* text = XML_ErrorString(code);
    _broken = Break{offset(), line(), text != nullptr ? text : "unknown error"};
    _message = "line " + std::to_string(_broken->line) + ": malformed XML: " + _broken->what;
    return Outcome::Malformed;
}

void XmlStream::stop() {
    if (!_stopped && _parser != nullptr) {
        _stopped = true;
        XML_StopParser(_parser, XML_FALSE);
    }
}

uint64_t XmlStream::line() const {
    if (_parser == nullptr) {
        return 0;
    }
    const uint64_t line = XML_GetCurrentLineNumber(_parser);
    return _linesBefore + (line > _prefixLines ? line - _prefixLines : 1);
}

uint64_t XmlStream::offset() const {
    const XML_Index at = _parser != nullptr ? XML_GetCurrentByteIndex(_parser) : -1;
    return at >= 0 && static_cast<uint64_t>(at) > _prefixBytes ? static_cast<uint64_t>(at) - _prefixBytes : 0;
}

size_t XmlStream::documentOffset(uint64_t at) const {
    return _handedAsItIs ? static_cast<size_t>(std::min<uint64_t>(at, _document.size()))
                         : offsetInDocument(_document, at);
}

size_t XmlStream::offsetInDocument(std::string_view document, uint64_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(document.data());
    size_t in = 0;
    uint64_t read = 0;
    while (in < document.size() && read < at) {
        const plist::Utf8Sequence sequence = plist::utf8SequenceAt(bytes + in, document.size() - in);
        in += sequence.length > 0 ? sequence.length : 1;
        read += sequence.length > 0 ? sequence.length : 3;
    }
    return in;
}

XmlStream::LinePlace XmlStream::linePlace() const {
    const XML_Index index = _parser != nullptr ? XML_GetCurrentByteIndex(_parser) : -1;
    if (index < 0) {
        return {};
    }
    const uint64_t event = static_cast<uint64_t>(index);
    // The text before the markup: the document's own where it was handed as it is (as nearly
    // always), else what expat holds of it.
    const char* text = nullptr;
    uint64_t at = 0;
    bool startsTheText = false;  // whether `text` starts where the text handed over starts
    if (_handedAsItIs && event >= _prefixBytes) {
        text = _document.data();
        at = event - _prefixBytes;
    } else {
        int inBuffer = 0;
        int size = 0;
        text = XML_GetInputContext(_parser, &inBuffer, &size);
        if (text == nullptr || inBuffer < 0 || inBuffer > size) {
            return {};
        }
        at = static_cast<uint64_t>(inBuffer);
        startsTheText = event == at;
    }
    // Back over the spaces and tabs before the markup, counting the tabs.
    LinePlace place;
    uint64_t from = at;
    while (from > 0) {
        const char c = text[from - 1];
        if (c == '\t') {
            ++place.tabs;
        } else if (c != ' ') {
            break;
        }
        --from;
    }
    place.indent = static_cast<uint32_t>(std::min<uint64_t>(at - from, UINT32_MAX));
    place.offset = event > _prefixBytes ? event - _prefixBytes : 0;
    if (event >= _prefixBytes && place.offset == place.indent) {
        // Nothing but white space before it in the document: at its first line, which is a
        // line of its own unless a prefix stands before it on the same line.
        place.beginsLine = _prefix.empty() || _documentStartsALine;
    } else if (from > 0) {
        place.beginsLine = text[from - 1] == '\n' || text[from - 1] == '\r';
    } else {
        place.beginsLine = startsTheText;
    }
    return place;
}

void XmlStream::refuseMemoryPastForTesting(std::optional<uint64_t> bytes) { gSystemLimitForTesting = bytes; }

}  // namespace host
