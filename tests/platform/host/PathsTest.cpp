#include "kumo/platform/host/Paths.h"

#include "ScratchDirectory.h"

#include <gtest/gtest.h>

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
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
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
        if (c.folders.empty()) {
            std::filesystem::create_directories(prefix / "share");
            hosttest::writeText(prefix / "share/kumo-cats", "x");
        }
        EXPECT_EQ(Paths::defaultResourceRoot(prefix / "bin"), prefix / c.expected);
        EXPECT_EQ(Paths::defaultResourceRoot(prefix / "bin/"), prefix / c.expected);
    }
}

TEST_F(PathsTest, ResourceRootIsSettableAndAbsolute) {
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

TEST_F(PathsTest, DataDirectoryFollowsXdgThenHome) {
    {
        ScopedEnv xdg("XDG_DATA_HOME", (dir / "xdg").c_str());
        EXPECT_EQ(Paths::dataDirectory(), dir / "xdg/kumo-cats");
        Paths::setAppName("other");
        EXPECT_EQ(Paths::dataDirectory(), dir / "xdg/other");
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

}  // namespace
