// The data directory as two copies of the game and a sudden end meet it: a second copy on
// the same directory leaves it alone, and a purchase and the time the game left for the
// background are on disk the moment they happen.
#include "ProgramRunner.h"
#include "SavedState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

const std::string kProgram = KUMO_CATS_PROGRAM;
const std::string kStartText = "1715340615";

// A game after the tutorial, with no raid to come in between.
const std::map<std::string, std::string> kGame = {
    {"tutorial_end", "true"},       {"show_prologue", "true"},     {"enemy_delete", "true"},
    {"class01_count", "10"},        {"fecundity", "\"10.000000\""}, {"current_count", "\"1000\""},
    {"total_count", "\"5000\""},    {"game_start_time", "1700000000"}};

// What a file is on disk: its bytes, and which file it is (a write replaces it by renaming).
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    long long modified = 0;
    bool operator==(const FileState&) const = default;
};

FileState fileState(const std::string& path) {
    struct stat status = {};
    FileState state;
    if (stat(path.c_str(), &status) == 0) {
        state.inode = status.st_ino;
        state.modified = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec;
    }
    state.bytes = apptest::readFile(path);
    return state;
}

std::set<std::string> namesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
        names.insert(entry.path().string());
    }
    return names;
}

class DataDirectoryTest : public ::testing::Test {
protected:
    std::vector<std::string> headless(const std::string& frames, std::vector<std::string> more = {}) const {
        std::vector<std::string> args = {kProgram, "--headless", "--frames", frames, "--start-time", kStartText,
                                         "--seed", "1", "--data", data()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string data() const { return dir / "data"; }
    std::string save() const { return data() + "/Defaults.plist"; }

    apptest::ScratchDirectory dir;
};

// While one copy plays (held still here, so that it writes nothing meanwhile), a second on
// the same data directory says so and ends with status 3 without writing a byte there; the
// first plays on and ends as usual, and once it has ended the directory is free again.
TEST_F(DataDirectoryTest, ASecondCopyOnTheSameDataDirectoryEndsWithoutTouchingIt) {
    std::filesystem::create_directories(data());
    apptest::writeSavedState(save(), kGame);
    apptest::RunningProgram first(headless("1000000"), apptest::environmentWithout({}), dir.path(), "first");
    ASSERT_TRUE(first.waitForOutput("kumo: AppDelegate:applicationDidBecomeActive")) << first.wait().out;
    first.signal(SIGSTOP);
    const FileState before = fileState(save());
    const std::set<std::string> names = namesIn(data());

    const apptest::ProgramResult second = apptest::runProgram(headless("30"), apptest::environmentWithout({}), dir.path());
    EXPECT_EQ(second.status, 3) << second.out << second.err;
    const std::string said = "another copy of kumo-cats is running with the data directory " + data();
    EXPECT_NE(second.out.find("host: " + said + "; this one ends without touching it"), std::string::npos)
        << second.out;
    EXPECT_NE(second.err.find(said), std::string::npos) << second.err;
    EXPECT_EQ(second.out.find("AppDelegate:applicationDidBecomeActive"), std::string::npos);
    EXPECT_TRUE(fileState(save()) == before) << "the second copy wrote the save";
    EXPECT_EQ(namesIn(data()), names);

    first.signal(SIGCONT);
    first.signal(SIGTERM);
    const apptest::ProgramResult ended = first.wait();
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    // The first copy's launch and end were saved (the save it started from had neither).
    const auto saved = apptest::readSavedState(save());
    EXPECT_EQ(saved.at("class01_count"), "10");
    EXPECT_EQ(saved.at("did_finish_launching"), "true");
    EXPECT_GE(std::stoll(saved.at("background_time")), std::stoll(kStartText));

    const apptest::ProgramResult third = apptest::runProgram(headless("5"), apptest::environmentWithout({}), dir.path());
    EXPECT_EQ(third.status, 0) << third.out << third.err;
}

// Two copies on one data directory, whatever stands where a lock file might be (a link to a
// file elsewhere, a directory, a pipe, a file nobody may open): exactly one plays, the
// other ends with status 3, and a link's target is never written.
struct AtTheLock {
    const char* name;
    void (*make)(const std::string& lock, const std::string& elsewhere);
};

class TwoCopiesTest : public ::testing::TestWithParam<AtTheLock> {
protected:
    apptest::ScratchDirectory dir;
};

TEST_P(TwoCopiesTest, ExactlyOnePlays) {
    const std::string data = dir / "data";
    const std::string elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(data);
    apptest::writeSavedState(data + "/Defaults.plist", kGame);
    apptest::writeFile(elsewhere, "a file of its own");
    const FileState target = fileState(elsewhere);
    GetParam().make(data + "/instance.lock", elsewhere);
    auto headless = [&](const char* frames) {
        return apptest::withFilePermissionsHeld({kProgram, "--headless", "--frames", frames, "--start-time",
                                                 kStartText, "--seed", "1", "--data", data});
    };
    apptest::RunningProgram first(headless("1000000"), apptest::environmentWithout({}), dir.path(), "first");
    ASSERT_TRUE(first.waitForOutput("kumo: AppDelegate:applicationDidBecomeActive")) << first.wait().out;
    const apptest::ProgramResult second = apptest::runProgram(headless("30"), apptest::environmentWithout({}), dir.path());
    EXPECT_EQ(second.status, 3) << second.out << second.err;
    EXPECT_EQ(second.out.find("AppDelegate:applicationDidBecomeActive"), std::string::npos) << second.out;
    first.signal(SIGTERM);
    const apptest::ProgramResult ended = first.wait();
    EXPECT_EQ(ended.status, 0) << ended.out << ended.err;
    EXPECT_TRUE(fileState(elsewhere) == target) << "the link's target was written";
}

INSTANTIATE_TEST_SUITE_P(
    AtTheLock, TwoCopiesTest,
    ::testing::Values(
        AtTheLock{"Nothing", [](const std::string&, const std::string&) {}},
        AtTheLock{"ALinkToAFileElsewhere",
                  [](const std::string& lock, const std::string& elsewhere) {
                      ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
                  }},
        AtTheLock{"ADirectory",
                  [](const std::string& lock, const std::string&) {
                      std::filesystem::create_directories(lock + "/inside");
                  }},
        AtTheLock{"APipe", [](const std::string& lock, const std::string&) { ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0); }},
        AtTheLock{"AFileNobodyMayOpen",
                  [](const std::string& lock, const std::string&) {
                      apptest::writeFile(lock, "");
                      ASSERT_EQ(chmod(lock.c_str(), 0), 0);
                  }}),
    [](const ::testing::TestParamInfo<AtTheLock>& info) { return std::string(info.param.name); });

// A purchase is written at once: killed right after buying (no chance to save on the way
// out), the game still has the cat it bought and no longer the cats it paid.
TEST_F(DataDirectoryTest, APurchaseSurvivesAKillRightAfterIt) {
    std::map<std::string, std::string> start = kGame;
    start["class01_count"] = "0";
    start["fecundity"] = "\"0.000000\"";
    std::filesystem::create_directories(data());
    apptest::writeSavedState(save(), start);
    apptest::writeBannerClient(data());  // the taps below are placed for the banner's layout
    // Class 1's button, then the release dialog's yes, once the home screen shows.
    const std::string script = dir / "buy.txt";
    apptest::writeFile(script, "300 down 1 566 618\n302 up 1 566 618\n360 down 1 320 786\n362 up 1 320 786\n");
    apptest::RunningProgram game(headless("1000000", {"--script", script}), apptest::environmentWithout({}), dir.path(),
                                 "game");
    // The release's analytics event comes after its writes.
    const bool bought = game.waitForOutput("action=\"Class1\"");
    game.signal(SIGKILL);
    const apptest::ProgramResult killed = game.wait();
    ASSERT_TRUE(bought) << killed.out << killed.err;
    EXPECT_TRUE(game.endedBySignal(SIGKILL));

    const auto saved = apptest::readSavedState(save());
    EXPECT_EQ(saved.at("class01_count"), "1");
    EXPECT_LT(std::stod(saved.at("current_count")), 1000.0) << saved.at("current_count");
    EXPECT_NE(saved.at("fecundity"), "0.000000");
}

// Leaving for the background writes the time it left at once: killed there (as a phone
// ends a program in the background, without a word), the game still has that time, and the
// next launch pays the absence from it.
TEST_F(DataDirectoryTest, TheTimeOfLeavingSurvivesAKillInTheBackground) {
    std::filesystem::create_directories(data());
    apptest::writeSavedState(save(), kGame);  // no time of leaving yet
    const std::string script = dir / "leave.txt";
    apptest::writeFile(script, "300 background\n");
    apptest::RunningProgram game(headless("1000000", {"--script", script}), apptest::environmentWithout({}), dir.path(),
                                 "game");
    const bool left = game.waitForOutput("AppDelegate:applicationDidEnterBackground");
    game.signal(SIGKILL);
    const apptest::ProgramResult killed = game.wait();
    ASSERT_TRUE(left) << killed.out << killed.err;
    EXPECT_TRUE(game.endedBySignal(SIGKILL));

    // Frame 300 begins 299 frames of 1/60 s after the start. The growth's writes of the
    // whole store before then hold no time of leaving, or the 0 of an absence already paid.
    const long long leftAt = std::stoll(kStartText) + 299 / 60;
    const auto saved = apptest::readSavedState(save());
    ASSERT_EQ(saved.count("background_time"), 1u) << apptest::readFile(save());
    EXPECT_EQ(std::stoll(saved.at("background_time")), leftAt);

    const apptest::ProgramResult next = apptest::runProgram(
        {kProgram, "--headless", "--frames", "5", "--start-time", std::to_string(leftAt + 3600), "--seed", "1",
         "--data", data()},
        apptest::environmentWithout({}), dir.path());
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_NE(next.out.find("kumo: 経過時間:3600.0"), std::string::npos) << next.out;
}

// What a folder holds, entry by entry: its kind, mode, inode, time and bytes, read with
// the folder's rights given back for the moment.
std::map<std::string, std::string> contentsOf(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat info = {};
        lstat(entry.path().c_str(), &info);
        std::string bytes;
        if (S_ISREG(info.st_mode)) {
            bytes = apptest::readFile(entry.path().string());
        }
        contents[entry.path().string()] = std::to_string(info.st_mode) + " " + std::to_string(info.st_ino) + " " +
                                          std::to_string(info.st_mtim.tv_sec) + "." +
                                          std::to_string(info.st_mtim.tv_nsec) + " " + bytes;
    }
    return contents;
}

// A data directory the program cannot use: what stands there or above it. `make` sets it
// up under `place` and answers the path given to --data; `closed` (when set) is a folder
// it closed with that mode, opened again to look at it.
struct Unusable {
    const char* name;
    std::string (*make)(const std::string& place);
    const char* closed;  // relative to the place
    mode_t closedMode;
    const char* why;     // the cause, "<place>" standing for the place
};

class UnusableDataDirectoryTest : public ::testing::TestWithParam<Unusable> {
protected:
    apptest::ScratchDirectory dir;
};

// The program ends with status 4 and names the real cause, the same on stderr and in the
// log; nothing there is made or changed. A pipe named as the folder stalls nothing.
TEST_P(UnusableDataDirectoryTest, EndsWithStatus4NamingTheCause) {
    const Unusable& unusable = GetParam();
    const std::string place = dir / "place";
    std::filesystem::create_directories(place);
    const std::string data = unusable.make(place);
    const std::string closed = unusable.closed != nullptr ? place + "/" + unusable.closed : "";
    const auto before = contentsOf(place);
    if (!closed.empty()) {
        ASSERT_EQ(chmod(closed.c_str(), unusable.closedMode), 0);
    }

    const apptest::ProgramResult result = apptest::runProgram(
        apptest::withFilePermissionsHeld(
            {kProgram, "--headless", "--frames", "30", "--start-time", kStartText, "--seed", "1", "--data", data}),
        apptest::environmentWithout({}), dir.path(), std::chrono::seconds(120));
    if (!closed.empty()) {
        ASSERT_EQ(chmod(closed.c_str(), 0755), 0);
    }
    EXPECT_EQ(result.status, 4) << result.out << result.err;
    std::string why = unusable.why;
    why.replace(why.find("<place>"), 7, place);
    const std::string said = "the data directory cannot be locked against a second copy (" + why + ")";
    EXPECT_NE(result.out.find("host: " + said + "; this one ends without touching it"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("kumo-cats: " + said + "\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("AppDelegate"), std::string::npos) << result.out;
    EXPECT_EQ(contentsOf(place), before);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UnusableDataDirectoryTest,
    ::testing::Values(
        Unusable{"AParentThatCannotBeSearched",
                 [](const std::string& place) {
                     std::filesystem::create_directories(place + "/parent/data");
                     apptest::writeSavedState(place + "/parent/data/Defaults.plist", kGame);
                     return place + "/parent/data";
                 },
                 "parent", 0600, "cannot look at <place>/parent/data: Permission denied"},
        Unusable{"AParentNobodyMayOpen",
                 [](const std::string& place) {
                     std::filesystem::create_directories(place + "/parent");
                     return place + "/parent/data";
                 },
                 "parent", 0000, "cannot look at <place>/parent/data: Permission denied"},
        Unusable{"ARegularFile",
                 [](const std::string& place) {
                     apptest::writeFile(place + "/file", "a file of its own");
                     return place + "/file";
                 },
                 nullptr, 0, "<place>/file is not a directory"},
        Unusable{"AFolderBelowARegularFile",
                 [](const std::string& place) {
                     apptest::writeFile(place + "/file", "a file of its own");
                     return place + "/file/data";
                 },
                 nullptr, 0, "<place>/file is not a directory"},
        Unusable{"AFifo",
                 [](const std::string& place) {
                     EXPECT_EQ(mkfifo((place + "/pipe").c_str(), 0600), 0);
                     return place + "/pipe";
                 },
                 nullptr, 0, "<place>/pipe is not a directory"}),
    [](const ::testing::TestParamInfo<Unusable>& info) { return std::string(info.param.name); });

// The lines of the log that hold any of `parts`, each with how many times it came.
std::map<std::string, int> linesWithAny(const std::string& log, const std::vector<std::string>& parts) {
    std::map<std::string, int> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        for (const std::string& part : parts) {
            if (line.find(part) != std::string::npos) {
                ++found[line];
                break;
            }
        }
    }
    return found;
}

// The lines of the log that say something cannot be written or made.
std::map<std::string, int> failureLines(const std::string& log) {
    return linesWithAny(log, {"cannot be written", "cannot create", "not saved", "failed:"});
}

// A read-only data directory (a game saved there before) loses nothing and does not fill
// the log: 20 s of play that writes the save, the journals and the notification list, and
// asks for the documents folder many times a second, says once what cannot be written or
// made.
TEST_F(DataDirectoryTest, AReadOnlyDataDirectoryLogsEachFailureOnce) {
    std::filesystem::create_directories(data());
    apptest::writeSavedState(save(), kGame);
    apptest::writeFile(dir / "play.txt", "300 background\n320 foreground +600\n600 open https://example.com/\n"
                                         "900 background\n920 foreground +60\n");
    const auto before = contentsOf(data());
    ASSERT_EQ(chmod(data().c_str(), 0555), 0);

    const apptest::ProgramResult result = apptest::runProgram(
        apptest::withFilePermissionsHeld(headless("1200", {"--clock", "virtual", "--script", dir / "play.txt"})),
        apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(chmod(data().c_str(), 0755), 0);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    for (const auto& [line, times] : failureLines(result.out)) {
        EXPECT_EQ(times, 1) << line;
    }
    // Each writer met its failure.
    for (const std::string& line : {
             "host: defaults not saved: cannot create a temporary file beside " + save() + ": Permission denied",
             "host: cannot create the directory " + data() + "/Documents: Permission denied",
             "host: cannot create the directory " + data() + "/Caches: Permission denied",
             "host: services: the journal " + data() + "/services-journal.txt cannot be written: Permission denied",
             "host: notifications: the journal " + data() +
                 "/notifications-journal.txt cannot be written: Permission denied",
             "host: notifications: LocalNotifications.plist cannot be written (cannot create a temporary file "
             "beside " + data() + "/LocalNotifications.plist: Permission denied)",
         }) {
        EXPECT_EQ(failureLines(result.out)[line], 1) << line << "\n" << result.out;
    }
    EXPECT_EQ(contentsOf(data()), before);
}

// Screenshots into a read-only folder: each fails, and the log says so once.
TEST_F(DataDirectoryTest, ScreenshotsThatCannotBeWrittenAreLoggedOnce) {
    const std::string shots = dir / "shots";
    std::filesystem::create_directories(shots);
    ASSERT_EQ(chmod(shots.c_str(), 0555), 0);
    const apptest::ProgramResult result = apptest::runProgram(
        apptest::withFilePermissionsHeld(headless("120", {"--capture", shots, "--capture-every", "30"})),
        apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(chmod(shots.c_str(), 0755), 0);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::map<std::string, int> failures = failureLines(result.out);
    const std::string first = "host: screenshot " + shots + "/frame-000030.png failed: cannot create a temporary "
                              "file beside " + shots + "/frame-000030.png: Permission denied";
    EXPECT_EQ(failures, (std::map<std::string, int>{{first, 1}})) << result.out;
    EXPECT_TRUE(std::filesystem::is_empty(shots));
}

}  // namespace
