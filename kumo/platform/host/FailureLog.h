#pragma once

#include <string>

namespace host {

/// What one writer (a file written again and again, a folder made when needed) says of a
/// lasting failure: a disk that stays full or a folder that stays read-only would otherwise
/// fill the log with one line per try. A failure is logged when its reason differs from
/// that of the failure logged last; the first success after a logged failure is logged
/// too, and the next failure is logged afresh. Not locked: the writer keeps it under its
/// own lock.
class FailureLog {
public:
    /// Where the lines go: the host's log, or a log of the caller's.
    using Sink = void (*)(const std::string& line);
    explicit FailureLog(Sink sink = nullptr) : _sink(sink) {}

    /// Logs `line` unless `reason` is the reason of the failure logged last. The line may
    /// name what this try was for (a screenshot's frame) where the reason does not. True
    /// when it was logged.
    bool failed(const std::string& reason, const std::string& line);
    /// The same, with the line as its own reason.
    bool failed(const std::string& line) { return failed(line, line); }
    /// After a logged failure, logs `line` (the writer works again); nothing otherwise.
    /// True when it was logged.
    bool succeeded(const std::string& line);
    /// Whether a failure was logged and no success since.
    bool failing() const { return _failing; }
    /// Forgets the failure logged last: the next one is logged, a success is not.
    void clear();

private:
    void write(const std::string& line) const;

    Sink _sink;
    bool _failing = false;
    std::string _reason;
};

}  // namespace host
