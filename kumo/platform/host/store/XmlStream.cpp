#include "kumo/platform/host/store/XmlStream.h"

#include "kumo/platform/host/store/PlistShared.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <random>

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

XmlStream::~XmlStream() { release(); }

void XmlStream::release() {
    Accounting accounting(&_account);
    if (_parser != nullptr) {
        XML_ParserFree(_parser);
        _parser = nullptr;
    }
}

bool XmlStream::restart(uint64_t linesBefore) {
    Accounting accounting(&_account);
    if (_parser == nullptr || XML_ParserReset(_parser, "UTF-8") != XML_TRUE) {
        return false;
    }
    // The salt of expat's hash tables, drawn once for all the parts of a document read anew:
    // made afresh for each, expat would ask the system for entropy each time.
    if (_hashSalt == 0) {
        try {
            _hashSalt = std::random_device()() | 1u;
        } catch (...) {
            _hashSalt = 0;  // expat draws its own
        }
    }
    XML_SetHashSalt(_parser, _hashSalt);
    _linesBefore = linesBefore;
    _stopped = false;
    _message.clear();
    _broken.reset();
    return true;
}

XmlStream::Outcome XmlStream::failedForMemory() {
    if (_account.overBudget && !_account.systemRefused) {
        _message = "reading it would take more than the " + std::to_string(_account.budget >> 20) +
                   " MiB the XML parser may hold: its markup is far beyond any property list's";
        return Outcome::TooCostly;
    }
    _message = "no memory to read it";
    return Outcome::OutOfMemory;
}

bool XmlStream::handOver(std::string_view piece, uint64_t pieceSize, bool blank, bool last) {
    const std::string_view before = _prefixLeft;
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
        if (!piece.empty()) {
            std::memcpy(to, piece.data(), piece.size());  // UTF-8 already, as nearly always
        }
    } else {
        plist::copyAsWritten(piece, to);
        _handedAsItIs = false;
    }
    if (blank) {
        for (uint64_t i = 0; i < pieceSize; ++i) {
            to[i] = to[i] == '\n' || to[i] == '\r' ? to[i] : ' ';
        }
    }
    _handed += pieceSize + before.size();
    _prefixLeft = {};
    _status = XML_ParseBuffer(_parser, static_cast<int>(pieceSize + before.size()), last ? XML_TRUE : XML_FALSE);
    return true;
}

XmlStream::Outcome XmlStream::read(std::string_view document, std::string_view prefix,
                                   std::optional<uint64_t> writtenSize, bool documentStartsALine) {
    Accounting accounting(&_account);
    const uint64_t size = writtenSize ? *writtenSize : plist::writtenTextSize(document);
    begin(document, prefix, documentStartsALine, size > _mostBytes);
    if (_parser == nullptr) {
        return failedForMemory();
    }
    if (size == 0 && prefix.empty()) {
        _status = XML_Parse(_parser, "", 0, XML_TRUE);
        return outcomeOf();
    }
    if (!_inPieces && prefix.empty()) {
        // Whole: no markup is ever scanned twice, however long it is.
        if (!handOver(document, size, false, true)) {
            return failedForMemory();
        }
        _fedTo = document.size();
        return outcomeOf();
    }
    return feed(document.size(), false, true);
}

void XmlStream::begin(std::string_view document, std::string_view prefix, bool documentStartsALine, bool inPieces) {
    _document = document;
    _prefix = prefix;
    _prefixLeft = prefix;
    _documentStartsALine = documentStartsALine;
    _prefixBytes = prefix.size();
    _prefixLines = static_cast<uint64_t>(std::count(prefix.begin(), prefix.end(), '\n'));
    _handedAsItIs = true;
    _inPieces = inPieces;
    _status = XML_STATUS_OK;
    _fedTo = 0;
    _handed = 0;
    _markupTooLong = false;
}

XmlStream::Outcome XmlStream::feed(size_t to, bool blank, bool last) {
    Accounting accounting(&_account);
    if (_parser == nullptr) {
        return failedForMemory();
    }
    to = std::min(to, _document.size());
    if (to <= _fedTo && !last) {
        return outcomeOf();
    }
    if (to <= _fedTo) {
        if (!handOver({}, 0, false, true)) {
            return failedForMemory();
        }
        return outcomeOf();
    }
    // A part goes whole, in one buffer, unless the file is too large for that: then in
    // pieces of a fixed size, and expat scans markup cut by a piece's end again with the
    // next, so a piece of markup may only be so long (texts are handed on as they come).
    while (_status != XML_STATUS_ERROR && _fedTo < to) {
        const size_t end =
            _inPieces ? plist::characterCut(_document, _fedTo + std::min(kPieceBytes, to - _fedTo)) : to;
        const std::string_view piece = _document.substr(_fedTo, end - _fedTo);
        const uint64_t pieceSize = plist::writtenTextSize(piece);
        _fedTo = end;
        if (!handOver(piece, pieceSize, blank, last && _fedTo == to)) {
            return failedForMemory();
        }
        const XML_Index from = XML_GetCurrentByteIndex(_parser);
        if (_inPieces && _status != XML_STATUS_ERROR && _fedTo < _document.size() && from >= 0 &&
            _handed - static_cast<uint64_t>(from) > kMostMarkupInPieces) {
            _message = "line " + std::to_string(line()) + ": a piece of markup longer than " +
                       std::to_string(kMostMarkupInPieces >> 20) +
                       " MiB in a document that, with each byte that is not UTF-8 read as U+FFFD, is larger "
                       "than a file";
            _status = XML_STATUS_ERROR;
            _markupTooLong = true;
            return Outcome::Malformed;
        }
    }
    return outcomeOf();
}

XmlStream::Outcome XmlStream::outcomeOf() {
    if (_status == XML_STATUS_OK || _status == XML_STATUS_SUSPENDED) {
        return Outcome::Read;
    }
    if (_markupTooLong) {
        return Outcome::Malformed;
    }
    const XML_Error code = XML_GetErrorCode(_parser);
    if (code == XML_ERROR_ABORTED && _stopped) {
        return Outcome::Stopped;
    }
    if (code == XML_ERROR_NO_MEMORY) {
        return failedForMemory();
    }
    if (!_broken) {
        const XML_LChar* text = XML_ErrorString(code);
        _broken = Break{offset(), line(), text != nullptr ? text : "unknown error", code == XML_ERROR_NO_ELEMENTS};
        _message = "line " + std::to_string(_broken->line) + ": malformed XML: " + _broken->what;
    }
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

bool XmlStream::endedInItsStartTag() const {
    // Expat hands such an end with no bytes of its own.
    return _parser != nullptr && XML_GetCurrentByteCount(_parser) == 0;
}

bool XmlStream::startTagEndsIt() const {
    if (_parser == nullptr) {
        return false;
    }
    int at = 0;
    int size = 0;
    const char* text = XML_GetInputContext(_parser, &at, &size);
    const int count = XML_GetCurrentByteCount(_parser);
    return text != nullptr && count >= 2 && at >= 0 && at + count <= size && text[at + count - 2] == '/';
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
