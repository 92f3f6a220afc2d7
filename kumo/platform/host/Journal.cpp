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

}  // namespace

Journal::Journal(std::string service, std::string fileName)
    : _service(std::move(service)), _fileName(std::move(fileName)) {}

std::string Journal::path() const { return Paths::dataDirectory() + "/" + _fileName; }

void Journal::record(const std::string& entry) const {
    static std::mutex mutex;
    const std::string line = oneLine(entry);
    std::lock_guard<std::mutex> lock(mutex);
    Paths::createDirectories(Paths::dataDirectory());
    // Opened without blocking: a named pipe put in its place must not stall the program.
    const int fd = open(path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat info {};
    bool written = false;
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        written = done == text.size();
    }
    const int openError = errno;
    if (fd >= 0) {
        close(fd);
    }
    if (!written) {
        // A pipe without a reader refuses to open at all (ENXIO): say what it is.
        std::string why;
        if (stat(path().c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            why = ": it is not a regular file";
        } else if (fd < 0) {
            why = std::string(": ") + std::strerror(openError);
        }
        log("%s: the journal %s cannot be written%s", _service.c_str(), path().c_str(), why.c_str());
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
