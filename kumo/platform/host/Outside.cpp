/*
 * Answers requests that would leave the application from state held in memory, and writes them to
 * a journal. URL answers depend only on the scheme and the set of schemes marked missing, while
 * pasteboard data is kept by type. A compose sheet settles its outcome when it is presented but
 * reports it later through the main run loop, unless `reset` comes in between.
 */
#include "kumo/platform/host/Outside.h"

#include "kumo/platform/host/RunLoop.h"

#include <cctype>
#include <chrono>
#include <utility>

namespace host {

namespace {

// The scheme of a URL ("line" of "line://msg"), lower case; empty when it has none.
std::string schemeOf(const std::string& url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) {
        return "";
    }
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        const bool allowed = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!allowed) {
            return "";
        }
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

const char* serviceName(Outside::ComposeService service) {
    return service == Outside::ComposeService::Twitter ? "twitter" : "facebook";
}

}  // namespace

Outside& Outside::shared() {
    // Never destroyed: a compose sheet may report while the process ends.
    static Outside* outside = new Outside();
    return *outside;
}

Outside::Outside() : _journal("outside", kJournalFile) {}

bool Outside::canOpenURL(const std::string& url) const {
    const std::string scheme = schemeOf(url);
    return !scheme.empty() && _missingSchemes.count(scheme) == 0;
}

bool Outside::openURL(const std::string& url) {
    const bool opened = canOpenURL(url);
    _journal.record("openURL url=" + Journal::quoted(url) + " opened=" + (opened ? "1" : "0"));
    return opened;
}

void Outside::setPasteboardData(const std::string& type, const std::vector<std::uint8_t>& data) {
    _pasteboard[type] = data;
    _journal.record("setPasteboardData pasteboard=" + Journal::quoted(kGeneralPasteboardName) +
                    " type=" + Journal::quoted(type) + " bytes=" + std::to_string(data.size()));
}

std::optional<std::vector<std::uint8_t>> Outside::pasteboardData(const std::string& type) const {
    const auto found = _pasteboard.find(type);
    if (found == _pasteboard.end()) {
        return std::nullopt;
    }
    return found->second;
}

void Outside::presentComposer(ComposeService service, const std::string& text, const std::string& imagePath,
                              bool animated, ComposeFinished finished) {
    // Taken now rather than at the report, so a later `setNextComposeDone` applies to the next
    // sheet. The setting serves one sheet and goes back to done.
    const bool done = _nextComposeDone;
    _nextComposeDone = true;
    _journal.record(std::string("presentComposer service=") + serviceName(service) + " text=" + Journal::quoted(text) +
                    " image=" + Journal::quoted(imagePath) + " animated=" + (animated ? "1" : "0"));
    // Remembers which `reset` period the sheet belongs to; if the number has moved on by the time
    // it reports, neither the journal nor `finished` hears of it.
    const std::uint64_t generation = _generation;
    // Capturing `this` is sound because the one instance is never destroyed.
    RunLoop::main().performAfter(std::chrono::nanoseconds(0), [this, service, done, generation,
                                                               finished = std::move(finished)] {
        if (generation != _generation) {
            return;
        }
        _journal.record(std::string("composerFinished service=") + serviceName(service) +
                        " result=" + (done ? "done" : "cancelled"));
        if (finished) {
            finished(done);
        }
    });
}

void Outside::setSchemeAvailable(const std::string& scheme, bool available) {
    // Kept in lower case, the form in which `schemeOf` gives schemes to `canOpenURL`; "LINE" and
    // "line" mark the same one.
    std::string lowered;
    for (char c : scheme) {
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (available) {
        _missingSchemes.erase(lowered);
    } else {
        _missingSchemes.insert(lowered);
    }
}

void Outside::reset() {
    _missingSchemes.clear();
    _pasteboard.clear();
    _nextComposeDone = true;
    // Silences the sheets that are still waiting to report. The journal keeps what it has.
    ++_generation;
}

}  // namespace host
