#pragma once

#include "kumo/platform/host/FailureLog.h"

#include <string>

namespace host {

/// Where a stand-in for an outside service writes down what the program asked of it: one
/// line per call, appended to a file in the data directory that tests (and people) can
/// read, and the same line in the log. Stand-ins never record keys or passwords.
class Journal {
public:
    /// A journal kept in `<data directory>/<fileName>`; `service` names it in the log.
    Journal(std::string service, std::string fileName);

    /// Appends one line (line breaks inside it are written as "\n") and logs it. A file
    /// that cannot be written is logged with its cause once, again when the cause changes,
    /// and the first line written again after that says so too.
    void record(const std::string& entry) const;
    /// The file, in the data directory as it is set now.
    std::string path() const;

    /// A text as one word of a journal line: in double quotes, with '"' and '\' escaped.
    static std::string quoted(const std::string& text);

private:
    std::string _service;
    std::string _fileName;
    mutable FailureLog _failures;  // under the lock of `record`
};

}  // namespace host
