#include "kumo/platform/host/Journal.h"

#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/Paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

namespace host {

namespace {

// One line per call: a line break inside an entry would read as a second call.
std::string oneLine(const std::string& entry) {
    std::string out;
    out.reserve(entry.size());
    for (char c : entry) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

// Appends the text to the journal file, made when missing. False with ": <why>" (or
// nothing when the system gave no reason) in `why`.
bool writeLine(const std::string& file, const std::string& text, std::string* why) {
    std::string reason;
    if (!Paths::createDirectories(Paths::dataDirectory(), &reason)) {
        *why = ": " + reason;
        return false;
    }
    // Opened without blocking: a named pipe put in its place must not stall the program.
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    const int openError = errno;
    struct stat info {};
    bool written = false;
    int writeError = 0;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                writeError = n < 0 ? errno : 0;
                break;
            }
            done += static_cast<size_t>(n);
        }
        written = done == text.size();
    }
    if (fd >= 0) {
        close(fd);
    }
    if (written) {
        return true;
    }
    // A pipe without a reader refuses to open at all (ENXIO): say what it is.
    if (stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *why = ": it is not a regular file";
    } else if (fd < 0) {
        *why = std::string(": ") + std::strerror(openError);
    } else if (writeError != 0) {
        *why = std::string(": ") + std::strerror(writeError);
    }
    return false;
}

}  // namespace

Journal::Journal(std::string service, std::string fileName)
    : _service(std::move(service)), _fileName(std::move(fileName)) {}

std::string Journal::path() const { return Paths::dataDirectory() + "/" + _fileName; }

void Journal::record(const std::string& entry) const {
    static std::mutex mutex;
    const std::string line = oneLine(entry);
    std::lock_guard<std::mutex> lock(mutex);
    const std::string file = path();
    std::string why;
    if (writeLine(file, line + "\n", &why)) {
        _failures.succeeded(_service + ": the journal " + file + " is written again");
    } else {
        _failures.failed(_service + ": the journal " + file + " cannot be written" + why);
    }
    log("%s: %s", _service.c_str(), line.c_str());
}

std::string Journal::quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

}  // namespace host
