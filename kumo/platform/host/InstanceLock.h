#pragma once

#include <string>

namespace host {

/// Keeps a data directory to one running program at a time. Two copies of the game on one
/// directory would each write their own game whole over the other's, and the last writer
/// would win. The lock is an exclusive flock on the directory itself, opened read-only: no
/// file in it is created, opened or written for it, so nothing that stands in the directory
/// (a link, a pipe, a file of another user) can lead the lock elsewhere or keep it from
/// holding, and a directory reached through a link is locked where it really is. The
/// kernel lets the lock go when the process ends, however it ends. Main thread only.
class InstanceLock {
public:
    enum class Result {
        Held,            // this program has the directory
        HeldByAnother,   // another program holds it
        Unavailable,     // no lock can be had here (see `why`): whether another program
                         // plays on the directory cannot be known
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    /// Takes the lock of `directory` (created when missing) without waiting. `why` (when
    /// given) says why a lock was Unavailable, naming the cause: the error of the step that
    /// failed, or what stands in the way ("... is not a directory").
    Result acquire(const std::string& directory, std::string* why = nullptr);
    /// Lets the lock go; nothing when none is held.
    void release();
    bool isHeld() const { return _fd >= 0; }

private:
    int _fd = -1;
};

}  // namespace host
