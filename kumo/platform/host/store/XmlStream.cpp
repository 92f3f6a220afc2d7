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

XmlStream::Outcome XmlStream::read(std::string_view document) {
    Accounting accounting(&_account);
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
    const uint64_t size = plist::writtenTextSize(document);
    _handedAsItIs = size == document.size();
    // Hands expat a piece of the document, as UTF-8, in expat's own buffer: the one copy made.
    XML_Status status = XML_STATUS_OK;
    const auto handOver = [this, &status](std::string_view piece, uint64_t pieceSize, bool last) {
        void* buffer = XML_GetBuffer(_parser, static_cast<int>(pieceSize));
        if (buffer == nullptr) {
            return false;
        }
        if (pieceSize == piece.size()) {
            std::memcpy(buffer, piece.data(), piece.size());  // UTF-8 already, as nearly always
        } else {
            plist::copyAsWritten(piece, static_cast<char*>(buffer));
        }
        status = XML_ParseBuffer(_parser, static_cast<int>(pieceSize), last ? XML_TRUE : XML_FALSE);
        return true;
    };
    if (size == 0) {
        status = XML_Parse(_parser, "", 0, XML_TRUE);
    } else if (size <= _mostBytes) {
        // Whole: no markup is ever scanned twice, however long it is.
        if (!handOver(document, size, true)) {
            return failedForMemory();
        }
    } else {
        // Repaired, the document would be larger than a file: it is handed over in pieces.
        // Expat scans markup cut by a piece's end again with the next, so a piece of markup
        // may only be so long (texts are handed on as they come, and cost nothing here).
        size_t at = 0;
        uint64_t handed = 0;
        while (status != XML_STATUS_ERROR && at < document.size()) {
            // A piece reads as the whole does: no character is cut in two.
            const size_t end = plist::characterCut(document, at + std::min(kPieceBytes, document.size() - at));
            const std::string_view piece = document.substr(at, end - at);
            const uint64_t pieceSize = plist::writtenTextSize(piece);
            at = end;
            handed += pieceSize;
            const bool last = at == document.size();
            if (!handOver(piece, pieceSize, last)) {
                return failedForMemory();
            }
            const XML_Index from = XML_GetCurrentByteIndex(_parser);
            if (status != XML_STATUS_ERROR && !last && from >= 0 &&
                handed - static_cast<uint64_t>(from) > kMostMarkupInPieces) {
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
    return _parser != nullptr ? _linesBefore + XML_GetCurrentLineNumber(_parser) : 0;
}

uint64_t XmlStream::offset() const {
    const XML_Index at = _parser != nullptr ? XML_GetCurrentByteIndex(_parser) : -1;
    return at >= 0 ? static_cast<uint64_t>(at) : 0;
}

void XmlStream::refuseMemoryPastForTesting(std::optional<uint64_t> bytes) { gSystemLimitForTesting = bytes; }

}  // namespace host
