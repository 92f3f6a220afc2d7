/*
 * Writes a lasting failure once and its end once, by remembering the last reason logged.
 */
#include "kumo/platform/host/FailureLog.h"

#include "kumo/platform/host/HostLog.h"

namespace host {

bool FailureLog::failed(const std::string& reason, const std::string& line) {
    // Two failures with reason "disk full" write one line; "read-only" after them writes another,
    // even without a success between.
    if (_failing && reason == _reason) {
        return false;
    }
    write(line);
    _failing = true;
    _reason = reason;
    return true;
}

bool FailureLog::succeeded(const std::string& line) {
    if (!_failing) {
        return false;
    }
    write(line);
    clear();
    return true;
}

void FailureLog::write(const std::string& line) const {
    if (_sink != nullptr) {
        _sink(line);
    } else {
        log("%s", line.c_str());
    }
}

void FailureLog::clear() {
    _failing = false;
    _reason.clear();
}

}  // namespace host
