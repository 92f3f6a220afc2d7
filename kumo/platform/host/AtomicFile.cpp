#include "kumo/platform/host/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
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

bool failPlain(std::string* error, const std::string& what) {
    if (error != nullptr) {
        *error = what;
    }
    return false;
}

void syncDirectoryOf(const std::string& path) {
    const int directory = open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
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
    removeStaleTemporaryFilesOnce(path);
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
    syncDirectoryOf(path);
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

void removeStaleTemporaryFilesOnce(const std::string& path) {
    static std::mutex mutex;
    static std::set<std::string> cleared;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!cleared.insert(path).second) {
            return;
        }
    }
    removeStaleTemporaryFiles(path);
}

bool readRegularFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* error) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return fail(error, "cannot open " + path);
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int saved = errno;
        close(fd);
        errno = saved;
        return fail(error, "cannot read " + path);
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return failPlain(error, path + " is not a regular file");
    }
    auto tooLarge = [&] {
        close(fd);
        return failPlain(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    };
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        return tooLarge();
    }
    std::string content;
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int saved = errno;
            close(fd);
            errno = saved;
            return fail(error, "cannot read " + path);
        }
        if (n == 0) {
            break;
        }
        if (static_cast<size_t>(n) > maxBytes - content.size()) {
            return tooLarge();
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (bytes != nullptr) {
        *bytes = std::move(content);
    }
    return true;
}

namespace {

// Tries "<path>.<suffix>", then "-2", "-3", ... with `take`, which answers false with errno
// EEXIST when a name is taken.
template <typename Take>
bool underAFreeName(const std::string& path, const std::string& suffix, const std::string& what, Take take,
                    std::string* keptAs, std::string* error) {
    // Enough tries for any number of launches within one second of each other.
    constexpr int kMaxTries = 1000;
    for (int attempt = 1; attempt <= kMaxTries; ++attempt) {
        const std::string name = path + "." + suffix + (attempt == 1 ? "" : "-" + std::to_string(attempt));
        if (take(name)) {
            syncDirectoryOf(path);
            if (keptAs != nullptr) {
                *keptAs = name;
            }
            return true;
        }
        if (errno != EEXIST) {
            return fail(error, "cannot keep " + what + " as " + name);
        }
    }
    errno = EEXIST;
    return fail(error, "cannot find a free name to keep " + what + " under");
}

// rename() that never replaces what is at `to` (EEXIST then).
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system that cannot promise it: look first.
    struct stat info {};
    if (lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

// Writes `bytes` to a new file `to`; false with errno set (EEXIST when `to` exists).
bool writeNewFile(const std::string& to, std::string_view bytes) {
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        return false;
    }
    bool ok = writeAll(out, bytes.data(), bytes.size()) && fsync(out) == 0;
    const int saved = errno;
    if (close(out) != 0) {
        ok = false;
    }
    if (!ok) {
        unlink(to.c_str());
        errno = saved != 0 && saved != EEXIST ? saved : EIO;
    }
    return ok;
}

}  // namespace

bool moveAside(const std::string& path, const std::string& suffix, std::string* keptAs, std::string* error) {
    return underAFreeName(
        path, suffix, path, [&](const std::string& name) { return renameWithoutReplacing(path, name); }, keptAs,
        error);
}

bool keepBytesAside(const std::string& path, const std::string& suffix, std::string_view bytes,
                    std::string* keptAs, std::string* error) {
    return underAFreeName(
        path, suffix, "the bytes of " + path, [&](const std::string& name) { return writeNewFile(name, bytes); },
        keptAs, error);
}

void setAtomicWriteHookForTesting(std::function<void(AtomicWriteStage)> h) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook() = std::move(h);
}

}  // namespace host
