#pragma once
// Runs the program as a child process with its output in files, for whole-program tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace apptest {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when it did not exit normally (a signal, a timeout)
    std::string out;
    std::string err;
    long peakKiB = 0;  // the most memory it held at once (its resident set at its peak)
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

/// A scratch directory, removed afterwards.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kumo-app-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a temporary directory";
        }
        path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// The program running beside the test in `workDir`, its output in files there named after
/// `name`: for tests that act while it runs (stop it, kill it, start another copy).
class RunningProgram {
public:
    /// Where its standard output and error go, and the directory it runs in (empty: the
    /// test's own).
    struct Output {
        std::string outPath;
        std::string errPath;
        std::string workDir;
    };

    RunningProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const std::string& workDir, const std::string& name)
        : RunningProgram(argv, environment, Output{workDir + "/" + name + "-stdout.txt",
                                                   workDir + "/" + name + "-stderr.txt", workDir}) {}
    RunningProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                   const Output& output)
        : outPath_(output.outPath), errPath_(output.errPath) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!output.workDir.empty()) {
            // Files a run writes by relative names stay in its own folder, apart from the
            // runs of tests beside it.
            posix_spawn_file_actions_addchdir_np(&actions, output.workDir.c_str());
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const std::string& entry : environment) {
            env.push_back(const_cast<char*>(entry.c_str()));
        }
        env.push_back(nullptr);
        // A process group of its own, so that stopping it reaches whatever it started too
        // (the Xvfb of a window run), and a signal meant for the test's group misses it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        const int spawned = posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), env.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
            pid_ = 0;
        }
    }
    ~RunningProgram() {
        if (pid_ != 0) {
            stopGroup(nullptr);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    /// Waits until the program's standard output holds `text`; false when the program
    /// ended first or `timeout` passed.
    bool waitForOutput(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(300)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ != 0 && std::chrono::steady_clock::now() < deadline) {
            if (readFile(outPath_).find(text) != std::string::npos) {
                return true;
            }
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                pid_ = 0;
                return readFile(outPath_).find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    /// Sends `number` to the program alone, not to what it started.
    void signal(int number) {
        if (pid_ != 0) {
            kill(pid_, number);
        }
    }

    /// Waits for the end (stopping the program and its group after `timeout`); its status and
    /// output.
    ProgramResult wait(std::chrono::seconds timeout = std::chrono::seconds(300)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        rusage usage {};
        bool timedOut = false;
        while (pid_ != 0 && wait4(pid_, &status_, WNOHANG, &usage) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                stopGroup(&usage);
                timedOut = true;
                ADD_FAILURE() << "the program did not end in time";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        pid_ = 0;
        ProgramResult result;
        result.peakKiB = usage.ru_maxrss;
        if (WIFEXITED(status_) && !timedOut) {
            result.status = WEXITSTATUS(status_);
        }
        result.out = readFile(outPath_);
        result.err = readFile(errPath_);
        return result;
    }

    /// Whether it was ended by `number`.
    bool endedBySignal(int number) const { return WIFSIGNALED(status_) && WTERMSIG(status_) == number; }

private:
    /// How long the program's group is given to end at a TERM before the rest is killed: time
    /// for a window run to stop its Xvfb and remove its files on a loaded machine. A group that
    /// ends at once costs nothing of it.
    static constexpr std::chrono::seconds kStopGrace{5};

    /// Ends the program and all of its process group, and reaps the program (its status in
    /// status_): a TERM first, which the window runs' wrapper traps to stop its Xvfb and remove
    /// its files (a SIGKILL would leave both behind), then, when the whole group has not ended
    /// within kStopGrace, a SIGKILL for whatever is left. The group may outlive the program: a
    /// shell ends at the TERM while the wrapper it started still cleans up.
    void stopGroup(rusage* usage) {
        kill(-pid_, SIGTERM);
        kill(-pid_, SIGCONT);  // one stopped would not act on the TERM
        const auto deadline = std::chrono::steady_clock::now() + kStopGrace;
        bool reaped = false;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            reaped = reaped || wait4(pid_, &status_, WNOHANG, usage) == pid_;
            // Until the program is reaped its group lives on, if only in it.
            ended = reaped && kill(-pid_, 0) != 0;
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!ended) {
            kill(-pid_, SIGKILL);
        }
        if (!reaped) {
            wait4(pid_, &status_, 0, usage);
        }
    }

    std::string outPath_;
    std::string errPath_;
    pid_t pid_ = 0;
    int status_ = 0;
};

/// Runs `argv` (argv[0] is the program's path) in `workDir` with the environment given
/// as "NAME=value" texts, waiting at most `timeout`.
inline ProgramResult runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                const std::string& workDir,
                                std::chrono::seconds timeout = std::chrono::seconds(900)) {
    RunningProgram program(argv, environment,
                           RunningProgram::Output{workDir + "/stdout.txt", workDir + "/stderr.txt", workDir});
    return program.wait(timeout);
}

/// `argv` run so that file permissions hold for it: as root (CI), without the rights that
/// read and search any file whatever its mode (through util-linux's setpriv), so that a
/// file made unreadable with chmod stands for another user's file; as anyone else, as is.
inline std::vector<std::string> withFilePermissionsHeld(std::vector<std::string> argv) {
    if (geteuid() == 0) {
        argv.insert(argv.begin(), {"setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"});
    }
    return argv;
}

/// The current environment without the variables named.
inline std::vector<std::string> environmentWithout(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool drop = false;
        for (const std::string& n : names) {
            drop = drop || n == name;
        }
        if (!drop) {
            kept.push_back(text);
        }
    }
    return kept;
}

/// Whether `program` is found on the PATH.
inline bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

/// `command` run on an Xvfb display of `screen` ("-screen 0 1920x1080x24") of its own. The
/// server picks a free display itself (-displayfd), binding its socket or trying the next:
/// numbers picked beforehand by looking at lock files, as xvfb-run does, race with the other
/// window tests started at once. The client is let in by a cookie of the run's own, and the
/// server is stopped and its files removed when the command ends, whose status is the run's.
///
/// A TERM, INT or HUP ends the run the same way, the command too, then ends the wrapper by
/// that signal: RunningProgram stops a run with a TERM to its process group, and a SIGKILL
/// would leave the server running and its files behind. The command runs in the background,
/// for the wrapper to act on a signal at once rather than when the command has ended, but
/// with the standard input and the SIGINT and SIGQUIT it would have in the foreground.
/// Where util-linux's setpriv is at hand the wrapper is also sent a TERM when the thread of
/// the test that started it ends, so that a test process that dies (a crash, a kill, a
/// Ctrl-C, which no longer reaches the run's own group) takes its server along; not when the
/// whole tree is killed at once, as CTest does on its timeout.
inline std::vector<std::string> onXvfb(const std::string& screen, const std::vector<std::string>& command) {
    static const char* const kScript = R"sh(
        screen=$1; shift
        dir= server= command=
        stop() {
            if [ -n "$command" ]; then kill $command 2>/dev/null; fi
            if [ -n "$server" ]; then kill $server 2>/dev/null; wait $server; server=; fi
            if [ -n "$dir" ]; then rm -rf "$dir"; dir=; fi
            if [ -n "$command" ]; then wait $command; command=; fi
        }
        trap 'status=$?; stop; exit $status' EXIT
        for signal in TERM INT HUP; do
            trap "trap '' TERM INT HUP; stop; trap - EXIT $signal; kill -$signal \$\$" $signal
        done
        dir=$(mktemp -d "${TMPDIR:-/tmp}/kumo-xvfb.XXXXXX") || exit 125
        cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
        touch "$dir/server" "$dir/client"
        xauth -q -f "$dir/server" add :0 . "$cookie" || exit 125
        : > "$dir/display"
        Xvfb -displayfd 3 $screen -nolisten tcp -noreset -auth "$dir/server" 3>"$dir/display" 2>"$dir/log" &
        server=$!
        tries=0
        until [ "$(wc -l < "$dir/display")" -ge 1 ]; do
            tries=$((tries + 1))
            if ! kill -0 $server 2>/dev/null || [ $tries -gt 1200 ]; then
                echo "on-xvfb: Xvfb did not start:" >&2
                cat "$dir/log" >&2
                exit 125
            fi
            sleep 0.05
        done
        display=:$(head -n 1 "$dir/display")
        xauth -q -f "$dir/client" add "$display" . "$cookie" || exit 125
        # A command in the background reads /dev/null and ignores SIGINT and SIGQUIT unless
        # told otherwise.
        run=
        if env --default-signal=INT,QUIT true 2>/dev/null; then
            run="env --default-signal=INT,QUIT --"
        fi
        if (exec 4<&0) 2>/dev/null; then exec 4<&0; else exec 4</dev/null; fi
        DISPLAY=$display XAUTHORITY="$dir/client" $run "$@" <&4 4<&- &
        command=$!
        exec 4<&-
        wait $command
        status=$?
        command=
        exit $status
    )sh";
    std::vector<std::string> argv = {"sh", "-c", kScript, "on-xvfb", screen};
    if (onPath("setpriv")) {
        argv.insert(argv.begin(), {"setpriv", "--pdeathsig", "TERM", "--"});
    }
    argv.insert(argv.end(), command.begin(), command.end());
    return argv;
}

/// Whether Xvfb and xauth, which run the window tests' displays, are installed.
inline bool haveXvfb() { return onPath("Xvfb") && onPath("xauth"); }

/// The rest of the log line that starts with `start`; empty when there is none.
inline std::string loggedAfter(const std::string& log, const std::string& start) {
    const size_t at = log.find(start);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + start.size();
    return log.substr(from, log.find('\n', from) - from);
}

/// What the program itself says on standard error, a line at a time: the sound libraries say
/// things there of their own on a machine without a sound card.
inline std::vector<std::string> programLines(const std::string& err) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < err.size();) {
        const size_t end = std::min(err.find('\n', at), err.size());
        if (err.compare(at, 11, "kumo-cats: ") == 0) {
            lines.push_back(err.substr(at, end - at));
        }
        at = end + 1;
    }
    return lines;
}

}  // namespace apptest
