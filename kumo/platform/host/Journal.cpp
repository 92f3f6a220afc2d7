#include "kumo/platform/host/Journal.h"

#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/Paths.h"

#include <cstdio>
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
    if (FILE* file = std::fopen(path().c_str(), "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    } else {
        log("%s: the journal %s cannot be written", _service.c_str(), path().c_str());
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
