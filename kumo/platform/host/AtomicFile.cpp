#include "kumo/platform/host/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace host {

namespace {

constexpr const char* kTemporaryInfix = ".tmp.";

std::mutex& hookMutex() {
    static std::mutex m;
    return m;
}

std::function<void(AtomicWriteStage)>& hook() {
    static std::function<void(AtomicWriteStage)> h;
    return h;
}

void report(AtomicWriteStage stage) {
    std::function<void(AtomicWriteStage)> h;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        h = hook();
    }
    if (h) {
        h(stage);
    }
}

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool fail(std::string* error, const std::string& what) {
    if (error != nullptr) {
        *error = what + ": " + std::strerror(errno);
    }
    return false;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error, mode_t mode) {
    if (path.empty()) {
        errno = ENOENT;
        return fail(error, "cannot write a file without a name");
    }
    std::string pattern = path + kTemporaryInfix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(error, "cannot create a temporary file beside " + path);
    }
    const std::string temporary(name.data());
    report(AtomicWriteStage::TemporaryCreated);

    // On a failure before the rename: report, drop the temporary file, keep the old one.
    auto abandon = [&](const std::string& what) {
        fail(error, what);
        close(fd);
        unlink(temporary.c_str());
        return false;
    };
    const size_t half = bytes.size() / 2;
    if (!writeAll(fd, bytes.data(), half)) {
        return abandon("cannot write " + temporary);
    }
    report(AtomicWriteStage::HalfWritten);
    if (!writeAll(fd, bytes.data() + half, bytes.size() - half)) {
        return abandon("cannot write " + temporary);
    }
    report(AtomicWriteStage::Written);
    if (fchmod(fd, mode) != 0) {
        return abandon("cannot set the mode of " + temporary);
    }
    if (fsync(fd) != 0) {
        return abandon("cannot flush " + temporary);
    }
    if (close(fd) != 0) {
        fail(error, "cannot close " + temporary);
        unlink(temporary.c_str());
        return false;
    }
    report(AtomicWriteStage::Synced);
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        fail(error, "cannot rename " + temporary + " to " + path);
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; the new file is in place whatever this answers.
    const int directory = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    report(AtomicWriteStage::Renamed);
    return true;
}

void removeStaleTemporaryFiles(const std::string& path) {
    const std::string directory = directoryOf(path);
    const size_t slash = path.rfind('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + kTemporaryInfix;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // mkstemp adds exactly six characters after the prefix.
        if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) {
            stale.push_back(directory + "/" + name);
        }
    }
    closedir(dir);
    for (const std::string& file : stale) {
        unlink(file.c_str());
    }
}

namespace {

// Copies `from` to a new file `to`; false with errno set (EEXIST when `to` exists).
bool copyToNewFile(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int saved = errno;
        close(in);
        errno = saved;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ok = ok && fsync(out) == 0;
    const int saved = errno;
    close(in);
    if (close(out) != 0) {
        ok = false;
    }
    if (!ok) {
        unlink(to.c_str());
        errno = saved != 0 ? saved : EIO;
    }
    return ok;
}

}  // namespace

bool keepFileAside(const std::string& path, const std::string& suffix, std::string* keptAs, std::string* error) {
    // Enough tries for any number of launches within one second of each other.
    constexpr int kMaxTries = 1000;
    for (int attempt = 1; attempt <= kMaxTries; ++attempt) {
        const std::string name = path + "." + suffix + (attempt == 1 ? "" : "-" + std::to_string(attempt));
        // A copy, not a second link: a program that rewrites the file in place (a copy made
        // over it) would change a link as well.
        if (copyToNewFile(path, name)) {
            const int directory = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (directory >= 0) {
                fsync(directory);
                close(directory);
            }
            if (keptAs != nullptr) {
                *keptAs = name;
            }
            return true;
        }
        if (errno != EEXIST) {
            return fail(error, "cannot keep " + path + " as " + name);
        }
    }
    errno = EEXIST;
    return fail(error, "cannot find a free name to keep " + path + " under");
}

void setAtomicWriteHookForTesting(std::function<void(AtomicWriteStage)> h) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook() = std::move(h);
}

}  // namespace host
