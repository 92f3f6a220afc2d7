// Saved states read to the brim of what a read keeps, in either form: the game plays, saves
// what it sets from its first seconds on, keeps its own state in the save, and keeps the
// file as it was in one copy beside the save, however many launches follow.

#include "ProgramRunner.h"
#include "SavedState.h"
#include "Classes/rules/SaveKeys.h"
#include "support/BinaryPlistWriter.h"
#include "support/CostlySaves.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Ref = kumo::test::BinaryPlistWriter::Ref;
using kumo::test::repeated;

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr const char* kStartText = "1715340615";  // 11:30:15 UTC
const std::map<std::string, std::string>& kGame = apptest::kPostTutorialGame;

constexpr size_t kMaxValues = 250'000;
constexpr size_t kMaxTextBytes = 24u << 20;
// The game's values: the top dictionary, and a key and a value for each entry.
const size_t kGameValues = 1 + 2 * kGame.size();

// The game's text: its keys, and its strings without their quotes.
size_t gameText() {
    size_t bytes = 0;
    for (const auto& [key, value] : kGame) {
        bytes += key.size() + (value.front() == '"' ? value.size() - 2 : 0);
    }
    return bytes;
}

// The game as XML with one more entry first.
std::string xmlWith(const std::string& entry) {
    std::string text = apptest::savedStateText(kGame);
    return text.insert(text.find("<dict>\n") + 7, entry);
}

std::string binaryWith(const std::function<void(kumo::test::BinaryPlistWriter&, kumo::test::PlistEntries&)>& add) {
    kumo::test::BinaryPlistWriter w;
    kumo::test::PlistEntries entries;
    add(w, entries);
    apptest::addBinarySavedState(w, entries, kGame);
    return w.finish(w.dictionary(entries));
}

// An array that takes the read to exactly the limit of values: its key, itself, its items.
const size_t kFillerItems = kMaxValues - kGameValues - 2;

// Small entries whose keys sort before the game's, to exactly the limit of values: the first
// an array of one (3 values), the others a boolean each (2).
std::string smallEntriesBeforeTheGame() {
    std::string entries = "\t<key>a000000</key>\n\t<array><true/></array>\n";
    const size_t count = (kMaxValues - kGameValues - 3) / 2;
    entries.reserve(entries.size() * (count + 1));
    for (size_t i = 1; i <= count; ++i) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "\t<key>a%06zu</key>\n\t<true/>\n", i);
        entries += entry;
    }
    return xmlWith(entries);
}

struct BrimSave {
    const char* name;
    std::function<std::string()> bytes;
    int launches;
    bool keepsTheGame;  // the read keeps the game beside what fills it
};

void PrintTo(const BrimSave& save, std::ostream* out) { *out << save.name; }

class SaveAtTheLimitsTest : public ::testing::TestWithParam<BrimSave> {};

TEST_P(SaveAtTheLimitsTest, TheSessionIsSavedAndTheFileKeptOnce) {
    const BrimSave& save = GetParam();
    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    const std::string file = data + "/Defaults.plist";
    const std::string bytes = save.bytes();
    apptest::writeFile(file, bytes);

    for (int launch = 1; launch <= save.launches; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        const apptest::ProgramResult result = apptest::runProgram(
            {kProgram, "--headless", "--frames", "240", "--start-time", kStartText, "--seed", "1", "--data", data},
            apptest::environmentWithout({}), dir.path());
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.out.find("defaults not saved"), std::string::npos) << result.out.substr(0, 4000);
        const auto saved = apptest::readSavedState(file);
        ASSERT_EQ(saved.count("did_finish_launching"), 1u) << "the session's keys are not saved";
        EXPECT_EQ(saved.at("did_finish_launching"), "true");
        if (save.keepsTheGame) {
            for (const std::string& key : apptest::kSteadyGameKeys) {
                ASSERT_EQ(saved.count(key), 1u) << key << " is not saved";
                EXPECT_EQ(saved.at(key), kGame.at(key)) << key;
            }
            ASSERT_EQ(saved.count("current_count"), 1u) << "current_count is not saved";
            EXPECT_GE(std::stod(saved.at("current_count")), 1000.0);
        }
    }
    std::vector<std::string> copies;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        if (entry.path().filename().string().rfind("Defaults.plist.", 0) == 0) {
            copies.push_back(entry.path().string());
        }
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(apptest::readFile(copies[0]) == bytes) << "the copy is not the file as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Saves, SaveAtTheLimitsTest,
    testing::Values(
        BrimSave{"ValuesXml", [] { return xmlWith("\t<key>aa_fill</key>\n\t<array>" +
                                                   repeated("<true/>", kFillerItems) + "</array>\n"); },
                 1, true},
        BrimSave{"ValuesBinary",
                 [] {
                     return binaryWith([](kumo::test::BinaryPlistWriter& w, kumo::test::PlistEntries& entries) {
                         entries.emplace_back(w.ascii("aa_fill"), w.arrayOfOne(w.boolean(true), kFillerItems));
                     });
                 },
                 1, true},
        BrimSave{"TextXml",
                 [] {
                     return xmlWith("\t<key>aa_fill</key>\n\t<string>" +
                                    std::string(kMaxTextBytes - gameText() - 7, 'x') + "</string>\n");
                 },
                 1, true},
        // An 83 KB file: one small array of two used 83,326 times, 249,999 values in all.
        BrimSave{"SharedSmallArray",
                 [] {
                     return binaryWith([](kumo::test::BinaryPlistWriter& w, kumo::test::PlistEntries& entries) {
                         const Ref small = w.array({w.integer(1), w.boolean(true)});
                         entries.emplace_back(w.ascii("aa_shared"),
                                              w.arrayOfOne(small, (kMaxValues - 1 - kGameValues - 2) / 3));
                     });
                 },
                 1, true},
        // 125,000 small entries ahead of the game's: the read keeps them to the brim and
        // leaves out the game, which stays in the copy; three launches save and keep one.
        BrimSave{"ManySmallEntriesAhead",
                 [] {
                     return binaryWith([](kumo::test::BinaryPlistWriter& w, kumo::test::PlistEntries& entries) {
                         const Ref yes = w.boolean(true);
                         for (int i = 0; i < 125'000; ++i) {
                             char key[16];
                             std::snprintf(key, sizeof key, "aa%07d", i);
                             entries.emplace_back(w.ascii(key), yes);
                         }
                     });
                 },
                 3, false},
        // 124,990 small entries whose keys sort before the game's: the game saves before it
        // reads its state, and the room that first save makes leaves out the game's entries,
        // which the game reads after all and saves again.
        BrimSave{"SmallEntriesBeforeTheGame", smallEntriesBeforeTheGame, 2, true}),
    [](const testing::TestParamInfo<BrimSave>& info) { return std::string(info.param.name); });

// The game's post-tutorial save (90 keys, less the one every launch sets) filled to the brim
// of what a read keeps with small entries whose keys sort before most of the game's. The
// game saves before its screens read their keys, and a short run reads few of them (no
// raid, no item, no record screen): every key of the game stays in the save all the same,
// launch after launch, for it tells the store its keys are in use before its first save;
// the room comes from the entries it does not know.
TEST(SaveAtTheLimitsGameKeysTest, EveryKeyOfTheGameStaysInTheSave) {
    std::string game = apptest::readFile(KUMO_POST_TUTORIAL_SAVE);
    const std::map<std::string, std::string> gameKeys = apptest::readSavedState(KUMO_POST_TUTORIAL_SAVE);
    ASSERT_EQ(gameKeys.size(), 90u);
    // Without the key every launch sets, so that the first launch has to make room for it.
    const std::string launched = "\t<key>did_finish_launching</key>\n\t<true/>\n";
    ASSERT_NE(game.find(launched), std::string::npos);
    game.erase(game.find(launched), launched.size());
    const size_t gameValues = 1 + 2 * (gameKeys.size() - 1);
    std::string entries = "\t<key>a000000</key>\n\t<array><true/></array>\n";
    for (size_t i = 1; i <= (kMaxValues - gameValues - 3) / 2; ++i) {
        char entry[48];
        std::snprintf(entry, sizeof entry, "\t<key>a%06zu</key>\n\t<true/>\n", i);
        entries += entry;
    }
    std::string bytes = game;
    bytes.insert(bytes.find("<dict>\n") + 7, entries);

    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    const std::string file = data + "/Defaults.plist";
    apptest::writeFile(file, bytes);
    // What a short run leaves as it was, among them what the screens it shows never read.
    const std::vector<std::string> steady = {"class01_item",   "defense_max",      "raid_count",
                                             "tap_count",      "tap_fecundity_count", "raid_datetime_01",
                                             "beat_off_pattern_01", "raid_class_item_01", "game_start_time",
                                             "tutorial_end",   "class12_item",     "status_flag"};
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        const apptest::ProgramResult result = apptest::runProgram(
            {kProgram, "--headless", "--frames", "240", "--start-time", kStartText, "--seed", "1", "--data", data},
            apptest::environmentWithout({}), dir.path());
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        if (launch == 1) {
            EXPECT_NE(result.out.find("to make room for this session's values"), std::string::npos)
                << "the brim makes no room\n" << result.out.substr(0, 4000);
        }
        const auto saved = apptest::readSavedState(file);
        std::vector<std::string> missing;
        for (const auto& [key, value] : gameKeys) {
            if (saved.count(key) == 0) {
                missing.push_back(key);
            }
        }
        EXPECT_TRUE(missing.empty()) << missing.size() << " of the game's keys are not saved, such as "
                                     << missing.front();
        for (const std::string& key : steady) {
            EXPECT_EQ(saved.count(key) != 0 ? saved.at(key) : "(none)", gameKeys.at(key)) << key;
        }
        for (const auto& [key, value] : saved) {
            if (!SaveKeys::isGameKey(key)) {
                EXPECT_EQ(key.front(), 'a') << key << " is saved but is no key of the game's";
            }
        }
    }
}

}  // namespace
