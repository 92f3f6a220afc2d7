// Saves that cost far more to hold than their bytes: a small array shared millions of times
// in the binary form, millions of tiny elements in XML. The program keeps the player's game,
// keeps the file aside whole, saves again as it plays, and holds no more memory than a first
// launch does and a bounded read.

#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/CostlySaves.h"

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

// Each save beside a first launch of the same run, which is measured once.
TEST(CostlySaveTest, KeepsTheGameAndSavesAgainWithinABoundOfMemory) {
    long firstLaunch = 0;
    {
        apptest::ScratchDirectory dir;
        const apptest::ProgramResult result =
            apptest::runProgram(argsFor(dir / "data"), apptest::environmentWithout({}), dir.path());
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        firstLaunch = result.peakKiB;
    }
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
        const std::string data = dir / "data";
        std::filesystem::create_directories(data);
        const std::string file = data + "/Defaults.plist";
        {
            const std::string bytes = save.bytes();
            ASSERT_LE(bytes.size(), kMaxFileSize);
            apptest::writeFile(file, bytes);
        }
        const uintmax_t size = std::filesystem::file_size(file);

        const apptest::ProgramResult result =
            apptest::runProgram(argsFor(data), apptest::environmentWithout({}), dir.path());
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_LE(result.peakKiB, firstLaunch + kMoreThanAFirstLaunchKiB)
            << "a first launch holds " << firstLaunch << " KiB at most";
        EXPECT_NE(result.out.find("host: defaults leave out an entry they cannot read: key \"aa_"), std::string::npos)
            << result.out;
        EXPECT_EQ(result.out.find("defaults not saved"), std::string::npos) << result.out;

        // The file as it was, kept aside whole; the game, saved again without the entry.
        const std::string kept = file + ".damaged-" + kStamp;
        EXPECT_EQ(std::filesystem::file_size(kept), size);
        const auto saved = apptest::readSavedState(file);
        for (const std::string& key : apptest::kSteadyGameKeys) {
            EXPECT_EQ(saved.at(key), kGame.at(key)) << key;
        }
        EXPECT_GE(std::stod(saved.at("current_count")), 1000.0);
        EXPECT_EQ(apptest::readFile(file).find("aa_"), std::string::npos);
    }
}

}  // namespace
