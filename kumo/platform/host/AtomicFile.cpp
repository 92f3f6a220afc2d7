#include "kumo/platform/host/AtomicFile.h"

#include "kumo/platform/host/OpenFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

void syncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

void syncDirectoryOf(const std::string& path) { syncDirectory(directoryOf(path)); }

// A file being made at `path`: closed, and removed unless it is kept, however the work on it
// ends (an exception too, such as a refusal of memory for a message); errno stays as the
// failure set it.
class NewFile {
public:
    NewFile(int fd, const char* path) : _file(fd), _path(path) {}
    ~NewFile() {
        if (_path != nullptr) {
            const int saved = errno;
            unlink(_path);
            errno = saved;
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return _file.fd(); }
    // The last step that may fail; false with errno set.
    bool close() { return ::close(_file.release()) == 0; }
    void keep() { _path = nullptr; }

private:
    OpenFile _file;  // closed after the name is let go, should it not be kept
    const char* _path;
};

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
    // Made before the file: nothing past the rename may fail for want of memory.
    const std::string directory = directoryOf(path);
    std::string pattern = path + kTemporaryInfix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(error, "cannot create a temporary file beside " + path);
    }
    // On a failure before the rename the temporary file goes and the old one stays. The
    // reasons name the file being written, not the temporary's random name, so one lasting
    // cause (a full disk) reads the same at every try.
    NewFile temporary(fd, name.data());
    report(AtomicWriteStage::TemporaryCreated);
    const size_t half = bytes.size() / 2;
    if (!writeAll(fd, bytes.data(), half)) {
        return fail(error, "cannot write the new " + path);
    }
    report(AtomicWriteStage::HalfWritten);
    if (!writeAll(fd, bytes.data() + half, bytes.size() - half)) {
        return fail(error, "cannot write the new " + path);
    }
    report(AtomicWriteStage::Written);
    if (fchmod(fd, mode) != 0) {
        return fail(error, "cannot set the mode of the new " + path);
    }
    if (fsync(fd) != 0) {
        return fail(error, "cannot flush the new " + path);
    }
    if (!temporary.close()) {
        return fail(error, "cannot close the new " + path);
    }
    report(AtomicWriteStage::Synced);
    if (rename(name.data(), path.c_str()) != 0) {
        return fail(error, "cannot put the new " + path + " in place");
    }
    temporary.keep();
    // Make the rename itself durable; the new file is in place whatever this answers.
    syncDirectory(directory);
    report(AtomicWriteStage::Renamed);
    return true;
}

namespace {

// A leftover of an atomic write: "<file>.tmp.XXXXXX", mkstemp's six characters at the end.
// The name of the file it was for; empty when the name is no such leftover.
std::string_view fileOfLeftover(std::string_view name) {
    const size_t infix = std::strlen(kTemporaryInfix);
    if (name.size() <= infix + 6 || name.compare(name.size() - 6 - infix, infix, kTemporaryInfix) != 0) {
        return {};
    }
    return name.substr(0, name.size() - 6 - infix);
}

// The leftovers in a folder, by the name of the file they were for.
std::map<std::string, std::vector<std::string>> leftoversIn(const std::string& directory) {
    std::map<std::string, std::vector<std::string>> found;
    DIR* dir = opendir(directory.c_str());
    if (dir == nullptr) {
        return found;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string_view file = fileOfLeftover(entry->d_name);
        if (!file.empty()) {
            found[std::string(file)].push_back(directory + "/" + entry->d_name);
        }
    }
    closedir(dir);
    return found;
}

void removeAll(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        unlink(file.c_str());
    }
}

}  // namespace

void removeStaleTemporaryFiles(const std::string& path) {
    auto leftovers = leftoversIn(directoryOf(path));
    const auto own = leftovers.find(nameOf(path));
    if (own != leftovers.end()) {
        removeAll(own->second);
    }
}

void removeStaleTemporaryFilesOnce(const std::string& path) {
    static std::mutex mutex;
    // Per folder listed: the leftovers not yet cleared, by the file they were for. A
    // temporary made later in this process is its own and never a leftover.
    static std::map<std::string, std::map<std::string, std::vector<std::string>>> listed;
    std::vector<std::string> stale;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string directory = directoryOf(path);
        auto folder = listed.find(directory);
        if (folder == listed.end()) {
            folder = listed.emplace(directory, leftoversIn(directory)).first;
        }
        const auto own = folder->second.find(nameOf(path));
        if (own == folder->second.end()) {
            return;
        }
        stale = std::move(own->second);
        folder->second.erase(own);
    }
    removeAll(stale);
}

namespace {

// Opens the file at `path` for reading when it is a regular file of at most `maxBytes` bytes,
// without waiting on it, its size in `size`; -1, with the reason and its kind, when it is not.
int openRegularFile(const std::string& path, size_t maxBytes, uint64_t* size, std::string* error,
                    ReadFailure* failure) {
    auto failed = [failure](ReadFailure kind) {
        if (failure != nullptr) {
            *failure = kind;
        }
        return -1;
    };
    // Without O_NONBLOCK, opening a named pipe waits for a writer that may never come.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int saved = errno;
        // A socket cannot be opened at all, and a link to nothing (or to itself) leads
        // nowhere: what stands at the name is no file. Any other failure says nothing of it.
        struct stat info {};
        const bool noFile = saved == ENXIO || saved == ELOOP ||
                            (saved == ENOENT && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
        errno = saved;
        fail(error, "cannot open " + path);
        return failed(noFile ? ReadFailure::NotARegularFile : ReadFailure::CannotAccess);
    }
    OpenFile file(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        fail(error, "cannot read " + path);
        return failed(ReadFailure::CannotAccess);
    }
    if (!S_ISREG(info.st_mode)) {
        failPlain(error, path + " is not a regular file");
        return failed(ReadFailure::NotARegularFile);
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        failPlain(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
        return failed(ReadFailure::TooLarge);
    }
    *size = static_cast<uint64_t>(info.st_size);
    return file.release();
}

// Reads the open file `fd` from its start into `buffer` (`blockBytes` long) a block at a
// time, handing each block to `take`, which answers false with errno set to stop; false with
// errno set when a read fails, or EFBIG (and `tooLarge`) once it holds more than `maxBytes`:
// also a file that grows meanwhile is read no further.
template <typename Take>
bool forEachBlock(int fd, char* buffer, size_t blockBytes, size_t maxBytes, bool* tooLarge, Take take) {
    uint64_t at = 0;
    for (;;) {
        const ssize_t n = pread(fd, buffer, blockBytes, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        if (static_cast<uint64_t>(n) > maxBytes - at) {
            *tooLarge = true;
            errno = EFBIG;
            return false;
        }
        if (!take(std::string_view(buffer, static_cast<size_t>(n)))) {
            return false;
        }
        at += static_cast<uint64_t>(n);
    }
}

// Says why a read of the regular file at `path` stopped (see `forEachBlock`); false.
bool readStopped(const std::string& path, size_t maxBytes, bool tooLarge, std::string* error,
                 ReadFailure* failure) {
    if (tooLarge) {
        failPlain(error, path + " is larger than " + std::to_string(maxBytes) + " bytes");
    } else {
        fail(error, "cannot read " + path);
    }
    if (failure != nullptr) {
        *failure = tooLarge ? ReadFailure::TooLarge : ReadFailure::CannotAccess;
    }
    return false;
}

}  // namespace

bool readRegularFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* error,
                     ReadFailure* failure) {
    uint64_t size = 0;
    const OpenFile file(openRegularFile(path, maxBytes, &size, error, failure));
    if (file.fd() < 0) {
        return false;
    }
    std::string content;
    content.reserve(static_cast<size_t>(size));
    char buffer[65536];
    bool tooLarge = false;
    const auto append = [&content](std::string_view block) {
        content.append(block);
        return true;
    };
    if (!forEachBlock(file.fd(), buffer, sizeof buffer, maxBytes, &tooLarge, append)) {
        return readStopped(path, maxBytes, tooLarge, error, failure);
    }
    if (bytes != nullptr) {
        *bytes = std::move(content);
    }
    return true;
}

bool readRegularFileInBlocks(const std::string& path, size_t maxBytes,
                             const std::function<void(std::string_view)>& eachBlock, std::string* error,
                             ReadFailure* failure) {
    uint64_t size = 0;
    const OpenFile file(openRegularFile(path, maxBytes, &size, error, failure));
    if (file.fd() < 0) {
        return false;
    }
    const std::unique_ptr<char[]> buffer(new char[kFileBlockBytes]);
    bool tooLarge = false;
    const auto take = [&eachBlock](std::string_view block) {
        eachBlock(block);
        return true;
    };
    return forEachBlock(file.fd(), buffer.get(), kFileBlockBytes, maxBytes, &tooLarge, take) ||
           readStopped(path, maxBytes, tooLarge, error, failure);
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

namespace {

// Copies the open file `from` into a new file `to` through `buffer` (see `keepFileAside`);
// false with errno set (EEXIST when `to` exists), and nothing left at `to` then.
bool copyIntoNewFile(const std::string& to, int from, size_t maxBytes, char* buffer,
                     const std::function<void(std::string_view)>& eachBlock, bool* tooLarge) {
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        return false;
    }
    NewFile copy(out, to.c_str());
    const auto take = [&](std::string_view block) {
        if (eachBlock) {
            eachBlock(block);
        }
        return writeAll(out, block.data(), block.size());
    };
    if (!forEachBlock(from, buffer, kFileBlockBytes, maxBytes, tooLarge, take) || fsync(out) != 0 || !copy.close()) {
        if (errno == EEXIST || errno == 0) {
            errno = EIO;  // the name was free: no other name is tried
        }
        return false;
    }
    copy.keep();
    return true;
}

}  // namespace

bool keepFileAside(const std::string& path, const std::string& suffix, size_t maxBytes, std::string* keptAs,
                   std::string* error, ReadFailure* failure, const std::function<void(std::string_view)>& eachBlock) {
    uint64_t size = 0;
    const OpenFile file(openRegularFile(path, maxBytes, &size, error, failure));
    if (file.fd() < 0) {
        return false;
    }
    // Had before any copy is made, so that a refusal leaves nothing behind.
    const std::unique_ptr<char[]> buffer(new char[kFileBlockBytes]);
    bool tooLarge = false;
    const auto copy = [&](const std::string& name) {
        return copyIntoNewFile(name, file.fd(), maxBytes, buffer.get(), eachBlock, &tooLarge);
    };
    if (underAFreeName(path, suffix, path, copy, keptAs, error)) {
        return true;
    }
    if (failure != nullptr) {
        *failure = tooLarge ? ReadFailure::TooLarge : ReadFailure::CannotAccess;
    }
    return false;
}

void setAtomicWriteHookForTesting(std::function<void(AtomicWriteStage)> h) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hook() = std::move(h);
}

}  // namespace host
