// The program installed as a Linux program: `cmake --install` of the build into an empty
// prefix, then the installed program run from elsewhere.
#include "ProgramRunner.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kBuildDir = KUMO_BUILD_DIR;
const std::string kCMake = KUMO_CMAKE_COMMAND;

// The keys of the desktop entry's main group; false when a line is neither a group, a
// comment, a blank nor a valid "Key=value" (Key of A-Za-z0-9-, a [locale] allowed).
bool readDesktopEntry(const std::string& path, std::map<std::string, std::string>* keys, std::string* why) {
    std::ifstream in(path);
    if (!in) {
        *why = "missing";
        return false;
    }
    static const std::regex kKeyLine(R"(([A-Za-z0-9-]+)(\[[A-Za-z_@.]+\])?\s*=\s*(.*))");
    std::string line;
    std::string group;
    std::set<std::string> groups;
    while (std::getline(in, line)) {
        std::smatch match;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            if (!groups.insert(group).second) {
                *why = "group " + group + " twice";
                return false;
            }
        } else if (std::regex_match(line, match, kKeyLine)) {
            if (groups.empty()) {
                *why = "a key before any group: " + line;
                return false;
            }
            if (group == "Desktop Entry" && !match[2].matched && !keys->emplace(match[1], match[3]).second) {
                *why = "key " + match[1].str() + " twice";
                return false;
            }
        } else {
            *why = "not a key: " + line;
            return false;
        }
    }
    if (groups.empty() || *groups.begin() != "Desktop Entry") {
        *why = "the first group is not [Desktop Entry]";
        return false;
    }
    return true;
}

TEST(Install, TheInstalledProgramRunsFromItsPrefix) {
    apptest::ScratchDirectory dir;
    const std::string prefix = dir / "prefix";
    fs::create_directories(prefix);
    const apptest::ProgramResult installed = apptest::runProgram(
        {kCMake, "--install", kBuildDir, "--prefix", prefix}, apptest::environmentWithout({"DESTDIR"}), dir.path());
    ASSERT_EQ(installed.status, 0) << installed.out << installed.err;

    // The program in bin/, its bundle under share/ (none beside it).
    const std::string program = prefix + "/bin/kumo-cats";
    EXPECT_EQ(access(program.c_str(), X_OK), 0);
    EXPECT_FALSE(fs::exists(prefix + "/bin/Resources"));
    for (const char* file : {"Info.plist", "settings.plist", "studio/jpg/loading.jpg"}) {
        EXPECT_TRUE(fs::is_regular_file(prefix + "/share/kumo-cats/" + file)) << file;
    }
    // The engine's package beside it, as before.
    EXPECT_TRUE(fs::exists(prefix + "/include/kumo/kumo.h"));

    std::map<std::string, std::string> entry;
    std::string why;
    ASSERT_TRUE(readDesktopEntry(prefix + "/share/applications/kumo-cats.desktop", &entry, &why)) << why;
    EXPECT_EQ(entry["Type"], "Application");
    EXPECT_FALSE(entry["Name"].empty());
    EXPECT_EQ(entry["Exec"], program) << "the installed program, by its full path";
    EXPECT_EQ(entry["Icon"], "kumo-cats");
    EXPECT_TRUE(std::regex_match(entry["Categories"], std::regex(R"(([A-Za-z0-9-]+;)+)"))) << entry["Categories"];
    EXPECT_NE(entry["Categories"].find("Game;"), std::string::npos);

    // The icon theme's pictures: square PNGs of the size their folder names.
    int icons = 0;
    for (const auto& size : fs::directory_iterator(prefix + "/share/icons/hicolor")) {
        const std::string name = size.path().filename().string();
        const kumo::test::PngPicture icon = kumo::test::readPng(size.path().string() + "/apps/kumo-cats.png");
        EXPECT_EQ(std::to_string(icon.width) + "x" + std::to_string(icon.height), name);
        EXPECT_NE(icon.pixel(icon.width / 2, icon.height / 2) & 0xFFu, 0u) << name << ": something drawn in the middle";
        ++icons;
    }
    EXPECT_GE(icons, 2);
    EXPECT_TRUE(fs::exists(prefix + "/share/icons/hicolor/48x48/apps/kumo-cats.png"));

    // Run from another directory, through a link elsewhere: the bundle is found from the
    // program's real place.
    const std::string elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(program, elsewhere + "/kumo-cats");
    const apptest::ProgramResult run = apptest::runProgram(
        {"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", elsewhere, "./kumo-cats", "--headless",
         "--frames", "20", "--data", dir / "data", "--capture", "shots"},
        apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const kumo::test::PngPicture shot = kumo::test::readPng(elsewhere + "/shots/frame-000020.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 1136);
    // The loading scene's picture: many colours, not the black of a missing bundle.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < shot.height; y += 16) {
        for (int x = 0; x < shot.width; x += 16) {
            colours.insert(shot.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 20u);
}

}  // namespace
