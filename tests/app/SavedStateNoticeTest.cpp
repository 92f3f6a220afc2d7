// A player who starts the game on a saved state it cannot read whole is told so once, on
// standard error (and in a box in a window): what was lost and why, and where the file as it
// stood is kept. A save read whole says nothing.

#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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

std::string binarySave() {
    kumo::test::BinaryPlistWriter w;
    std::vector<std::pair<kumo::test::BinaryPlistWriter::Ref, kumo::test::BinaryPlistWriter::Ref>> entries;
    apptest::addBinarySavedState(w, entries, apptest::kPostTutorialGame);
    return w.finish(w.dictionary(entries));
}

// The rest of the log line that starts with `start`; empty when there is none.
std::string logged(const std::string& log, const std::string& start) {
    const size_t at = log.find(start);
    if (at == std::string::npos) {
        return "";
    }
    const size_t from = at + start.size();
    return log.substr(from, log.find('\n', from) - from);
}

// What the program itself says on standard error, a line at a time: the sound libraries say
// things there of their own on a machine without a sound card.
std::vector<std::string> programLines(const std::string& err) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < err.size();) {
        const size_t end = std::min(err.find('\n', at), err.size());
        if (err.compare(at, 11, "kumo-cats: ") == 0) {
            lines.push_back(err.substr(at, end - at));
        }
        at = end + 1;
    }
    return lines;
}

class SavedStateNoticeTest : public testing::Test {
protected:
    // The program run headless for a short while on a saved state of these bytes.
    ProgramResult runOn(const std::string& bytes) {
        std::filesystem::create_directories(data);
        apptest::writeFile(file, bytes);
        return apptest::runProgram(
            {kProgram, "--headless", "--frames", "30", "--start-time", kStartText, "--seed", "1", "--data", data},
            apptest::environmentWithout({}), dir.path());
    }

    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    const std::string file = data + "/Defaults.plist";
};

TEST_F(SavedStateNoticeTest, AnUnreadableSaveIsToldOnceWithItsReasonAndWhereItIsKept) {
    const std::string save = xmlSave();
    const std::string cut = save.substr(0, save.find("</plist>"));
    const ProgramResult result = runOn(cut);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    // The log line stays, and the player hears the reason it gives.
    const std::string reason = logged(result.out, "host: defaults start empty: " + file + ": ");
    ASSERT_NE(reason.rfind("line ", 0), std::string::npos) << result.out;
    const std::string kept = file + ".unreadable-" + kStamp;
    EXPECT_NE(result.out.find("host: defaults keep the unreadable file as " + kept), std::string::npos) << result.out;
    EXPECT_EQ(programLines(result.err),
              std::vector<std::string>{"kumo-cats: the saved game could not be read (" + reason +
                                       "); a new game starts, and the old file is kept as it was, nothing in it "
                                       "changed, as " + kept})
        << result.err;
    EXPECT_EQ(apptest::readFile(kept), cut);
}

TEST_F(SavedStateNoticeTest, ASaveReadInPartIsToldOnceWithTheCountTheFirstReasonAndTheCopy) {
    const std::string save = damagedSave();
    const ProgramResult result = runOn(save);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string first = logged(result.out, "host: defaults leave out an entry they cannot read: ");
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

TEST_F(SavedStateNoticeTest, ASaveReadWholeSaysNothing) {
    for (const std::string& save : {xmlSave(), binarySave()}) {
        const ProgramResult result = runOn(save);
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(programLines(result.err), std::vector<std::string>{}) << result.err;
    }
}

TEST_F(SavedStateNoticeTest, AFirstRunSaysNothing) {
    const ProgramResult result = apptest::runProgram(
        {kProgram, "--headless", "--frames", "30", "--start-time", kStartText, "--seed", "1", "--data", data},
        apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(programLines(result.err), std::vector<std::string>{}) << result.err;
}

}  // namespace
