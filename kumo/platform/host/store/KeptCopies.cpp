#include "kumo/platform/host/store/KeptCopies.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/OpenFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <tuple>

namespace host {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A copy's time and number from what follows "<name>.<kind>-": "20240510T113015Z" and an
// optional "-N". False for any other shape.
bool parseStamp(std::string_view rest, std::string* stamp, unsigned long* number) {
    constexpr size_t kStamp = 16;
    if (rest.size() < kStamp || !allDigits(rest.substr(0, 8)) || rest[8] != 'T' || !allDigits(rest.substr(9, 6)) ||
        rest[15] != 'Z') {
        return false;
    }
    *stamp = std::string(rest.substr(0, kStamp));
    *number = 1;
    rest.remove_prefix(kStamp);
    if (rest.empty()) {
        return true;
    }
    // A number long enough to overflow is no number `moveAside` gives.
    if (rest[0] != '-' || !allDigits(rest.substr(1)) || rest.size() > 10) {
        return false;
    }
    *number = std::stoul(std::string(rest.substr(1)));
    return *number >= 2;
}

// The names in the folder beginning with `prefix`.
std::vector<std::string> namesStartingWith(const std::string& directory, const std::string& prefix) {
    std::vector<std::string> names;
    // Closed however the listing ends, a refusal of memory too.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
    if (!dir) {
        return names;
    }
    while (dirent* entry = readdir(dir.get())) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
            names.emplace_back(entry->d_name);
        }
    }
    return names;
}

// Whether the regular file at `path` holds exactly `bytes`.
bool holdsExactly(const std::string& path, std::string_view bytes) {
    const OpenFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    const int fd = file.fd();
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool same = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<unsigned long long>(info.st_size) == bytes.size();
    char buffer[65536];
    size_t at = 0;
    while (same) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            same = n == 0 && at == bytes.size();
            break;
        }
        const size_t got = static_cast<size_t>(n);
        same = got <= bytes.size() - at && std::memcmp(buffer, bytes.data() + at, got) == 0;
        at += got;
    }
    return same;
}

// Reads up to `size` bytes at `at` of the open file `fd`, as many as there are.
size_t readAt(int fd, char* buffer, size_t size, uint64_t at) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, buffer + got, size - got, static_cast<off_t>(at + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return got;
}

// Whether the regular file at `copy` holds exactly the `size` bytes of the open file `fd`,
// compared a block at a time through `buffers` (two blocks).
bool holdsTheSameBytes(const std::string& copy, int fd, uint64_t size, char* buffers) {
    const OpenFile other(open(copy.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    bool same = other.fd() >= 0 && fstat(other.fd(), &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<uint64_t>(info.st_size) == size;
    for (uint64_t at = 0; same; at += kFileBlockBytes) {
        const size_t mine = readAt(fd, buffers, kFileBlockBytes, at);
        const size_t theirs = readAt(other.fd(), buffers + kFileBlockBytes, kFileBlockBytes, at);
        same = mine == theirs && std::memcmp(buffers, buffers + kFileBlockBytes, mine) == 0;
        if (mine < kFileBlockBytes) {
            // The end of both, where the size seen ends, should either have changed since.
            same = same && at + mine == size;
            break;
        }
    }
    return same;
}

// The copies of `kind` beside `path`, the oldest first: by the time in the name, then by
// the number after it. A name of another shape, or a directory, is no copy made here.
std::vector<std::string> copiesOldestFirst(const std::string& path, const std::string& kind) {
    const std::string directory = directoryOf(path);
    const std::string prefix = nameOf(path) + "." + kind + "-";
    struct Copy {
        std::string stamp;
        unsigned long number;
        std::string path;
    };
    std::vector<Copy> found;
    for (const std::string& name : namesStartingWith(directory, prefix)) {
        Copy copy{{}, 0, directory + "/" + name};
        struct stat info {};
        if (parseStamp(std::string_view(name).substr(prefix.size()), &copy.stamp, &copy.number) &&
            lstat(copy.path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
            found.push_back(std::move(copy));
        }
    }
    std::sort(found.begin(), found.end(), [](const Copy& a, const Copy& b) {
        return std::tie(a.stamp, a.number) < std::tie(b.stamp, b.number);
    });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (Copy& copy : found) {
        paths.push_back(std::move(copy.path));
    }
    return paths;
}

}  // namespace

std::string copyHoldingBytes(const std::string& path, const std::vector<std::string>& kinds,
                             std::string_view bytes) {
    const std::string directory = directoryOf(path);
    for (const std::string& kind : kinds) {
        for (const std::string& name : namesStartingWith(directory, nameOf(path) + "." + kind + "-")) {
            const std::string copy = directory + "/" + name;
            // Sizes first: a copy of another size is not read at all.
            struct stat info {};
            if (lstat(copy.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<unsigned long long>(info.st_size) == bytes.size() && holdsExactly(copy, bytes)) {
                return copy;
            }
        }
    }
    return {};
}

std::vector<std::string> oldestCopiesPast(const std::string& path, const std::string& kind, size_t keep,
                                          const std::set<std::string>& spared) {
    const std::vector<std::string> copies = copiesOldestFirst(path, kind);
    std::vector<std::string> past;
    for (size_t i = 0; i < copies.size() && copies.size() - past.size() > keep; ++i) {
        if (spared.count(copies[i]) == 0) {
            past.push_back(copies[i]);
        }
    }
    return past;
}

std::string copyHoldingTheFile(const std::string& path, const std::vector<std::string>& kinds) {
    // Read as a load reads it, through a link.
    const OpenFile file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.fd() < 0 || fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    const std::string directory = directoryOf(path);
    std::unique_ptr<char[]> buffers;  // had only once a copy of the size is there to compare
    for (const std::string& kind : kinds) {
        for (const std::string& name : namesStartingWith(directory, nameOf(path) + "." + kind + "-")) {
            const std::string copy = directory + "/" + name;
            struct stat seen {};
            if (lstat(copy.c_str(), &seen) != 0 || !S_ISREG(seen.st_mode) ||
                static_cast<uint64_t>(seen.st_size) != size) {
                continue;
            }
            if (!buffers) {
                buffers.reset(new char[2 * kFileBlockBytes]);
            }
            if (holdsTheSameBytes(copy, file.fd(), size, buffers.get())) {
                return copy;
            }
        }
    }
    return {};
}

std::vector<std::string> removeOldestCopies(const std::string& path, const std::string& kind, size_t keep,
                                            const std::set<std::string>& spared) {
    std::vector<std::string> removed;
    for (const std::string& copy : oldestCopiesPast(path, kind, keep, spared)) {
        if (unlink(copy.c_str()) == 0) {
            removed.push_back(copy);
        }
    }
    return removed;
}

}  // namespace host
