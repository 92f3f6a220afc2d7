// A player who starts the game on a saved state it cannot read whole is told so once, on
// standard error (and in a box in a window): what was lost and why, and where the file as it
// stood is kept; a run that ends before its launch finished tells of a file it moved aside,
// a run asked to end by a signal right after the load too. What is told is one line whatever
// the save's keys hold. A save read whole says nothing.

#include "ProgramRunner.h"
#include "SavedState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using apptest::loggedAfter;
using apptest::programLines;
using apptest::ProgramResult;

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr const char* kStartText = "1715340615";  // 11:30:15 UTC
constexpr const char* kStamp = "20240510T113015Z";

std::string xmlSave() { return apptest::savedStateText(apptest::kPostTutorialGame); }

// Two entries whose values cannot be read, and a stray character between two others.
std::string damagedSave() {
    std::string text = xmlSave();
    text.insert(text.find("<dict>") + 6,
                "\n\t<key>boost_time</key>\n\t<integer>99999999999999999999999</integer>"
                "\n\t<key>boost_rate</key>\n\t<real>1e400</real>");
    text.insert(text.find("\t<key>class01_count"), "x");
    return text;
}

// A display no X server serves: far past the numbers the window tests' servers take.
std::string displayWithoutAServer() {
    int number = 7000;
    while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
        ++number;
    }
    return ":" + std::to_string(number);
}

// The program's lines that speak of the saved game.
std::vector<std::string> savedGameLines(const std::string& err) {
    std::vector<std::string> lines;
    std::ranges::copy_if(programLines(err), std::back_inserter(lines),
                         [](const std::string& line) { return line.find("saved game") != std::string::npos; });
    return lines;
}

class SavedStateNoticeTest : public testing::Test {
protected:
    // The program run headless for a short while on a saved state of these bytes.
    ProgramResult runOn(const std::string& bytes) {
        std::filesystem::create_directories(data);
        apptest::writeFile(file, bytes);
        return run();
    }
    // The same on whatever stands in the data directory.
    ProgramResult run() {
        return apptest::runProgram(
            {kProgram, "--headless", "--frames", "30", "--start-time", kStartText, "--seed", "1", "--data", data},
            apptest::environmentWithout({}), dir.path());
    }

    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    const std::string file = data + "/Defaults.plist";
};

TEST_F(SavedStateNoticeTest, ASaveReadInPartIsToldOnceWithTheCountTheFirstReasonAndTheCopy) {
    const std::string save = damagedSave();
    const ProgramResult result = runOn(save);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string first = loggedAfter(result.out, "host: defaults leave out an entry they cannot read: ");
    ASSERT_FALSE(first.empty()) << result.out;
    const std::string kept = file + ".damaged-" + kStamp;
    const std::vector<std::string> lines = programLines(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(lines[0].rfind("kumo-cats: the saved game was read in part: ", 0), 0u) << lines[0];
    for (const std::string& part :
         {std::string("3 entries or spots could not be read and were left out"), "(the first: " + first + ")",
          std::string("the game goes on with the rest")}) {
        EXPECT_NE(lines[0].find(part), std::string::npos) << "missing \"" << part << "\" in: " << lines[0];
    }
    EXPECT_TRUE(lines[0].ends_with("kept as it was, nothing in it changed, as " + kept)) << lines[0];
    // The launch's first save made the copy before it was told.
    EXPECT_EQ(apptest::readFile(kept), save);
    EXPECT_EQ(apptest::readSavedState(file).at("tutorial_end"), "true");
}

// `make run` where DISPLAY names a display that cannot be used: the run for a window ends at
// once, and a headless run follows on the same data. The first moved the unreadable save
// aside and tells of it; the second finds no save and says nothing.
TEST_F(SavedStateNoticeTest, AnUnreadableSaveIsToldOnceWhenTheWindowRunCannotOpenOneAndAHeadlessRunFollows) {
    const std::string save = "this is no saved game\n";
    std::filesystem::create_directories(data);
    apptest::writeFile(file, save);
    std::vector<std::string> environment = apptest::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"});
    environment.push_back("DISPLAY=" + displayWithoutAServer());
    const ProgramResult window = apptest::runProgram({kProgram, "--frames", "30", "--clock", "virtual", "--start-time",
                                                      kStartText, "--seed", "1", "--data", data},
                                                     environment, dir.path());
    ASSERT_EQ(window.status, 1) << window.out << window.err;
    ASSERT_NE(window.err.find("kumo-cats: cannot open a window: "), std::string::npos) << window.err;
    const ProgramResult headless = run();
    ASSERT_EQ(headless.status, 0) << headless.out << headless.err;

    const std::string kept = file + ".unreadable-" + kStamp;
    const std::vector<std::string> told = savedGameLines(window.err);
    ASSERT_EQ(told.size(), 1u) << window.err;
    EXPECT_EQ(told[0].rfind("kumo-cats: the saved game could not be read (", 0), 0u) << told[0];
    EXPECT_TRUE(told[0].ends_with("kept as it was, nothing in it changed, as " + kept)) << told[0];
    EXPECT_EQ(programLines(headless.err), std::vector<std::string>{}) << headless.err;
    EXPECT_EQ(apptest::readFile(kept), save);
}

// How many times `part` stands in `text`.
size_t timesIn(const std::string& text, const std::string& part) {
    size_t times = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++times;
    }
    return times;
}

// The files kept beside the save in `data` as `kind`.
std::vector<std::string> copiesKeptAs(const std::string& data, const std::string& kind) {
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (entry.path().filename().string().starts_with("Defaults.plist." + kind + "-")) {
            copies.push_back(entry.path().string());
        }
    }
    return copies;
}

struct EarlySignalCase {
    const char* name;
    bool window;  // under Xvfb, else headless
};

class EarlySignalTest : public SavedStateNoticeTest, public testing::WithParamInterface<EarlySignalCase> {};

// A SIGTERM right after the load moved an unreadable save aside, before the window opens or
// the run has a handler of its own (the program sends it itself then, as the tests ask): the
// run ends through its quitting path, long before its last frame, and tells once.
TEST_P(EarlySignalTest, ASignalRightAfterTheLoadEndsTheRunWhichTellsOnce) {
    if (GetParam().window && !apptest::haveXvfb()) {
        GTEST_SKIP() << "Xvfb or xauth is not installed";
    }
    const std::string save = "this is no saved game\n";
    std::filesystem::create_directories(data);
    apptest::writeFile(file, save);
    // Ten minutes of frames on the real clock: only the signal ends the run in time.
    std::vector<std::string> argv = {kProgram, "--clock", "real", "--frames", "36000", "--seed", "1", "--data", data};
    if (GetParam().window) {
        argv = apptest::onXvfb("-screen 0 1920x1080x24", argv);
    } else {
        argv.push_back("--headless");
    }
    std::vector<std::string> environment = apptest::environmentWithout({"KUMO_TEST_TERM_AFTER_LOAD"});
    environment.push_back("KUMO_TEST_TERM_AFTER_LOAD=1");
    const ProgramResult result = apptest::runProgram(argv, environment, dir.path(), std::chrono::seconds(300));
    ASSERT_EQ(result.status, 0) << "ended by the signal's default action?\n" << result.out << result.err;
    EXPECT_NE(result.out.find("host: the program ends: SIGTERM asked it to"), std::string::npos) << result.out;

    const std::vector<std::string> kept = copiesKeptAs(data, "unreadable");
    ASSERT_EQ(kept.size(), 1u) << result.out;
    EXPECT_EQ(apptest::readFile(kept[0]), save);
    const std::vector<std::string> told = savedGameLines(result.err);
    ASSERT_EQ(told.size(), 1u) << result.err;
    EXPECT_EQ(told[0].rfind("kumo-cats: the saved game could not be read (", 0), 0u) << told[0];
    EXPECT_TRUE(told[0].ends_with("kept as it was, nothing in it changed, as " + kept[0])) << told[0];
    EXPECT_EQ(timesIn(result.err, ".unreadable-"), 1u) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Runs, EarlySignalTest,
                         testing::Values(EarlySignalCase{"Headless", false}, EarlySignalCase{"Window", true}),
                         [](const testing::TestParamInfo<EarlySignalCase>& info) {
                             return std::string(info.param.name);
                         });

struct LineBreakCase {
    const char* name;
    std::string entries;  // put first in the save's dictionary
    std::string shownKey;  // as the log and the notice show it
};

class KeyWithALineBreakTest : public SavedStateNoticeTest, public testing::WithParamInterface<LineBreakCase> {};

// A key left out whose text holds a line break: the notice is still one line, the log's line
// too, and neither lets the file start a line of its own.
TEST_P(KeyWithALineBreakTest, TheNoticeAndTheLogShowItWithinOneLine) {
    std::string save = xmlSave();
    save.insert(save.find("<dict>") + 6, GetParam().entries);
    const ProgramResult result = runOn(save);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string shown = "key \"" + GetParam().shownKey + "\": ";
    const std::vector<std::string> lines = programLines(result.err);
    ASSERT_EQ(lines.size(), 1u) << result.err;
    EXPECT_EQ(lines[0].rfind("kumo-cats: the saved game was read in part: 1 entry or spot could not be read and "
                             "was left out (" + shown, 0),
              0u)
        << lines[0];
    EXPECT_TRUE(lines[0].ends_with("kept as it was, nothing in it changed, as " + file + ".damaged-" + kStamp))
        << lines[0];
    EXPECT_EQ(loggedAfter(result.out, "host: defaults leave out an entry they cannot read: ").rfind(shown, 0), 0u)
        << result.out;
    for (const std::string& output : {result.err, result.out}) {
        EXPECT_EQ(output.find("\nSECOND-LINE"), std::string::npos) << "a line of the file's own:\n" << output;
        EXPECT_EQ(output.find("\rSECOND-LINE"), std::string::npos) << "a line of the file's own:\n" << output;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyWithALineBreakTest,
    testing::Values(
        // Typed twice with two values: one of them is left out.
        LineBreakCase{"TypedTwice",
                      "\n\t<key>zz\nSECOND-LINE</key>\n\t<integer>1</integer>"
                      "\n\t<key>zz\nSECOND-LINE</key>\n\t<integer>2</integer>",
                      "zz\\nSECOND-LINE"},
        LineBreakCase{"ValueThatCannotBeRead", "\n\t<key>zz&#13;\nSECOND-LINE</key>\n\t<integer>2x</integer>",
                      "zz\\r\\nSECOND-LINE"}),
    [](const testing::TestParamInfo<LineBreakCase>& info) { return std::string(info.param.name); });

// (An unreadable save, one read in part by a single entry and the binary form read whole are
// told of, or not, in the damaged-save tests, on the same runs.)
TEST_F(SavedStateNoticeTest, ASaveReadWholeSaysNothing) {
    const ProgramResult result = runOn(xmlSave());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(programLines(result.err), std::vector<std::string>{}) << result.err;
}

TEST_F(SavedStateNoticeTest, AFirstRunSaysNothing) {
    const ProgramResult result = run();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(programLines(result.err), std::vector<std::string>{}) << result.err;
}

}  // namespace
