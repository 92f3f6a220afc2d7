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

// A game after the tutorial; the keys checked stay as they are over a short run.
const std::map<std::string, std::string> kGame = {
    {"tutorial_end", "true"},       {"show_prologue", "true"},     {"class01_count", "10"},
    {"fecundity", "\"10.000000\""}, {"current_count", "\"1000\""}, {"total_count", "\"5000\""},
    {"defense_count", "3"},         {"raid_count", "2"},           {"game_start_time", "1700000000"}};

void addGame(kumo::test::BinaryPlistWriter& w, kumo::test::PlistEntries& entries) {
    for (const auto& [key, value] : kGame) {
        kumo::test::BinaryPlistWriter::Ref item = 0;
        if (value == "true" || value == "false") {
            item = w.boolean(value == "true");
        } else if (value.front() == '"') {
            item = w.ascii(value.substr(1, value.size() - 2));
        } else {
            item = w.integer(std::stoll(value));
        }
        entries.emplace_back(w.ascii(key), item);
    }
}

std::string gameXml() {
    const std::string whole = apptest::savedStateText(kGame);
    const size_t from = whole.find("<dict>\n") + 7;
    return whole.substr(from, whole.find("</dict>") - from);
}

std::vector<std::string> argsFor(const std::string& data) {
    return {kProgram, "--headless", "--frames", "240", "--start-time", kStartText, "--seed", "1", "--data", data};
}

// The most memory a first launch of the same run holds, measured once.
long firstLaunchPeakKiB() {
    static const long peak = [] {
        apptest::ScratchDirectory dir;
        const apptest::ProgramResult result =
            apptest::runProgram(argsFor(dir / "data"), apptest::environmentWithout({}), dir.path());
        EXPECT_EQ(result.status, 0) << result.out << result.err;
        return result.peakKiB;
    }();
    return peak;
}

struct CostlySave {
    const char* name;
    std::function<std::string()> bytes;
};

void PrintTo(const CostlySave& c, std::ostream* out) { *out << c.name; }

class CostlySaveTest : public ::testing::TestWithParam<CostlySave> {};

TEST_P(CostlySaveTest, KeepsTheGameAndSavesAgainWithinABoundOfMemory) {
    const long firstLaunch = firstLaunchPeakKiB();
    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    const std::string file = data + "/Defaults.plist";
    {
        const std::string bytes = GetParam().bytes();
        ASSERT_LE(bytes.size(), kMaxFileSize);
        apptest::writeFile(file, bytes);
    }
    const uintmax_t size = std::filesystem::file_size(file);

    const apptest::ProgramResult result = apptest::runProgram(argsFor(data), apptest::environmentWithout({}), dir.path());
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
    for (const std::string key : {"tutorial_end", "class01_count", "defense_count", "game_start_time"}) {
        EXPECT_EQ(saved.at(key), kGame.at(key)) << key;
    }
    EXPECT_GE(std::stod(saved.at("current_count")), 1000.0);
    EXPECT_EQ(apptest::readFile(file).find("aa_"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, CostlySaveTest,
    ::testing::Values(CostlySave{"SharedArray4MB", [] { return kumo::test::sharedArraySave(4'000'000, addGame); }},
                      CostlySave{"SharedArray16MB", [] { return kumo::test::sharedArraySave(16'000'000, addGame); }},
                      CostlySave{"SharedArray16MiB", [] { return kumo::test::sharedArraySave(16u << 20, addGame); }},
                      CostlySave{"SharedArrayAtTheReadCap",
                                 [] { return kumo::test::sharedArraySave(kMaxFileSize, addGame); }},
                      CostlySave{"ManyTinyElementsAtTheReadCap",
                                 [] { return kumo::test::manyElementsSave(kMaxFileSize, gameXml()); }}),
    [](const ::testing::TestParamInfo<CostlySave>& info) { return std::string(info.param.name); });

}  // namespace
