#include "kumo/platform/host/AtomicFile.h"

#include "ChildProcess.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using hosttest::ScratchDirectory;

std::string linkTarget(const std::string& path) {
    char target[PATH_MAX] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

// Only a regular file within the size is read; nothing else is waited on or read past it.
TEST(AtomicFile, ReadsRegularFilesWithinTheirSizeOnly) {
    ScratchDirectory dir;
    hosttest::writeText(dir / "small", "four");
    hosttest::writeText(dir / "five", "fives");
    ASSERT_EQ(symlink((dir / "small").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "directory");
    struct Case {
        const char* name;
        bool read;
        const char* errorPart;
    };
    const Case cases[] = {
        {"small", true, ""},
        {"link", true, ""},  // a link to a regular file reads that file
        {"five", false, "larger than 4 bytes"},
        {"zero", false, "not a regular file"},
        {"pipe", false, "not a regular file"},
        {"directory", false, "not a regular file"},
        {"missing", false, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        // In a child: opening a pipe the usual way would wait for a writer for ever.
        const int status = hosttest::exitStatusInChild([&] {
            std::string bytes = "untouched";
            std::string error;
            const bool read = host::readRegularFile(path, 4, &bytes, &error);
            if (read != c.read) {
                return 1;
            }
            if (read) {
                return bytes == "four" ? 0 : 2;
            }
            return bytes == "untouched" && error.find(c.errorPart) != std::string::npos ? 0 : 3;
        });
        EXPECT_EQ(status, 0);
    }
}

// Whatever stands at the path moves as it is: a link stays a link to the same place, a pipe
// a pipe, a directory a directory; nothing is read and no bytes are written.
TEST(AtomicFile, MovingAsideKeepsWhatIsThereAsItIs) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir / "directory");
    hosttest::writeText(dir / "directory/inside", "x");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        mode_t type;
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }, S_IFLNK},
        {"pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, S_IFIFO},
        {"directory", [](const std::string& p) { std::filesystem::create_directories(p + "/sub"); }, S_IFDIR},
        {"file", [](const std::string& p) { hosttest::writeText(p, "bytes"); }, S_IFREG},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / ("save" + std::to_string(++round));
        c.make(path);
        // The first name is taken: the next one is used, the one there left alone.
        hosttest::writeText(path + ".unreadable-T", "earlier");
        std::string keptAs;
        std::string error;
        ASSERT_TRUE(host::moveAside(path, "unreadable-T", &keptAs, &error)) << error;
        EXPECT_EQ(keptAs, path + ".unreadable-T-2");
        EXPECT_EQ(hosttest::readText(path + ".unreadable-T"), "earlier");
        struct stat info {};
        EXPECT_NE(lstat(path.c_str(), &info), 0) << "nothing is left at the path";
        ASSERT_EQ(lstat(keptAs.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        if (c.type == S_IFLNK) {
            EXPECT_EQ(linkTarget(keptAs), "/dev/zero");
        }
    }
    std::string error;
    EXPECT_FALSE(host::moveAside(dir / "missing", "x", nullptr, &error));
    EXPECT_NE(error.find("cannot keep"), std::string::npos) << error;
}

TEST(AtomicFile, BytesKeptAsideNeverReplaceAFile) {
    ScratchDirectory dir;
    const std::string path = dir / "Defaults.plist";
    hosttest::writeText(path, "current");
    hosttest::writeText(path + ".damaged-T", "older");
    std::string keptAs;
    ASSERT_TRUE(host::keepBytesAside(path, "damaged-T", "read", &keptAs));
    EXPECT_EQ(keptAs, path + ".damaged-T-2");
    EXPECT_EQ(hosttest::readText(keptAs), "read");
    EXPECT_EQ(hosttest::readText(path + ".damaged-T"), "older");
    EXPECT_EQ(hosttest::readText(path), "current");
}

// What an interrupted write left beside a file goes with the first write of that file in
// a later run, whichever file it is.
TEST(AtomicFile, TheFirstWriteOfAFileClearsWhatAnInterruptedOneLeft) {
    ScratchDirectory dir;
    const std::string path = dir / "LocalNotifications.plist";
    hosttest::writeText(path + ".tmp.AbC123", "<plist><array><dict>");
    hosttest::writeText(path + ".tmp.keep", "not one of ours");
    hosttest::writeText(dir / "Other.plist.tmp.XyZ789", "another file's");
    ASSERT_TRUE(host::writeFileAtomically(path, "whole"));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp.AbC123"));
    EXPECT_TRUE(std::filesystem::exists(path + ".tmp.keep"));
    EXPECT_TRUE(std::filesystem::exists(dir / "Other.plist.tmp.XyZ789"));
    EXPECT_EQ(hosttest::readText(path), "whole");
}

}  // namespace
