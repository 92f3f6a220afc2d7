#include "kumo/platform/host/FailureLog.h"

#include "kumo/platform/host/HostLog.h"

namespace host {

bool FailureLog::failed(const std::string& reason, const std::string& line) {
    if (_failing && reason == _reason) {
        return false;
    }
    log("%s", line.c_str());
    _failing = true;
    _reason = reason;
    return true;
}

bool FailureLog::succeeded(const std::string& line) {
    if (!_failing) {
        return false;
    }
    log("%s", line.c_str());
    clear();
    return true;
}

void FailureLog::clear() {
    _failing = false;
    _reason.clear();
}

}  // namespace host
