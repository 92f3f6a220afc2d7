// Saved states a player may bring: damaged, out of range or in the binary form. The program
// never throws one away: each leaves its bytes beside the new save, and whatever can be
// read keeps its game.

#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using apptest::ProgramResult;

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr const char* kStartText = "1715340615";  // 11:30:15 UTC
constexpr const char* kStamp = "20240510T113015Z";

const std::map<std::string, std::string>& kGame = apptest::kPostTutorialGame;
const std::vector<std::string>& kSteadyKeys = apptest::kSteadyGameKeys;

std::string xmlSave(const std::string& extraEntry = "") {
    std::string text = apptest::savedStateText(kGame);
    text.insert(text.find("<dict>") + 6, extraEntry);
    return text;
}

// The same game in the binary form, as a phone may have written it.
std::string binarySave() { return apptest::binarySavedStateText(kGame); }

struct DamagedSave {
    const char* name;
    std::string bytes;
    const char* kind;     // the name the bytes are kept under: Defaults.plist.<kind>-<time>
    bool keepsTheGame;    // every readable key survives
    const char* lost = nullptr;  // the one key of the game the damage costs, if any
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
    // The player is told once of what was lost, and where the file as it stood is; of a
    // binary form read whole, nothing.
    const std::vector<std::string> told = apptest::programLines(result.err);
    if (std::string(save.kind) == "binary") {
        EXPECT_EQ(told, std::vector<std::string>{}) << result.err;
    } else if (std::string(save.kind) == "unreadable") {
        const std::string reason = apptest::loggedAfter(result.out, "host: defaults start empty: " + file + ": ");
        ASSERT_FALSE(reason.empty()) << result.out;
        EXPECT_EQ(told, std::vector<std::string>{"kumo-cats: the saved game could not be read (" + reason +
                                                 "); a new game starts, and the old file is kept as it was, "
                                                 "nothing in it changed, as " + kept})
            << result.err;
    } else {
        ASSERT_EQ(told.size(), 1u) << result.err;
        EXPECT_EQ(told[0].rfind("kumo-cats: the saved game was read in part: 1 entry or spot could not be read", 0),
                  0u)
            << told[0];
        EXPECT_TRUE(told[0].ends_with("kept as it was, nothing in it changed, as " + kept)) << told[0];
    }

    // The new save is XML the next launch reads whole.
    const auto saved = apptest::readSavedState(file);
    EXPECT_EQ(saved.at("did_finish_launching"), "true");
    if (save.keepsTheGame) {
        for (const std::string& key : kSteadyKeys) {
            if (save.lost != nullptr && key == save.lost) {
                continue;
            }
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

// Cut short before its first entry is whole: nothing came before the break.
std::string cutInsideTheFirstEntry() {
    const std::string text = xmlSave();
    return text.substr(0, text.find("</key>"));
}

std::string withNul() {
    std::string text = xmlSave();
    text.insert(text.find("<key>class01_count"), std::string(1, '\0'));
    return text;
}

// The game behind an entity whose text holds a decoy: a reader that ended the declaration at
// its first '>' read the second <dict/> as the whole save, and the game started anew over it.
std::string withADecoy() {
    std::string text = xmlSave();
    return text.insert(text.find("<plist"), "<!DOCTYPE plist [<!ENTITY note \"<dict/><dict/>\">]>\n");
}

INSTANTIATE_TEST_SUITE_P(
    Saves, DamagedSaveTest,
    ::testing::Values(
        DamagedSave{"CutInsideTheFirstEntry", cutInsideTheFirstEntry(), "unreadable", false},
        // The line that holds it holds no entry the read can prove: that entry is lost.
        DamagedSave{"ANulByte", withNul(), "damaged", true, "class01_count"},
        DamagedSave{"ADamagedBinaryForm", binarySave().substr(0, 60), "unreadable", false},
        DamagedSave{"AnEntityDeclaredAsADecoy", withADecoy(), "unreadable", false},
        DamagedSave{"AnIntegerBeyond64Bits",
                    xmlSave("\n\t<key>boost_time</key>\n\t<integer>99999999999999999999999</integer>"), "damaged",
                    true},
        DamagedSave{"ARealBeyondTheDoubleRange", xmlSave("\n\t<key>boost_rate</key>\n\t<real>1e400</real>"),
                    "damaged", true},
        DamagedSave{"TheBinaryForm", binarySave(), "binary", true}),
    [](const ::testing::TestParamInfo<DamagedSave>& info) { return std::string(info.param.name); });

// The game's own save, as the tutorial leaves it, edited by hand as players of the genre do:
// one line typed, deleted, doubled or misspelt in its dictionary. Each edit costs the entry
// it touches, or only the spot it made; a key left with nothing where its value belongs costs
// the entry after it too, whose value may be the key's. The game reads every other key and
// plays on from it, and keeps the file as it stood aside as damaged, not as unreadable.
struct HandEdit {
    const char* name;
    // Edits the save's text.
    std::string (*edit)(const std::string& save);
    std::vector<std::string> lost;  // the keys of the game the edit costs
    size_t told;                    // how many entries or spots the player is told were left out
    const char* logged;             // what the log says of it
};

// The line of the save that holds `text` (its first), with its line end.
size_t lineStart(const std::string& save, const std::string& text) {
    const size_t at = save.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return save.rfind('\n', at) + 1;
}
size_t lineLength(const std::string& save, size_t start) { return save.find('\n', start) + 1 - start; }
// The value line after the key line that holds `key`.
size_t valueLineOf(const std::string& save, const std::string& key) {
    const size_t keyLine = lineStart(save, "<key>" + key + "</key>");
    return keyLine + lineLength(save, keyLine);
}
std::string replaced(std::string save, const std::string& from, const std::string& to) {
    const size_t at = save.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return save.replace(at, from.size(), to);
}

const HandEdit kHandEdits[] = {
    {"OneCharacterTypedBeforeAKey",
     [](const std::string& s) { return std::string(s).insert(s.find("<key>", s.find("<key>") + 1), "x"); }, {}, 1,
     "what they cannot read: line 7: skipped the text \"x\" between the entries of a <dict>"},
    {"AnIntegerTagMisspelt",
     [](const std::string& s) {
         return replaced(s, "<key>beat_off_count</key>\n\t<integer>1</integer>",
                         "<key>beat_off_count</key>\n\t<integr>1</integr>");
     },
     {"beat_off_count"}, 1,
     "an entry they cannot read: key \"beat_off_count\": line 32: <integr>, an element no property list has, where "
     "its value belongs"},
    {"AnIntegerTagInCapitals",
     [](const std::string& s) {
         return replaced(s, "<key>raid_class_item_01</key>\n\t<integer>1</integer>",
                         "<key>raid_class_item_01</key>\n\t<Integer>1</Integer>");
     },
     {"raid_class_item_01"}, 1, "key \"raid_class_item_01\": line 152: <Integer>"},
    {"AStringTagMisspelt",
     [](const std::string& s) {
         return replaced(s, "<string>05/10 11:30</string>", "<strin>05/10 11:30</strin>");
     },
     {"raid_datetime_01"}, 1, "key \"raid_datetime_01\": line 156: <strin>"},
    {"AKeyLineDeleted",
     [](const std::string& s) {
         const size_t line = lineStart(s, "<key>defense_max</key>");
         return std::string(s).erase(line, lineLength(s, line));
     },
     {"defense_count", "defense_max"}, 2,
     "key \"defense_count\": line 111: <integer>, a second value, where a <key> belongs: neither is kept; lines 109 "
     "to 111 are left out"},
    {"AValueLineDeleted",
     [](const std::string& s) {
         const size_t line = valueLineOf(s, "banner_height");
         return std::string(s).erase(line, lineLength(s, line));
     },
     // The entry after may hold the lost value; the one after the game's only cat would
     // change what the game works out from it, so the edit stands before another.
     {"banner_height", "beat_off_count"}, 2,
     "key \"banner_height\": line 30: no value before the next entry's line"},
    {"AValueLineTypedTwice",
     [](const std::string& s) {
         const size_t line = valueLineOf(s, "item_boost_time1");
         return std::string(s).insert(line, s.substr(line, lineLength(s, line)));
     },
     {}, 1, "line 147: skipped <integer>, the value of the key \"item_boost_time1\" typed twice"},
    {"AKeyWithNoValueBetweenEntries",
     [](const std::string& s) { return std::string(s).insert(lineStart(s, "<key>banner_height"), "\t<key>orphan</key>\n"); },
     {"banner_height"}, 2, "key \"orphan\": line 30: no value before the next entry's line"},
    {"AKeyWithNoValueLastInTheDictionary",
     [](const std::string& s) { return std::string(s).insert(lineStart(s, "</dict>"), "\t<key>orphan</key>\n"); },
     {}, 1, "key \"orphan\": line 186: no value before the next entry's line"},
    {"ANoteTypedBetweenEntries",
     [](const std::string& s) {
         return std::string(s).insert(lineStart(s, "<key>tutorial_end"), "\tnote <string>mine</string>\n");
     },
     {"total_count"}, 2,
     "key \"total_count\": line 183: the text \"note\" and <string>, a second value, where a <key> belongs: "
     "neither is kept"},
};

class HandEditedSaveTest : public ::testing::TestWithParam<HandEdit> {};

// The short run over a save as it stands, in the data directory `data`: what it printed
// and what it saved.
struct ShortRun {
    ProgramResult result;
    std::map<std::string, std::string> saved;
};
ShortRun shortRunOver(const std::string& save, const std::string& data, const std::string& folder) {
    std::filesystem::create_directories(data);
    apptest::writeFile(data + "/Defaults.plist", save);
    ProgramResult result = apptest::runProgram(
        {kProgram, "--headless", "--frames", "30", "--start-time", kStartText, "--seed", "1", "--data", data},
        apptest::environmentWithout({}), folder);
    return {std::move(result), apptest::readSavedState(data + "/Defaults.plist")};
}

TEST_P(HandEditedSaveTest, CostsOnlyTheEntryOrTheSpotItTouches) {
    const HandEdit& edit = GetParam();
    const std::string original = apptest::readFile(KUMO_POST_TUTORIAL_SAVE);
    const std::string edited = edit.edit(original);
    ASSERT_NE(edited, original);
    const std::map<std::string, std::string> game = apptest::readSavedState(KUMO_POST_TUTORIAL_SAVE);
    ASSERT_EQ(game.size(), 90u);

    apptest::ScratchDirectory dir;
    // The same run over the save as it was: what the game itself makes of each key in it.
    const ShortRun unedited = shortRunOver(original, dir / "unedited", dir.path());
    ASSERT_EQ(unedited.result.status, 0) << unedited.result.out << unedited.result.err;
    ASSERT_EQ(unedited.saved.size(), 90u);
    const std::string file = dir / "data/Defaults.plist";
    const ShortRun run = shortRunOver(edited, dir / "data", dir.path());
    const ProgramResult& result = run.result;
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    EXPECT_EQ(result.out.find("host: defaults start empty"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("host: defaults leave out "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(edit.logged), std::string::npos) << result.out;
    // The player is told once how many entries and spots were left out.
    const std::vector<std::string> told = apptest::programLines(result.err);
    ASSERT_EQ(told.size(), 1u) << result.err;
    EXPECT_EQ(told[0].rfind("kumo-cats: the saved game was read in part: " + std::to_string(edit.told) +
                                (edit.told == 1 ? " entry or spot could" : " entries or spots could"),
                            0),
              0u)
        << told[0];
    const std::string kept = file + ".damaged-" + kStamp;
    EXPECT_EQ(apptest::readFile(kept), edited) << result.out;
    EXPECT_FALSE(std::filesystem::exists(file + ".unreadable-" + kStamp));

    // Every other key of the game is in the next save with the value the same run over the
    // save as it was gives it; what the short run leaves as it was reads as it was, the game
    // after its tutorial, which a new game would not be.
    const auto& saved = run.saved;
    const auto lost = [&edit](const std::string& key) {
        return std::find(edit.lost.begin(), edit.lost.end(), key) != edit.lost.end();
    };
    size_t keptKeys = 0;
    for (const auto& [key, value] : game) {
        if (lost(key)) {
            EXPECT_TRUE(saved.count(key) == 0 || saved.at(key) != value) << key << " was lost";
            continue;
        }
        keptKeys += saved.count(key);
        ASSERT_EQ(saved.count(key), 1u) << key;
        EXPECT_EQ(saved.at(key), unedited.saved.at(key)) << key;
    }
    EXPECT_EQ(keptKeys, 90u - edit.lost.size());
    for (const char* key : {"20", "22", "tutorial_end", "class01_item", "class01_count", "beat_off_count",
                            "beat_off_pattern_01", "defense_max", "raid_class_item_01", "raid_datetime_01",
                            "highest_count", "item_boost_time1", "status_flag"}) {
        if (lost(key)) {
            continue;
        }
        ASSERT_EQ(saved.count(key), 1u) << key;
        EXPECT_EQ(saved.at(key), game.at(key)) << key;
    }
    EXPECT_EQ(saved.count("orphan"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Edits, HandEditedSaveTest, ::testing::ValuesIn(kHandEdits),
                         [](const ::testing::TestParamInfo<HandEdit>& info) { return std::string(info.param.name); });

// The game's own save broken by a hand edit: its XML, a line of its layout typed twice,
// deleted, swapped or moved, a comment or a CDATA section left open, a part of it indented
// anew, a value typed beside its dictionary. The save keeps only what its lines prove: every
// entry the edit does not touch keeps its own value, no key gets another's, and what holds no
// entry costs nothing. A save with no lines to go by (with no indentation, on one line) keeps
// every key before its break. The file is kept aside as damaged where the edit cost anything,
// never as unreadable, and the player is told once how much and where; an edit that costs
// nothing is read past, told nowhere and kept nowhere.
struct BrokenSave {
    const char* name;
    std::string (*edit)(const std::string& save);
    std::vector<std::string> lost;  // the keys of the game the edit costs
    const char* lostFrom;  // and every key of the game from this one on, where the rest is lost
    bool restFromABreak;   // told as the rest from where the XML breaks, a save with no layout
    size_t told;           // how many entries or spots the player is told were left out; 0: nothing
    const char* logged;    // what the log says of it (if anything); where told, the player too
    // Keys the edit typed that the next save holds, read where the layout places them.
    std::vector<std::string> typedAndKept = {};
};

std::string typedAfterTheLast(const std::string& s, const std::string& what) {
    return std::string(s).insert(s.rfind("</dict>") + 8, what);
}
std::string lineDeleted(const std::string& s, const std::string& text) {
    const size_t line = lineStart(s, text);
    return std::string(s).erase(line, lineLength(s, line));
}
std::string lineTypedTwice(const std::string& s, const std::string& text) {
    const size_t line = lineStart(s, text);
    return std::string(s).insert(line, s.substr(line, lineLength(s, line)));
}
// Lines typed before a top-level key halfway down the save (its 93rd line of 186).
std::string typedHalfwayDown(const std::string& s, const std::string& lines) {
    return std::string(s).insert(lineStart(s, "<key>class10_line_count</key>"), lines);
}
// The save as an editor set to indent in spaces leaves it: two for each tab.
std::string indentedInSpaces(const std::string& s) {
    std::string spaced;
    for (const char c : s) {
        spaced += c == '\t' ? std::string("  ") : std::string(1, c);
    }
    return spaced;
}
// The save with its line ends and indentation taken out, as a minifier leaves it.
std::string onOneLine(const std::string& s) {
    std::string line;
    for (const char c : s) {
        if (c != '\n' && c != '\t') {
            line += c;
        }
    }
    return line;
}
std::string withPlayLoopTagMisspelt(const std::string& s) {
    return replaced(s, "<key>play_loop_se_id</key>\n\t<integer>0</integer>",
                    "<key>play_loop_se_id</key>\n\t<integr>0</integer>");
}
std::string withAnUndeclaredEntity(const std::string& s) {
    return replaced(s, "<string>05/10 11:30</string>", "<string>05/10&nbsp;11:30</string>");
}
// A shop of the player's own whose <dict> line is gone: its key line stands at the entries'
// indentation, the rest further in, so that its inner key reads at the top level to the XML.
const char* const kShopWithNoDictLine =
    "\t<key>zz_shop</key>\n\t\t<key>defense_max</key>\n\t\t<integer>999</integer>\n\t</dict>\n";
// The save with an album of the player's own typed as its last entry (before its end tag):
// a dictionary nested in the save's.
const char* const kAlbum = "\t<key>zz_album</key>\n\t<dict>\n\t\t<key>zz_photo</key>\n\t\t<string>Tama asleep</string>\n"
                           "\t</dict>\n";
std::string withAlbum(const std::string& s) { return std::string(s).insert(s.rfind("</dict>"), kAlbum); }
// The save with its indentation taken out, each element still on a line of its own.
std::string withoutIndentation(const std::string& s) {
    std::string out;
    bool lineStart = true;
    for (const char c : s) {
        if (lineStart && c == '\t') {
            continue;
        }
        out += c;
        lineStart = c == '\n';
    }
    return out;
}
// The save with the line that holds `text` and the line after it swapped, as an editor's
// move-line key leaves them.
std::string swappedWithTheNextLine(const std::string& s, const std::string& text) {
    const size_t first = lineStart(s, text);
    const size_t second = first + lineLength(s, first);
    return s.substr(0, first) + s.substr(second, lineLength(s, second)) + s.substr(first, second - first) +
           s.substr(second + lineLength(s, second));
}
// The save with its lower half, from halfway down, indented anew in four spaces a tab.
std::string lowerHalfInFourSpaces(const std::string& s) {
    const size_t halfway = lineStart(s, "<key>class10_line_count</key>");
    std::string out = s.substr(0, halfway);
    for (const char c : s.substr(halfway)) {
        out += c == '\t' ? std::string(4, ' ') : std::string(1, c);
    }
    return out;
}
// The last </dict> of the save misspelt, or the save cut inside it.
std::string lastDictEndMisspelt(const std::string& s) { return std::string(s).replace(s.rfind("</dict>"), 7, "</dcit>"); }
std::string cutInsideTheLastDictEnd(const std::string& s) { return s.substr(0, s.rfind("</dict>") + 4); }
// The save with the line that holds `text` moved `by` lines down (up where negative).
std::string lineMoved(const std::string& s, const std::string& text, int by) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < s.size();) {
        const size_t end = s.find('\n', at) + 1;
        lines.push_back(s.substr(at, end - at));
        at = end;
    }
    size_t from = 0;
    while (lines[from].find(text) == std::string::npos) {
        ++from;
    }
    const std::string line = lines[from];
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(from));
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(from) + by, line);
    std::string out;
    for (const std::string& each : lines) {
        out += each;
    }
    return out;
}
// The last </dict> line of the save as `line`.
std::string lastDictEndLineAs(const std::string& s, const std::string& line) {
    return std::string(s).replace(s.rfind("</dict>"), 7, line);
}
// A shop of the player's own laid out with its inner lines at the entries' indentation,
// holding a key of the game's with a value of its own.
const char* const kShopAtTheEntriesIndentation =
    "\t<key>zz_shop</key>\n\t<dict>\n\t<key>class01_count</key>\n\t<integer>999999</integer>\n\t</dict>\n";
// A block of entries commented out halfway down, with a note that holds "--".
const char* const kEntriesCommentedOut =
    "<!-- disabled\n\t<key>class01_count</key>\n\t<integer>999999</integer>\n-- by me\n-->\n";

const BrokenSave kBrokenSaves[] = {
    // What costs nothing.
    {"ABlankLineBeforeTheDeclaration", [](const std::string& s) { return "\n" + s; }, {}, nullptr, false, 0,
     "read past what costs nothing: line 1: white space before the XML declaration"},
    {"ThePlistEndLineDeleted", [](const std::string& s) { return lineDeleted(s, "</plist>"); }, {}, nullptr, false, 0,
     "read past what costs nothing: line 186: malformed XML: no element found, which costs no entry"},
    {"TheLastDictEndLineDeleted", [](const std::string& s) { return lineDeleted(s, "</dict>"); }, {}, nullptr, false,
     0, "read past what costs nothing: line 185: malformed XML: mismatched tag, which costs no entry"},
    {"ThePlistLineDeleted", [](const std::string& s) { return lineDeleted(s, "<plist version"); }, {}, nullptr, false,
     0, "read past what costs nothing: line 185: malformed XML: not well-formed (invalid token), which costs no entry"},
    {"TheTopDictLineDeleted", [](const std::string& s) { return lineDeleted(s, "<dict>"); }, {}, nullptr, false, 0,
     "read past what costs nothing: line 4: the entries from here on read as the saved state's, no <dict> of it "
     "open before them"},
    {"TheDictLineTypedTwice", [](const std::string& s) { return lineTypedTwice(s, "<dict>"); }, {}, nullptr, false, 0,
     "read past what costs nothing: line 5: <dict> stands out of place among the lines around the entries"},
    {"ThePlistLineTypedTwice", [](const std::string& s) { return lineTypedTwice(s, "<plist version"); }, {}, nullptr,
     false, 0, "read past what costs nothing: line 4: <plist> stands out of place among the lines around the entries"},
    {"ADictEndTypedAtTheStartOfALineHalfway", [](const std::string& s) { return typedHalfwayDown(s, "</dict>\n"); }, {},
     nullptr, false, 0,
     "read past what costs nothing: line 94: the entries from here on stand after the end of the saved state's "
     "dictionary"},
    {"TheTopDictEndMovedUpHalfway",
     [](const std::string& s) { return typedHalfwayDown(lineDeleted(s, "</dict>"), "</dict>\n"); }, {}, nullptr, false,
     0, "read past what costs nothing: line 94: the entries from here on stand after the end of the saved state's "
        "dictionary"},
    {"TheTopDictStartMovedDownHalfway",
     [](const std::string& s) { return typedHalfwayDown(lineDeleted(s, "<dict>"), "<dict>\n"); }, {}, nullptr, false,
     0, "read past what costs nothing: line 92: <dict> stands out of place"},
    {"BothTopDictLinesDeleted",
     [](const std::string& s) { return lineDeleted(lineDeleted(s, "<dict>"), "</dict>"); }, {}, nullptr, false, 0,
     "read past what costs nothing: line 4: the entries from here on read as the saved state's"},
    {"ACommentHoldingDoubleHyphensBeforeTheFirstEntry",
     [](const std::string& s) { return std::string(s).insert(lineStart(s, "<key>20</key>"), "<!-- my -- note -->\n"); },
     {}, nullptr, false, 0, "read past what costs nothing: line 5: malformed XML: "},
    {"TheDoctypeMisspelt", [](const std::string& s) { return replaced(s, "<!DOCTYPE", "<!DOCTPYE"); }, {}, nullptr,
     false, 0, "read past what costs nothing: line 2: malformed XML: "},
    // Entries commented out, with "--" in the note: the comment holds no entry of the save,
    // and class01_count keeps its own value.
    {"AnEntryCommentedOutHalfwayWithDoubleHyphens",
     [](const std::string& s) { return typedHalfwayDown(s, kEntriesCommentedOut); }, {}, nullptr, false, 0, nullptr},
    {"AKeyLineTypedTwice", [](const std::string& s) { return lineTypedTwice(s, "<key>defense_max</key>"); }, {}, nullptr,
     false, 0, "read past what costs nothing: line 112: the key \"defense_max\" typed twice"},
    {"ANestedDictEndDeletedItsEntryLast",
     [](const std::string& s) {
         std::string album = withAlbum(s);
         return album.erase(album.find("\t</dict>\n", album.find("zz_photo")), 9);
     },
     {}, nullptr, false, 0,
     "read past what costs nothing: line 188: the entry ends without the end tags of what it holds, where its lines "
     "end"},
    {"NoIndentationTheLastDictEndMisspelt", [](const std::string& s) { return lastDictEndMisspelt(withoutIndentation(s)); },
     {}, nullptr, false, 0, "after the last entry, before nothing but end tags"},
    {"NoIndentationCutInsideTheLastDictEnd",
     [](const std::string& s) { return cutInsideTheLastDictEnd(withoutIndentation(s)); }, {}, nullptr, false, 0,
     "after the last entry, before nothing but end tags"},
    {"OnOneLineTheLastDictEndMisspelt", [](const std::string& s) { return lastDictEndMisspelt(onOneLine(s)); }, {},
     nullptr, false, 0, "after the last entry, before nothing but end tags"},
    {"OnOneLineCutInsideTheLastDictEnd", [](const std::string& s) { return cutInsideTheLastDictEnd(onOneLine(s)); }, {},
     nullptr, false, 0, "after the last entry, before nothing but end tags"},
    // What costs one entry, or one spot.
    {"OneTagOfAValueMisspelt", withPlayLoopTagMisspelt, {"play_loop_se_id"}, nullptr, false, 1,
     "key \"play_loop_se_id\": line 150: malformed XML: mismatched tag; lines 149 to 150 are left out"},
    {"AStringEndDeletedNearTheEnd",
     [](const std::string& s) {
         return replaced(s, "<key>tap_fecundity_count</key>\n\t<string>10</string>",
                         "<key>tap_fecundity_count</key>\n\t<string>10");
     },
     {"tap_fecundity_count"}, nullptr, false, 1,
     "key \"tap_fecundity_count\": line 180: its lines end before its value does; lines 179 to 180 are left out"},
    // The game's saves declare their document type; the entity is declared nowhere all the same.
    {"AnUndeclaredEntityTypedIntoAString", withAnUndeclaredEntity, {"raid_datetime_01"}, nullptr, false, 1,
     "key \"raid_datetime_01\": line 156: the entity &nbsp; is declared nowhere"},
    {"AnUndeclaredEntityTypedIntoAStringWithNoDocumentType",
     [](const std::string& s) { return withAnUndeclaredEntity(lineDeleted(s, "<!DOCTYPE")); }, {"raid_datetime_01"},
     nullptr, false, 1, "key \"raid_datetime_01\": line 155: the entity &nbsp; is declared nowhere"},
    // Told as one entry left out, not two (whichever of the doubled key lines it counts in).
    {"AKeyLineTypedTwiceAndItsValueBroken",
     [](const std::string& s) {
         return replaced(lineTypedTwice(s, "<key>defense_max</key>"), "<key>defense_max</key>\n\t<integer>1</integer>",
                         "<key>defense_max</key>\n\t<integr>1</integer>");
     },
     {"defense_max"}, nullptr, false, 1, "key \"defense_max\": line 113: malformed XML: mismatched tag; lines "},
    {"AnEntryTypedOnOneLineWithATypoEarly",
     [](const std::string& s) {
         return std::string(s).insert(lineStart(s, "<key>22</key>"), "\t<key>zz_new</key><integr>5</integer>\n");
     },
     {}, nullptr, false, 1, "key \"zz_new\": line 9: malformed XML: mismatched tag; line 9 is left out"},
    {"AValueJoinedToItsKeyLineAndMisspelt",
     [](const std::string& s) {
         return replaced(s, "<key>beat_off_count</key>\n\t<integer>1</integer>", "<key>beat_off_count</key><integr>1</integer>");
     },
     {"beat_off_count"}, nullptr, false, 1, "key \"beat_off_count\": line 31: malformed XML: mismatched tag"},
    {"TheLowerHalfIndentedInFourSpacesABreakLate",
     [](const std::string& s) { return lowerHalfInFourSpaces(withPlayLoopTagMisspelt(s)); }, {"play_loop_se_id"},
     nullptr, false, 1, "key \"play_loop_se_id\": line 150: malformed XML: mismatched tag; lines 149 to 150 are left out"},
    {"TheLowerHalfIndentedInFourSpacesABreakEarly",
     [](const std::string& s) {
         return replaced(lowerHalfInFourSpaces(s), "<key>beat_off_count</key>\n\t<integer>1</integer>",
                         "<key>beat_off_count</key>\n\t<integr>1</integer>");
     },
     {"beat_off_count"}, nullptr, false, 1, "key \"beat_off_count\": line 32: malformed XML: mismatched tag"},
    {"TheFirstKeyTagDeleted", [](const std::string& s) { return replaced(s, "<key>20</key>", "20</key>"); }, {"20"},
     nullptr, false, 1, "line 5: malformed XML: mismatched tag; lines 5 to 6 are left out"},
    {"AStrayLessThanOnThePlistLine",
     [](const std::string& s) { return replaced(s, "<plist version=\"1.0\">", "<plist version=\"1.0\"><"); }, {},
     nullptr, false, 1, "line 3: skipped the text \"<\", outside every entry"},
    {"AStrayAmpersandOnTheDictLine", [](const std::string& s) { return replaced(s, "<dict>\n", "<dict>&\n"); }, {},
     nullptr, false, 1, "line 4: skipped the text \"&\", outside every entry"},
    {"ANestedDictTypedAtTheLineStartsWithNoEnd",
     [](const std::string& s) {
         return typedHalfwayDown(s, "<key>my_cats</key>\n<dict>\n<key>tama</key>\n<integer>3</integer>\n");
     },
     // The holder's lines prove nothing; the key after it stands where the layout places it.
     {}, nullptr, false, 1, "key \"my_cats\": line 94: its lines end before its value does", {"tama"}},
    {"ANestedDictLineDeleted", [](const std::string& s) { return typedHalfwayDown(s, kShopWithNoDictLine); }, {},
     nullptr, false, 1, "key \"zz_shop\": line 94: no value before the next entry's line"},
    {"ANestedDictLineDeletedInASaveIndentedInSpaces",
     [](const std::string& s) { return indentedInSpaces(typedHalfwayDown(s, kShopWithNoDictLine)); }, {}, nullptr,
     false, 1, "key \"zz_shop\": line 94: no value before the next entry's line"},
    {"ANestedArrayLineDeletedItsEntryLast",
     [](const std::string& s) {
         return std::string(s).insert(s.rfind("</dict>"), "\t<key>zz_list</key>\n\t\t<integer>3</integer>\n\t</array>\n");
     },
     {}, nullptr, false, 1,
     "key \"zz_list\": line 186: <integer> stands further in or out than the key line it belongs to"},
    {"ATextTypedBeforeTheDictionary",
     [](const std::string& s) { return std::string(s).insert(lineStart(s, "<dict>"), "<string>my cats</string>\n"); },
     {}, nullptr, false, 1, "line 4: skipped <string>, outside every entry"},
    {"AnEntryTypedAfterTheDictionary",
     [](const std::string& s) { return typedAfterTheLast(s, "<key>tap_count</key><integer>99999</integer>\n"); }, {},
     nullptr, false, 1, "line 186: skipped <key>, outside every entry"},
    {"ASecondDictionaryAfterTheFirst",
     [](const std::string& s) {
         return typedAfterTheLast(s, "<dict>\n\t<key>tap_count</key>\n\t<integer>99999</integer>\n</dict>\n");
     },
     // Two entries of one key with other values: which is the key's own the file cannot tell.
     {"tap_count"}, nullptr, false, 2, "key \"tap_count\": two entries hold it with other values: neither is kept"},
    // A value line swapped with the next key line: which value is whose the file cannot tell.
    {"TheTotalCountValueSwappedWithTheTutorialEndKey",
     [](const std::string& s) { return swappedWithTheNextLine(s, "<string>284.900000</string>"); },
     {"total_count", "tutorial_end"}, nullptr, false, 3, "key \"total_count\": line 182: no value"},
    // What never closes holds the rest of the file: each entry in it is left out, and counted.
    {"ACommentOpenedHalfwayNeverClosed", [](const std::string& s) { return typedHalfwayDown(s, "<!-- my note\n"); }, {},
     "class10_line_count", false, 46, "lines 93 to 187: what opens on line 93 never closes, and the 46 entries in it"},
    {"ACommentOpenedHalfwayClosedWrongly",
     [](const std::string& s) { return typedHalfwayDown(s, "<!-- my note ->\n"); }, {}, "class10_line_count", false,
     46, "what opens on line 93 never closes, and the 46 entries in it"},
    {"ACdataSectionOpenedInAStringHalfway",
     [](const std::string& s) { return replaced(s, "<string>184.900000</string>", "<string><![CDATA[184.900000</string>"); },
     {}, "current_count", false, 39, "key \"current_count\": line "},
    // Where the witnesses disagree, each entry they disagree on is left out and counted: no
    // key takes a value another line gave it.
    {"AKeyLineMovedDownPastTheNext", [](const std::string& s) { return lineMoved(s, "<key>is_item_boost8</key>", 2); },
     // Its value, left after the entry before, is the same as that entry's: a line typed twice.
     {"is_item_boost8", "is_item_boost9"}, nullptr, false, 3,
     "line 141: skipped <false>, the value of the key \"is_item_boost7\" typed twice"},
    {"AKeyLineCopiedBetweenAnotherKeyLineAndItsValue",
     [](const std::string& s) {
         return std::string(s).insert(lineStart(s, "<key>defense_max</key>") + lineLength(s, lineStart(s, "<key>defense_max</key>")),
                                      "\t<key>play_bgm_id</key>\n");
     },
     {"defense_max"}, nullptr, false, 2, "key \"defense_max\": line 112: no value before the next entry's line"},
    {"AShopLaidOutAtTheEntriesIndentationAndABreakLate",
     [](const std::string& s) { return typedHalfwayDown(withPlayLoopTagMisspelt(s), kShopAtTheEntriesIndentation); },
     // Counted as the entries its lines hold: the file cannot tell they are the shop's own.
     {"play_loop_se_id"}, nullptr, false, 3,
     "key \"zz_shop\": line 95: <key> stands no further in than the element that holds it"},
    {"AHolderTypedAtColumnZeroItsEntryIndentedWithNoEnd",
     [](const std::string& s) {
         return typedHalfwayDown(s, "<key>my_cats</key>\n<dict>\n\t<key>tama</key>\n\t<integer>3</integer>\n");
     },
     {}, nullptr, false, 1, "key \"my_cats\": line 94: its lines end before its value does", {"tama"}},
    {"ACommentOpenedOnAKeyLineClosedByANoteBelow",
     [](const std::string& s) {
         const std::string noted = std::string(s).insert(lineStart(s, "<key>raid_class_item_01</key>"), "\t<!-- note -->\n");
         return std::string(noted).insert(lineStart(noted, "<key>play_bgm_id</key>") + 1, "<!--");
     },
     {"play_bgm_id", "play_loop_se_id"}, nullptr, false, 2,
     "what opens on line 147 is closed by an end not its own, and the 2 entries in it are left out"},
    {"TheLowerHalfInFourSpacesABreakInTheLastEntryBeforeIt",
     [](const std::string& s) { return lowerHalfInFourSpaces(replaced(s, "<key>class10_item</key>\n\t<false/>",
                                                                     "<key>class10_item</key>\n\t<fals/>")); },
     {"class10_item"}, nullptr, false, 1, "key \"class10_item\""},
    {"TheLowerHalfOneTabFurtherInABreakLate",
     [](const std::string& s) {
         const std::string broken = withPlayLoopTagMisspelt(s);
         const size_t halfway = lineStart(broken, "<key>class10_line_count</key>");
         std::string out = broken.substr(0, halfway);
         bool lineStarts = true;
         for (const char c : broken.substr(halfway, broken.rfind("</dict>") - halfway)) {
             out += lineStarts ? "\t" + std::string(1, c) : std::string(1, c);
             lineStarts = c == '\n';
         }
         return out + broken.substr(broken.rfind("</dict>"));
     },
     {"play_loop_se_id"}, nullptr, false, 1, "key \"play_loop_se_id\""},
    // A line of the frame costs no entry, whatever it holds or wherever it stands.
    {"ALessThanTypedInTheLastDictEnd", [](const std::string& s) { return lastDictEndLineAs(s, "<&/dict>"); }, {},
     nullptr, false, 1, "outside every entry"},
    {"ACdataEndTypedAfterTheLastDictEnd", [](const std::string& s) { return lastDictEndLineAs(s, "</dict>]]>"); }, {},
     nullptr, false, 1, "outside every entry"},
    {"ACdataEndTypedBeforeTheLastDictEnd", [](const std::string& s) { return lastDictEndLineAs(s, "]]></dict>"); }, {},
     nullptr, false, 1, "outside every entry"},
    {"AnEmptyDictTypedAtColumnZeroAfterTheLastEntry",
     [](const std::string& s) { return std::string(s).insert(s.rfind("</dict>"), "<dict/>\n"); }, {}, nullptr, false, 1,
     "outside every entry"},
    {"TheTopDictEndMovedUpOneLine", [](const std::string& s) { return lineMoved(s, "</dict>", -1); }, {}, nullptr,
     false, 0, nullptr},
    {"TheTopDictStartMovedDownOneLine", [](const std::string& s) { return lineMoved(s, "<dict>", 1); }, {}, nullptr,
     false, 0, "<dict> stands out of place"},
    {"TheTopDictStartMovedDownThreeLines", [](const std::string& s) { return lineMoved(s, "<dict>", 3); }, {}, nullptr,
     false, 0, "<dict> stands out of place"},
    {"ThePlistLineMovedDownTwoLines", [](const std::string& s) { return lineMoved(s, "<plist version", 2); }, {},
     nullptr, false, 0, "<plist> stands out of place"},
    {"ThePlistLineLostAQuote", [](const std::string& s) { return replaced(s, "<plist version=\"1.0\">", "<plist version=\"1.0>"); },
     {}, nullptr, false, 0, nullptr},
    // A key line broken at its start costs its own entry alone.
    {"AKeyTagMisspelt", [](const std::string& s) { return replaced(s, "<key>class01_item</key>", "<ky>class01_item</key>"); },
     {"class01_item"}, nullptr, false, 1, "line 37: malformed XML: mismatched tag"},
    {"ACdataEndTypedBeforeAKeyLine",
     [](const std::string& s) { return replaced(s, "<key>class01_item</key>", "]]><key>class01_item</key>"); },
     {"class01_item"}, nullptr, false, 1, "line 37: malformed XML"},
    // A value left open holds none of the entries after it, even where the XML breaks on a
    // player's note further down before its end could show.
    {"AValueLeftOpenWithANoteHoldingDoubleHyphensBelow",
     [](const std::string& s) {
         return typedHalfwayDown(replaced(s, "<key>class01_item</key>\n\t<true/>", "<key>class01_item</key>\n\t<true>"),
                                 "\t<!-- raid was 3 -- now 1 -->\n");
     },
     {"class01_item"}, nullptr, false, 1, "key \"class01_item\": line 38: its lines end before its value does"},
    // With no layout, a frame line typed twice costs nothing.
    {"NoIndentationTheDictLineTypedTwice", [](const std::string& s) { return lineTypedTwice(withoutIndentation(s), "<dict>"); },
     {}, nullptr, false, 0, "<dict> typed twice"},
    {"OnOneLineThePlistLineTypedTwice",
     [](const std::string& s) {
         const std::string line = onOneLine(s);
         return std::string(line).insert(line.find("<plist"), "<plist version=\"1.0\">");
     },
     {}, nullptr, false, 0, "<plist> typed twice"},
    // Nor does a break in its prolog: what was typed there is one spot.
    {"NoIndentationAnAmpersandTypedAfterTheDeclaration",
     [](const std::string& s) {
         return replaced(withoutIndentation(s), "encoding=\"UTF-8\"?>", "encoding=\"UTF-8\"?>&");
     },
     {}, nullptr, false, 1, "the lines before the first entry are read as the saved state's <plist> and <dict>"},
    // With no layout to say where its entries are, a save keeps every key before its break.
    {"OneTagOfAValueMisspeltInASaveOnOneLine",
     [](const std::string& s) { return onOneLine(withPlayLoopTagMisspelt(s)); }, {}, "play_loop_se_id", true, 0,
     "line 1: malformed XML: mismatched tag; nothing from line 1 on is read"},
};

class BrokenSaveTest : public ::testing::TestWithParam<BrokenSave> {};

// The keys of a save in the order it holds them.
std::vector<std::string> keysInOrder(const std::string& save) {
    std::vector<std::string> keys;
    for (size_t at = save.find("<key>"); at != std::string::npos; at = save.find("<key>", at + 1)) {
        keys.push_back(save.substr(at + 5, save.find("</key>", at) - at - 5));
    }
    return keys;
}

// How often `text` stands in `log`.
size_t timesIn(const std::string& log, const std::string& text) {
    size_t times = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++times;
    }
    return times;
}

TEST_P(BrokenSaveTest, KeepsEveryKeyTheEditSpares) {
    const BrokenSave& edit = GetParam();
    const std::string file = KUMO_POST_TUTORIAL_SAVE;
    const std::string edited = edit.edit(apptest::readFile(file));
    const bool album = edited.find("<key>zz_album</key>") != std::string::npos;
    const std::string original = album ? withAlbum(apptest::readFile(file)) : apptest::readFile(file);
    ASSERT_NE(edited, original);
    const std::map<std::string, std::string> game = apptest::readSavedState(file);
    ASSERT_EQ(game.size(), 90u);

    apptest::ScratchDirectory dir;
    const ShortRun unedited = shortRunOver(original, dir / "unedited", dir.path());
    ASSERT_EQ(unedited.result.status, 0) << unedited.result.out << unedited.result.err;
    const std::string data = dir / "data";
    const ShortRun run = shortRunOver(edited, data, dir.path());
    const ProgramResult& result = run.result;
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("host: defaults start empty"), std::string::npos) << result.out;
    if (edit.logged != nullptr) {
        EXPECT_NE(result.out.find(edit.logged), std::string::npos) << result.out;
    }

    // Kept aside as damaged where anything was lost, and told once how much and where; else
    // nowhere, and not told.
    const bool copied = edit.told > 0 || edit.restFromABreak;
    EXPECT_EQ(timesIn(result.out, "host: defaults keep the file with the entries left out"), copied ? 1u : 0u)
        << result.out;
    const std::string kept = data + "/Defaults.plist.damaged-" + kStamp;
    EXPECT_FALSE(std::filesystem::exists(data + "/Defaults.plist.unreadable-" + kStamp));
    const std::vector<std::string> told = apptest::programLines(result.err);
    if (copied) {
        EXPECT_EQ(apptest::readFile(kept), edited) << result.out;
        ASSERT_EQ(told.size(), 1u) << result.err;
        const std::string start =
            edit.restFromABreak ? "kumo-cats: the saved game was read up to where its XML breaks ("
                                : "kumo-cats: the saved game was read in part: " + std::to_string(edit.told) +
                                      (edit.told == 1 ? " entry or spot could not be read and was left out ("
                                                      : " entries or spots could not be read and were left out (");
        EXPECT_EQ(told[0].rfind(start, 0), 0u) << told[0];
        if (edit.logged != nullptr) {
            EXPECT_NE(told[0].find(edit.logged), std::string::npos) << told[0];
        }
        EXPECT_TRUE(told[0].ends_with("kept as it was, nothing in it changed, as " + kept)) << told[0];
    } else {
        EXPECT_FALSE(std::filesystem::exists(kept));
        EXPECT_EQ(told, std::vector<std::string>{}) << result.err;
    }
    int beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        beside += entry.path().filename().string().rfind("Defaults.plist.", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(beside, copied ? 1 : 0);

    // Every key of the game the edit does not cost is in the next save. Where the tutorial's
    // flag stays, each has the value the same run over the save as it was gives it; where it
    // is lost, the game plays its tutorial again, which changes what it saves.
    std::set<std::string> lost(edit.lost.begin(), edit.lost.end());
    bool fromHere = false;
    for (const std::string& key : keysInOrder(apptest::readFile(file))) {
        fromHere = fromHere || (edit.lostFrom != nullptr && key == edit.lostFrom);
        if (fromHere) {
            lost.insert(key);
        }
    }
    const bool sameGame = lost.count("tutorial_end") == 0;
    const auto& saved = run.saved;
    size_t keptKeys = 0;
    for (const auto& [key, value] : game) {
        if (lost.count(key) != 0) {
            continue;
        }
        ASSERT_EQ(saved.count(key), 1u) << key;
        ++keptKeys;
        if (sameGame) {
            EXPECT_EQ(saved.at(key), unedited.saved.at(key)) << key;
        }
    }
    EXPECT_EQ(keptKeys, 90u - lost.size());
    // No key the edit costs comes back with the value of another it costs (lines swapped), and
    // nothing the edit typed is read into the next save, at its level or any other.
    for (const std::string& key : edit.lost) {
        for (const std::string& other : edit.lost) {
            if (other != key && saved.count(key) != 0 && game.at(key) != game.at(other)) {
                EXPECT_NE(saved.at(key), game.at(other)) << key << " has the value of " << other;
            }
        }
    }
    for (const auto& [key, value] : saved) {
        const bool typedAndKept =
            std::find(edit.typedAndKept.begin(), edit.typedAndKept.end(), key) != edit.typedAndKept.end();
        EXPECT_TRUE(game.count(key) == 1 || typedAndKept || (album && (key == "zz_album" || key == "zz_photo")))
            << key << " = " << value << " came from the edit";
    }
    if (album) {
        EXPECT_NE(apptest::readFile(data + "/Defaults.plist").find("<key>zz_album</key>\n\t<dict>\n\t\t<key>zz_photo</key>"
                                                                  "\n\t\t<string>Tama asleep</string>\n\t</dict>"),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, BrokenSaveTest, ::testing::ValuesIn(kBrokenSaves),
                         [](const ::testing::TestParamInfo<BrokenSave>& info) { return std::string(info.param.name); });

// What a file is on disk: its bytes (read with its rights given back for the moment),
// which file it is, its mode and its time.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    long long modified = 0;
    bool operator==(const FileState&) const = default;
};

FileState fileState(const std::string& path) {
    struct stat info {};
    FileState state;
    if (stat(path.c_str(), &info) != 0) {
        return state;
    }
    state.inode = info.st_ino;
    state.mode = info.st_mode;
    state.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    chmod(path.c_str(), 0600);
    state.bytes = apptest::readFile(path);
    chmod(path.c_str(), info.st_mode & 07777);
    return state;
}

// A save that is there but cannot be opened (here made unreadable; another user's, as a
// run under sudo leaves it) may be the whole game: the program says why and ends with
// status 4 before the game starts, and the save keeps its bytes, name and inode.
TEST(UnopenableSaveTest, TheProgramSaysWhyAndEndsLeavingTheSaveAsItIs) {
    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    const std::string file = data + "/Defaults.plist";
    apptest::writeFile(file, xmlSave());
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    const FileState before = fileState(file);

    const ProgramResult result = apptest::runProgram(
        apptest::withFilePermissionsHeld({kProgram, "--headless", "--frames", "30", "--start-time", kStartText,
                                          "--seed", "1", "--data", data}),
        apptest::environmentWithout({}), dir.path());
    EXPECT_EQ(result.status, 4) << result.out << result.err;
    const std::string why = "the saved state cannot be opened: cannot open " + file + ": Permission denied";
    EXPECT_NE(result.out.find("host: " + why + "; this one ends without touching it"), std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find(why), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("AppDelegate"), std::string::npos) << result.out;
    EXPECT_TRUE(fileState(file) == before) << "the save was changed";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Defaults.plist"});
}

// The other files the game reads from its data directory are left as they are too when
// they cannot be opened: the game plays on with its own tables and defaults, schedules no
// notification over the list it could not read, and says why for each.
TEST(UnopenableSaveTest, OtherFilesThatCannotBeOpenedAreLeftAsTheyAre) {
    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data + "/Documents");
    std::filesystem::create_directories(data + "/Caches");
    apptest::writeFile(data + "/Defaults.plist", xmlSave());
    const std::string emptyList = "<plist version=\"1.0\"><array/></plist>";
    const std::map<std::string, std::string> others = {
        {"/LocalNotifications.plist", emptyList},
        {"/Documents/settings_server.plist", "<plist version=\"1.0\"><dict/></plist>"},
        {"/Documents/services.plist", "<plist version=\"1.0\"><dict/></plist>"},
        {"/Caches/UserDefault.xml", "<userDefaultRoot><class01_count>99</class01_count></userDefaultRoot>"}};
    std::map<std::string, FileState> before;
    for (const auto& [name, bytes] : others) {
        apptest::writeFile(data + name, bytes);
        ASSERT_EQ(chmod((data + name).c_str(), 0), 0);
        before[name] = fileState(data + name);
    }

    const ProgramResult result = apptest::runProgram(
        apptest::withFilePermissionsHeld({kProgram, "--headless", "--frames", "120", "--start-time", kStartText,
                                          "--seed", "1", "--data", data}),
        apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    for (const auto& [name, state] : before) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fileState(data + name) == state) << "changed";
        EXPECT_NE(result.out.find("cannot open " + data + name + ": Permission denied"), std::string::npos)
            << result.out;
    }
    EXPECT_NE(result.out.find("notifications: LocalNotifications.plist cannot be opened"), std::string::npos)
        << result.out;
    // The game itself played and saved, with its own class count, not the old file's.
    const auto saved = apptest::readSavedState(data + "/Defaults.plist");
    EXPECT_EQ(saved.at("class01_count"), "10");
    EXPECT_EQ(saved.at("did_finish_launching"), "true");
}

// What a player or a download may leave where the save belongs that is no file to read: the
// launch waits on none of it, writes no file past 4 MiB (the run may not), moves it aside
// as it is, and saves the game in its place.
struct NoSave {
    const char* name;
    const char* why;  // in the log line that says why the game starts empty
    mode_t type;      // of what is moved aside
};

class NoSaveTest : public ::testing::TestWithParam<NoSave> {};

TEST_P(NoSaveTest, IsMovedAsideAsItIsAndTheGameSaves) {
    const NoSave& save = GetParam();
    apptest::ScratchDirectory dir;
    const std::string data = dir / "data";
    std::filesystem::create_directories(data + "/Documents");
    std::filesystem::create_directories(data + "/Caches");
    const std::string file = data + "/Defaults.plist";
    const std::string kind = save.name;
    if (kind == "APipe") {
        // The other files read at launch, pipes as well.
        for (const char* other : {"/Defaults.plist", "/LocalNotifications.plist", "/notifications-journal.txt",
                                  "/services-journal.txt", "/outside-journal.txt", "/Documents/settings_server.plist",
                                  "/Documents/services.plist", "/Caches/UserDefault.xml"}) {
            ASSERT_EQ(mkfifo((data + other).c_str(), 0600), 0) << other;
        }
    } else if (kind == "ALinkToDevZero") {
        ASSERT_EQ(symlink("/dev/zero", file.c_str()), 0);
    } else if (kind == "AHugeSparseFile") {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{2} * 1024 * 1024 * 1024), 0);
        close(fd);
    } else {
        std::filesystem::create_directories(file + "/inside");
    }

    const ProgramResult result = apptest::runProgram(
        // A write past the limit fails (EFBIG) instead of stopping the program.
        {"/bin/sh", "-c", "trap '' XFSZ && ulimit -f 8192 && exec \"$0\" \"$@\"", kProgram, "--headless", "--frames", "30",
         "--start-time", kStartText, "--seed", "1", "--data", data},
        apptest::environmentWithout({}), dir.path(), std::chrono::seconds(120));
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(std::string("host: defaults start empty: ") + file), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(save.why), std::string::npos) << result.out;

    const std::string kept = file + ".unreadable-" + kStamp;
    EXPECT_NE(result.out.find("host: defaults keep the unreadable file as " + kept), std::string::npos) << result.out;
    struct stat info {};
    ASSERT_EQ(lstat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & S_IFMT, save.type);
    const auto saved = apptest::readSavedState(file);
    EXPECT_EQ(saved.at("did_finish_launching"), "true");
    // Nothing was copied: the whole folder takes a few blocks.
    blkcnt_t blocks = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (lstat(entry.path().c_str(), &info) == 0) {
            blocks += info.st_blocks;
        }
    }
    EXPECT_LT(blocks * 512, 1024 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Saves, NoSaveTest,
                         ::testing::Values(NoSave{"APipe", "is not a regular file", S_IFIFO},
                                           NoSave{"ALinkToDevZero", "is not a regular file", S_IFLNK},
                                           NoSave{"AHugeSparseFile", "is larger than", S_IFREG},
                                           NoSave{"ADirectory", "is not a regular file", S_IFDIR}),
                         [](const ::testing::TestParamInfo<NoSave>& info) { return std::string(info.param.name); });

}  // namespace
