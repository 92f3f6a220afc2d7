#pragma once

#include <string>

namespace host {

/// Keeps a data directory to one running program at a time. Two copies of the game on one
/// directory would each write their own game whole over the other's, and the last writer
/// would win. The lock is an exclusive flock on a file of its own in the directory: the
/// save itself is replaced by renaming at every write, so a lock on it would not hold. The
/// lock file is only ever created and locked, never written. The kernel lets the lock go
/// when the process ends, however it ends. Main thread only.
class InstanceLock {
public:
    /// The lock file's name in the data directory.
    static constexpr const char* kFileName = "instance.lock";

    enum class Result {
        Held,            // this program has the directory
        HeldByAnother,   // another program holds it
        Unavailable,     // no lock can be had here (see `why`); nothing else is known
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    /// Takes the lock of `directory` (created when missing) without waiting. `why` (when
    /// given) says why a lock was Unavailable.
    Result acquire(const std::string& directory, std::string* why = nullptr);
    /// Lets the lock go; nothing when none is held.
    void release();
    bool isHeld() const { return _fd >= 0; }
    /// The lock file; empty when none is held.
    const std::string& path() const { return _path; }

private:
    int _fd = -1;
    std::string _path;
};

/// Shows a message in a box of the desktop's and waits until the player closes it. False
/// when no box can be shown (no display). The host layer's window toolkit draws it.
bool showMessageBox(const std::string& title, const std::string& text);

}  // namespace host
