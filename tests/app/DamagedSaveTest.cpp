// Saved states a player may bring: damaged, out of range or in the binary form. The program
// never throws one away: each leaves its bytes beside the new save, and whatever can be
// read keeps its game.

#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using apptest::ProgramResult;

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr const char* kStartText = "1715340615";  // 11:30:15 UTC
constexpr const char* kStamp = "20240510T113015Z";

// A game after the tutorial. The keys checked stay as they are over a short run; the
// counts change with the tick and the time away.
const std::map<std::string, std::string> kGame = {
    {"tutorial_end", "true"},       {"show_prologue", "true"},     {"class01_count", "10"},
    {"fecundity", "\"10.000000\""}, {"current_count", "\"1000\""}, {"total_count", "\"5000\""},
    {"defense_count", "3"},         {"raid_count", "2"},           {"game_start_time", "1700000000"}};
const std::vector<std::string> kSteadyKeys = {"tutorial_end", "show_prologue", "class01_count", "defense_count",
                                              "game_start_time"};

std::string xmlSave(const std::string& extraEntry = "") {
    std::string text = apptest::savedStateText(kGame);
    text.insert(text.find("<dict>") + 6, extraEntry);
    return text;
}

// The same game in the binary form, as a phone may have written it.
std::string binarySave() {
    kumo::test::BinaryPlistWriter w;
    std::vector<std::pair<kumo::test::BinaryPlistWriter::Ref, kumo::test::BinaryPlistWriter::Ref>> entries;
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
    return w.finish(w.dictionary(entries));
}

struct DamagedSave {
    const char* name;
    std::string bytes;
    const char* kind;     // the name the bytes are kept under: Defaults.plist.<kind>-<time>
    bool keepsTheGame;    // every readable key survives
};

class DamagedSaveTest : public ::testing::TestWithParam<DamagedSave> {};

TEST_P(DamagedSaveTest, LeavesItsBytesBesideTheNewSave) {
    const DamagedSave& save = GetParam();
    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    const std::string file = data + "/Defaults.plist";
    apptest::writeFile(file, save.bytes);

    const ProgramResult result = apptest::runProgram(
        {kProgram, "--headless", "--frames", "30", "--start-time", kStartText, "--seed", "1", "--data", data},
        apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string kept = file + "." + save.kind + "-" + kStamp;
    EXPECT_EQ(apptest::readFile(kept), save.bytes) << result.out;
    EXPECT_NE(result.out.find("host: defaults keep "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(" as " + kept), std::string::npos) << result.out;

    // The new save is XML the next launch reads whole.
    const auto saved = apptest::readSavedState(file);
    EXPECT_EQ(saved.at("did_finish_launching"), "true");
    if (save.keepsTheGame) {
        for (const std::string& key : kSteadyKeys) {
            EXPECT_EQ(saved.at(key), kGame.at(key).front() == '"' ? kGame.at(key).substr(1, kGame.at(key).size() - 2)
                                                                  : kGame.at(key))
                << key;
        }
        // The tick went on from the cats the save held.
        EXPECT_GE(std::stod(saved.at("current_count")), 1000.0);
        EXPECT_EQ(result.out.find("host: defaults start empty"), std::string::npos) << result.out;
    } else {
        EXPECT_NE(result.out.find("host: defaults start empty"), std::string::npos) << result.out;
        // A fresh game, before its tutorial.
        EXPECT_TRUE(saved.count("tutorial_end") == 0 || saved.at("tutorial_end") == "false");
    }
    // Nothing else is left beside it.
    int beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        beside += entry.path().filename().string().rfind("Defaults.plist.", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(beside, 1);
}

std::string cutBeforeTheEnd() {
    const std::string text = xmlSave();
    return text.substr(0, text.find("</plist>"));
}

std::string withNul() {
    std::string text = xmlSave();
    text.insert(text.find("<key>class01_count"), std::string(1, '\0'));
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Saves, DamagedSaveTest,
    ::testing::Values(
        DamagedSave{"CutBeforeTheEnd", cutBeforeTheEnd(), "unreadable", false},
        DamagedSave{"ANulByte", withNul(), "unreadable", false},
        DamagedSave{"ADamagedBinaryForm", binarySave().substr(0, 60), "unreadable", false},
        DamagedSave{"AnIntegerBeyond64Bits",
                    xmlSave("\n\t<key>boost_time</key>\n\t<integer>99999999999999999999999</integer>"), "damaged",
                    true},
        DamagedSave{"ARealBeyondTheDoubleRange", xmlSave("\n\t<key>boost_rate</key>\n\t<real>1e400</real>"),
                    "damaged", true},
        DamagedSave{"TheBinaryForm", binarySave(), "binary", true}),
    [](const ::testing::TestParamInfo<DamagedSave>& info) { return std::string(info.param.name); });

}  // namespace
