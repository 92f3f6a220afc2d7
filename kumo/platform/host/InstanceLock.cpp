#include "kumo/platform/host/InstanceLock.h"

#include "kumo/platform/host/Paths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace host {

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Result InstanceLock::acquire(const std::string& directory, std::string* why) {
    release();
    auto unavailable = [why](const std::string& reason) {
        if (why != nullptr) {
            *why = reason;
        }
        return Result::Unavailable;
    };
    // The reason names the step that failed: a folder above that may not be searched, a
    // file where the directory should be.
    std::string reason;
    if (!Paths::createDirectories(directory, &reason)) {
        return unavailable(reason);
    }
    // Read-only and as a directory: nothing in it is touched, and nothing else can stand
    // at this name without the open failing.
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return unavailable(directory + ": " + std::strerror(errno));
    }
    int locked = 0;
    do {
        locked = flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            return Result::HeldByAnother;
        }
        return unavailable(directory + " cannot be locked: " + std::strerror(error));
    }
    _fd = fd;
    return Result::Held;
}

void InstanceLock::release() {
    if (_fd >= 0) {
        close(_fd);
    }
    _fd = -1;
}

}  // namespace host
