// Saves that cost far more to hold than their bytes: a small array shared millions of times
// in the binary form, millions of tiny elements in XML. The program keeps the player's game,
// keeps the file aside whole, saves again as it plays, and holds no more memory than a first
// launch does and a bounded read.

#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/CostlySaves.h"
#include "support/HandMadeBinarySaves.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr const char* kStartText = "1715340615";  // 11:30:15 UTC
constexpr const char* kStamp = "20240510T113015Z";
constexpr size_t kMaxFileSize = 64u << 20;  // the largest save the program reads
constexpr long kMoreThanAFirstLaunchKiB = 400 * 1024;

const std::map<std::string, std::string>& kGame = apptest::kPostTutorialGame;

void addGame(kumo::test::BinaryPlistWriter& w, kumo::test::PlistEntries& entries) {
    apptest::addBinarySavedState(w, entries, kGame);
}

std::string gameXml() {
    const std::string whole = apptest::savedStateText(kGame);
    const size_t from = whole.find("<dict>\n") + 7;
    return whole.substr(from, whole.find("</dict>") - from);
}

std::vector<std::string> argsFor(const std::string& data) {
    return {kProgram, "--headless", "--frames", "240", "--start-time", kStartText, "--seed", "1", "--data", data};
}

// The most a first launch holds at once, in KiB.
long firstLaunchPeakKiB() {
    apptest::ScratchDirectory dir;
    const apptest::ProgramResult result =
        apptest::runProgram(argsFor(dir / "data"), apptest::environmentWithout({}), dir.path());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    return result.peakKiB;
}

// A launch over a save of `bytes` in `dir`'s data folder: it ends well, holds no more than
// a first launch (`firstLaunch` KiB) and a bounded read, and logs no failed save.
apptest::ProgramResult launchOver(const std::string& bytes, const char* name, long firstLaunch,
                                  const apptest::ScratchDirectory& dir) {
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    EXPECT_LE(bytes.size(), kMaxFileSize);
    apptest::writeFile(data + "/Defaults.plist", bytes);
    apptest::ProgramResult result = apptest::runProgram(argsFor(data), apptest::environmentWithout({}), dir.path());
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    std::printf("%-55s %6ld MB, a first launch %ld MB\n", name, result.peakKiB / 1024, firstLaunch / 1024);
    EXPECT_LE(result.peakKiB, firstLaunch + kMoreThanAFirstLaunchKiB)
        << "a first launch holds " << firstLaunch << " KiB at most";
    EXPECT_EQ(result.out.find("defaults not saved"), std::string::npos) << result.out.substr(0, 4000);
    return result;
}

// Each save beside a first launch of the same run, which is measured once.
TEST(CostlySaveTest, KeepsTheGameAndSavesAgainWithinABoundOfMemory) {
    const long firstLaunch = firstLaunchPeakKiB();
    ASSERT_GT(firstLaunch, 0);
    const struct {
        const char* name;
        std::function<std::string()> bytes;
    } saves[] = {
        {"a small array shared, 4 MB", [] { return kumo::test::sharedArraySave(4'000'000, addGame); }},
        {"a small array shared, 16 MB", [] { return kumo::test::sharedArraySave(16'000'000, addGame); }},
        {"a small array shared, 16 MiB", [] { return kumo::test::sharedArraySave(16u << 20, addGame); }},
        {"a small array shared, at the read cap", [] { return kumo::test::sharedArraySave(kMaxFileSize, addGame); }},
        {"tiny elements, at the read cap", [] { return kumo::test::manyElementsSave(kMaxFileSize, gameXml()); }},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        apptest::ScratchDirectory dir;
        const std::string file = dir / "data/Defaults.plist";
        const std::string bytes = save.bytes();
        const apptest::ProgramResult result = launchOver(bytes, save.name, firstLaunch, dir);
        ASSERT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("host: defaults leave out an entry they cannot read: key \"aa_"), std::string::npos)
            << result.out;

        // The file as it was, kept aside whole; the game, saved again without the entry.
        EXPECT_EQ(std::filesystem::file_size(file + ".damaged-" + kStamp), bytes.size());
        const auto saved = apptest::readSavedState(file);
        for (const std::string& key : apptest::kSteadyGameKeys) {
            EXPECT_EQ(saved.at(key), kGame.at(key)) << key;
        }
        EXPECT_GE(std::stod(saved.at("current_count")), 1000.0);
        EXPECT_EQ(apptest::readFile(file).find("aa_"), std::string::npos);
    }
}

// Files made to cost the readers far more than their bytes through what they hold besides
// the values (white space, CDATA beside comments, bytes that are not UTF-8, the most entries
// a read keeps beside a text, many indices of the binary form's table at one object,
// claims of items past what is there, copies of shared containers at their budgets), each
// beside a game: the program plays, saves, and holds no more than a first launch does and a
// bounded read.
TEST(CostlySaveTest, FilesMadeToGrowTheReadersBookkeepingCostABoundedRead) {
    const long firstLaunch = firstLaunchPeakKiB();
    ASSERT_GT(firstLaunch, 0);
    const std::string& head = kumo::test::kXmlSaveHead;
    const std::string tail = gameXml() + "</dict>\n</plist>\n";
    const std::string comments = kumo::test::repeated("<!---->", 260000);
    const struct {
        const char* name;
        std::function<std::string()> bytes;
        bool keepsTheGame;  // the post-tutorial game; else the hand-made files' small one
    } saves[] = {
        {"a string of spaces",
         [&] { return kumo::test::filledDocument(head + "<key>aa_junk</key><string>", " ", "</string>" + tail, kMaxFileSize); },
         true},
        {"blank CDATA beside 260,000 comments",
         [&] {
             return kumo::test::filledDocument(head + "<key>aa_junk</key><string><![CDATA[", " ",
                                               "]]></string>" + comments + tail, kMaxFileSize);
         },
         true},
        {"a string of bytes that are not UTF-8", [] { return kumo::test::notUtf8TextSave(kMaxFileSize, gameXml()); },
         true},
        {"the most entries a read keeps, beside a text",
         [] { return kumo::test::mostEntriesBesideATextSave(kMaxFileSize, gameXml()); }, true},
        {"one dictionary met through 5,000,000 indices",
         [] { return kumo::test::oneObjectThroughManyIndices(5'000'000, 1, true); }, false},
        {"95 nested arrays each claiming 250,000 items", [] { return kumo::test::nestedArraysClaimingWhatAReadKeeps(); },
         false},
        {"copies of shared containers at their budgets",
         [] { return kumo::test::copiesAtTheirBudgets(250'000, 17, 23, 1u << 20, {131'073, 65'537}); }, false},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.name);
        apptest::ScratchDirectory dir;
        const std::string file = dir / "data/Defaults.plist";
        const apptest::ProgramResult result = launchOver(save.bytes(), save.name, firstLaunch, dir);
        ASSERT_EQ(result.status, 0);
        EXPECT_NE(result.out.find("host: defaults leave out "), std::string::npos) << result.out.substr(0, 4000);
        const auto saved = apptest::readSavedState(file);
        EXPECT_EQ(saved.at("did_finish_launching"), "true");
        EXPECT_EQ(saved.at("tutorial_end"), "true");
        EXPECT_EQ(saved.at("class01_count"), "10");
        if (save.keepsTheGame) {
            EXPECT_GE(std::stod(saved.at("current_count")), 1000.0);
        }
        const std::string junk = saved.count("aa_junk") != 0 ? saved.at("aa_junk") : "";
        EXPECT_LT(junk.size(), 1024u) << "the costly entry is saved again";
    }
}

}  // namespace
