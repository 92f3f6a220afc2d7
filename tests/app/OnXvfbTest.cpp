// The Xvfb a window test runs on goes with the run, however the run ends: at its command's
// end, stopped on its timeout, dropped while it runs, signalled, or left by a test process
// that died. A server left behind holds a display, and its folder stays in /tmp.
#include "ProgramRunner.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::string kScreen = "-screen 0 640x480x24";

// Says what it runs on, then sleeps far longer than any test waits.
const std::vector<std::string> kSleeper = {
    "sh", "-c",
    "echo \"auth=$XAUTHORITY\"; echo \"command=$$\"; echo started; exec sleep 300"};

// The command line of process `pid`, its arguments apart by spaces; empty when there is no
// such process or it has ended (a zombie has none).
std::string commandLine(pid_t pid) {
    std::string line = apptest::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// The Xvfb that lets clients in by the cookie file in `folder`; 0 when none runs.
pid_t serverOf(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        const std::string line = commandLine(pid);
        if (line.find("Xvfb") != std::string::npos && line.find(folder + "/server ") != std::string::npos) {
            return pid;
        }
    }
    return 0;
}

// What the wrapper set up for one run, as its command told it.
struct XvfbRun {
    std::string folder;   // the wrapper's temporary folder
    pid_t server = 0;
    pid_t command = 0;
};

XvfbRun runIn(const std::string& out) {
    XvfbRun run;
    const std::string auth = apptest::loggedAfter(out, "auth=");
    run.folder = std::filesystem::path(auth).parent_path().string();
    const std::string command = apptest::loggedAfter(out, "command=");
    run.command = command.empty() ? 0 : static_cast<pid_t>(std::stol(command));
    run.server = run.folder.empty() ? 0 : serverOf(run.folder);
    return run;
}

bool serverRuns(const XvfbRun& run) {
    return commandLine(run.server).find(run.folder + "/server ") != std::string::npos;
}
bool commandRuns(const XvfbRun& run) { return commandLine(run.command).find("sleep 300") != std::string::npos; }
bool leftAnything(const XvfbRun& run) {
    return std::filesystem::exists(run.folder) || serverRuns(run) || commandRuns(run);
}

// Nothing of `run` is left; what is, is removed, for a failed test to leave nothing either.
void expectNothingLeft(const XvfbRun& run) {
    EXPECT_FALSE(std::filesystem::exists(run.folder)) << run.folder;
    EXPECT_FALSE(serverRuns(run)) << "Xvfb " << run.server << " runs on";
    EXPECT_FALSE(commandRuns(run)) << "the command " << run.command << " runs on";
    if (serverRuns(run)) {
        kill(run.server, SIGKILL);
    }
    if (commandRuns(run)) {
        kill(run.command, SIGKILL);
    }
    std::error_code ignored;
    std::filesystem::remove_all(run.folder, ignored);
}

// `argv` started by a shell that waits for it.
std::vector<std::string> underAShell(const std::vector<std::string>& argv) {
    std::vector<std::string> shell = {"sh", "-c", "\"$@\" & wait", "shell"};
    shell.insert(shell.end(), argv.begin(), argv.end());
    return shell;
}

class OnXvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!apptest::haveXvfb()) {
            GTEST_SKIP() << "Xvfb or xauth is not installed";
        }
    }

    // Waits until the command of the run named `name` has started on its display; what the
    // wrapper set up for it.
    XvfbRun startedRun(apptest::RunningProgram& program, const std::string& name) {
        const bool started = program.waitForOutput("started\n", 300s);
        EXPECT_TRUE(started) << apptest::readFile(dir / (name + "-stderr.txt"));
        if (!started) {
            return {};
        }
        const XvfbRun run = runIn(apptest::readFile(dir / (name + "-stdout.txt")));
        EXPECT_TRUE(run.folder.find("/kumo-xvfb.") != std::string::npos) << run.folder;
        EXPECT_TRUE(std::filesystem::is_directory(run.folder)) << run.folder;
        EXPECT_NE(run.server, 0) << "no Xvfb runs for " << run.folder;
        EXPECT_NE(run.command, 0);
        return run;
    }

    apptest::ScratchDirectory dir;
};

// A run that ends by itself takes its server and folder along and ends with its command's
// status; the command is not left ignoring SIGINT and SIGQUIT, as commands run in the
// background are.
TEST_F(OnXvfbTest, ARunThatEndsTakesItsServerAlongAndHasItsCommandsStatus) {
    // It ends when the test has seen its server, at a file the test makes.
    apptest::RunningProgram program(
        apptest::onXvfb(kScreen, {"sh", "-c",
                                  "echo \"auth=$XAUTHORITY\"; echo \"command=$$\"; "
                                  "echo \"ignored=$(awk '/^SigIgn:/ {print $2}' /proc/$$/status)\"; "
                                  "echo started; until [ -e go ]; do sleep 0.05; done; exit 7"}),
        apptest::environmentWithout({}), dir.path(), "run");
    const XvfbRun run = startedRun(program, "run");
    ASSERT_FALSE(HasFailure());
    apptest::writeFile(dir / "go", "");
    const apptest::ProgramResult result = program.wait(300s);
    EXPECT_EQ(result.status, 7) << result.out << result.err;
    const unsigned long ignored = std::stoul(apptest::loggedAfter(result.out, "ignored="), nullptr, 16);
    EXPECT_EQ(ignored & ((1ul << (SIGINT - 1)) | (1ul << (SIGQUIT - 1))), 0u) << result.out;
    expectNothingLeft(run);
}

// The run is stopped on its timeout: a TERM to its group, which the wrapper traps.
TEST_F(OnXvfbTest, ARunStoppedOnItsTimeoutLeavesNoServerAndNoFolder) {
    apptest::RunningProgram program(apptest::onXvfb(kScreen, kSleeper), apptest::environmentWithout({}), dir.path(),
                                    "run");
    const XvfbRun run = startedRun(program, "run");
    ASSERT_FALSE(HasFailure());
    apptest::ProgramResult result;
    EXPECT_NONFATAL_FAILURE(result = program.wait(1s), "the program did not end in time");
    EXPECT_EQ(result.status, -1);
    expectNothingLeft(run);
}

// A test that returns early (a failed assertion) drops the run while it runs.
TEST_F(OnXvfbTest, ARunDroppedWhileItRunsLeavesNoServerAndNoFolder) {
    XvfbRun run;
    {
        apptest::RunningProgram program(apptest::onXvfb(kScreen, kSleeper), apptest::environmentWithout({}),
                                        dir.path(), "run");
        run = startedRun(program, "run");
        ASSERT_FALSE(HasFailure());
    }
    expectNothingLeft(run);
}

// The program is a shell that started the run, and is dropped: the shell ends at the TERM to
// its group at once, and the wrapper is given the time to clean up all the same.
TEST_F(OnXvfbTest, ARunStartedByTheProgramGoesWithIt) {
    XvfbRun run;
    {
        apptest::RunningProgram shell(underAShell(apptest::onXvfb(kScreen, kSleeper)),
                                      apptest::environmentWithout({}), dir.path(), "run");
        run = startedRun(shell, "run");
        ASSERT_FALSE(HasFailure());
    }
    expectNothingLeft(run);
}

// A TERM to the wrapper alone ends the run as well, and the wrapper by the TERM.
TEST_F(OnXvfbTest, ATermToTheWrapperEndsTheRunByTheTerm) {
    apptest::RunningProgram program(apptest::onXvfb(kScreen, kSleeper), apptest::environmentWithout({}), dir.path(),
                                    "run");
    const XvfbRun run = startedRun(program, "run");
    ASSERT_FALSE(HasFailure());
    program.signal(SIGTERM);
    const apptest::ProgramResult result = program.wait(300s);
    EXPECT_TRUE(program.endedBySignal(SIGTERM)) << result.out << result.err;
    expectNothingLeft(run);
}

// The process that started the run is killed, and no destructor runs: the wrapper is told
// its parent is gone and ends the run itself. Here the parent is a shell standing for the
// test process, killed on its own.
TEST_F(OnXvfbTest, ARunWhoseParentIsKilledLeavesNoServerAndNoFolder) {
    if (!apptest::onPath("setpriv")) {
        GTEST_SKIP() << "setpriv is not installed";
    }
    apptest::RunningProgram parent(underAShell(apptest::onXvfb(kScreen, kSleeper)), apptest::environmentWithout({}),
                                   dir.path(), "run");
    const XvfbRun started = startedRun(parent, "run");
    ASSERT_FALSE(HasFailure());
    parent.signal(SIGKILL);
    parent.wait(300s);
    ASSERT_TRUE(parent.endedBySignal(SIGKILL));
    // Nothing waits for the wrapper now but this.
    const auto deadline = std::chrono::steady_clock::now() + 300s;
    while (leftAnything(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    expectNothingLeft(started);
}

}  // namespace
