/*
 * Checks how Paths settles the resource root, finds resources below it, and chooses and creates
 * the data, documents and caches folders. Paths keeps its settings for the whole process, so the
 * fixture resets it on both sides of a test and ScopedEnv puts environment variables back. The two
 * tests that depend on file modes make their calls in a child process as an unprivileged user, and
 * the parent judges them by exit status and captured stdout.
 */
#include "kumo/platform/host/Paths.h"

#include "ChildProcess.h"
#include "ScratchDirectory.h"

#include "kumo/platform/host/Clock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::Paths;
using hosttest::ScratchDirectory;

// Sets or unsets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable. The old value is copied before the change, because setenv
    // and unsetenv may invalidate the pointer getenv returned.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty _old means the variable was not set, which differs from set to an empty string, so
    // it is unset again.
    ~ScopedEnv() { _old ? setenv(_name, _old->c_str(), 1) : unsetenv(_name); }

private:
    const char* _name;
    std::optional<std::string> _old;
};

class PathsTest : public testing::Test {
protected:
    void SetUp() override { Paths::reset(); }
    void TearDown() override { Paths::reset(); }
    ScratchDirectory dir;
};

TEST_F(PathsTest, ResourceRootDefaultsToResourcesBesideTheProgram) {
    // On Linux this link leads to the running binary. Cutting at the last slash turns /x/bin/tests
    // into /x/bin.
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string programDir = exe.substr(0, exe.rfind('/'));
    EXPECT_EQ(Paths::resourceRoot(), programDir + "/Resources/");
    EXPECT_EQ(Paths::bundleResourcePath(), programDir + "/Resources");
}

// A program in a build tree has its bundle beside it; an installed one under the prefix's
// share/ folder; with neither, the answer is the folder beside it (whose absence is reported
// when the first resource is missed).
TEST_F(PathsTest, DefaultResourceRootIsBesideTheProgramElseUnderShare) {
    struct Case {
        const char* name;
        std::vector<const char*> folders;
        const char* expected;
    };
    // The first case has both folders, so it shows that the one beside the program wins.
    const Case cases[] = {
        {"build tree", {"bin/Resources", "share/kumo-cats"}, "bin/Resources/"},
        {"installed", {"share/kumo-cats"}, "share/kumo-cats/"},
        {"neither", {"share/other-game"}, "bin/Resources/"},
        {"a file is not a bundle", {}, "bin/Resources/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory prefix;
        std::filesystem::create_directories(prefix / "bin");
        for (const char* folder : c.folders) {
            std::filesystem::create_directories(prefix / folder);
        }
        // An empty list stands for the case where share/kumo-cats is a plain file: existing is not
        // enough to be chosen, so the answer falls back to bin/Resources/.
        if (c.folders.empty()) {
            std::filesystem::create_directories(prefix / "share");
            hosttest::writeText(prefix / "share/kumo-cats", "x");
        }
        EXPECT_EQ(Paths::defaultResourceRoot(prefix / "bin"), prefix / c.expected);
        EXPECT_EQ(Paths::defaultResourceRoot(prefix / "bin/"), prefix / c.expected);
    }
}

TEST_F(PathsTest, ResourceRootIsSettableAndAbsolute) {
    // Nothing creates this folder: a root can be set before it exists.
    Paths::setResourceRoot(dir.path() + "/res///");
    EXPECT_EQ(Paths::resourceRoot(), dir.path() + "/res/");
    EXPECT_EQ(Paths::bundleResourcePath(), dir.path() + "/res");

    const std::string cwd = std::filesystem::current_path().string();
    Paths::setResourceRoot("relative/res");
    EXPECT_EQ(Paths::resourceRoot(), cwd + "/relative/res/");
}

TEST_F(PathsTest, PathForResourceFindsBundleFiles) {
    std::filesystem::create_directories(dir / "res/fonts");
    hosttest::writeText(dir / "res/fonts/a.fnt", "x");
    hosttest::writeText(dir / "res/top.png", "x");
    Paths::setResourceRoot(dir / "res");

    struct Case {
        const char* name;
        const char* type;
        const char* directory;
        std::optional<std::string> expected;
    };
    // A type is joined with one dot whether or not it brings its own. A folder counts as found.
    // a.fnt without a directory is missed because subfolders are not searched. A .. that stays
    // inside the root is allowed, and the path comes back as spelled, not shortened.
    const Case cases[] = {
        {"top.png", "", "", dir / "res/top.png"},
        {"top", "png", "", dir / "res/top.png"},
        {"top", ".png", "", dir / "res/top.png"},
        {"a.fnt", "", "fonts", dir / "res/fonts/a.fnt"},
        {"a.fnt", "", "fonts/", dir / "res/fonts/a.fnt"},
        {"fonts", "", "", dir / "res/fonts"},
        {"a.fnt", "", "", std::nullopt},
        {"missing.png", "", "", std::nullopt},
        {"", "", "fonts", std::nullopt},
        {"a.fnt", "", "fonts/../fonts", dir / "res/fonts/../fonts/a.fnt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths::pathForResource(c.name, c.type, c.directory), c.expected)
            << c.directory << " / " << c.name << " . " << c.type;
    }
}

TEST_F(PathsTest, RefusesResourcesOutsideTheRootWithALogLine) {
    std::filesystem::create_directories(dir / "res");
    hosttest::writeText(dir / "secret.txt", "x");
    Paths::setResourceRoot(dir / "res");

    struct Case {
        std::string name;
        std::string directory;
    };
    // The way out may be in the directory or in the name, relative or absolute. In a/../../ the
    // first .. only cancels a and the second leaves res, so looking at how the directory starts
    // would not be enough.
    const Case cases[] = {
        {"secret.txt", ".."},
        {"../secret.txt", ""},
        {"secret.txt", "a/../../"},
        {"secret.txt", dir.path()},
        {dir / "secret.txt", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        const auto found = Paths::pathForResource(c.name, "", c.directory);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(found.has_value()) << c.directory << " / " << c.name;
        EXPECT_NE(log.find("host: refused resource"), std::string::npos) << log;
    }
}

// The environment changes between calls with no reset, so dataDirectory() must follow it rather
// than hold on to its first answer.
TEST_F(PathsTest, DataDirectoryFollowsXdgThenHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", (dir / "xdg").c_str());
        EXPECT_EQ(Paths::dataDirectory(), dir / "xdg/kumo-cats");
        Paths::setAppName("other");
        EXPECT_EQ(Paths::dataDirectory(), dir / "xdg/other");
        // The blocks below expect kumo-cats, so the other name must not stay set.
        Paths::setAppName("");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        ScopedEnv home("HOME", (dir / "home").c_str());
        EXPECT_EQ(Paths::dataDirectory(), dir / "home/.local/share/kumo-cats");
    }
    {
        // A relative XDG_DATA_HOME is not valid and is ignored.
        ScopedEnv xdg("XDG_DATA_HOME", "relative");
        ScopedEnv home("HOME", (dir / "home").c_str());
        EXPECT_EQ(Paths::dataDirectory(), dir / "home/.local/share/kumo-cats");
    }
}

TEST_F(PathsTest, DocumentsAndCachesLiveInTheDataDirectoryAndExist) {
    Paths::setDataDirectory(dir / "data/");
    EXPECT_EQ(Paths::dataDirectory(), dir / "data");
    // Asking for the folders is what creates them, along with data itself; the checks below rely
    // on these calls coming first.
    EXPECT_EQ(Paths::documentsDirectory(), dir / "data/Documents");
    EXPECT_EQ(Paths::cachesDirectory(), dir / "data/Caches");
    bool isDirectory = false;
    EXPECT_TRUE(Paths::fileExistsAtPath(dir / "data/Documents", &isDirectory));
    EXPECT_TRUE(isDirectory);
    EXPECT_TRUE(Paths::fileExistsAtPath(dir / "data/Caches", &isDirectory));
    EXPECT_TRUE(isDirectory);
}

TEST_F(PathsTest, FileExistsTellsFilesFromDirectories) {
    hosttest::writeText(dir / "f", "x");
    // Starts as true so that a call which leaves it unwritten is noticed.
    bool isDirectory = true;
    EXPECT_TRUE(Paths::fileExistsAtPath(dir / "f", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(Paths::fileExistsAtPath(dir / "none"));
    EXPECT_FALSE(Paths::fileExistsAtPath(""));
}

TEST_F(PathsTest, CreateDirectoriesFailsWhereAFileIsInTheWay) {
    hosttest::writeText(dir / "file", "x");
    EXPECT_TRUE(Paths::createDirectories(dir / "a/b/c"));
    EXPECT_TRUE(Paths::createDirectories(dir / "a/b/c"));
    EXPECT_FALSE(Paths::createDirectories(dir / "file/sub"));
    EXPECT_FALSE(Paths::createDirectories(dir / "file"));
}

// A directory that cannot be made says why: the step that failed with the system's error,
// or what stands in the way. Run by an unprivileged user, for whom the modes hold.
TEST_F(PathsTest, CreateDirectoriesNamesTheCause) {
    struct Case {
        const char* name;
        std::string path;
        std::string why;
    };
    hosttest::writeText(dir / "file", "x");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
    // These modes block different steps: 0600 has no search permission, so nothing inside can be
    // looked at; 0 grants nothing; 0555 allows looking but not creating.
    ASSERT_EQ(mkdir((dir / "closed").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "nobody-may-open").c_str(), 0), 0);
    ASSERT_EQ(mkdir((dir / "read-only").c_str(), 0555), 0);
    // The child may run as another user, who must be able to pass through the scratch directory to
    // reach the cases.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    // The message names the first step that fails, not the path asked for: file/a/b is blamed on
    // file, and read-only/data/Documents on read-only/data. A link is named as itself, not as the
    // file it leads to.
    const std::vector<Case> cases = {
        {"a file at the path", dir / "file", dir / "file is not a directory"},
        {"a file above it", dir / "file/a/b", dir / "file is not a directory"},
        {"a pipe at the path", dir / "pipe", dir / "pipe is not a directory"},
        {"a link to a file", dir / "link/a", dir / "link is not a directory"},
        {"a parent that may not be searched", dir / "closed/data",
         "cannot look at " + dir / "closed/data: Permission denied"},
        {"a parent nobody may open", dir / "nobody-may-open/data/Documents",
         "cannot look at " + dir / "nobody-may-open/data: Permission denied"},
        {"a read-only parent", dir / "read-only/data/Documents",
         "cannot create the directory " + dir / "read-only/data: Permission denied"},
    };
    // A gtest failure recorded in the child would not reach the parent, so the child prints its
    // mismatches to the captured stdout and the parent shows them.
    testing::internal::CaptureStdout();
    const int status = hosttest::exitStatusInChild([&] {
        if (!hosttest::actAsUnprivilegedUser()) {
            // Cannot be confused with a count of mismatches, as there are seven cases.
            return 10;
        }
        int wrong = 0;
        for (const Case& c : cases) {
            std::string why;
            const bool made = Paths::createDirectories(c.path, &why);
            if (made || why != c.why) {
                std::printf("%s: made=%d why=\"%s\"\n", c.name, made ? 1 : 0, why.c_str());
                ++wrong;
            }
        }
        return wrong;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << log;
}

// The documents folder is asked for many times a second. One that cannot be made (its
// data directory read-only) is logged once, not tried again within a second, made at the
// first try after its cause is gone (which is logged), and made again when it is removed.
TEST_F(PathsTest, AFolderThatCannotBeMadeIsLoggedOnceTriedAgainLaterAndMadeAgainWhenRemoved) {
    const std::string data = dir / "data";
    const std::string documents = data + "/Documents";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    // Only its owner or root may change a directory's mode, so the child must own data to switch
    // it below.
    ASSERT_TRUE(hosttest::giveToUnprivilegedUser(data, dir.path()));
    Paths::setDataDirectory(data);
    // A virtual clock lets the child cross the one-second wait without sleeping. The product is
    // 1.7e18, below the long long maximum of about 9.2e18.
    host::VirtualClockScope clock(1'700'000'000LL * 1'000'000'000LL);
    testing::internal::CaptureStdout();
    const int status = hosttest::exitStatusInChild([&] {
        if (!hosttest::actAsUnprivilegedUser()) {
            return 10;
        }
        auto askMany = [&] {
            for (int i = 0; i < 100; ++i) {
                if (Paths::documentsDirectory() != documents) {
                    return false;
                }
            }
            return true;
        };
        chmod(data.c_str(), 0555);
        if (!askMany()) {
            return 1;
        }
        // Writable again before the clock moves, so that the folder's absence at 900 ms comes from
        // the wait and not from the mode.
        chmod(data.c_str(), 0755);
        // Within the second after the failure, nothing is tried.
        clock.clock().advance(std::chrono::milliseconds(900));
        if (!askMany() || Paths::fileExistsAtPath(documents)) {
            return 2;
        }
        // 900 + 100 ms is exactly one second, at which the next try is due.
        clock.clock().advance(std::chrono::milliseconds(100));
        if (!askMany() || !Paths::fileExistsAtPath(documents)) {
            return 3;
        }
        // Removed while the program runs: made again at the next call.
        rmdir(documents.c_str());
        // The clock has not moved since the folder was made, so this call does not depend on a
        // second having passed.
        Paths::documentsDirectory();
        return Paths::fileExistsAtPath(documents) ? 0 : 4;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << log;
    const std::string failed = "host: cannot create the directory " + documents + ": Permission denied\n";
    const std::string again = "host: the directory " + documents + " is there again\n";
    // Comparing the whole log shows that 301 calls gave just these two lines, and that making the
    // folder again after its removal logs nothing.
    EXPECT_EQ(log, failed + again);
}

}  // namespace
