#include "kumo/platform/host/AtomicFile.h"

#include "ChildProcess.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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
// What could not be read says why: a file there that could not be opened (which must be
// left alone) is told from something that is no file, or too large a one.
TEST(AtomicFile, ReadsRegularFilesWithinTheirSizeOnly) {
    using host::ReadFailure;
    ScratchDirectory dir;
    hosttest::writeText(dir / "small", "four");
    hosttest::writeText(dir / "five", "fives");
    hosttest::writeText(dir / "unopenable", "four");
    ASSERT_TRUE(hosttest::makeUnopenable(dir / "unopenable", dir.path()));
    ASSERT_EQ(symlink((dir / "small").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "directory");
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    struct Case {
        const char* name;
        bool read;
        const char* errorPart;
        ReadFailure failure;
    };
    const Case cases[] = {
        {"small", true, "", {}},
        {"link", true, "", {}},  // a link to a regular file reads that file
        {"five", false, "larger than 4 bytes", ReadFailure::TooLarge},
        {"zero", false, "not a regular file", ReadFailure::NotARegularFile},
        {"pipe", false, "not a regular file", ReadFailure::NotARegularFile},
        {"directory", false, "not a regular file", ReadFailure::NotARegularFile},
        {"dangling", false, "cannot open", ReadFailure::NotARegularFile},
        {"socket", false, "cannot open", ReadFailure::NotARegularFile},
        {"unopenable", false, "Permission denied", ReadFailure::CannotAccess},
        {"missing", false, "cannot open", ReadFailure::CannotAccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.name;
        // In a child: opening a pipe the usual way would wait for a writer for ever.
        const int status = hosttest::exitStatusInChild([&] {
            if (!hosttest::actAsUnprivilegedUser()) {
                return 10;
            }
            std::string bytes = "untouched";
            std::string error;
            ReadFailure failure = c.failure == ReadFailure::CannotAccess ? ReadFailure::TooLarge
                                                                         : ReadFailure::CannotAccess;
            const bool read = host::readRegularFile(path, 4, &bytes, &error, &failure);
            if (read != c.read) {
                return 1;
            }
            if (read) {
                return bytes == "four" ? 0 : 2;
            }
            if (failure != c.failure) {
                return 4;
            }
            return bytes == "untouched" && error.find(c.errorPart) != std::string::npos ? 0 : 3;
        });
        EXPECT_EQ(status, 0);
    }
    close(listener);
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

// A program writing many new files into one folder (screenshots) clears what interrupted
// writes left there with one listing of the folder, not one a file: each file's own
// leftovers go all the same, and no other file's.
TEST(AtomicFile, ManyNewFilesInOneFolderListItOnce) {
    ScratchDirectory dir;
    for (int i = 0; i < 300; ++i) {
        hosttest::writeText(dir / ("older-" + std::to_string(i) + ".png"), "x");
    }
    hosttest::writeText(dir / "shot-7.png.tmp.AbC123", "cut short");
    hosttest::writeText(dir / "other.png.tmp.XyZ789", "another file's");
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // A listing reads the folder itself (an access event without a name); each write
    // creates its temporary file between two listings, so no two are merged.
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_ACCESS | IN_CREATE), 0);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(host::writeFileAtomically(dir / ("shot-" + std::to_string(i) + ".png"), "png"));
    }
    int listings = 0;
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n = 0; (n = read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            listings += (event->mask & IN_ACCESS) != 0 && event->len == 0 ? 1 : 0;
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    // One listing may take a few reads of the folder; one for each file would be 100 or more.
    EXPECT_LE(listings, 5);
    EXPECT_GE(listings, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot-7.png.tmp.AbC123"));
    EXPECT_TRUE(std::filesystem::exists(dir / "other.png.tmp.XyZ789"));
    EXPECT_EQ(hosttest::readText(dir / "shot-99.png"), "png");
}

}  // namespace
