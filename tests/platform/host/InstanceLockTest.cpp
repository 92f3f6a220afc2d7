#include "kumo/platform/host/InstanceLock.h"

#include "ChildProcess.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using host::InstanceLock;
using hosttest::ScratchDirectory;

// The lock is the directory's own: whatever stands in it under any name, and by whichever
// path it is reached, one holder at a time, and the second is told so without waiting.
TEST(InstanceLock, OneHolderPerDirectoryWhateverStandsInIt) {
    ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    hosttest::writeText(dir / "elsewhere", "not to be written");
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"a link to a file elsewhere",
         [&] { ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (data + "/instance.lock").c_str()), 0); }},
        {"a directory", [&] { std::filesystem::create_directories(data + "/instance.lock/inside"); }},
        {"a pipe", [&] { ASSERT_EQ(mkfifo((data + "/instance.lock").c_str(), 0600), 0); }},
    };
    ASSERT_EQ(symlink(data.c_str(), (dir / "link-to-data").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data + "/instance.lock");
        c.make();
        InstanceLock first;
        std::string why;
        ASSERT_EQ(first.acquire(data, &why), InstanceLock::Result::Held) << why;
        // Another holder: its own open of the directory, as another process's would be.
        InstanceLock second;
        EXPECT_EQ(second.acquire(data, &why), InstanceLock::Result::HeldByAnother);
        EXPECT_EQ(second.acquire(dir / "link-to-data", &why), InstanceLock::Result::HeldByAnother);
        EXPECT_FALSE(second.isHeld());
        first.release();
        EXPECT_EQ(second.acquire(dir / "link-to-data", &why), InstanceLock::Result::Held) << why;
    }
    EXPECT_EQ(hosttest::readText(dir / "elsewhere"), "not to be written");
}

// A directory that cannot be had says why, so that the program can refuse to play on it.
TEST(InstanceLock, ADirectoryThatCannotBeOpenedIsUnavailableWithTheReason) {
    ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(hosttest::makeUnopenable(data, dir.path()));
    const int status = hosttest::exitStatusInChild([&] {
        if (!hosttest::actAsUnprivilegedUser()) {
            return 10;
        }
        InstanceLock lock;
        std::string why;
        if (lock.acquire(data, &why) != InstanceLock::Result::Unavailable || lock.isHeld()) {
            return 1;
        }
        return why == data + ": Permission denied" ? 0 : 2;
    });
    EXPECT_EQ(status, 0);

    hosttest::writeText(dir / "a-file", "");
    InstanceLock lock;
    std::string why;
    EXPECT_EQ(lock.acquire(dir / "a-file", &why), InstanceLock::Result::Unavailable);
    EXPECT_EQ(why, dir / "a-file is not a directory");
}

}  // namespace
