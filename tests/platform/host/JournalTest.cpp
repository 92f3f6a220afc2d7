/*
 * Makes the journal's file impossible to write in several ways and checks both what reaches the
 * log and what reaches the file. The data directory is set before the journal is made, because the
 * journal's path lies under it. Standard output is captured around the calls, and linesWith then
 * picks the wanted lines out of the captured text. Where permissions matter, the calls run in a
 * child process under an unprivileged user, and the parent judges the log and the file afterwards.
 */
#include "kumo/platform/host/Journal.h"

#include "ChildProcess.h"
#include "ScratchDirectory.h"

#include "kumo/platform/host/Paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using hosttest::ScratchDirectory;

// The log lines that hold `part`.
std::vector<std::string> linesWith(const std::string& log, const std::string& part) {
    std::vector<std::string> found;
    for (size_t start = 0; start < log.size();) {
        size_t end = log.find('\n', start);
        // A last line without a newline runs to the end of the log. For "a", a newline and "b",
        // the second search finds nothing, so end becomes 3, start becomes 4 and the loop stops.
        end = end == std::string::npos ? log.size() : end;
        const std::string line = log.substr(start, end - start);
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
        start = end + 1;
    }
    return found;
}

// A journal that cannot be written (its folder made read-only, a folder in its place) says
// so once for each cause, however many lines are asked of it, and says when it is written
// again; each line still reaches the log.
TEST(Journal, ALastingFailureIsLoggedOnceForEachCauseAndItsEndIsLogged) {
    ScratchDirectory dir;
    const std::string data = dir / "data";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    ASSERT_TRUE(hosttest::giveToUnprivilegedUser(data, dir.path()));
    host::Paths::setDataDirectory(data);
    const host::Journal journal("test", "test-journal.txt");
    const std::string file = journal.path();

    testing::internal::CaptureStdout();
    // Permission bits do not hold root back, so the calls need another user. Status 10 tells a
    // failed change of user apart from a finished run.
    const int status = hosttest::exitStatusInChild([&] {
        if (!hosttest::actAsUnprivilegedUser()) {
            return 10;
        }
        auto recordThree = [&](const std::string& what) {
            for (int i = 1; i <= 3; ++i) {
                journal.record(what + " " + std::to_string(i));
            }
        };
        chmod(data.c_str(), 0555);
        // The file does not exist yet, so a folder without write permission stops it from being
        // created.
        recordThree("read-only folder");
        chmod(data.c_str(), 0755);
        // A new cause, so a second report is due although nothing was written in between.
        mkdir(file.c_str(), 0755);
        recordThree("a folder in its place");
        rmdir(file.c_str());
        recordThree("written");
        // The cause is the first one again, but the successful writes before it ended that
        // failure, so it is reported anew.
        chmod(file.c_str(), 0444);
        recordThree("read-only file");
        chmod(file.c_str(), 0644);
        return 0;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    // Comes before the assertions, because a failing ASSERT_EQ leaves the test at once.
    host::Paths::reset();
    ASSERT_EQ(status, 0) << log;
    EXPECT_EQ(linesWith(log, "host: test: the journal "),
              (std::vector<std::string>{"host: test: the journal " + file + " cannot be written: Permission denied",
                                        "host: test: the journal " + file + " cannot be written: it is not a regular file",
                                        "host: test: the journal " + file + " is written again",
                                        "host: test: the journal " + file + " cannot be written: Permission denied"}))
        << log;
    EXPECT_EQ(linesWith(log, "host: test: read-only folder ").size(), 3u) << log;
    EXPECT_EQ(hosttest::readLines(file), (std::vector<std::string>{"written 1", "written 2", "written 3"}));
}

// A data directory that cannot be made names its cause in the journal's line.
TEST(Journal, ADataDirectoryThatCannotBeMadeIsNamedAsTheCause) {
    ScratchDirectory dir;
    hosttest::writeText(dir / "a-file", "");
    // A regular file stands where a parent folder is needed, so the directory cannot be made,
    // whichever user asks.
    host::Paths::setDataDirectory(dir / "a-file/data");
    const host::Journal journal("test", "test-journal.txt");
    testing::internal::CaptureStdout();
    journal.record("one");
    journal.record("two");
    const std::string log = testing::internal::GetCapturedStdout();
    host::Paths::reset();
    EXPECT_EQ(linesWith(log, "host: test: the journal "),
              (std::vector<std::string>{"host: test: the journal " + dir / "a-file/data/test-journal.txt" +
                                        " cannot be written: " + dir / "a-file" + " is not a directory"}))
        << log;
}

}  // namespace
