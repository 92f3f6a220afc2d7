#pragma once

#include <unistd.h>

#include <cerrno>

namespace host {

/// A file descriptor, closed however the work on it ends (an exception too); errno stays as
/// the work left it. Negative: none.
class OpenFile {
public:
    explicit OpenFile(int fd) : _fd(fd) {}
    ~OpenFile() {
        if (_fd >= 0) {
            const int saved = errno;
            ::close(_fd);
            errno = saved;
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return _fd; }
    /// The descriptor, no longer closed here.
    int release() {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }

private:
    int _fd;
};

}  // namespace host
