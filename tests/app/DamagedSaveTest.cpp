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

#include <chrono>
#include <filesystem>
#include <map>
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
        DamagedSave{"ANulByte", withNul(), "unreadable", false},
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
// it touches, or only the spot it made: the game reads every other key and plays on from
// it, and keeps the file as it stood aside as damaged, not as unreadable.
struct HandEdit {
    const char* name;
    // Edits the save's text.
    std::string (*edit)(const std::string& save);
    const char* lostKey;  // the one key of the game the edit costs, if any
    const char* logged;   // what the log says of it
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
     [](const std::string& s) { return std::string(s).insert(s.find("<key>", s.find("<key>") + 1), "x"); }, nullptr,
     "what they cannot read: line 7: skipped the text \"x\" between the entries of a <dict>"},
    {"AnIntegerTagMisspelt",
     [](const std::string& s) {
         return replaced(s, "<key>beat_off_count</key>\n\t<integer>1</integer>",
                         "<key>beat_off_count</key>\n\t<integr>1</integr>");
     },
     "beat_off_count",
     "an entry they cannot read: key \"beat_off_count\": line 32: <integr>, an element no property list has, where "
     "its value belongs"},
    {"AnIntegerTagInCapitals",
     [](const std::string& s) {
         return replaced(s, "<key>raid_class_item_01</key>\n\t<integer>1</integer>",
                         "<key>raid_class_item_01</key>\n\t<Integer>1</Integer>");
     },
     "raid_class_item_01", "key \"raid_class_item_01\": line 152: <Integer>"},
    {"AStringTagMisspelt",
     [](const std::string& s) {
         return replaced(s, "<string>05/10 11:30</string>", "<strin>05/10 11:30</strin>");
     },
     "raid_datetime_01", "key \"raid_datetime_01\": line 156: <strin>"},
    {"AKeyLineDeleted",
     [](const std::string& s) {
         const size_t line = lineStart(s, "<key>defense_max</key>");
         return std::string(s).erase(line, lineLength(s, line));
     },
     "defense_max",
     "what they cannot read: line 111: skipped <integer>, a value where a <key> belongs, between the entries of a "
     "<dict>"},
    {"AValueLineDeleted",
     [](const std::string& s) {
         const size_t line = valueLineOf(s, "beat_off_pattern_01");
         return std::string(s).erase(line, lineLength(s, line));
     },
     "beat_off_pattern_01", "key \"beat_off_pattern_01\": line 34: no value before the next <key>"},
    {"AValueLineTypedTwice",
     [](const std::string& s) {
         const size_t line = valueLineOf(s, "item_boost_time1");
         return std::string(s).insert(line, s.substr(line, lineLength(s, line)));
     },
     nullptr, "line 147: skipped <integer>, a value where a <key> belongs"},
    {"AKeyWithNoValueBetweenEntries",
     [](const std::string& s) { return std::string(s).insert(lineStart(s, "<key>class01_count"), "\t<key>orphan</key>\n"); },
     nullptr, "key \"orphan\": line 36: no value before the next <key>"},
    {"AKeyWithNoValueLastInTheDictionary",
     [](const std::string& s) { return std::string(s).insert(lineStart(s, "</dict>"), "\t<key>orphan</key>\n"); },
     nullptr, "key \"orphan\": line 186: no value before the end of the <dict>"},
    {"ANoteTypedBetweenEntries",
     [](const std::string& s) {
         return std::string(s).insert(lineStart(s, "<key>tutorial_end"), "\tnote <string>mine</string>\n");
     },
     nullptr,
     "line 183: skipped the text \"note\" and <string>, a value where a <key> belongs, between the entries of a "
     "<dict>"},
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
    EXPECT_EQ(result.out.find("host: defaults leave out ", result.out.find("host: defaults leave out ") + 1),
              std::string::npos)
        << "one thing left out:\n" << result.out;
    const std::string kept = file + ".damaged-" + kStamp;
    EXPECT_EQ(apptest::readFile(kept), edited) << result.out;
    EXPECT_FALSE(std::filesystem::exists(file + ".unreadable-" + kStamp));

    // Every other key of the game is in the next save with the value the same run over the
    // save as it was gives it; what the short run leaves as it was reads as it was, the game
    // after its tutorial, which a new game would not be.
    const auto& saved = run.saved;
    size_t keptKeys = 0;
    for (const auto& [key, value] : game) {
        if (edit.lostKey != nullptr && key == edit.lostKey) {
            EXPECT_TRUE(saved.count(key) == 0 || saved.at(key) != value) << key << " was lost";
            continue;
        }
        keptKeys += saved.count(key);
        ASSERT_EQ(saved.count(key), 1u) << key;
        EXPECT_EQ(saved.at(key), unedited.saved.at(key)) << key;
    }
    EXPECT_EQ(keptKeys, edit.lostKey != nullptr ? 89u : 90u);
    for (const char* key : {"20", "22", "tutorial_end", "class01_item", "class01_count", "beat_off_count",
                            "beat_off_pattern_01", "defense_max", "raid_class_item_01", "raid_datetime_01",
                            "highest_count", "item_boost_time1", "status_flag"}) {
        if (edit.lostKey != nullptr && std::string(key) == edit.lostKey) {
            continue;
        }
        ASSERT_EQ(saved.count(key), 1u) << key;
        EXPECT_EQ(saved.at(key), game.at(key)) << key;
    }
    EXPECT_EQ(saved.count("orphan"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Edits, HandEditedSaveTest, ::testing::ValuesIn(kHandEdits),
                         [](const ::testing::TestParamInfo<HandEdit>& info) { return std::string(info.param.name); });

// The game's own save with its XML broken by a hand edit, a line of its layout typed twice or
// deleted, or a value typed beside its dictionary. The save's lines are a second witness to
// where each entry stands: where the XML breaks, or reads a line at another level than its
// indentation, only the entry that holds it is lost and every other key keeps its value; what
// holds no entry costs nothing. A save with no lines to go by (on one line) keeps every key
// before its break. The file is kept aside as damaged where the edit cost anything, never as
// unreadable, and the player is told once what and where; an edit that costs nothing is read
// past, told nowhere and kept nowhere.
struct BrokenSave {
    const char* name;
    std::string (*edit)(const std::string& save);
    const char* lostKey;  // the one key of the game the edit costs; none: no key of the game
    bool restLost;        // every key after it too: a save on one line has no next line to read on at
    bool copied;          // kept aside as damaged, and told
    const char* logged;   // what the log says of it; where the file was copied, what the player is told too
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

const BrokenSave kBrokenSaves[] = {
    {"ABlankLineBeforeTheDeclaration", [](const std::string& s) { return "\n" + s; }, nullptr, false, false,
     "read past what costs nothing: line 1: white space before the XML declaration"},
    {"ThePlistEndLineDeleted", [](const std::string& s) { return lineDeleted(s, "</plist>"); }, nullptr, false, false,
     "read past what costs nothing: line 186: malformed XML: no element found, after the last entry"},
    {"TheLastDictEndLineDeleted", [](const std::string& s) { return lineDeleted(s, "</dict>"); }, nullptr, false,
     false, "read past what costs nothing: line 185: malformed XML: mismatched tag, after the last entry"},
    {"ThePlistLineDeleted", [](const std::string& s) { return lineDeleted(s, "<plist version"); }, nullptr, false,
     false, "read past what costs nothing: line 3: a <dict> with no <plist> around it"},
    {"TheTopDictLineDeleted", [](const std::string& s) { return lineDeleted(s, "<dict>"); }, nullptr, false, false,
     "read past what costs nothing: line 4: the entries from here on read as the saved state's, no <dict> of it "
     "open before them"},
    {"TheDictLineTypedTwice", [](const std::string& s) { return lineTypedTwice(s, "<dict>"); }, nullptr, false,
     false,
     "read past what costs nothing: line 5: <dict> stands further out than the saved state's entries, but the XML "
     "reads it inside their dictionary; line 5 holds no entry and is read past"},
    {"ThePlistLineTypedTwice", [](const std::string& s) { return lineTypedTwice(s, "<plist version"); }, nullptr,
     false, false,
     "read past what costs nothing: line 4: <plist> stands further out than the saved state's entries, but the XML "
     "reads it inside their dictionary; lines 4 to 5 hold no entry and are read past"},
    {"OneTagOfAValueMisspelt", withPlayLoopTagMisspelt, "play_loop_se_id", false, true,
     "key \"play_loop_se_id\": line 150: malformed XML: mismatched tag; lines 149 to 150 are left out"},
    {"OneTagOfAValueMisspeltInASaveOnOneLine",
     [](const std::string& s) { return onOneLine(withPlayLoopTagMisspelt(s)); }, "play_loop_se_id", true, true,
     "line 1: malformed XML: mismatched tag; nothing from line 1 on is read"},
    {"AStringEndDeletedNearTheEnd",
     [](const std::string& s) {
         return replaced(s, "<key>tap_fecundity_count</key>\n\t<string>10</string>",
                         "<key>tap_fecundity_count</key>\n\t<string>10");
     },
     "tap_fecundity_count", false, true,
     "key \"tap_fecundity_count\": line 181: <key> stands where the saved state's entries stand, but the XML reads it "
     "inside a value; lines 179 to 180 are left out"},
    // The game's saves declare their document type; the entity is declared nowhere all the same.
    {"AnUndeclaredEntityTypedIntoAString", withAnUndeclaredEntity, "raid_datetime_01", false, true,
     "key \"raid_datetime_01\": line 156: the entity &nbsp; is declared nowhere"},
    {"AnUndeclaredEntityTypedIntoAStringWithNoDocumentType",
     [](const std::string& s) { return withAnUndeclaredEntity(lineDeleted(s, "<!DOCTYPE")); }, "raid_datetime_01",
     false, true, "key \"raid_datetime_01\": line 155: the entity &nbsp; is declared nowhere"},
    // Told as one entry left out, not two (whichever of the doubled key lines it counts in).
    {"AKeyLineTypedTwiceAndItsValueBroken",
     [](const std::string& s) {
         return replaced(lineTypedTwice(s, "<key>defense_max</key>"), "<key>defense_max</key>\n\t<integer>1</integer>",
                         "<key>defense_max</key>\n\t<integr>1</integer>");
     },
     "defense_max", false, true, "key \"defense_max\": line 113: malformed XML: mismatched tag; lines "},
    {"ANestedDictTypedAtTheLineStartsWithNoEnd",
     [](const std::string& s) {
         return typedHalfwayDown(s, "<key>my_cats</key>\n<dict>\n<key>tama</key>\n<integer>3</integer>\n");
     },
     nullptr, false, true,
     "line 93: <key> stands further out than the saved state's entries, but the XML reads it inside their "
     "dictionary; lines 93 to 96 are left out"},
    {"ANestedDictLineDeleted", [](const std::string& s) { return typedHalfwayDown(s, kShopWithNoDictLine); }, nullptr,
     false, true,
     "key \"zz_shop\": line 94: <key> stands further in than the saved state's entries, but the XML reads it as one "
     "of them; lines 93 to 96 are left out"},
    {"ANestedDictLineDeletedInASaveIndentedInSpaces",
     [](const std::string& s) { return indentedInSpaces(typedHalfwayDown(s, kShopWithNoDictLine)); }, nullptr, false,
     true,
     "key \"zz_shop\": line 94: <key> stands further in than the saved state's entries, but the XML reads it as one "
     "of them; lines 93 to 96 are left out"},
    {"ANestedArrayLineDeletedItsEntryLast",
     [](const std::string& s) {
         return std::string(s).insert(s.rfind("</dict>"),
                                      "\t<key>zz_list</key>\n\t\t<integer>3</integer>\n\t</array>\n");
     },
     nullptr, false, true,
     "key \"zz_list\": line 186: <integer> stands further in than the saved state's entries, but the XML reads it as "
     "one of them, and then line 187: malformed XML: mismatched tag; lines 185 to 187 are left out"},
    {"ANestedDictEndDeletedItsEntryLast",
     [](const std::string& s) {
         std::string album = withAlbum(s);
         return album.erase(album.find("\t</dict>\n", album.find("zz_photo")), 9);
     },
     nullptr, false, false,
     "read past what costs nothing: line 189: an end tag stands further in or out than the line it closes, after the "
     "last entry, before nothing but end tags"},
    {"ATextTypedBeforeTheDictionary",
     [](const std::string& s) { return std::string(s).insert(lineStart(s, "<dict>"), "<string>my cats</string>\n"); },
     nullptr, false, true,
     "line 4: skipped <string>, a value other than the dictionary, beside the value of <plist>"},
    {"AnEntryTypedAfterTheDictionary",
     [](const std::string& s) { return typedAfterTheLast(s, "<key>tap_count</key><integer>99999</integer>\n"); },
     nullptr, false, true, "line 186: skipped <key>, out of place, beside the value of <plist>"},
    // Told as nothing lost: the key keeps its value.
    {"AKeyLineTypedTwice", [](const std::string& s) { return lineTypedTwice(s, "<key>defense_max</key>"); }, nullptr,
     false, false, "read past what costs nothing: line 112: the key \"defense_max\" typed twice"},
    {"ASecondDictionaryAfterTheFirst",
     [](const std::string& s) {
         return typedAfterTheLast(s, "<dict>\n\t<key>tap_count</key>\n\t<integer>99999</integer>\n</dict>\n");
     },
     nullptr, false, true, "line 186: skipped <dict>, a value other than the dictionary, beside the value of <plist>"},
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
    EXPECT_NE(result.out.find(edit.logged), std::string::npos) << result.out;
    EXPECT_EQ(timesIn(result.out, "host: defaults leave out "), edit.copied ? 1u : 0u) << result.out;

    // Kept aside as damaged where anything was lost, and told once what and where; else
    // nowhere, and not told.
    const std::string kept = data + "/Defaults.plist.damaged-" + kStamp;
    EXPECT_FALSE(std::filesystem::exists(data + "/Defaults.plist.unreadable-" + kStamp));
    const std::vector<std::string> told = apptest::programLines(result.err);
    if (edit.copied) {
        EXPECT_EQ(apptest::readFile(kept), edited) << result.out;
        ASSERT_EQ(told.size(), 1u) << result.err;
        const std::string start = edit.restLost ? "kumo-cats: the saved game was read up to where its XML breaks ("
                                                : "kumo-cats: the saved game was read in part: 1 entry or spot could "
                                                  "not be read and was left out (";
        EXPECT_EQ(told[0].rfind(start, 0), 0u) << told[0];
        EXPECT_NE(told[0].find(edit.logged), std::string::npos) << told[0];
        EXPECT_TRUE(told[0].ends_with("kept as it was, nothing in it changed, as " + kept)) << told[0];
    } else {
        EXPECT_FALSE(std::filesystem::exists(kept));
        EXPECT_EQ(told, std::vector<std::string>{}) << result.err;
    }
    int beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        beside += entry.path().filename().string().rfind("Defaults.plist.", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(beside, edit.copied ? 1 : 0);

    // Every key of the game but the one the edit costs is in the next save, with the value the
    // same run over the save as it was gives it: the tutorial's flag, the save's last, too. Of a
    // save on one line, every key before its break (the keys after it change the game's play).
    const auto& saved = run.saved;
    bool lost = false;
    size_t keptKeys = 0;
    for (const std::string& key : keysInOrder(apptest::readFile(file))) {
        const bool theLostOne = edit.lostKey != nullptr && key == edit.lostKey;
        lost = lost || (theLostOne && edit.restLost);
        if (lost || theLostOne) {
            continue;
        }
        ASSERT_EQ(saved.count(key), 1u) << key;
        ++keptKeys;
        if (!edit.restLost) {
            EXPECT_EQ(saved.at(key), unedited.saved.at(key)) << key;
        }
    }
    if (!edit.restLost) {
        EXPECT_EQ(keptKeys, edit.lostKey != nullptr ? 89u : 90u);
        EXPECT_EQ(saved.at("tap_count"), unedited.saved.at("tap_count"));  // not the value typed outside
    }
    // Nothing the edit typed is read into the next save, at its level or any other.
    for (const auto& [key, value] : saved) {
        EXPECT_TRUE(game.count(key) == 1 || (album && (key == "zz_album" || key == "zz_photo")))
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
