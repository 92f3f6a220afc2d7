#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace hosttest {

/// Runs `body` in a forked child and answers the status it exits with; -1 when it died of
/// a signal or was still running after `timeout` (it is killed then), so a call that would
/// block forever fails the test instead of hanging it. What the child prints goes where the
/// parent's standard output goes (a capture included).
inline int exitStatusInChild(const std::function<int()>& body,
                             std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        return -2;
    }
    if (child == 0) {
        const int status = body();
        std::fflush(stdout);
        _exit(status);
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// The unprivileged user a child running as root becomes.
constexpr uid_t kUnprivilegedUser = 65534;  // "nobody"

/// In a child about to open a file made unreadable with `makeUnopenable`: gives up root,
/// whose rights would read it anyway, for the unprivileged "nobody". False when it cannot.
inline bool actAsUnprivilegedUser() {
    if (geteuid() != 0) {
        return true;
    }
    return setgroups(0, nullptr) == 0 && setgid(kUnprivilegedUser) == 0 && setuid(kUnprivilegedUser) == 0;
}

/// Makes `folder` one that a child acting as an unprivileged user owns, so that it can make
/// it read-only and writable again itself, and lets that user reach it through `scratch`
/// (the test's temporary directory, above it). As anyone but root, the folder is theirs
/// already.
inline bool giveToUnprivilegedUser(const std::string& folder, const std::string& scratch) {
    if (chmod(scratch.c_str(), 0755) != 0) {
        return false;
    }
    return geteuid() != 0 || chown(folder.c_str(), kUnprivilegedUser, kUnprivilegedUser) == 0;
}

/// Makes a file one that a child acting as an unprivileged user cannot open (the folder it
/// lies in stays open to that user, who could write there): what another user's file is,
/// such as one a run under sudo left behind.
inline bool makeUnopenable(const std::string& file, const std::string& folder) {
    return chmod(file.c_str(), 0) == 0 && chmod(folder.c_str(), 0777) == 0;
}

}  // namespace hosttest
