// A save laid out as the game writes it, edited by hand where the witnesses of a salvaging
// read disagree: the XML as far as it reads, the layout, and each entry's own lines. An
// entry is kept only where all that speak of it agree: no key takes a value another line gave
// it, each entry lost is counted (with a layout, exactly, one spot besides at most), and a
// line of the dictionary's frame never costs an entry, wherever it stands.

#include "kumo/platform/host/store/Plist.h"

#include "PlistValuePrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using host::Plist;
using host::PlistValue;
using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;
using Lines = std::vector<std::string>;

// An engine user's store, in the order its writer writes it: a leaf, a dictionary, leaves, an
// array, and a leaf last.
const PlistValue kStore(Dict{{"a", PlistValue(1)},
                             {"box", PlistValue(Dict{{"coins", PlistValue(7)}})},
                             {"c", PlistValue(true)},
                             {"d", PlistValue("Tama")},
                             {"list", PlistValue(Array{PlistValue(3), PlistValue(4)})},
                             {"z", PlistValue(5)}});

Lines linesOf(const PlistValue& value) {
    std::string text;
    EXPECT_TRUE(Plist::write(value, &text));
    Lines lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The value as its writer writes it, with the indentation taken out.
std::string withoutIndentation(const PlistValue& value) {
    std::string written;
    EXPECT_TRUE(Plist::write(value, &written));
    std::string flat;
    for (const char c : written) {
        flat += c == '\t' ? "" : std::string(1, c);
    }
    return flat;
}

std::string joined(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The index of the first line holding `text`.
size_t lineOf(const Lines& lines, const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return i;
        }
    }
    ADD_FAILURE() << "no line holds " << text;
    return 0;
}

Lines moved(Lines lines, const std::string& text, int by) {
    const size_t from = lineOf(lines, text);
    const std::string line = lines[from];
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(from));
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(from) + by, line);
    return lines;
}

Lines insertedBefore(Lines lines, const std::string& text, const Lines& added) {
    const size_t at = lineOf(lines, text);
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(at), added.begin(), added.end());
    return lines;
}

Lines replaced(Lines lines, const std::string& text, const std::string& with) {
    std::string& line = lines[lineOf(lines, text)];
    line.replace(line.find(text), text.size(), with);
    return lines;
}

// The last line holding `text`.
size_t lastLineOf(const Lines& lines, const std::string& text) {
    for (size_t i = lines.size(); i > 0; --i) {
        if (lines[i - 1].find(text) != std::string::npos) {
            return i - 1;
        }
    }
    return 0;
}

Dict without(Dict entries, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        entries.erase(key);
    }
    return entries;
}

std::string said(const Plist::Salvage& salvage) {
    std::string text;
    for (const std::string& line : salvage.dropped) {
        text += "\n  " + line;
    }
    for (const std::string& line : salvage.readPast) {
        text += "\n  past: " + line;
    }
    return text;
}

struct Case {
    std::string name;
    std::string bytes;
    Dict read;     // exactly what the read keeps
    size_t count;  // exactly what it counts
};

// `wellFormed`: the XML reads whole, which a plain read takes as it reads.
void check(const Case& c, bool wellFormed = false) {
    SCOPED_TRACE(c.name + "\n" + c.bytes);
    PlistValue read;
    std::string error;
    Plist::Salvage salvage;
    ASSERT_TRUE(Plist::parse(c.bytes, &read, &error, &salvage)) << error;
    EXPECT_EQ(read, PlistValue(c.read)) << said(salvage);
    EXPECT_EQ(salvage.droppedCount, c.count) << said(salvage);
    PlistValue plain;
    EXPECT_EQ(Plist::parse(c.bytes, &plain), wellFormed) << "a plain read refuses it unless it is well-formed";
}

const Dict& store() { return *kStore.asDictionary(); }

// A file with no layout, edited by hand: the lines from <plist> on as the edit left them, what
// they held before it, and the entries the edit leaves no doubt of.
struct Flat {
    std::string name;
    Dict saved;
    Lines lines;
    std::vector<std::string> mustKeep;
};

// The writer's prolog, then `lines` with no indentation, or all on one line; no line break
// after the last, so that a file cut short ends where it was cut.
std::string flatFile(const Lines& lines, bool oneLine) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    for (const std::string& line : lines) {
        text += (&line == &lines.front() || oneLine ? "" : "\n") + line;
    }
    return text;
}

// In either form: every key read has its own value, the entries no edit put in doubt are kept,
// and every entry lost is counted and told. No layout says whose the lines after an edit are,
// so the count may be more than the loss, never fewer; where every entry is kept, nothing is
// counted.
void checkFlat(const Flat& c) {
    for (const bool oneLine : {false, true}) {
        const std::string bytes = flatFile(c.lines, oneLine);
        SCOPED_TRACE(c.name + (oneLine ? ", on one line\n" : ", no indentation\n") + bytes);
        PlistValue read;
        std::string error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(bytes, &read, &error, &salvage)) << error;
        const Dict* kept = read.asDictionary();
        ASSERT_NE(kept, nullptr);
        for (const auto& [key, value] : *kept) {
            const auto own = c.saved.find(key);
            EXPECT_TRUE(own != c.saved.end() && own->second == value)
                << "\"" << key << "\" is read as\n" << testing::PrintToString(value) << said(salvage);
        }
        for (const std::string& key : c.mustKeep) {
            EXPECT_EQ(kept->count(key), 1u) << "\"" << key << "\" is left out" << said(salvage);
        }
        size_t lost = 0;
        for (const auto& [key, value] : c.saved) {
            lost += kept->count(key) == 0 || !(kept->at(key) == value) ? 1 : 0;
        }
        EXPECT_GE(salvage.droppedCount, lost) << said(salvage);
        if (lost > 0) {
            EXPECT_FALSE(salvage.dropped.empty() && salvage.broken.empty()) << "the loss is not told";
        }
        if (c.mustKeep.size() == c.saved.size()) {
            EXPECT_EQ(salvage.droppedCount, 0u) << said(salvage);
        }
    }
}

}  // namespace

// Where the XML and the lines disagree on which key owns a value, neither is kept: a key with
// no value leaves out the entry after it, whose value may be its own, as a value with no key
// leaves out the entry before it; a key line typed twice still costs nothing.
TEST(PlistXmlLineRead, NoKeyTakesAValueAnotherLineGaveIt) {
    const Lines lines = linesOf(kStore);
    const Case cases[] = {
        // The key line of c moved down past d's: d's key has no value, and c's lines hold d's.
        {"a key line moved down past the next", joined(moved(lines, "<key>c</key>", 2)),
         without(store(), {"box", "c", "d"}), 4},
        // a's key line copied between c's key line and its value: c has no value, and the copy
        // holds c's value; a's own line keeps its own. The copy is the one spot.
        {"a key line copied between a key line and its value",
         joined(insertedBefore(lines, "<true/>", {"\t<key>a</key>"})), without(store(), {"c"}), 2},
        {"a value line deleted", joined(replaced(lines, "\t<string>Tama</string>", "")),
         without(store(), {"d", "list"}), 2},
        {"a key line typed twice", joined(insertedBefore(lines, "<key>c</key>", {"\t<key>c</key>"})), store(), 0},
        // Two entries of one key with other values, in a save broken elsewhere.
        {"a key held twice with other values",
         joined(replaced(insertedBefore(lines, "<key>z</key>", {"\t<key>a</key>", "\t<integer>2</integer>"}),
                         "<true/>", "<tru/>")),
         without(store(), {"a", "c"}), 3},
        {"a key held twice with one value",
         joined(replaced(insertedBefore(lines, "<key>z</key>", {"\t<key>a</key>", "\t<integer>1</integer>"}),
                         "<true/>", "<tru/>")),
         without(store(), {"c"}), 2},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // shop's inner lines stand where its key line does and its </dict> is deleted: no line
    // proves where its dictionary ends, so the first of the two z entries after it is that
    // dictionary's (no dictionary holds a key twice), counted with shop; the second is the
    // saved state's and keeps its value.
    const PlistValue shopHoldsZ(Dict{{"a", PlistValue(1)},
                                     {"c", PlistValue(true)},
                                     {"shop", PlistValue(Dict{{"z", PlistValue(9)}})},
                                     {"z", PlistValue(5)}});
    Lines flatShop = replaced(replaced(linesOf(shopHoldsZ), "\t\t<key>z", "\t<key>z"), "\t\t<integer>9", "\t<integer>9");
    flatShop.erase(flatShop.begin() + static_cast<ptrdiff_t>(lineOf(flatShop, "\t</dict>")));
    check({"a dictionary no line closes, a key held twice after it", joined(flatShop),
           Dict{{"a", PlistValue(1)}, {"c", PlistValue(true)}, {"z", PlistValue(5)}}, 2});
}

// A dictionary that holds a key twice with other values is not the file's as it stands: which
// of them is that key's own the file cannot tell. In a save that reads whole and sound the last
// is kept, as the XML has it; where the read salvages, the entry holding it is left out and
// counted once, in a layout and without one. With one value twice, it is kept, one spot.
TEST(PlistXmlLineRead, AnEntryHoldingAKeyTwiceWithOtherValuesIsKeptOnlyWhereTheFileReadsSound) {
    const Lines lines = linesOf(kStore);
    const auto coinsTwice = [&](const char* value) {
        return insertedBefore(lines, "\t</dict>", {"\t\t<key>coins</key>", std::string("\t\t<integer>") + value + "</integer>"});
    };
    Dict boxLast = store();
    boxLast["box"] = PlistValue(Dict{{"coins", PlistValue(9)}});
    const Case cases[] = {
        {"box holds coins twice, in a save broken elsewhere", joined(replaced(coinsTwice("9"), "<true/>", "<tru/>")),
         without(store(), {"box", "c"}), 2},
        {"box holds coins twice with one value, in a save broken elsewhere",
         joined(replaced(coinsTwice("7"), "<true/>", "<tru/>")), without(store(), {"c"}), 2},
        {"box holds coins twice, in an array, in a save broken elsewhere",
         joined(replaced(replaced(replaced(coinsTwice("9"), "\t<dict>", "\t<array><dict>"), "\t</dict>",
                                  "\t</dict></array>"),
                         "<true/>", "<tru/>")),
         without(store(), {"box", "c"}), 2},
    };
    for (const Case& c : cases) {
        check(c);
    }
    check({"box holds coins twice, in a save that reads whole", joined(coinsTwice("9")), boxLast, 1}, true);
    // Without a layout: in a save whose last </dict> is lost, and one broken before its end.
    Lines flat;
    for (const std::string& line : coinsTwice("9")) {
        if (!line.starts_with("<?xml") && !line.starts_with("<!DOCTYPE")) {
            flat.push_back(line.substr(line.find_first_not_of('\t')));
        }
    }
    Lines withoutTheEnd = flat;
    withoutTheEnd.erase(withoutTheEnd.end() - 2);
    checkFlat({"box holds coins twice, the last </dict> lost", store(), withoutTheEnd,
               {"a", "c", "d", "list", "z"}});
    checkFlat({"box holds coins twice, a value broken after it", store(),
               replaced(withoutTheEnd, "<integer>5", "<integr>5"), {"a", "c", "d", "list"}});
}

// A key line the XML reads inside a dictionary of the entry under way, closed by an end tag
// of its own, begins no entry: the entry the layout and the XML read otherwise is left out
// whole, counted as the entries its lines hold, and its inner keys are never read at the top. Where the file lacks an
// end tag, the layout alone places what follows, and a holder whose lines stand apart from
// the entries' proves nothing.
TEST(PlistXmlLineRead, ALayoutTheXmlReadsOtherwiseCostsTheEntryItLiesIn) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const std::string end = "</dict>\n</plist>\n";
    const std::string coins = "\t<key>coins</key>\n\t<integer>10</integer>\n";
    const std::string shop = "\t<key>shop</key>\n\t<dict>\n\t<key>coins</key>\n\t<integer>999</integer>\n\t</dict>\n";
    const Lines lines = linesOf(kStore);
    Lines noteLast = lines;  // a note holding "--", which breaks the XML, right before the saved state's end
    noteLast.insert(noteLast.begin() + static_cast<ptrdiff_t>(lastLineOf(lines, "</dict>")), "\t<!-- a -- note -->");
    const PlistValue nestedStore(Dict{{"a", PlistValue(1)},
                                      {"box", PlistValue(Dict{{"shelf", PlistValue(Dict{{"coins", PlistValue(7)}})}})},
                                      {"c", PlistValue(true)}});
    const Lines nested = linesOf(nestedStore);
    const PlistValue arraysStore(
        Dict{{"a", PlistValue(1)},
             {"b", PlistValue(Array{PlistValue(2), PlistValue(3)})},
             {"c", PlistValue("three")},
             {"d", PlistValue(Dict{{"p", PlistValue(1)}, {"q", PlistValue(Array{PlistValue(2)})}})},
             {"e", PlistValue(5)},
             {"f", PlistValue(Dict{{"g", PlistValue(Dict{{"h", PlistValue(1)}})},
                                   {"i", PlistValue(Array{PlistValue(1), PlistValue(2)})}})}});
    const Lines arrays = linesOf(arraysStore);
    const Case cases[] = {
        {"a shop's inner lines at the entries' indentation, a break after it",
         head + coins + shop + "\t<key>gems</key>\n\t<integr>5</integer>\n" + end, Dict{{"coins", PlistValue(10)}}, 3},
        {"a shop's inner lines at the entries' indentation, a break before it",
         head + "\t<key>gems</key>\n\t<integr>5</integer>\n" + shop + coins + end, Dict{{"coins", PlistValue(10)}}, 3},
        {"a shop's inner lines at the entries' indentation, a break inside it",
         head + coins + "\t<key>shop</key>\n\t<dict>\n\t<key>coins</key>\n\t<integr>999</integer>\n\t</dict>\n" + end,
         Dict{{"coins", PlistValue(10)}}, 2},
        // The holder and its <dict> typed at the start of their lines, its entries at the
        // entries' indentation, no end: the holder is left out, and what follows is read where
        // the layout places it.
        {"a holder typed at column 0 with no end",
         joined(insertedBefore(lines, "<key>d</key>",
                               {"<key>my_cats</key>", "<dict>", "\t<key>tama</key>", "\t<integer>3</integer>"})),
         [] {
             Dict read = store();
             read.emplace("tama", PlistValue(3));
             return read;
         }(),
         1},
        // The entries after box read inside its second <dict>, which never closes: the XML
        // breaks on the note, with nothing but it before the saved state's end, so box lacks an
        // end tag and the layout places the entries after it.
        {"box's <dict> line typed twice, a note holding -- last",
         joined(insertedBefore(noteLast, "\t<dict>", {"\t<dict>"})), without(store(), {"box"}), 1},
        // A leaf left open holds no key: the XML reads the key lines after it inside it as far
        // as it reads, and where it breaks before any end (on a note holding "--" further down),
        // nothing shows the leaf's end stands past them. Its end was lost: the layout places them.
        {"c's <true/> left open, a note holding -- further down",
         joined(insertedBefore(replaced(lines, "<true/>", "<true>"), "<key>z</key>", {"\t<!-- a -- note -->"})),
         without(store(), {"c"}), 1},
        {"a's </integer> lost, a note holding -- further down",
         joined(insertedBefore(replaced(lines, "1</integer>", "1"), "<key>z</key>", {"\t<!-- a -- note -->"})),
         without(store(), {"a"}), 1},
        {"d's </string> lost, a note holding -- further down",
         joined(insertedBefore(replaced(lines, "Tama</string>", "Tama"), "<key>z</key>", {"\t<!-- a -- note -->"})),
         without(store(), {"d"}), 1},
        // z read inside the list, whose end stands past the saved state's own: moved there.
        {"the list's </array> moved down past </plist>", joined(moved(lines, "\t</array>", 4)), store(), 0},
        // Where the frame's </dict> stands further out, the end moved past </plist> is no end of
        // the saved state: what the XML reads inside box is the lines after box's own.
        {"box's </dict> moved down past </plist>",
         joined(moved(lines, "\t</dict>", static_cast<int>(lines.size() - 1 - lineOf(lines, "\t</dict>")))), store(),
         0},
        // Its end tag closes the array in e's key line's place; f's <dict> is left open there,
        // and the key lines further in are its own, never entries at the top. f's </dict> is
        // lined up with f's <dict>, and closes that, not d's: e, between them, stands whole.
        {"an inner </array> moved down past an entry into a later entry's key line and <dict>",
         joined(moved(arrays, "\t\t</array>", 4)), without(*arraysStore.asDictionary(), {"d", "f"}), 2},
        // The XML reads its lines after it where the entries stand, the layout inside it: the
        // entry is left out, and none of its inner keys is read at the top.
        {"an end tag typed right after box's <dict>", joined(replaced(lines, "\t<dict>", "\t<dict></dict>")),
         without(store(), {"box"}), 1},
        {"an end tag typed right after d's <dict>, which holds an array",
         joined(replaced(arrays, "\t<dict>", "\t<dict></dict>")), without(*arraysStore.asDictionary(), {"d"}), 1},
        // A container whose start shares its line with a value, never closed: its end may have
        // been lost on that line, or its start typed before the value. Nothing shows which.
        {"<array> typed before a value", joined(replaced(lines, "\t<string>Tama", "\t<array><string>Tama")),
         without(store(), {"d"}), 1},
        {"<dict> typed before a value", joined(replaced(lines, "\t<true/>", "\t<dict><true/>")),
         without(store(), {"c"}), 1},
        // Two containers left open on one line, one end lined up with them: the other's end
        // stands nowhere.
        {"<array> typed before a <dict> start", joined(replaced(lines, "\t<dict>", "\t<array><dict>")),
         without(store(), {"box"}), 1},
        // A start typed after an empty dictionary has nothing after it on its line: a value
        // typed twice, one spot.
        {"<dict> typed after an empty dictionary",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n"
         "\t<integer>1</integer>\n\t<key>empty</key>\n\t<dict/><dict>\n\t<key>z</key>\n\t<integer>5</integer>\n"
         "</dict>\n</plist>\n",
         Dict{{"a", PlistValue(1)}, {"empty", PlistValue(Dict{})}, {"z", PlistValue(5)}}, 1},
        // Typed before it, a dictionary holding a value where its first key belongs: a key line of
        // it may have been lost. The entry is left out.
        {"<dict> typed before an empty dictionary",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n"
         "\t<integer>1</integer>\n\t<key>empty</key>\n\t<dict><dict/>\n\t<key>z</key>\n\t<integer>5</integer>\n"
         "</dict>\n</plist>\n",
         Dict{{"a", PlistValue(1)}, {"z", PlistValue(5)}}, 1},
        // The XML reads list's key inside that <dict>; the blanks before its <key> say it is an
        // entry's, and its lines go with d's.
        {"<dict> typed at column 0 on a key line",
         joined(replaced(lines, "\t<key>list</key>", "<dict>\t<key>list</key>")), without(store(), {"d", "list"}), 2},
        {"a nested </dict> moved down past </plist>",
         joined(moved(nested, "\t\t</dict>", static_cast<int>(nested.size() - 1 - lineOf(nested, "\t\t</dict>")))),
         *nestedStore.asDictionary(), 0},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A comment, a CDATA section or an instruction that opens inside an entry and covers one of
// its lines costs that entry, and each entry's key line it covers is an entry left out and
// counted, whether it closes later by another's closer or never; lines a player commented out
// between entries cost nothing.
TEST(PlistXmlLineRead, ASectionThatCoversAnEntrysLinesCostsItAndIsCounted) {
    const Lines lines = linesOf(kStore);
    const Lines withNote = insertedBefore(lines, "<key>list</key>", {"\t<!-- a note -->"});
    const Lines withInstruction = insertedBefore(lines, "<key>list</key>", {"\t<?note kept for later ?>"});
    const Case cases[] = {
        {"<!-- typed on the <plist> line, closed by a note's end",
         joined(replaced(withNote, "<plist version", "<!--<plist version")), without(store(), {"a", "box", "c", "d"}), 4},
        {"<!-- typed on a key line, closed by a note's end", joined(replaced(withNote, "\t<key>c</key>", "\t<!--<key>c</key>")),
         without(store(), {"c", "d"}), 2},
        {"<!-- typed at the end of a key line, never closed", joined(replaced(lines, "<key>c</key>", "<key>c</key><!--")),
         without(store(), {"c", "d", "list", "z"}), 4},
        // The instruction opens inside box's dictionary, before its inner key.
        {"<?x typed inside an entry's dictionary, closed by a later instruction",
         joined(replaced(withInstruction, "\t\t<key>coins</key>", "\t\t<?x <key>coins</key>")),
         without(store(), {"box", "c", "d"}), 3},
        // Inside the comment, the CDATA section its text would open holds the rest: the key
        // lines it covers count all the same.
        {"a note whose end has <![CDATA[ typed in it, never closed",
         joined(insertedBefore(lines, "<key>c</key>", {"\t<!-- a note", "\t-<![CDATA[->"})),
         without(store(), {"c", "d", "list", "z"}), 4},
        // A player's note whose --> moved down past c's lines and d's key line ends inside d's
        // entry: the two entries it covers are counted.
        {"a note's end moved down past a key line",
         joined(moved(insertedBefore(lines, "<key>c</key>", {"\t<!--", "\t  a note", "\t-->"}), "\t-->", 3)),
         without(store(), {"c", "d"}), 2},
        // Commented out after its key line, c's value was there: c alone is lost, and d keeps
        // its own value.
        {"a value commented out on lines of its own",
         joined(insertedBefore(insertedBefore(lines, "\t<true/>", {"\t<!--"}), "<key>d</key>", {"\t-->"})),
         without(store(), {"c"}), 1},
        // Typed at column 0, further out than the entries, inside an entry's lines: each entry
        // it covers is counted once, not again as lines the entry read.
        {"<![CDATA[ typed at column 0 before c's value, never closed",
         joined(replaced(lines, "\t<true/>", "<![CDATA[\t<true/>")), without(store(), {"c", "d", "list", "z"}), 4},
        {"<!-- typed at column 0 before c's value, closed by a note's end",
         joined(replaced(withNote, "\t<true/>", "<!--\t<true/>")), without(store(), {"c", "d"}), 2},
        {"<!-- typed at column 0 inside box's dictionary, never closed",
         joined(replaced(lines, "\t\t<integer>7", "<!--\t\t<integer>7")), without(store(), {"box", "c", "d", "list", "z"}),
         5},
        {"<![CDATA[ typed at column 0 before an item of list, never closed",
         joined(replaced(lines, "\t\t<integer>3", "<![CDATA[\t\t<integer>3")), without(store(), {"list", "z"}), 2},
        {"entries commented out between entries",
         joined(insertedBefore(lines, "<key>c</key>",
                               {"<!-- kept for later", "\t<key>a</key>", "\t<integer>99</integer>", "-- by me", "-->"})),
         store(), 0},
        // Text where a value belongs to a plain read, which refuses it, and the same to a
        // salvaging read as a comment there.
        {"<![CDATA[ typed before a's value, ]]> before c's value",
         joined(replaced(replaced(lines, "\t<integer>1</integer>", "\t<![CDATA[<integer>1</integer>"), "\t<true/>",
                         "\t]]><true/>")),
         without(store(), {"a", "box", "c"}), 3},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // Opened inside d's text and closed by a later entry's CDATA section, the XML reads whole,
    // d's text holding the entries' lines between: the key lines it covers say otherwise.
    const Lines withCdata = insertedBefore(lines, "<key>z</key>", {"\t<key>y</key>", "\t<string><![CDATA[a]]></string>"});
    check({"<![CDATA[ typed inside d's text, closed by a later entry's section",
           joined(replaced(withCdata, "<string>Tama</string>", "<string>Tama<![CDATA[</string>")),
           without(store(), {"d", "list"}), 3},
          true);
    // Closed before a value, the XML reads whole, the value after the section as the key's
    // before it: the key lines it covers say otherwise. One covering no key line where the
    // entries' stand is a note.
    Lines flatBox = lines;
    for (size_t i = lineOf(lines, "\t\t<key>coins</key>"); i < lineOf(lines, "<key>c</key>") - 1; ++i) {
        flatBox[i] = lines[i].substr(1);
    }
    const Case wellFormed[] = {
        {"<!-- typed before a's value, --> before c's value",
         joined(replaced(replaced(lines, "\t<integer>1</integer>", "\t<!--<integer>1</integer>"), "\t<true/>",
                         "\t--><true/>")),
         without(store(), {"a", "box", "c"}), 3},
        {"<?x typed before a's value, ?> before c's value",
         joined(replaced(replaced(lines, "\t<integer>1</integer>", "\t<?x <integer>1</integer>"), "\t<true/>",
                         "\t?><true/>")),
         without(store(), {"a", "box", "c"}), 3},
        {"a note of two lines between a key and its value",
         joined(insertedBefore(lines, "\t<integer>1</integer>", {"\t<!-- it was", "\t<integer>2</integer> -->"})),
         store(), 0},
        {"an inner entry commented out inside box",
         joined(insertedBefore(lines, "\t\t<key>coins</key>",
                               {"\t\t<!--", "\t\t<key>old</key>", "\t\t<integer>1</integer>", "\t\t-->"})),
         store(), 0},
        // Inside a value, where its inner lines stand where the entries do, the layout cannot
        // tell them apart: a note there is the player's.
        {"an inner entry commented out inside box, its lines where the entries stand",
         joined(insertedBefore(flatBox, "\t<key>coins</key>",
                               {"\t<!--", "\t<key>old</key>", "\t<integer>1</integer>", "\t-->"})),
         store(), 0},
        {"a key line commented out between a key and its value",
         joined(insertedBefore(lines, "\t<integer>1</integer>", {"\t<!--", "\t<key>a_old</key>", "\t-->"})),
         store(), 0},
    };
    for (const Case& c : wellFormed) {
        check(c, true);
    }
}

// The lines of the dictionary's frame, and any line as far out holding no key, stand outside
// every entry wherever they stand, between a key line and its value too: moved, typed twice,
// or holding a stray character or a lost quote, they cost no entry, one spot at most.
TEST(PlistXmlLineRead, TheFramesLinesNeverCostAnEntry) {
    const Lines lines = linesOf(kStore);
    std::vector<Case> cases;
    for (const std::string frame : {"<plist version", "<dict>", "</plist>"}) {
        for (const int by : {-5, -4, -3, -2, -1, 1, 2, 3, 4, 5}) {
            const size_t at = frame == "<dict>" ? lineOf(lines, frame) : lastLineOf(lines, frame);
            if (static_cast<int>(at) + by < 2 || static_cast<int>(at) + by >= static_cast<int>(lines.size())) {
                continue;
            }
            Lines edited = lines;
            const std::string line = edited[at];
            edited.erase(edited.begin() + static_cast<ptrdiff_t>(at));
            edited.insert(edited.begin() + static_cast<ptrdiff_t>(at) + by, line);
            cases.push_back({frame + " moved by " + std::to_string(by), joined(edited), store(), 0});
        }
    }
    const size_t last = lastLineOf(lines, "</dict>");
    for (const int by : {-1, -2, -3, -4, -5}) {
        Lines edited = lines;
        edited.erase(edited.begin() + static_cast<ptrdiff_t>(last));
        edited.insert(edited.begin() + static_cast<ptrdiff_t>(last) + by, "</dict>");
        cases.push_back({"the top </dict> moved up by " + std::to_string(-by), joined(edited), store(), 0});
    }
    for (const std::string line : {"<&/dict>", "</dict>]]>", "]]></dict>"}) {
        Lines edited = lines;
        edited[last] = line;
        cases.push_back({"the top </dict> line as " + line, joined(edited), store(), 1});
    }
    Lines emptyDict = lines;
    emptyDict.insert(emptyDict.begin() + static_cast<ptrdiff_t>(last), "<dict/>");
    cases.push_back({"<dict/> typed at column 0 after the last entry", joined(emptyDict), store(), 1});
    cases.push_back({"a quote lost on the <plist> line",
                     joined(replaced(lines, "<plist version=\"1.0\">", "<plist version=\"1.0>")), store(), 0});
    cases.push_back({"the <dict> line typed twice", joined(insertedBefore(lines, "<dict>", {"<dict>"})), store(), 0});
    cases.push_back({"the declaration's ?> lost", joined(replaced(lines, "\"UTF-8\"?>", "\"UTF-8\"")), store(), 1});
    // The key beside the frame's tag is what that line holds: one entry, none of the saved state's.
    cases.push_back(
        {"a key typed at the start of the <dict> line", joined(replaced(lines, "<dict>", "<key>zz</key><dict>")),
         store(), 1});
    cases.push_back({"a key typed at the start of the <plist> line",
                     joined(replaced(lines, "<plist version", "<key>zz</key><plist version")), store(), 1});
    cases.push_back({"a key typed at the end of the <plist> line",
                     joined(replaced(lines, "<plist version=\"1.0\">", "<plist version=\"1.0\"><key>zz</key>")),
                     store(), 1});
    // As is one typed on a line of its own between them, further out than the entries, with
    // its value or without, in the entries' layout and where it changes: the XML reads the
    // saved state as that key's value, the layout as the saved state.
    Lines inSpacesFromD = lines;
    for (size_t i = lineOf(lines, "<key>d</key>"); i < last; ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        inSpacesFromD[i] = std::string(tabs * 4, ' ') + lines[i].substr(tabs);
    }
    for (const Lines& layout : {lines, inSpacesFromD}) {
        for (const Lines& typed : {Lines{"<key>zz</key>"}, Lines{"<key>zz</key>", "<integer>3</integer>"},
                                   Lines{"<key>zz</key>", "<!-- a note -->", "<key>yy</key>"}}) {
            cases.push_back({"a key line typed between the <plist> and <dict> lines, up to " + typed.back(),
                             joined(insertedBefore(layout, "<dict>", typed)), store(), typed.size() == 3 ? size_t{2} : size_t{1}});
        }
    }
    // In a save laid out in four spaces, typed one to three spaces in: further out than the
    // entries still, it is the frame's, and the first entry keeps its value.
    Lines inSpaces = lines;
    for (std::string& line : inSpaces) {
        const size_t tabs = line.find_first_not_of('\t');
        line = std::string(tabs * 4, ' ') + line.substr(tabs);
    }
    for (const std::string indent : {" ", "  ", "   "}) {
        for (const Lines& typed : {Lines{indent + "<key>zz</key>"},
                                   Lines{indent + "<key>zz</key>", indent + "<integer>3</integer>"}}) {
            cases.push_back({"in spaces, a key line typed between the <plist> and <dict> lines, up to " + typed.back(),
                             joined(insertedBefore(inSpaces, "<dict>", typed)), store(), 1});
        }
    }
    // So is one typed in spaces where the entries stand in tabs.
    cases.push_back({"a key line typed in spaces between the <plist> and <dict> lines",
                     joined(insertedBefore(lines, "<dict>", {"  <key>zz</key>"})), store(), 1});
    cases.push_back({"a key line and its value typed in spaces between the <plist> and <dict> lines",
                     joined(insertedBefore(lines, "<dict>", {" <key>zz</key>", " <integer>9</integer>"})), store(),
                     1});
    // But where the saved state's <dict> line moved down past the first key line, that key line
    // is the first entry's, where the entries after it stand in tabs or in spaces, the first
    // value a container too.
    Lines spacesThenTabs = inSpaces;
    for (size_t i = lineOf(inSpaces, "<key>d</key>"); i < inSpaces.size(); ++i) {
        spacesThenTabs[i] = lines[i];
    }
    cases.push_back({"the <dict> line moved down past the first key line, spaces then tabs",
                     joined(moved(spacesThenTabs, "<dict>", 1)), store(), 0});
    const Dict boxFirst{{"box", PlistValue(Dict{{"coins", PlistValue(7)}})},
                        {"c", PlistValue(true)},
                        {"d", PlistValue("Tama")}};
    Lines boxFirstSpacesThenTabs = linesOf(PlistValue(boxFirst));
    for (size_t i = 0; i < lineOf(boxFirstSpacesThenTabs, "<key>d</key>"); ++i) {
        std::string& line = boxFirstSpacesThenTabs[i];
        const size_t tabs = line.find_first_not_of('\t');
        line = std::string(tabs * 4, ' ') + line.substr(tabs);
    }
    for (const int by : {1, 2}) {
        cases.push_back({"the <dict> line moved down " + std::to_string(by) +
                             " lines past a first key line whose value is a dictionary, spaces then tabs",
                         joined(moved(boxFirstSpacesThenTabs, "<dict>", by)), boxFirst, 0});
    }
    // So is one typed on a line of the prolog, which breaks the XML at once.
    cases.push_back({"a key typed at the start of the XML declaration's line",
                     joined(replaced(lines, "<?xml", "<key>zz</key><?xml")), store(), 1});
    cases.push_back({"a key typed at the end of the document type's line",
                     joined(replaced(lines, "PropertyList-1.0.dtd\">", "PropertyList-1.0.dtd\"><key>zz</key>")), store(), 1});
    // A key's end tag typed there ends nothing, as any end tag typed there does.
    for (const std::string line : {"<?xml", "<!DOCTYPE", "<plist version", "<dict>"}) {
        cases.push_back(
            {"</key> typed at the start of the " + line + " line", joined(replaced(lines, line, "</key>" + line)),
             store(), 0});
    }
    // So does one first on a line of its own before the first entry: what follows it there is
    // one spot, a container's start too, or the frame's <dict> typed twice.
    cases.push_back({"</key> and an <array> typed on a line before the first entry",
                     joined(insertedBefore(lines, "<key>a</key>", {"</key>    <array>"})), store(), 1});
    cases.push_back({"</key> and a <dict> typed on a line before the first entry",
                     joined(insertedBefore(lines, "<key>a</key>", {"</key><dict>"})), store(), 0});
    // Such a line before a first value whose key line was lost: that value's inner key lines
    // are its own, none of them an entry.
    Lines boxFirstNoKey = linesOf(PlistValue(Dict{{"box", PlistValue(Dict{{"coins", PlistValue(7)}})},
                                                  {"c", PlistValue(true)}}));
    boxFirstNoKey.erase(boxFirstNoKey.begin() + static_cast<ptrdiff_t>(lineOf(boxFirstNoKey, "<key>box</key>")));
    for (const std::string typed : {"</key>    <array>", "<array>", "x <array>"}) {
        cases.push_back({typed + " typed on a line before a first value whose key line was deleted",
                         joined(insertedBefore(boxFirstNoKey, "\t<dict>", {typed})), Dict{{"c", PlistValue(true)}},
                         1});
    }
    // From d on, the frame's end too, one tab deeper: a lone end tag of the frame where the
    // entries stood first is the frame's, moved up into the last entry or copied there.
    Lines deeperToTheEnd = lines;
    for (size_t i = lineOf(lines, "<key>d</key>"); i < lines.size(); ++i) {
        deeperToTheEnd[i] = "\t" + lines[i];
    }
    const Lines deeperDictEnd = moved(deeperToTheEnd, "<integer>5</integer>", 1);  // </dict> above z's value
    cases.push_back({"the frame's end one tab deeper, </dict> moved up above the last value", joined(deeperDictEnd),
                     store(), 0});
    cases.push_back({"the frame's end one tab deeper, </plist> moved up by 2",
                     joined(moved(deeperToTheEnd, "</plist>", -2)), store(), 0});
    cases.push_back({"the frame's end one tab deeper, </dict> copied above the last value",
                     joined(insertedBefore(deeperToTheEnd, "<integer>5</integer>", {"\t</dict>"})), store(), 0});
    // From d on at column 0, where the frame's lines stand: its end moved up between a key line
    // and its value is no value's end all the same.
    Lines atColumnZero = lines;
    for (size_t i = lineOf(lines, "<key>d</key>"); i < last; ++i) {
        atColumnZero[i] = lines[i].substr(1);  // one tab less
    }
    for (const int by : {1, 2, 3, 4, 5}) {
        Lines edited = atColumnZero;
        edited.erase(edited.begin() + static_cast<ptrdiff_t>(last));
        edited.insert(edited.begin() + static_cast<ptrdiff_t>(last) - by, "</dict>");
        cases.push_back({"the lower half at column 0, the top </dict> moved up by " + std::to_string(by),
                         joined(edited), store(), 0});
    }
    cases.push_back({"the lower half at column 0, a key typed at the start of the XML declaration's line",
                     joined(replaced(atColumnZero, "<?xml", "<key>zz</key><?xml")), store(), 1});
    // A value typed on the frame's last line where the entries stand as far out, after the
    // last entry's value: one spot, as where the frame stands further out, no second value.
    for (const std::string typed : {"<dict/>", "<array>", "<integer>2</integer>"}) {
        Lines edited = atColumnZero;
        edited[last] = typed + edited[last];
        cases.push_back({"the lower half at column 0, " + typed + " typed on the top </dict> line", joined(edited),
                         store(), 1});
        edited = lines;
        edited[last] = "\t" + typed + edited[last];
        cases.push_back({"\t" + typed + " typed on the top </dict> line", joined(edited), store(), 1});
    }
    // So too where the last entry is a dictionary holding an array: moved up into it, the end
    // reads alike whether it was the frame's or the entry's own, and the entry reads whole
    // without it. (Moved up one line, it swaps with the entry's own end, the same line; right
    // after the entry's <dict> line it closes an empty one, and the file reads whole and sound.)
    const PlistValue lastHolds(Dict{{"a", PlistValue(1)},
                                    {"d", PlistValue("Tama")},
                                    {"zz", PlistValue(Dict{{"g", PlistValue(Array{PlistValue(1), PlistValue(2)})}})}});
    const Lines holds = linesOf(lastHolds);
    Lines holdsAtColumnZero = holds;
    for (size_t i = lineOf(holds, "<key>d</key>"); i < lastLineOf(holds, "</dict>"); ++i) {
        holdsAtColumnZero[i] = holds[i].substr(1);
    }
    for (const std::string frame : {"</dict>", "</plist>"}) {
        for (const int by : {1, 2, 3, 4, 5, 6, 7}) {
            if (frame == "</dict>" && (by == 1 || by == 6)) {
                continue;
            }
            Lines edited = holdsAtColumnZero;
            const size_t at = lastLineOf(edited, frame);
            edited.erase(edited.begin() + static_cast<ptrdiff_t>(at));
            edited.insert(edited.begin() + static_cast<ptrdiff_t>(at) - by, frame);
            cases.push_back({"the lower half at column 0, the last entry a dictionary, " + frame + " moved up by " +
                                 std::to_string(by),
                             joined(edited), *lastHolds.asDictionary(), 0});
        }
    }
    // A key line moved up above the <dict> line has no value there, and the first entry after
    // that line keeps its own: no key line before the saved state's dictionary held it.
    cases.push_back({"c's key line moved up above the <dict> line",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n\t<key>c</key>\n<dict>\n"
                     "\t<key>a</key>\n\t<integer>1</integer>\n\t<key>b</key>\n\t<integer>2</integer>\n"
                     "\t<integer>3</integer>\n\t<key>d</key>\n\t<integer>4</integer>\n</dict>\n</plist>\n",
                     Dict{{"a", PlistValue(1)}, {"d", PlistValue(4)}}, 3});
    for (const Case& c : cases) {
        check(c);
    }
}

// A key line broken at its start begins an entry of its own: the entry before it, whatever
// its value, stays, and the broken one is counted alone.
TEST(PlistXmlLineRead, ABrokenKeyLineCostsItsEntryAlone) {
    const Lines lines = linesOf(kStore);
    const Case cases[] = {
        {"its <key> misspelt", joined(replaced(lines, "<key>d</key>", "<ky>d</key>")), without(store(), {"d"}), 1},
        {"]]> typed before it", joined(replaced(lines, "<key>d</key>", "]]><key>d</key>")), without(store(), {"d"}), 1},
        {"its start tag deleted after a dictionary", joined(replaced(lines, "<key>c</key>", "c</key>")),
         without(store(), {"c"}), 1},
        {"its start tag deleted after an array", joined(replaced(lines, "<key>z</key>", "z</key>")),
         without(store(), {"z"}), 1},
        {"its start tag deleted after a leaf", joined(replaced(lines, "<key>d</key>", "d</key>")),
         without(store(), {"d"}), 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A layout that changes midway, deeper, shallower, or from tabs to spaces, costs nothing:
// wherever the XML breaks, before the change or after it, only the entry it breaks in is lost.
TEST(PlistXmlLineRead, ALayoutChangedMidwayCostsOnlyTheEntryABreakLiesIn) {
    const Lines lines = linesOf(kStore);
    const size_t from = lineOf(lines, "<key>d</key>");
    const size_t to = lastLineOf(lines, "</dict>");
    const auto reindented = [&](Lines edited, const std::function<std::string(const std::string&)>& indent) {
        for (size_t i = from; i < to; ++i) {
            const size_t tabs = edited[i].find_first_not_of('\t');
            edited[i] = indent(edited[i].substr(0, tabs)) + edited[i].substr(tabs);
        }
        return edited;
    };
    const std::function<std::string(const std::string&)> changes[] = {
        [](const std::string& tabs) { return std::string(tabs.size() * 4, ' '); },
        [](const std::string& tabs) { return "\t" + tabs; },
        [](const std::string& tabs) { return tabs.substr(1); },
    };
    const char* const names[] = {"in four spaces", "one tab deeper", "one tab shallower"};
    for (size_t k = 0; k < 3; ++k) {
        const Lines changed = reindented(lines, changes[k]);
        check({std::string("the lower half ") + names[k] + ", a break before the change",
               joined(replaced(changed, "<true/>", "<tru/>")), without(store(), {"c"}), 1});
        check({std::string("the lower half ") + names[k] + ", a break after the change",
               joined(replaced(changed, "<integer>3</integer>", "<integr>3</integer>")), without(store(), {"list"}), 1});
        // Typed at column 0, before the line's indentation: the line stands where that says.
        check({std::string("the lower half ") + names[k] + ", < typed at column 0 on the line before the change",
               joined(replaced(changed, "\t<true/>", "<\t<true/>")), without(store(), {"c"}), 1});
        // So too one tag typed there, which breaks the XML: the blanks after it still say where
        // the line stood, and a container's start lined up with a key line after the change is
        // that key's value.
        check({std::string("the lower half ") + names[k] + ", </array> typed at column 0 on the line before the change",
               joined(replaced(changed, "\t<true/>", "</array>\t<true/>")), without(store(), {"c"}), 1});
    }
    // From c on at column 0, an end tag typed before the end of the dictionary before the
    // change: that end is the dictionary's still, and the typed one costs nothing.
    Lines fromCAtColumnZero = lines;
    for (size_t i = lineOf(lines, "<key>c</key>"); i < to; ++i) {
        fromCAtColumnZero[i] = lines[i].substr(1);
    }
    check({"the lower half from c on at column 0, </array> typed at column 0 on box's end line",
           joined(replaced(fromCAtColumnZero, "\t</dict>", "</array>\t</dict>")), store(), 0});
    // The upper half in four spaces, the lower half in two: a key typed on the frame's <dict>
    // line is that line's spot alone; one typed at column 0 before the first key line costs
    // the entries after it in the upper half too, each counted, as a key line further out
    // than them may show they were the lines of a value apart from its key line.
    Lines fourThenTwo = lines;
    for (size_t i = lineOf(lines, "<key>a</key>"); i < to; ++i) {
        const size_t tabs = fourThenTwo[i].find_first_not_of('\t');
        fourThenTwo[i] = std::string(tabs * (i < from ? 4 : 2), ' ') + fourThenTwo[i].substr(tabs);
    }
    check({"four spaces then two, a key typed at the start of the <dict> line",
           joined(replaced(fourThenTwo, "<dict>", "<key>zz</key><dict>")), store(), 1});
    check({"four spaces then two, a key typed at the end of the <dict> line",
           joined(replaced(fourThenTwo, "<dict>", "<dict><key>zz</key>")), store(), 1});
    check({"four spaces then two, a key typed at column 0 before the first key line",
           joined(replaced(fourThenTwo, "    <key>a</key>", "<key>zz</key>    <key>a</key>")),
           without(store(), {"a", "box", "c"}), 4});
    // A tag typed at column 0 before the first key line where the layout changes later, or
    // before a key line in a lower half one tab deeper: every entry it costs is counted.
    Lines tabsThenSpaces = lines;
    Lines deeper = lines;
    for (size_t i = from; i < to; ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        tabsThenSpaces[i] = std::string(tabs * 4, ' ') + lines[i].substr(tabs);
        deeper[i] = "\t" + lines[i];
    }
    check({"tabs then four spaces, a key typed at column 0 before the first key line",
           joined(replaced(tabsThenSpaces, "\t<key>a</key>", "<key>zz</key>\t<key>a</key>")),
           without(store(), {"a", "box", "c"}), 4});
    check({"four spaces then two, <dict> typed at column 0 before the first key line",
           joined(replaced(fourThenTwo, "    <key>a</key>", "<dict>    <key>a</key>")), without(store(), {"a", "box", "c"}),
           3});
    check({"four spaces then two, <array> typed at column 0 before the first key line of the lower half",
           joined(replaced(fourThenTwo, "  <key>d</key>", "<array>  <key>d</key>")), without(store(), {"c", "d"}), 2});
    check({"the lower half one tab deeper, <dict> typed at column 0 before a key line",
           joined(replaced(deeper, "\t<key>c</key>", "<dict>\t<key>c</key>")), Dict{{"a", PlistValue(1)}}, 5});
    // The entries one tab deeper from c on, the frame's lines where they were, and list's
    // </array> moved down past b's lines and c's: d and z stand where list's items did, but no
    // array holds a key, so they are entries of their own.
    check({"an </array> moved down past a layout change, the frame's end where it was",
           joined({"<plist version=\"1.0\">", "<dict>", "\t<key>a</key>", "\t<integer>1</integer>", "\t<key>list</key>",
                   "\t<array>", "\t\t<integer>3</integer>", "\t<key>b</key>", "\t<integer>2</integer>",
                   "\t\t<key>c</key>", "\t\t<true/>", "\t</array>", "\t\t<key>d</key>", "\t\t<string>Tama</string>",
                   "\t\t<key>z</key>", "\t\t<integer>5</integer>", "</dict>", "</plist>"}),
           Dict{{"a", PlistValue(1)}, {"d", PlistValue("Tama")}, {"z", PlistValue(5)}}, 3});
    // The lower half one tab deeper, the frame's end where it was, and list's key line deleted:
    // d and e stand where b's dictionary's lines did, and the frame's end further out shows they
    // may be its lines; the XML reads them where the entries stand, so each is counted.
    check({"a key line deleted before a change one tab deeper, the frame's end where it was",
           joined({"<plist version=\"1.0\">", "<dict>", "\t<key>a</key>", "\t<integer>1</integer>", "\t<key>b</key>",
                   "\t<dict>", "\t\t<key>c</key>", "\t\t<integer>3</integer>", "\t</dict>", "\t<array>",
                   "\t\t<integer>9</integer>", "\t</array>", "\t\t<key>d</key>", "\t\t<string>four</string>",
                   "\t\t<key>e</key>", "\t\t<true/>", "</dict>", "</plist>"}),
           Dict{{"a", PlistValue(1)}}, 4});
    // The lower half at column 0 and f last, a </dict> typed before f's inner key line: the end
    // lined up with f's <dict> is f's own, not the saved state's, so i is f's, and not counted.
    check({"a </dict> typed before an inner key line of the last entry, the lower half at column 0",
           joined({"<plist version=\"1.0\">", "<dict>", "\t<key>a</key>", "\t<integer>1</integer>", "<key>f</key>",
                   "<dict>", "</dict>\t<key>g</key>", "\t<integer>2</integer>", "\t<key>i</key>", "\t<array>",
                   "\t\t<integer>1</integer>", "\t</array>", "</dict>", "</dict>", "</plist>"}),
           Dict{{"a", PlistValue(1)}}, 2});
    // The lower half at column 0, and its first entry's <array> line moved up past an entry of
    // the upper half: that key line stands inside the array, which holds no key, and counts.
    check({"an <array> line moved up past an entry above a change to column 0",
           joined({"<plist version=\"1.0\">", "<dict>", "\t<key>a</key>", "\t<integer>1</integer>", "\t<key>gems</key>",
                   "<array>", "\t<integer>5</integer>", "\t<key>name</key>", "\t<string>Tama</string>", "<key>list</key>",
                   "\t<integer>3</integer>", "\t<integer>4</integer>", "</array>", "<key>last</key>", "<string>end</string>",
                   "</dict>", "</plist>"}),
           Dict{{"a", PlistValue(1)}, {"last", PlistValue("end")}}, 3});
    // A container's end misspelt on the last line before the change: lined up with its start,
    // it ends the container, and the entries after it stand where the layout places them.
    Lines fromC = lines;
    for (size_t i = lineOf(lines, "<key>c</key>"); i < to; ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        fromC[i] = std::string(tabs * 4, ' ') + lines[i].substr(tabs);
    }
    check({"the lower half in four spaces from c, box's </dict> misspelt right before it",
           joined(replaced(fromC, "\t</dict>", "\t</dct>")), without(store(), {"box"}), 1});
    // A dictionary's end lost after the change, its key line where the entry before's stands:
    // y, read inside shop's dictionary up to z's break, stands where the layout places it, and
    // only the entry the XML breaks in is lost besides shop.
    const PlistValue shopAfterTheChange(Dict{{"a", PlistValue(1)},
                                             {"c", PlistValue(true)},
                                             {"shop", PlistValue(Dict{{"coins", PlistValue(7)}})},
                                             {"y", PlistValue(2)},
                                             {"z", PlistValue(5)}});
    // One tab deeper from the line holding `from` to the saved state's end, shop's </dict> deleted.
    const auto deeperWithoutShopsEnd = [](Lines lines, const std::string& from) {
        for (size_t i = lineOf(lines, from); i < lastLineOf(lines, "</dict>"); ++i) {
            lines[i] = "\t" + lines[i];
        }
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(lineOf(lines, "\t\t</dict>")));
        return lines;
    };
    check({"the lower half one tab deeper from c, shop's </dict> deleted, a break after it",
           joined(replaced(deeperWithoutShopsEnd(linesOf(shopAfterTheChange), "<key>c</key>"), "<integer>5</integer>",
                           "<integr>5</integer>")),
           Dict{{"a", PlistValue(1)}, {"c", PlistValue(true)}, {"y", PlistValue(2)}}, 2});
    // From shop on, shop's key line stands where y's and z's do: read inside shop's dictionary,
    // they are entries its lines hold, and each is counted.
    check({"the lower half one tab deeper from shop, shop's </dict> deleted, a break after it",
           joined(replaced(deeperWithoutShopsEnd(linesOf(shopAfterTheChange), "<key>shop</key>"),
                           "<integer>5</integer>", "<integr>5</integer>")),
           Dict{{"a", PlistValue(1)}, {"c", PlistValue(true)}}, 3});
    // A key line of shop's moved up above its <dict>, the lower half one tab deeper past a note:
    // read again from shop's key line as one, its lines end where its <dict> closes, and the
    // entries after the note stand where the layout places them.
    const PlistValue shopThenDeeper(Dict{{"coins", PlistValue(10)},
                                         {"shop", PlistValue(Dict{{"coins", PlistValue(999)}})},
                                         {"tap", PlistValue(5)},
                                         {"z", PlistValue("hi")}});
    Lines shopThenDeeperLines = insertedBefore(linesOf(shopThenDeeper), "<key>tap</key>", {"\t<!-- prices -->"});
    for (size_t i = lineOf(shopThenDeeperLines, "<key>tap</key>"); i < lastLineOf(shopThenDeeperLines, "</dict>");
         ++i) {
        shopThenDeeperLines[i] = "\t" + shopThenDeeperLines[i];
    }
    check({"the lower half one tab deeper past a note, shop's inner key line moved up above its <dict>",
           joined(moved(shopThenDeeperLines, "\t\t<key>coins</key>", -1)),
           Dict{{"coins", PlistValue(10)}, {"tap", PlistValue(5)}, {"z", PlistValue("hi")}}, 2});
}

// Where the layout changes inside the lines of an entry the XML breaks in (an end tag moved down
// past the change), every entry among them is counted, wherever it stands: an array holds no key,
// and the saved state's end may come first. The entries after them, and after a value standing
// alone where the entries stood, stand where the layout places them.
TEST(PlistXmlLineRead, ALayoutChangedInsideAnEntrysLinesCountsEachEntryThere) {
    const std::string head = "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n";
    const Dict aDZ{{"a", PlistValue(1)}, {"d", PlistValue("Tama")}, {"z", PlistValue(5)}};
    const Case cases[] = {
        {"list's </array> moved down past b and c, one tab deeper from c",
         head + "\t<key>list</key>\n\t<array>\n\t\t<integer>3</integer>\n\t<key>b</key>\n\t<integer>2</integer>\n"
                "\t\t<key>c</key>\n\t\t<true/>\n\t</array>\n\t\t<key>d</key>\n\t\t<string>Tama</string>\n"
                "\t\t<key>z</key>\n\t\t<integer>5</integer>\n\t</dict>\n\t</plist>\n",
         aDZ, 3},
        {"list's </array> moved down past b and c, at column 0 from c",
         head + "\t<key>list</key>\n\t<array>\n\t\t<integer>3</integer>\n\t<key>b</key>\n\t<integer>2</integer>\n"
                "<key>c</key>\n<true/>\n\t</array>\n<key>d</key>\n<string>Tama</string>\n<key>z</key>\n"
                "<integer>5</integer>\n</dict>\n</plist>\n",
         aDZ, 3},
        {"list's </array> moved down past d and z's key line, in four spaces from d",
         head + "\t<key>list</key>\n\t<array>\n\t\t<integer>3</integer>\n    <key>d</key>\n    <string>Tama</string>\n"
                "    <key>z</key>\n\t</array>\n    <integer>5</integer>\n</dict>\n</plist>\n",
         Dict{{"a", PlistValue(1)}}, 3},
        // box's inner lines stand where its key line does; c's value is left standing alone.
        {"an </array> in box moved down past c's key line, in four spaces from d",
         head + "\t<key>box</key>\n\t<dict>\n\t<key>list</key>\n\t<array>\n\t\t<integer>3</integer>\n\t</dict>\n"
                "\t<key>c</key>\n\t</array>\n\t<true/>\n    <key>d</key>\n    <string>Tama</string>\n"
                "    <key>z</key>\n    <integer>5</integer>\n</dict>\n</plist>\n",
         aDZ, 4},
        {"box's </dict> moved down past c and list's <array>, at column 0 from list",
         head + "\t<key>box</key>\n\t<dict>\n\t\t<key>coins</key>\n\t\t<integer>7</integer>\n\t<key>c</key>\n"
                "\t<true/>\n<key>list</key>\n<array>\n\t</dict>\n\t<integer>3</integer>\n</array>\n<key>z</key>\n"
                "<integer>5</integer>\n</dict>\n</plist>\n",
         Dict{{"a", PlistValue(1)}, {"z", PlistValue(5)}}, 3},
        // e's key line, of the lower half a tab further out, moved up among the upper half's
        // lines: the entries after b's value, which stands apart from it, are lost once e's own
        // value shows further out, and each is counted with that value's spot.
        {"a key line of the half one tab further out moved up 5 lines into the other",
         "<plist version=\"1.0\">\n<dict>\n\t\t<key>a</key>\n\t\t<integer>1</integer>\n\t\t<key>b</key>\n"
         "\t<key>e</key>\n\t\t<integer>2</integer>\n\t\t<key>c</key>\n\t\t<integer>3</integer>\n\t\t<key>d</key>\n"
         "\t\t<integer>4</integer>\n\t<integer>5</integer>\n\t<key>f</key>\n\t<integer>6</integer>\n</dict>\n</plist>\n",
         Dict{{"a", PlistValue(1)}, {"f", PlistValue(6)}}, 5},
        // So too at a note: it opens nothing they could be lines of.
        {"the first key line moved out a tab, the entries after it deeper, a note below",
         "<plist version=\"1.0\">\n<dict>\n\t<key>coins</key>\n\t\t<integer>10</integer>\n\t\t<key>ratio</key>\n"
         "\t\t<real>0.5</real>\n\t<!-- a note -- with dashes -->\n\t<key>last</key>\n\t<true/>\n</dict>\n</plist>\n",
         Dict{{"last", PlistValue(true)}}, 2},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Without a layout, a dictionary whose end moved up above its last value may have held every
// line after it: none of them is read at the top, where one could take an inner key's value;
// they are left out, never counted fewer than lost.
TEST(PlistXmlLineRead, WithoutALayoutADictionarysEndMovedUpLeavesOutWhatItMayHaveHeld) {
    std::string flat;
    ASSERT_TRUE(Plist::write(kStore, &flat));
    flat.erase(std::remove(flat.begin(), flat.end(), '\t'), flat.end());
    const std::string value = "<integer>7</integer>\n";
    const std::string end = "</dict>\n";
    const size_t at = flat.find(value + end);
    ASSERT_NE(at, std::string::npos);
    flat.replace(at, value.size() + end.size(), end + value);
    PlistValue read;
    std::string error;
    Plist::Salvage salvage;
    ASSERT_TRUE(Plist::parse(flat, &read, &error, &salvage)) << error;
    EXPECT_EQ(read, PlistValue(Dict{{"a", PlistValue(1)}})) << said(salvage);
    EXPECT_GE(salvage.droppedCount, 5u) << said(salvage);
}

// Where the file has no layout, a <dict> or a <plist> line typed twice costs nothing.
TEST(PlistXmlLineRead, WithoutALayoutAFrameLineTypedTwiceCostsNothing) {
    const std::string flat = withoutIndentation(kStore);
    std::string oneLine = flat.substr(0, flat.find("<plist"));
    for (const char c : flat.substr(oneLine.size())) {
        oneLine += c == '\n' ? "" : std::string(1, c);
    }
    for (const std::string& text : {flat, oneLine}) {
        const std::string separator = text == flat ? "\n" : "";
        for (const std::string tag : {"<dict>", "<plist version=\"1.0\">"}) {
            std::string doubled = text;
            doubled.insert(doubled.find(tag), tag + separator);
            check({tag + (text == flat ? " typed twice, no indentation" : " typed twice, on one line"), doubled,
                   store(), 0});
        }
    }
}

// Without a layout too, a tag of the frame never runs past its line: a quote lost, or `&` or
// `<` typed on the prolog's lines or on the <plist> or <dict> line, or that <dict> line deleted,
// costs no entry. What
// stands before the first key holds nothing of an entry, and is read as the frame; what was
// typed beside its tags is one spot.
TEST(PlistXmlLineRead, WithoutALayoutABrokenFrameLineCostsNoEntry) {
    const std::string flat = withoutIndentation(kStore);
    std::string oneLine;
    for (const char c : flat) {
        oneLine += c == '\n' ? "" : std::string(1, c);
    }
    const struct {
        const char* name;
        const char* tag;
        const char* typed;
        size_t count;
    } edits[] = {
        {"the <plist> line's closing quote lost", "<plist version=\"1.0\">", "<plist version=\"1.0>", 0},
        {"& typed on the <plist> line", "<plist version=\"1.0\">", "<plist version=\"1.0\">&", 1},
        {"< typed on the <dict> line", "<dict>", "<dict><", 1},
        {"& typed on the <dict> line", "<dict>", "<dict>&", 1},
        {"the <dict> line deleted", "<dict>\n", "", 0},
        {"& typed inside the <dict> tag", "<dict>", "<di&ct>", 1},
        // So too on the prolog's lines: what was typed beside or inside the declaration or the
        // document type is one spot.
        {"< typed before the declaration", "<?xml", "<<?xml", 1},
        {"& typed after the declaration", "encoding=\"UTF-8\"?>", "encoding=\"UTF-8\"?>&", 1},
        {"the declaration's closing quote lost", "version=\"1.0\" encoding", "version=\"1.0 encoding", 1},
        {"the declaration's ? lost", "\"UTF-8\"?>", "\"UTF-8\">", 1},
        {"the declaration's ?> lost", "\"UTF-8\"?>", "\"UTF-8\"", 1},
        {"the declaration's ?> lost, a note holding one after it", "\"UTF-8\"?>", "\"UTF-8\" <!-- ?> -->", 1},
        {"the declaration's ?> lost, an instruction after it", "\"UTF-8\"?>", "\"UTF-8\" <?x ?>", 1},
        {"--> typed before the document type", "<!DOCTYPE", "--><!DOCTYPE", 1},
        {"< typed inside the document type's quotes", "//EN\"", "//EN<\"", 1},
        {"--> typed inside the document type's quotes", "//EN\"", "//EN-->\"", 1},
        {"the declaration typed twice", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><?xml version=\"1.0\" encoding=\"UTF-8\"?>", 1},
        {"--> typed inside the <plist> tag", "<plist version", "<plist ver-->sion", 1},
        {"]]> typed before the <dict> tag", "<dict>", "]]><dict>", 1},
    };
    for (const std::string& text : {flat, oneLine}) {
        for (const auto& edit : edits) {
            std::string edited = text;
            const size_t at = edited.find(edit.tag);
            if (at == std::string::npos) {
                continue;  // on one line, no line of its own to delete
            }
            edited.replace(at, std::strlen(edit.tag), edit.typed);
            check({std::string(edit.name) + (text == flat ? ", no indentation" : ", on one line"), edited, store(),
                   edit.count});
        }
        // The declaration's "?>" lost never reaches the "?>" of an instruction further down.
        std::string noted = text;
        noted.replace(noted.find("\"UTF-8\"?>"), 10, "\"UTF-8\"");
        noted.insert(noted.find("<key>c</key>"), "<?note kept?>");
        check({std::string("the declaration's ?> lost, an instruction between the entries") +
                   (text == flat ? ", no indentation" : ", on one line"),
               noted, store(), 1});
        // A line of the prolog moved below the <plist> or <dict> line is read past as where it
        // was typed twice; the <plist> and <dict> lines swapped cost nothing.
        const std::string separator = text == flat ? "\n" : "";
        const std::string declaration = text.substr(0, text.find("?>") + 2) + separator;
        const size_t typeAt = text.find("<!DOCTYPE");
        const std::string type = text.substr(typeAt, text.find('>', typeAt) + 1 - typeAt) + separator;
        const std::string plistTag = "<plist version=\"1.0\">" + separator;
        const auto movedBelow = [&](const std::string& line, const std::string& below) {
            std::string edited = text;
            edited.erase(edited.find(line), line.size());
            edited.insert(edited.find(below) + below.size(), line);
            return edited;
        };
        std::string swapped = text;
        swapped.erase(swapped.find(plistTag), plistTag.size());
        swapped.insert(swapped.find("<dict>") + 6 + separator.size(), plistTag);
        const struct {
            const char* name;
            std::string edited;
            size_t count;
        } moves[] = {
            {"the declaration moved below the <plist> line", movedBelow(declaration, plistTag), 1},
            {"the declaration moved below the <dict> line", movedBelow(declaration, "<dict>" + separator), 1},
            {"the document type moved below the <plist> line", movedBelow(type, plistTag), 1},
            {"the <plist> and <dict> lines swapped", swapped, 0},
        };
        for (const auto& move : moves) {
            check({std::string(move.name) + (text == flat ? ", no indentation" : ", on one line"), move.edited,
                   store(), move.count});
        }
        // Its <dict> line gone, and the XML broken again inside box: the entry before is kept,
        // and box's coins is never read at the top.
        std::string broken = text;
        broken.erase(broken.find("<dict>"), text == flat ? 7 : 6);
        broken.replace(broken.find("<integer>7</integer>"), 20, "<integr>7</integer>");
        SCOPED_TRACE(broken);
        PlistValue read;
        std::string error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(broken, &read, &error, &salvage)) << error;
        const Dict& kept = *read.asDictionary();
        EXPECT_EQ(kept.count("a"), 1u) << said(salvage);
        EXPECT_EQ(kept.count("coins"), 0u) << said(salvage);
        EXPECT_EQ(kept.count("box"), 0u) << said(salvage);
        EXPECT_GE(salvage.droppedCount, store().size() - kept.size()) << said(salvage);
    }
    // A quote lost on the document type's line leaves it ending with that line; and with no
    // <dict> line, key lines at column 0 before any show where the entries stand, a nested
    // dictionary's lines further in.
    std::string quoteLost = flat;
    quoteLost.replace(quoteLost.find("1.0.dtd\">"), 9, "1.0.dtd>");
    check({"the document type's closing quote lost, no indentation", quoteLost, store(), 1});
    check({"the <dict> line deleted, a nested dictionary's lines indented",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<key>coins</key>\n"
           "<integer>10</integer>\n<key>shop</key>\n<dict>\n\t<key>coins</key>\n\t<integer>999</integer>\n"
           "</dict>\n</dict>\n</plist>\n",
           Dict{{"coins", PlistValue(10)}, {"shop", PlistValue(Dict{{"coins", PlistValue(999)}})}}, 0});
    // Where more key lines stand further in, the layout stands: two key lines moved out to
    // column 0 above them cost their own entries at most.
    check({"the <dict> line deleted, the first two key lines at column 0, the rest in tabs, a break",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<key>a</key>\n<integer>1</integer>\n"
           "<key>b</key>\n<integer>2</integer>\n\t<key>c</key>\n\t<integer>3</intger>\n\t<key>d</key>\n"
           "\t<integer>4</integer>\n\t<key>e</key>\n\t<integer>5</integer>\n</dict>\n</plist>\n",
           Dict{{"a", PlistValue(1)}, {"b", PlistValue(2)}, {"d", PlistValue(4)}, {"e", PlistValue(5)}}, 1});
    // A file read after such a frame is not sound: a key held twice with other values keeps
    // neither; and where nothing can be kept after that frame (an entry stood before the <dict>
    // tag, a note holding "--" below), the file is read up to its first doubt as before.
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    check({"a key held twice after a lost quote, no indentation",
           prolog + "<plist version=\"1.0>\n<dict>\n<key>a</key>\n<integer>1</integer>\n<key>b</key>\n"
                    "<integer>2</integer>\n<key>a</key>\n<integer>3</integer>\n</dict>\n</plist>\n",
           Dict{{"b", PlistValue(2)}}, 2});
    check({"an entry before the <dict> line, a note holding -- below, no indentation",
           prolog + "<plist version=\"1.0\">\n<key>a</key>\n<integer>1</integer>\n<dict>\n<key>b</key>\n"
                    "<integer>2</integer>\n<!-- x -- y -->\n</dict>\n</plist>\n",
           Dict{{"b", PlistValue(2)}}, 2});
    // What stands before the first key may be an entry's: a value there, or an entry typed
    // before the <plist> line, is not the frame's, and the read goes on as before.
    std::string valueBefore = flat;
    valueBefore.replace(valueBefore.find("<dict>"), 6, "<dict>&\n<integer>3</integer>");
    std::string entryBefore = flat;
    entryBefore.insert(entryBefore.find("<plist"), "<key>q</key><integer>5</integer>\n");
    for (const std::string& text : {valueBefore, entryBefore}) {
        SCOPED_TRACE(text);
        PlistValue read;
        std::string error;
        Plist::Salvage salvage;
        if (Plist::parse(text, &read, &error, &salvage)) {
            EXPECT_GE(salvage.droppedCount, 1u) << said(salvage);
            EXPECT_EQ(read.asDictionary()->count("q"), 0u) << said(salvage);
        }
    }
}

// Without a layout, a line moved up above the <plist> line, beside the prolog, is none of the
// saved state's: the file is read from that line on, and what the line held costs what its
// absence costs there, a key its entry, a value the arrays it may have left. An end tag moved up
// among the frame's lines ends nothing there.
TEST(PlistXmlLineRead, WithoutALayoutALineMovedAboveTheFrameCostsOnlyWhatItHeld) {
    Lines flat;
    for (const std::string& line : linesOf(kStore)) {
        flat.push_back(line.substr(line.find_first_not_of('\t')));
    }
    const auto movedTo = [&](const std::string& text, size_t to) {
        Lines lines = flat;
        const size_t from = lineOf(lines, text);
        lines.erase(lines.begin() + static_cast<ptrdiff_t>(from));
        lines.insert(lines.begin() + static_cast<ptrdiff_t>(to), text);
        return joined(lines);
    };
    // The key, and its value standing where the first key belongs, which may be an array's item.
    check({"a's key line moved above the declaration", movedTo("<key>a</key>", 0), without(store(), {"a", "list"}),
           3});
    // The value, z left with none, and the arrays it may have left.
    check({"z's value moved above the declaration", movedTo("<integer>5</integer>", 0),
           without(store(), {"list", "z"}), 3});
    check({"an item of list moved above the document type", movedTo("<integer>3</integer>", 1),
           without(store(), {"list"}), 2});
    // The array it ended read from its start, its end nowhere: the rest from there is left out.
    for (const size_t to : {3u, 4u}) {
        check({"list's </array> moved up among the frame's lines, to line " + std::to_string(to + 1),
               movedTo("</array>", to), without(store(), {"list", "z"}), 5});
    }
}

// Where the file has no layout, a dictionary standing beside the value of <plist> may be the
// saved state's, an empty dictionary's line moved up above its <dict> line: each key it holds is
// counted where it is not kept.
TEST(PlistXmlLineRead, WithoutALayoutADictionaryBesideThePlistsValueCountsItsKeys) {
    std::string flat;
    ASSERT_TRUE(Plist::write(kStore, &flat));
    flat.erase(std::remove(flat.begin(), flat.end(), '\t'), flat.end());
    flat.insert(flat.find("<dict>"), "<dict/>\n");
    PlistValue read;
    std::string error;
    Plist::Salvage salvage;
    ASSERT_TRUE(Plist::parse(flat, &read, &error, &salvage)) << error;
    ASSERT_NE(read.asDictionary(), nullptr);
    size_t lost = 0;
    for (const auto& [key, value] : store()) {
        const auto it = read.asDictionary()->find(key);
        lost += it == read.asDictionary()->end() ? 1 : 0;
        EXPECT_TRUE(it == read.asDictionary()->end() || it->second == value) << key << said(salvage);
    }
    EXPECT_GE(salvage.droppedCount, lost) << said(salvage);
}

// So does a dictionary standing where the first key belongs: its <dict> line may have moved up
// there from an entry's value, and what it holds at its own level be entries of the saved state.
TEST(PlistXmlLineRead, WithoutALayoutADictionaryWhereTheFirstKeyBelongsCountsItsKeys) {
    Lines lines;
    for (const std::string& line : linesOf(kStore)) {
        lines.push_back(line.substr(line.find_first_not_of('\t')));
    }
    const size_t boxsDict = lineOf(lines, "<key>box</key>") + 1;
    lines.erase(lines.begin() + static_cast<ptrdiff_t>(boxsDict));
    lines.insert(lines.begin() + static_cast<ptrdiff_t>(lineOf(lines, "<key>a</key>")), "<dict>");
    // It holds a, box (with no value) and box's coins: 3 keys and the spot, for the 2 entries lost.
    check({"box's <dict> line moved up above the first entry, no indentation", joined(lines),
           without(store(), {"a", "box"}), 4});
}

// A property list whose value is an array of dictionaries holds no saved state: where its
// XML breaks before the array, the dictionaries' entries are not read as the saved state's.
TEST(PlistXmlLineRead, AnArrayForTheDictionaryHoldsNoSavedState) {
    const Lines arrayOfOne = linesOf(PlistValue(Array{kStore}));
    Lines joinedStart = arrayOfOne;  // the array and its dictionary start on one line
    const size_t arrayLine = lineOf(joinedStart, "<array>");
    joinedStart[arrayLine] += "<dict>";
    joinedStart.erase(joinedStart.begin() + static_cast<ptrdiff_t>(arrayLine) + 1);
    for (Lines lines : {arrayOfOne, joinedStart}) {
        lines = replaced(lines, "<plist version", "&#32;<plist version");
        const std::string bytes = joined(lines);
        SCOPED_TRACE(bytes);
        PlistValue read;
        std::string error;
        Plist::Salvage salvage;
        EXPECT_FALSE(Plist::parse(bytes, &read, &error, &salvage)) << said(salvage);
        EXPECT_NE(error.find("holds an <array>, not a <dict>"), std::string::npos) << error;
    }
}

// An entry's <array> line moved up above the saved state's <dict> line, or an <array> typed
// there, stands outside the dictionary: it costs that entry or one spot, never the save.
TEST(PlistXmlLineRead, AnArrayLineAboveTheDictionaryCostsItsEntryAlone) {
    const Lines lines = linesOf(kStore);
    Lines typed = lines;
    typed.insert(typed.begin() + static_cast<ptrdiff_t>(lineOf(typed, "<dict>")), "<array>");
    const Case cases[] = {
        {"the list's <array> line moved above the <dict> line",
         joined(moved(lines, "<array>", static_cast<int>(lineOf(lines, "<dict>")) -
                                            static_cast<int>(lineOf(lines, "<array>")))),
         without(store(), {"list"}), 2},  // the entry, and its line where it now stands: a spot
        {"an <array> typed above the <dict> line", joined(typed), store(), 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A key with no value right where the layout changes: the key lines further in after it begin
// entries of their own, the first of them left out with it, as its value may be theirs. Where a
// line further out than them follows, they were that key's value's lines after all: no key of
// theirs is read at the top, and the key counts once.
TEST(PlistXmlLineRead, AKeyWithNoValueWhereTheLayoutChangesCostsItAndTheEntryAfterIt) {
    const Lines lines = linesOf(kStore);
    Lines deeper = lines;  // the lower half, from d on, one tab further in
    for (size_t i = lineOf(lines, "<key>d</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        deeper[i] = "\t" + deeper[i];
    }
    Lines dictLineDeleted = lines;
    dictLineDeleted.erase(dictLineDeleted.begin() + static_cast<ptrdiff_t>(lineOf(lines, "\t<dict>")));
    // From box on, one tab further out, an entry b typed there before it: box's inner lines
    // stand where the entries stood above.
    Lines atColumnZero = lines;
    for (size_t i = lineOf(lines, "<key>box</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        atColumnZero[i] = atColumnZero[i].substr(1);
    }
    atColumnZero = insertedBefore(atColumnZero, "<key>box</key>", {"<key>b</key>", "<integer>2</integer>"});
    Dict withB = store();
    withB.emplace("b", PlistValue(2));
    Lines zeroDictLineDeleted = atColumnZero;
    zeroDictLineDeleted.erase(zeroDictLineDeleted.begin() +
                              static_cast<ptrdiff_t>(lineOf(atColumnZero, "<key>box</key>") + 1));
    const Case cases[] = {
        {"box's <dict> line deleted, from b on at column 0", joined(zeroDictLineDeleted), without(withB, {"box"}), 1},
        {"box's key misspelt, from b on at column 0", joined(replaced(atColumnZero, "<key>box", "<key>b&ox")),
         without(withB, {"box"}), 1},
        {"c's value deleted, the lower half one tab deeper",
         joined(replaced(deeper, "\t<true/>", "")), without(store(), {"c", "d"}), 2},
        // c, d's key line and c's value are one entry; d's value after it is a spot.
        {"c's value moved below d's key line, the lower half one tab deeper", joined(moved(deeper, "\t<true/>", 1)),
         without(store(), {"c", "d"}), 3},
        {"box's <dict> line deleted", joined(dictLineDeleted), without(store(), {"box"}), 1},
        {"box's <dict> line swapped with its first key line", joined(moved(lines, "\t<dict>", 1)),
         without(store(), {"box"}), 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // k's <dict> line moved up into j's array: no key of k's dictionary is read at the top; its
    // first key line, at the entries' indentation, counts as an entry.
    check({"a <dict> line moved up into the array before",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>f</key>\n\t<integer>6</integer>\n\t<key>j</key>\n\t<array>\n\t\t<true/>\n\t<dict>\n\t</array>\n"
           "\t<key>k</key>\n\t<key>a</key>\n\t\t<integer>5</integer>\n\t\t<key>zz</key>\n\t\t<string>inner</string>\n"
           "\t</dict>\n\t<key>m</key>\n\t<integer>3</integer>\n</dict>\n</plist>\n",
           Dict{{"f", PlistValue(6)}, {"m", PlistValue(3)}}, 3});
    // box's <dict> line moved down past its inner entries into its nested dictionary: box's
    // key has no value, and its inner lines, further in than it, begin no entry when read
    // again as one; the level at the top keeps its own value.
    const PlistValue nested(Dict{{"a", PlistValue(1)},
                                 {"box", PlistValue(Dict{{"coins", PlistValue(7)},
                                                         {"inner", PlistValue(Dict{{"level", PlistValue(9)}})}})},
                                 {"level", PlistValue(2)},
                                 {"z", PlistValue(5)}});
    check({"a <dict> line moved down into the dictionary it holds", joined(moved(linesOf(nested), "\t<dict>", 4)),
           Dict{{"a", PlistValue(1)}, {"level", PlistValue(2)}, {"z", PlistValue(5)}}, 1});
}

// What hides the lines it runs over hides them wherever it opens and however it is spelt: a
// declaration typed among the entries covers them as a comment would, and a comment opened in
// a value covers the entries after it only up to its end, from where they read by their lines.
TEST(PlistXmlLineRead, WhatCoversEntriesCountsThemAndEndsWhereItCloses) {
    const Lines lines = linesOf(kStore);
    Lines lowerInSpaces = lines;  // from d on, four spaces a level
    for (size_t i = lineOf(lines, "<key>d</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        lowerInSpaces[i] = std::string(tabs * 4, ' ') + lines[i].substr(tabs);
    }
    const Case cases[] = {
        {"<! typed at column 0 before an array's only item",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>j</key>\n\t<array>\n"
         "<!\t\t<true/>\n\t</array>\n\t<key>m</key>\n\t<integer>3</integer>\n</dict>\n</plist>\n",
         Dict{{"m", PlistValue(3)}}, 1},
        {"<!<![CDATA[ typed between entries, never closed",
         joined(insertedBefore(lines, "<key>d</key>", {"\t<!<![CDATA[--"})), without(store(), {"d", "list", "z"}), 3},
        {"<!-- typed inside box's dictionary, closed in d's text, the lower half in spaces",
         joined(replaced(replaced(lowerInSpaces, "\t\t<key>coins</key>", "\t\t<!--<key>coins</key>"), "Tama",
                         "Ta-->ma")),
         without(store(), {"box", "c", "d"}), 3},
        // Closed by the end of a section inside d's text: what is left of d's lines after it is
        // d's, counted with it; the section on d's key line is the one spot.
        {"<![CDATA[ typed before a key, closed in its text",
         joined(replaced(replaced(lines, "\t<key>d</key>", "\t<![CDATA[<key>d</key>"), "Tama", "Ta<![CDATA[x]]>ma")),
         without(store(), {"d"}), 2},
        // Opened at the start of a key line as a player comments lines out, but closed by an
        // end inside a later string: the entries it covers are lost, and each is counted.
        {"<!-- typed at the start of c's key line, closed in d's text",
         joined(replaced(replaced(lines, "\t<key>c</key>", "\t<!--<key>c</key>"), "Tama", "Ta-->ma")),
         without(store(), {"c", "d"}), 2},
        {"<![CDATA[ typed at the start of c's key line, closed in d's text",
         joined(replaced(replaced(lines, "\t<key>c</key>", "\t<![CDATA[<key>c</key>"), "Tama", "Ta]]>ma")),
         without(store(), {"c", "d"}), 3},
        // Opened after list's value on its last line, closed in a later key: what is left of
        // the entries it covered is theirs, and z after them stands, in spaces or in tabs.
        {"<? typed after list's </array>, closed in a later key, the lower half in spaces",
         "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n\t<key>list</key>\n\t<array>\n"
         "\t\t<integer>3</integer>\n\t</array><?\n    <key>d</key>\n    <string>Tama</string>\n"
         "    <key>t<?pi?>ap</key>\n    <string>x</string>\n    <key>z</key>\n    <integer>5</integer>\n</dict>\n"
         "</plist>\n",
         Dict{{"a", PlistValue(1)}, {"z", PlistValue(5)}}, 3},
        {"<? typed after list's </array>, closed in a later key",
         "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n\t<key>list</key>\n\t<array>\n"
         "\t\t<integer>3</integer>\n\t</array><?\n\t<key>d</key>\n\t<string>Tama</string>\n"
         "\t<key>t<?pi?>ap</key>\n\t<string>x</string>\n\t<key>z</key>\n\t<integer>5</integer>\n</dict>\n</plist>\n",
         Dict{{"a", PlistValue(1)}, {"z", PlistValue(5)}}, 3},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Where the layout changes at the first entry (the upper half in four spaces, the lower in
// two), a misspelt <dict> line of the saved state costs one spot, as it does elsewhere; so does
// a tag typed on a line of the frame, in any layout, and an end tag there costs nothing.
TEST(PlistXmlLineRead, AFrameLineMisspeltBeforeALayoutThatChangesCostsOneSpot) {
    const Lines lines = linesOf(kStore);
    Lines fourThenTwo = lines;
    for (size_t i = lineOf(lines, "<key>a</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        const size_t width = i < lineOf(lines, "<key>d</key>") ? 4 : 2;
        fourThenTwo[i] = std::string(tabs * width, ' ') + lines[i].substr(tabs);
    }
    check({"<di&ct> for the <dict> line", joined(replaced(fourThenTwo, "<dict>", "<di&ct>")), store(), 1});
    const std::tuple<const char*, const char*, const char*, size_t> typed[] = {
        {"</dict> typed before the <plist> line's tag", "<plist version", "</dict><plist version", 0},
        {"</dict> typed after the <dict> line's tag", "<dict>", "<dict></dict>", 0},
        {"</plist> typed after the <plist> line's tag", "<plist version=\"1.0\">", "<plist version=\"1.0\"></plist>",
         0},
        {"<array> typed before the <dict> line's tag", "<dict>", "<array><dict>", 1},
    };
    for (const auto& [name, what, with, count] : typed) {
        for (const Lines* layout : {&lines, static_cast<const Lines*>(&fourThenTwo)}) {
            check({std::string(name) + (layout == &lines ? ", in tabs" : ", four spaces then two"),
                   joined(replaced(*layout, what, with)), store(), count});
        }
    }
}

// Where the layout changes midway, a value line moved up above the file's first key line costs
// only itself and the key it left: the first key line, further out than it, still begins the
// first entry.
TEST(PlistXmlLineRead, AValueMovedUpAboveTheFirstKeyLineCostsOnlyItsOwnEntry) {
    const Lines lines = linesOf(kStore);
    Lines fourThenTwo = lines;  // four spaces a level above d, two from d on
    for (size_t i = lineOf(lines, "<key>a</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        const size_t width = i < lineOf(lines, "<key>d</key>") ? 4 : 2;
        fourThenTwo[i] = std::string(tabs * width, ' ') + lines[i].substr(tabs);
    }
    // The line itself is one spot; box, whose coins it left with no value, the other.
    check({"box's inner value moved up above a's key line", joined(moved(fourThenTwo, "<integer>7</integer>", -5)),
           without(store(), {"box"}), 2});
}

// A CDATA section typed at the start of the <plist> line, closed in the first entry's key, covers
// the frame's lines and that key: the entry is lost and the section is one spot, and an array
// among the entries after it, where the layout changes, is no array the saved state stands in.
TEST(PlistXmlLineRead, ASectionOpenedOnTheFramesLinesCostsTheEntryItClosesIn) {
    const PlistValue saved(Dict{{"a", PlistValue(1)},
                                {"b", PlistValue(Array{PlistValue(3), PlistValue(4)})},
                                {"c", PlistValue(true)},
                                {"z", PlistValue(5)}});
    const Lines lines = replaced(linesOf(saved), "<key>a</key>", "<key><![CDATA[a]]></key>");
    Lines fourThenTwo = lines;  // four spaces a level above c, two from c on
    for (size_t i = lineOf(lines, "CDATA[a"); i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        const size_t width = i < lineOf(lines, "<key>c</key>") ? 4 : 2;
        fourThenTwo[i] = std::string(tabs * width, ' ') + lines[i].substr(tabs);
    }
    check({"<![CDATA[ typed at the start of the <plist> line",
           joined(replaced(fourThenTwo, "<plist", "<![CDATA[<plist")), without(*saved.asDictionary(), {"a"}), 2});
}

// With no layout, a key whose start tag a comment broke into counts by its end tag.
TEST(PlistXmlLineRead, WithoutALayoutAKeyBrokenInItsStartTagIsCounted) {
    std::string written;
    ASSERT_TRUE(Plist::write(kStore, &written));
    std::string oneLine;
    for (const char c : written) {
        oneLine += c == '\t' || c == '\n' ? "" : std::string(1, c);
    }
    oneLine.replace(oneLine.find("<key>z</key>"), 12, "<key<!-->z</key>");
    check({"<!-- typed into z's start tag, on one line", oneLine, without(store(), {"z"}), 1});
}

// A dictionary's end moved up above lines of its own, the file broken only by a note: its
// inner keys are never read at the top, so an entry that shares a name with one keeps its own
// value, and the dictionary's entry alone is lost, in every layout that places the inner lines
// further in than the entries' key lines.
TEST(PlistXmlLineRead, ADictionarysEndMovedUpAboveItsOwnLinesCostsItsEntryAlone) {
    const PlistValue saved(Dict{{"a", PlistValue(1)},
                                {"box", PlistValue(Dict{{"coins", PlistValue(7)}, {"d", PlistValue("inner")}})},
                                {"c", PlistValue(true)},
                                {"d", PlistValue("Tama")},
                                {"z", PlistValue(5)}});
    const Lines lines = insertedBefore(linesOf(saved), "<key>z</key>", {"\t<!-- a -- note -->"});
    Lines shallowerBelow = lines;  // from box on, one tab less
    for (size_t i = lineOf(lines, "<key>box</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        shallowerBelow[i] = lines[i].substr(1);
    }
    const Dict kept = [&] {
        Dict entries = *saved.asDictionary();
        entries.erase("box");
        return entries;
    }();
    const PlistValue savedLast(Dict{{"a", PlistValue(1)},
                                    {"d", PlistValue("Tama")},
                                    {"shop", PlistValue(Dict{{"coins", PlistValue(7)}, {"d", PlistValue("inner")}})}});
    const Lines lastLines = insertedBefore(linesOf(savedLast), "<key>shop</key>", {"\t<!-- a -- note -->"});
    const PlistValue savedEmptyKey(Dict{{"", PlistValue(Dict{{"coins", PlistValue(7)}, {"d", PlistValue("inner")}})},
                                        {"a", PlistValue(1)},
                                        {"d", PlistValue("Tama")}});
    const Lines emptyKeyLines = insertedBefore(linesOf(savedEmptyKey), "<key>a</key>", {"\t<!-- a -- note -->"});
    const Case cases[] = {
        {"its end moved up above its last entry", joined(moved(lines, "\t</dict>", -2)), kept, 1},
        {"its end moved up above both its entries", joined(moved(lines, "\t</dict>", -4)), kept, 1},
        {"its end moved up above its last entry, the lower half at column 0",
         joined(moved(shallowerBelow, "</dict>", -2)), kept, 1},
        {"its end moved up above both its entries, the lower half at column 0",
         joined(moved(shallowerBelow, "</dict>", -4)), kept, 1},
        // Last in the file, nothing but the saved state's end after its lines: the XML reads its
        // last entry where the entries stand, and only the frame's end shows it was shop's, as a
        // lower half indented anew would show it too; so it counts beside shop.
        {"its end moved up above its last entry, the dictionary last", joined(moved(lastLines, "\t</dict>", -2)),
         Dict{{"a", PlistValue(1)}, {"d", PlistValue("Tama")}}, 2},
        // An empty key is a key: its entry is counted like any other.
        {"its end moved up above its last entry, its key empty", joined(moved(emptyKeyLines, "\t</dict>", -2)),
         Dict{{"a", PlistValue(1)}, {"d", PlistValue("Tama")}}, 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A </dict> typed at the end of a value line inside a dictionary, a note after it (lined up
// with that dictionary's lines or at column 0): the key lines after the note are still that
// dictionary's, which its own end, further out, shows. Its entry is lost and counted; no inner key is read at the top.
TEST(PlistXmlLineRead, AnEndTypedInsideADictionaryBeforeANoteReadsNoInnerKeyAtTheTop) {
    const PlistValue saved(Dict{{"a", PlistValue(1)},
                                {"shop", PlistValue(Dict{{"open", PlistValue(true)},
                                                         {"coins", PlistValue(50)},
                                                         {"name", PlistValue("x")}})},
                                {"c", PlistValue(true)},
                                {"z", PlistValue(5)}});
    const Dict kept{{"a", PlistValue(1)}, {"c", PlistValue(true)}, {"z", PlistValue(5)}};
    const auto inSpaces = [](Lines lines) {
        for (std::string& line : lines) {
            const size_t tabs = line.find_first_not_of('\t');
            line = std::string(tabs * 4, ' ') + line.substr(tabs);
        }
        return lines;
    };
    // shop's lines, as written: coins, name, open.
    const std::tuple<const char*, const char*> edits[] = {
        {"\t\t<key>name</key>", "<integer>50</integer>"},
        {"\t\t<key>open</key>", "<integer>50</integer>"},
        {"\t\t<key>open</key>", "<string>x</string>"},
    };
    // The note lined up with the dictionary's lines, or typed at column 0 right after the end.
    for (const std::string note : {"\t\t<!-- a note -->", "<!-- a note -->"}) {
        for (const auto& [noteBefore, endAfter] : edits) {
            if (note.starts_with("<") && lineOf(linesOf(saved), noteBefore) != lineOf(linesOf(saved), endAfter) + 1) {
                continue;
            }
            Lines lines = insertedBefore(linesOf(saved), noteBefore, {note});
            lines = replaced(lines, endAfter, std::string(endAfter) + "</dict>");
            const std::string name = note + " before " + noteBefore + ", </dict> after " + endAfter;
            check({name, joined(lines), kept, 1});
            check({name + ", in spaces", joined(inSpaces(lines)), kept, 1});
        }
    }
    // Typed on the dictionary's last line, before its own end line, the note at column 0 between
    // them: the end typed twice costs nothing, and so does the note.
    for (const std::string note : {"\t\t<!-- a note -->", "<!-- a note -->"}) {
        Lines lines = replaced(linesOf(saved), "\t\t<true/>", "\t\t<true/></dict>");
        lines = insertedBefore(lines, "\t</dict>", {note});
        const std::string name = "</dict> typed on the dictionary's last line, then " + note;
        check({name, joined(lines), *saved.asDictionary(), 0});
        check({name + ", in spaces", joined(inSpaces(lines)), *saved.asDictionary(), 0});
    }
    // So does it with no note, where the entries after the dictionary stand one level deeper:
    // its own end line, lined up with its start, ends it, and they stand.
    Lines deeperAfter = replaced(linesOf(saved), "\t\t<true/>", "\t\t<true/></dict>");
    for (size_t i = lineOf(deeperAfter, "<key>z</key>"); i + 2 < deeperAfter.size(); ++i) {
        deeperAfter[i] = "\t" + deeperAfter[i];
    }
    check({"</dict> typed on the dictionary's last line, the entries after it one level deeper",
           joined(deeperAfter), *saved.asDictionary(), 0});
}

// Moved up among the lines of an array it holds, the end leaves what follows it further in
// standing after it: where a key line back where the entries stand follows them, the key line
// among them was the dictionary's, never read at the top.
TEST(PlistXmlLineRead, ADictionarysEndMovedUpAmongItsArraysLinesLeavesNoInnerKeyAtTheTop) {
    const PlistValue saved(
        Dict{{"a", PlistValue(1)},
             {"shop", PlistValue(Dict{{"inv", PlistValue(Array{PlistValue(1), PlistValue(2)})},
                                      {"open", PlistValue(true)}})},
             {"z", PlistValue(3)}});
    const Lines lines = linesOf(saved);
    const Dict kept = without(*saved.asDictionary(), {"shop"});
    // An array's end moved up so, with the lower half deeper from the entry after it: the
    // lines after the end stand as entries as likely, and nothing after them shows otherwise.
    const PlistValue cats(Dict{{"cats", PlistValue(Array{PlistValue(Dict{{"lv", PlistValue(3)}})})},
                               {"x", PlistValue(1)},
                               {"y", PlistValue(2)}});
    const Lines catsLines = linesOf(cats);
    Lines catsDeeperBelow = catsLines;
    for (size_t i = lineOf(catsLines, "<key>x</key>"); i < lastLineOf(catsLines, "</dict>"); ++i) {
        catsDeeperBelow[i] = "\t" + catsLines[i];
    }
    // Moved up above a dictionary among the array's items: the end of that item comes first
    // after it, and the key line after the array's own end is shop's all the same.
    const PlistValue savedItem(
        Dict{{"a", PlistValue(1)},
             {"shop", PlistValue(Dict{{"inv", PlistValue(Array{PlistValue(1), PlistValue(Dict{{"x", PlistValue(1)}})})},
                                      {"open", PlistValue(true)}})},
             {"z", PlistValue(3)}});
    Lines aboveAnItem = linesOf(savedItem);
    const size_t shopsEnd = lastLineOf(aboveAnItem, "\t</dict>");
    aboveAnItem.erase(aboveAnItem.begin() + static_cast<ptrdiff_t>(shopsEnd));
    aboveAnItem.insert(aboveAnItem.begin() + static_cast<ptrdiff_t>(lineOf(aboveAnItem, "\t\t\t<dict>")), "\t</dict>");
    const Case cases[] = {
        {"above its array's last item", joined(moved(lines, "\t</dict>", -4)), kept, 1},
        {"above a dictionary among its array's items", joined(aboveAnItem), without(*savedItem.asDictionary(), {"shop"}),
         1},
        {"an array's end above its item's end, the lower half deeper",
         joined(moved(catsDeeperBelow, "\t</array>", -1)), without(*cats.asDictionary(), {"cats"}), 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Where the layout moves out to column 0 (the lower half as far out as the frame), a <dict>
// line there with no key line of its own holds the lines further in that follow it up to its
// end: its inner keys are never read at the top, the value and the entry before it, which may
// own it, are what is lost; a <dict> line of the frame's typed again among the entries, with
// no end of its own before the saved state's, costs nothing.
TEST(PlistXmlLineRead, ADictionaryLineWithNoKeyHoldsItsOwnLinesWhereTheLayoutMovesOut) {
    const PlistValue saved(Dict{{"coins", PlistValue(10)},
                                {"gems", PlistValue(5)},
                                {"shop", PlistValue(Dict{{"coins", PlistValue(999)}, {"open", PlistValue(true)}})},
                                {"tap", PlistValue(3)},
                                {"zz", PlistValue(true)}});
    const Lines tabs = insertedBefore(linesOf(saved), "<key>zz</key>", {"\t<!-- a -- note -->"});
    Lines lowerAtColumnZero = tabs;  // from shop on, one tab less
    for (size_t i = lineOf(tabs, "<key>shop</key>"); i < lastLineOf(tabs, "</dict>"); ++i) {
        lowerAtColumnZero[i] = tabs[i].substr(1);
    }
    const Dict& entries = *saved.asDictionary();
    Lines afterTheLastEntry = tabs;  // what it would hold the saved state's own end closes
    afterTheLastEntry.insert(afterTheLastEntry.begin() + static_cast<ptrdiff_t>(lastLineOf(tabs, "</dict>")), "<dict>");
    // Two entries more between gems and shop, the lower half from the first of them; shop's
    // <dict> moved up above them, right after gems's value.
    Dict moreBelow = entries;
    moreBelow.erase("zz");
    moreBelow.emplace("hat", PlistValue(1));
    moreBelow.emplace("kite", PlistValue(2));
    const Lines moreLines = linesOf(PlistValue(moreBelow));
    Lines shopsStartMovedUp = moreLines;
    for (size_t i = lineOf(moreLines, "<key>hat</key>"); i < lastLineOf(moreLines, "</dict>"); ++i) {
        shopsStartMovedUp[i] = moreLines[i].substr(1);
    }
    const size_t shopsStart = lineOf(shopsStartMovedUp, "<key>shop</key>") + 1;
    shopsStartMovedUp.erase(shopsStartMovedUp.begin() + static_cast<ptrdiff_t>(shopsStart));
    shopsStartMovedUp.insert(shopsStartMovedUp.begin() + static_cast<ptrdiff_t>(lineOf(moreLines, "<key>hat</key>")),
                             "<dict>");
    const Case cases[] = {
        {"shop's key line deleted", joined(replaced(lowerAtColumnZero, "<key>shop</key>", "")),
         without(entries, {"gems", "shop"}), 2},
        {"shop's key line moved up between coins's key line and its value",
         joined(moved(lowerAtColumnZero, "<key>shop</key>", -3)), without(entries, {"coins", "gems", "shop"}), 3},
        {"a <dict> line typed among the entries", joined(insertedBefore(tabs, "<key>gems</key>", {"<dict>"})),
         entries, 0},
        {"a <dict> line typed among the entries above the lower half",
         joined(insertedBefore(lowerAtColumnZero, "<key>gems</key>", {"<dict>"})), entries, 0},
        {"a <dict> line typed after the last entry", joined(afterTheLastEntry), entries, 0},
        // Its key line followed by key lines further in, not by its value: the <dict> line above
        // may be that value, the entries between its lines. Neither they nor the entry before
        // them, whose value it may be, is kept; the <dict> is one spot.
        {"shop's key line moved down past its <dict> and its first entry",
         joined(moved(lowerAtColumnZero, "<key>shop</key>", 3)), without(entries, {"gems", "shop"}), 3},
        // The entries between stand where those after shop's </dict> do: each counts, and shop's
        // key line, which read no value, counts for the <dict> it lost.
        {"shop's <dict> line moved up past two entries of the lower half", joined(shopsStartMovedUp),
         without(moreBelow, {"gems", "hat", "kite", "shop"}), 4},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Without a layout, an end tag of no element open between entries is an <array> start tag moved
// down past its end: the last entry's value may be its first item, and is not kept as one.
// Followed by nothing but end tags, it is the saved state's own end misspelt (see below).
TEST(PlistXmlLineRead, WithoutALayoutAnEndTagOfNoElementOpenPutsTheLastEntryInDoubt) {
    const Dict saved{{"a", PlistValue(1)}, {"list", PlistValue(Array{PlistValue(3)})}, {"z", PlistValue(5)}};
    const Dict listLast{{"a", PlistValue(1)}, {"list", PlistValue(Array{PlistValue(3)})}};
    const Flat cases[] = {
        {"list's <array> moved down past its end",
         saved,
         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", "<key>list</key>",
          "<integer>3</integer>", "</array>", "<array>", "<key>z</key><integer>5</integer>", "</dict>", "</plist>"},
         {"a"}},
        {"list's <array> moved down past its end, list last",
         listLast,
         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", "<key>list</key>",
          "<integer>3</integer>", "</array>", "<array>", "</dict>", "</plist>"},
         {"a"}},
    };
    for (const Flat& c : cases) {
        checkFlat(c);
    }
}

// Without a layout, a <dict> start tag moved down past its end leaves its key with no value,
// its entries at the top and the rest beside the saved state's dictionary: from that key on
// nothing is read, so no inner key takes the place of an entry, and what came before is kept.
TEST(PlistXmlLineRead, WithoutALayoutWhatStandsBesideTheDictionaryLeavesOutAllFromTheFirstThingOutOfPlace) {
    const Dict boxInTheMiddle{{"a", PlistValue(1)},
                              {"box", PlistValue(Dict{{"coins", PlistValue(7)}, {"d", PlistValue("inner")}})},
                              {"c", PlistValue(true)},
                              {"d", PlistValue("Tama")}};
    const Dict boxLast{{"a", PlistValue(1)},
                       {"d", PlistValue("Tama")},
                       {"box", PlistValue(Dict{{"coins", PlistValue(7)}, {"d", PlistValue("inner")}})}};
    const Flat cases[] = {
        {"box's <dict> moved down past its end: entries beside the dictionary",
         boxInTheMiddle,
         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", "<key>box</key>",
          "<key>coins</key><integer>7</integer>", "<key>d</key><string>inner</string>", "</dict>", "<dict>",
          "<key>c</key><true/>", "<key>d</key><string>Tama</string>", "</dict>", "</plist>"},
         {"a"}},
        {"box's <dict> moved down past its end, box last: a value beside the dictionary",
         boxLast,
         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", "<key>d</key><string>Tama</string>",
          "<key>box</key>", "<key>coins</key><integer>7</integer>", "<key>d</key><string>inner</string>", "</dict>",
          "<dict>", "</dict>", "</plist>"},
         {"a", "d"}},
        // Moved up between a key and its value, the saved state's end shows where it landed:
        // the entries before that key's stand.
        {"the saved state's </dict> moved up between a nested key and its value",
         Dict{{"a", PlistValue(1)},
              {"box", PlistValue(Dict{{"coins", PlistValue(7)}})},
              {"c", PlistValue(true)},
              {"deep", PlistValue(Dict{{"n", PlistValue("x")}})},
              {"z", PlistValue(5)}},
         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", "<key>box</key>", "<dict>",
          "<key>coins</key><integer>7</integer>", "</dict>", "<key>c</key><true/>", "<key>deep</key>", "<dict>",
          "<key>n</key>", "</dict>", "<string>x</string>", "</dict>", "<key>z</key><integer>5</integer>", "</plist>"},
         {"a", "box", "c"}},
        // The saved state's end moved up into box's dictionary reads as box's end moved up and
        // the entries after it beside the dictionary: its inner d never reaches the top.
        {"the saved state's </dict> moved up into box's dictionary",
         boxInTheMiddle,
         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", "<key>box</key>", "<dict>",
          "<key>coins</key><integer>7</integer>", "</dict>", "<key>d</key><string>inner</string>", "</dict>",
          "<key>c</key><true/>", "<key>d</key><string>Tama</string>", "</plist>"},
         {"a"}},
    };
    for (const Flat& c : cases) {
        checkFlat(c);
    }
}

// Without a layout, a value out of place counts every entry it may have taken in: a second
// value the keys at its own level, each an entry its start tag moved up above; an array where a
// key belongs the keys among its items; a comment or an instruction closed right before such a
// value the keys it covers.
TEST(PlistXmlLineRead, WithoutALayoutAValueOutOfPlaceCountsTheKeysItMayHaveTakenIn) {
    const Dict saved{{"a", PlistValue(1)},
                     {"c", PlistValue(true)},
                     {"box", PlistValue(Dict{{"coins", PlistValue(7)}})},
                     {"z", PlistValue(5)}};
    const Dict withList{{"a", PlistValue(1)}, {"list", PlistValue(Array{PlistValue(3)})}, {"z", PlistValue(5)}};
    const Dict withD{{"a", PlistValue(1)}, {"c", PlistValue(true)}, {"d", PlistValue("Tama")}, {"z", PlistValue(5)}};
    std::vector<Flat> cases = {
        {"box's <dict> moved up above c: a second value after a",
         saved,
         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", "<dict>", "<key>c</key><true/>",
          "<key>box</key>", "<key>coins</key><integer>7</integer>", "</dict>", "<key>z</key><integer>5</integer>",
          "</dict>", "</plist>"},
         {"z"}},
        {"list's <array> moved up above a: an array where a key belongs",
         withList,
         {"<plist version=\"1.0\">", "<dict>", "<array>", "<key>a</key><integer>1</integer>", "<key>list</key>",
          "<integer>3</integer>", "</array>", "<key>z</key><integer>5</integer>", "</dict>", "</plist>"},
         {"z"}},
    };
    using Section = std::tuple<std::string, std::string, std::string>;
    for (const auto& [name, opener, closer] :
         {Section{"a note's", "<!-- a note", "-->"}, Section{"an instruction's", "<?note to self", "?>"}}) {
        cases.push_back({name + " " + closer + " moved down past c and d's key line",
                         withD,
                         {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>", opener,
                          "<key>c</key><true/>", "<key>d</key>", closer, "<string>Tama</string>",
                          "<key>z</key><integer>5</integer>", "</dict>", "</plist>"},
                         {"z"}});
    }
    for (const Flat& c : cases) {
        checkFlat(c);
    }
}

// Without a layout, an end tag where the XML breaks with nothing but end tags after it is the
// saved state's own end, lost, misspelt or cut: every entry is kept and nothing is lost, an
// array or a dictionary last as well.
TEST(PlistXmlLineRead, WithoutALayoutOnlyEndTagsAfterTheBreakCostNothing) {
    const Dict listLast{{"a", PlistValue(1)}, {"list", PlistValue(Array{PlistValue(3)})}};
    const Lines listLastLines = {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>",
                                 "<key>list</key>", "<array>", "<integer>3</integer>", "</array>"};
    const Dict boxLast{{"a", PlistValue(1)}, {"box", PlistValue(Dict{{"coins", PlistValue(7)}})}};
    const Lines boxLastLines = {"<plist version=\"1.0\">", "<dict>", "<key>a</key><integer>1</integer>",
                                "<key>box</key>", "<dict>", "<key>coins</key><integer>7</integer>", "</dict>"};
    const auto then = [](Lines lines, const Lines& end) {
        lines.insert(lines.end(), end.begin(), end.end());
        return lines;
    };
    const Flat cases[] = {
        {"the last </dict> line deleted, list last", listLast, then(listLastLines, {"</plist>"}), {"a", "list"}},
        {"the last </dict> line misspelt, list last", listLast, then(listLastLines, {"</dcit>", "</plist>"}),
         {"a", "list"}},
        {"the last </dict> line misspelt, box last", boxLast, then(boxLastLines, {"</dcit>", "</plist>"}),
         {"a", "box"}},
        {"the file cut in its last </dict>, list last", listLast, then(listLastLines, {"</di"}), {"a", "list"}},
    };
    for (const Flat& c : cases) {
        checkFlat(c);
    }
}

// Notes between the entries, one holding "--", break the XML, and the lower half stands
// elsewhere: an edit at the change costs the entries whose lines it touches, counted as the
// entries and values their lines hold wherever the layout places them, and no other.
TEST(PlistXmlLineRead, AnEditWhereTheLayoutChangesAmongNotesCostsOnlyWhatItTouches) {
    const PlistValue saved(Dict{{"coins", PlistValue(120)},
                                {"level", PlistValue(2.5)},
                                {"name", PlistValue("Tama")},
                                {"shop", PlistValue(Dict{{"coins", PlistValue(5)}, {"name", PlistValue("corner")}})},
                                {"tap", PlistValue(true)}});
    Lines tabs = insertedBefore(linesOf(saved), "<key>coins</key>", {"\t<!-- saved by hand -->"});
    tabs = insertedBefore(tabs, "<key>level</key>", {"\t<!-- my -- note -->"});
    tabs = insertedBefore(tabs, "<key>name</key>", {"\t<?note kept for later ?>"});
    tabs = insertedBefore(tabs, "<key>shop</key>", {"\t<!--", "\t  three cats -- and a box", "\t-->"});
    // From name on, one tab deeper, or one tab less.
    Lines deeper = tabs;
    Lines columnZero = tabs;
    for (size_t i = lineOf(tabs, "<key>name</key>"); i < tabs.size(); ++i) {
        deeper[i] = tabs[i].empty() ? tabs[i] : "\t" + tabs[i];
        columnZero[i] = tabs[i].starts_with("\t") ? tabs[i].substr(1) : tabs[i];
    }
    Lines closerMoved = columnZero;  // the note's "-->" moved two lines down, past shop's <dict>
    const auto closer = std::find(closerMoved.begin(), closerMoved.end(), "-->");
    std::rotate(closer, closer + 1, closer + 3);
    const Dict& entries = *saved.asDictionary();
    const Case cases[] = {
        // The XML reads level's value whole: the deeper key lines after it begin entries.
        {"level's value moved out to column 0, the lower half deeper",
         joined(replaced(deeper, "\t<real>", "<real>")), without(entries, {"level"}), 1},
        // name's value at the lower half's indentation is a value of the file's there.
        {"name's key line deleted, the lower half deeper", joined(replaced(deeper, "\t\t<key>name</key>", "")),
         without(entries, {"level", "name"}), 2},
        // The entries after a key line typed where the lower half stands stand once that
        // indentation turns out to be the entries'.
        {"coins's key line moved out to column 0, the lower half at column 0",
         joined(replaced(columnZero, "\t<key>coins</key>", "<key>coins</key>")), without(entries, {"coins"}), 1},
        // The comment covers shop's key line and its <dict>: what is left of shop is its.
        {"the closer of the note before shop moved down past shop's <dict>, the lower half at column 0",
         joined(closerMoved), without(entries, {"shop"}), 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// An end of another kind than the container an entry's lines started last ends nothing they
// started: an array's end moved down among a dictionary's lines leaves that dictionary open, and
// the key lines further in after it are its own, never entries.
TEST(PlistXmlLineRead, AnEndOfAnotherKindLeavesTheDictionaryItStandsInOpen) {
    const PlistValue items(Array{PlistValue(Dict{{"q", PlistValue(1)}})});
    const PlistValue saved(Dict{{"k1", PlistValue(Dict{{"box", PlistValue(Array{PlistValue(1)})}})},
                                {"k2", PlistValue(9)},
                                {"k3", PlistValue(Dict{{"d2", PlistValue(Dict{{"k", PlistValue("v")}})}, {"e", items}})},
                                {"k4", PlistValue(false)}});
    // box's </array> below k3's <dict> line: k1 lost its array's end, and the entries after it
    // may stand inside that array till an end lined up with k1's key line closes it. k3's own
    // </dict> is lined up with k3's <dict>, and closes that: k2 stands between them, whole.
    check({"box's </array> moved down below k3's <dict> line", joined(moved(linesOf(saved), "</array>", 5)),
           Dict{{"k2", PlistValue(9)}, {"k4", PlistValue(false)}}, 2});
}

// An end lined up with the key line of the entry the XML broke in is that entry's, unless a
// start lined up so among the lines of the entry under way takes it. A start of an entry
// already ended takes none, and an end of another kind than what was left open there ends
// nothing: no key of those lines is kept at the top.
TEST(PlistXmlLineRead, AnEndLinedUpWithTheBrokenEntryIsItsUnlessAStartOfTheEntryUnderWayTakesIt) {
    const Dict aAndD{{"a", PlistValue(1)}, {"d", PlistValue(true)}};
    const Case cases[] = {
        // b's item lost its </dict>, moved down into c's array: w, c's key, stands past an end
        // of c's lines, where c's own <dict> is closed only by the </dict> after it.
        {"an item's </dict> moved down from b into an item of c's array",
         joined({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<plist version=\"1.0\">", "<dict>", "\t<key>a</key>",
                 "\t<integer>1</integer>", "\t<key>b</key>", "\t<array>", "\t\t<dict>", "\t\t\t<key>x</key>",
                 "\t\t\t<false/>", "\t</array>", "\t<key>c</key>", "\t<dict>", "\t\t<key>y</key>", "\t\t<array>",
                 "\t\t\t<dict>", "\t\t</dict>", "\t\t\t\t<key>z</key>", "\t\t\t\t<string>s</string>",
                 "\t\t\t</dict>", "\t\t</array>", "\t\t<key>w</key>", "\t\t<integer>7</integer>", "\t</dict>",
                 "\t<key>d</key>", "\t<true/>", "</dict>", "</plist>"}),
         aAndD, 2},
        // k's lines stand where the entries do, inside its <dict> too; an item's </dict> moved
        // out past k's own end. inner's </dict> is its own, the next lined up k's: inner is k's
        // key, never one at the top, and the entries after k's end stand.
        {"an item's </dict> moved out past the end of a dictionary whose lines stand where the entries do",
         joined({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<plist version=\"1.0\">", "<dict>", "\t<key>a</key>",
                 "\t<integer>1</integer>", "\t<key>k</key>", "\t<dict>", "\t<key>list</key>", "\t<array>", "\t\t<dict>",
                 "\t\t\t<key>p</key>", "\t\t\t<integer>9</integer>", "\t</array>", "\t<key>inner</key>", "\t<dict>",
                 "\t\t<key>s</key>", "\t\t<string>x</string>", "\t</dict>", "\t</dict>", "\t\t</dict>", "\t<key>d</key>",
                 "\t<true/>", "\t<key>e</key>", "\t<array>", "\t\t<integer>3</integer>", "\t</array>", "</dict>",
                 "</plist>"}),
         Dict{{"a", PlistValue(1)}, {"d", PlistValue(true)}, {"e", PlistValue(Array{PlistValue(3)})}}, 3},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // k00, k02 and k03 stand where the entries do inside their <dict>s; k00's item's </array> is
    // lost. k00's </dict> took that array off the record of its lines: it ends k00's value, and
    // k02's </dict> is k02's own. k04, a tab further in past them, stands.
    const std::string flat = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>k00</key>
	<dict>
	<key>ik1</key>
	<array>
		<dict>
			<key>ik2</key>
			<true/>
			<key>ik3</key>
			<integer>551</integer>
		</dict>
	<key>ik4</key>
	<dict/>
	<key>ik5</key>
	<array>
		<string>s6</string>
		<integer>541</integer>
		<integer>900</integer>
	</array>
	</dict>
	<key>k02</key>
	<dict>
	<key>ik13</key>
	<array>
		<array/>
	</array>
	<key>ik14</key>
	<dict>
		<key>ik15</key>
		<string>s16</string>
	</dict>
	</dict>
	<key>k03</key>
	<dict>
	<key>ik17</key>
	<integer>701</integer>
	<key>ik18</key>
	<integer>932</integer>
	<key>ik19</key>
	<integer>725</integer>
	</dict>
		<key>k04</key>
		<array>
			<dict>
				<key>ik20</key>
				<array>
					<integer>340</integer>
				</array>
			</dict>
			<dict>
				<key>ik21</key>
				<string>s22</string>
			</dict>
		</array>
</dict>
</plist>
)";
    PlistValue read;
    std::string error;
    Plist::Salvage salvage;
    ASSERT_TRUE(Plist::parse(flat, &read, &error, &salvage)) << error;
    const PlistValue k04(Array{PlistValue(Dict{{"ik20", PlistValue(Array{PlistValue(340)})}}),
                               PlistValue(Dict{{"ik21", PlistValue("s22")}})});
    EXPECT_EQ(read, PlistValue(Dict{{"k04", k04}}));
    EXPECT_GE(salvage.droppedCount, 3u);
}

// A holder typed at column 0 (a key line and a <dict>, no </dict>) right where the lower half
// of a save stands a tab deeper: the saved state's own </dict> closes it, lined up with it, and
// the entries after it read as its keys. Its key line stands further out than the entries: it
// proves nothing, and each key it holds counts.
TEST(PlistXmlLineRead, AHolderTypedAtColumnZeroBeforeALowerHalfIndentedAnewCountsWhatItHolds) {
    const PlistValue b(Array{PlistValue(Dict{}), PlistValue("s")});
    Lines lines = linesOf(PlistValue(Dict{{"a", PlistValue(1)},
                                          {"b", b},
                                          {"c", PlistValue(Dict{{"p", PlistValue(2)}})},
                                          {"d", PlistValue(true)}}));
    for (size_t i = lineOf(lines, "<key>c</key>"); i + 2 < lines.size(); ++i) {
        lines[i] = "\t" + lines[i];
    }
    check({"<key>zz</key> and <dict> typed before c", joined(insertedBefore(lines, "<key>c</key>",
                                                                            {"<key>zz</key>", "<dict>"})),
           Dict{{"a", PlistValue(1)}, {"b", b}}, 2});
    // A note after the file's end holding a </dict> line ends nothing.
    Lines noted = insertedBefore(lines, "<key>c</key>", {"<key>zz</key>", "<dict>"});
    noted.insert(noted.end(), {"<!-- kept for later", "\t</dict>", "-->"});
    check({"the same, and a note holding a </dict> line after the file's end", joined(noted),
           Dict{{"a", PlistValue(1)}, {"b", b}}, 2});
    Lines copied = insertedBefore(lines, "<key>c</key>", {"<key>zz</key>", "<dict>"});
    copied.insert(copied.end(), {"<!-- an old copy", "\t</dict>", "</plist>", "-->"});
    check({"the same, and a note holding the end's lines after the file's end", joined(copied),
           Dict{{"a", PlistValue(1)}, {"b", b}}, 2});
    // Nor does a note between the entries hold what the file's end is, whatever it says.
    check({"the same, and a note holding <? between the entries",
           joined(insertedBefore(insertedBefore(lines, "<key>c</key>", {"<key>zz</key>", "<dict>"}), "<key>b</key>",
                                 {"\t<!-- what? <?x -->"})),
           Dict{{"a", PlistValue(1)}, {"b", b}}, 2});
    // The lower half begun right after an entry holding a dictionary: those entries are left
    // out with it at the holder, further out than them, and each counts as well.
    check({"the lower half begun after c's </dict>, the holder before f",
           joined({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<plist version=\"1.0\">", "<dict>", "\t<key>a</key>",
                   "\t<integer>1</integer>", "\t<key>c</key>", "\t<dict>", "\t\t<key>p</key>", "\t\t<integer>2</integer>",
                   "\t</dict>", "\t\t<key>d</key>", "\t\t<true/>", "\t\t<key>e</key>", "\t\t<string>x</string>",
                   "<key>zz</key>", "<dict>", "\t\t<key>f</key>", "\t\t<integer>4</integer>", "\t\t<key>g</key>",
                   "\t\t<integer>5</integer>", "</dict>", "</plist>"}),
           Dict{{"a", PlistValue(1)}}, 5});
    // So too where the holder came between e's key line and its value, which its dictionary's
    // read then breaks on: the key lines it holds where f's stands count.
    check({"the lower half begun after c's </dict>, the holder after e's key line",
           joined({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<plist version=\"1.0\">", "<dict>", "\t<key>a</key>",
                   "\t<integer>1</integer>", "\t<key>c</key>", "\t<dict>", "\t\t<key>p</key>", "\t\t<integer>2</integer>",
                   "\t</dict>", "\t\t<key>d</key>", "\t\t<true/>", "\t\t<key>e</key>", "<key>zz</key>", "<dict>",
                   "\t\t<string>x</string>", "\t\t<key>f</key>", "\t\t<integer>4</integer>", "\t\t<key>g</key>",
                   "\t\t<integer>5</integer>", "</dict>", "</plist>"}),
           Dict{{"a", PlistValue(1)}}, 5});
    // A key line at column 0 whose dictionary closes on its own, lined up with it, took nothing:
    // its lines count as its one entry, whatever key line further in was typed among them.
    check({"the lower half at column 0, a key line typed further in inside its last dictionary",
           joined({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<plist version=\"1.0\">", "<dict>", "\t<key>a</key>",
                   "\t<integer>1</integer>", "<key>b</key>", "<integer>2</integer>", "<key>s</key>", "<dict>",
                   "\t\t<key>zz</key>", "\t<key>p</key>", "\t<false/>", "\t<key>q</key>", "\t<real>1.5</real>",
                   "\t<key>r</key>", "\t<integer>3</integer>", "</dict>", "</dict>", "</plist>"}),
           Dict{{"a", PlistValue(1)}, {"b", PlistValue(2)}}, 1});
    // Where the entries after it stand where those before it do, the holder holds nothing of
    // them: it is the one loss, whatever note follows the file's end.
    Lines tabs = linesOf(PlistValue(Dict{{"a", PlistValue(1)}, {"b", b}, {"d", PlistValue(true)}}));
    tabs = insertedBefore(tabs, "<key>b</key>", {"<key>zz</key>", "<dict>"});
    tabs.push_back("<!-- hello -->");
    check({"a holder typed at column 0 in tabs, a note after the file's end", joined(tabs),
           Dict{{"a", PlistValue(1)}, {"b", b}, {"d", PlistValue(true)}}, 1});
    // Where the lower half stands at column 0, the saved state's </dict> after the last entry's
    // array is the frame's, lined up with that entry's key line as it is: the entry stays.
    check({"the lower half at column 0, its last entry an array of dictionaries, a break before it",
           joined({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<plist version=\"1.0\">", "<dict>", "\t<key>a</key>",
                   "\t<integer>1</integer>", "\t<key>b</key>", "\t<integr>2</integer>", "<key>list</key>", "<array>",
                   "\t<dict>", "\t\t<key>x</key>", "\t\t<integer>3</integer>", "\t</dict>", "</array>", "</dict>",
                   "</plist>"}),
           Dict{{"a", PlistValue(1)}, {"list", PlistValue(Array{PlistValue(Dict{{"x", PlistValue(3)}})})}}, 1});
}

// A dictionary's <dict> line moved away, up into the entry before or down among its own lines:
// its key lines stand further in than its key, and none of them is kept at the top, whatever
// the entry before left open or the lines after the <dict> begin.
TEST(PlistXmlLineRead, ADictionarysStartMovedAwayLeavesNoneOfItsKeysAtTheTop) {
    const Lines saved = linesOf(PlistValue(
        Dict{{"a", PlistValue(1)},
             {"b", PlistValue(Array{PlistValue(Dict{}), PlistValue("s")})},
             {"c", PlistValue(Dict{{"p", PlistValue(Dict{{"q", PlistValue(2)}})},
                                   {"r", PlistValue("x")},
                                   {"t", PlistValue("y")}})},
             {"d", PlistValue(true)}}));
    Lines lowerHalfDeeper = saved;
    for (size_t i = lineOf(saved, "<key>b</key>"); i + 2 < saved.size(); ++i) {
        lowerHalfDeeper[i] = "\t" + lowerHalfDeeper[i];
    }
    const Dict aAndD{{"a", PlistValue(1)}, {"d", PlistValue(true)}};
    Dict aBAndD = aAndD;
    aBAndD.emplace("b", PlistValue(Array{PlistValue(Dict{}), PlistValue("s")}));
    const Case cases[] = {
        // Inside b's array, which it leaves open: b and c are lost.
        {"c's <dict> moved up 3 lines", joined(moved(saved, "\t<dict>", -3)), aAndD, 2},
        // Between r's key and its value: c is lost, counted with p, which its lines hold, and
        // the <dict> line as a spot.
        {"c's <dict> moved down 6 lines", joined(moved(saved, "\t<dict>", 6)), aBAndD, 3},
        // The lower half a tab deeper from b, c's <dict> moved down between t's key and its
        // value: d, right after the lines lined up with that <dict>, stands.
        {"c's <dict> moved down 8 lines, the lower half deeper", joined(moved(lowerHalfDeeper, "\t\t<dict>", 8)),
         aBAndD, 3},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// Where the lower half stands further in, lines after the saved state's end that the read
// cannot place count as the key lines they hold where the first of them stands.
TEST(PlistXmlLineRead, WhatTheLowerHalfLosesIsCountedWhereItStandsFurtherIn) {
    Lines lines = linesOf(kStore);
    for (size_t i = lineOf(lines, "<key>d</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        lines[i] = "\t" + lines[i];
    }
    check({"the saved state's </dict> line typed above the lower half, a tab further in",
           joined(insertedBefore(lines, "<key>d</key>", {"</dict>"})), without(store(), {"d", "list", "z"}), 3});

    // Right after a dictionary, the lower half stands where its lines did: they may be its
    // lines, its end moved up, and where only the saved state's end shows it, they may as well
    // be entries. Each counts, the saved state's end typed twice or something typed on it.
    const PlistValue shop(Dict{{"coins", PlistValue(10)},
                               {"gems", PlistValue(5)},
                               {"shop", PlistValue(Dict{{"coins", PlistValue(999)}, {"open", PlistValue(true)}})},
                               {"tut", PlistValue(true)}});
    Lines shopLines = linesOf(shop);
    for (size_t i = lineOf(shopLines, "<key>tut</key>"); i < lastLineOf(shopLines, "</dict>"); ++i) {
        shopLines[i] = "\t" + shopLines[i];
    }
    const size_t end = lastLineOf(shopLines, "</dict>");
    Lines typedTwice = shopLines;
    typedTwice.insert(typedTwice.begin() + static_cast<ptrdiff_t>(end), "</dict>");
    Lines typedOn = shopLines;
    typedOn[end] = "<" + typedOn[end];
    const Dict kept = without(*shop.asDictionary(), {"shop", "tut"});
    check({"the saved state's </dict> typed twice, the lower half past shop a tab further in", joined(typedTwice),
           kept, 2});
    check({"< typed on the saved state's </dict>, the lower half past shop a tab further in", joined(typedOn), kept,
           3});
}

// Where the lower half stands further in from the entry after one whose lines hold a stray
// end, the XML reads that entry's key line at the entries' level, past all the entry before's
// lines opened: it begins an entry, and so do those after it.
TEST(PlistXmlLineRead, TheLowerHalfFurtherInPastAnEntryWithAStrayEndStands) {
    const PlistValue items(Array{PlistValue(Dict{{"q", PlistValue(1)}}), PlistValue(Dict{{"q", PlistValue(2)}})});
    const PlistValue saved(Dict{{"a", PlistValue(1)},
                                {"arr", items},
                                {"deep", PlistValue(Dict{{"d", PlistValue(Array{PlistValue(1)})}})},
                                {"mid", PlistValue("m")},
                                {"z", PlistValue(true)}});
    Lines lines = linesOf(saved);
    for (size_t i = lineOf(lines, "<key>deep</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        lines[i] = "\t" + lines[i];
    }
    Lines typed = lines;
    typed.insert(typed.begin() + static_cast<ptrdiff_t>(lineOf(typed, "\t<array>") + 1), "\t\t</array>");
    // Counted: arr, and the <dict> the XML read beside it, past the end typed.
    check({"</array> typed after arr's <array>, the entries after it a tab further in", joined(typed),
           without(*saved.asDictionary(), {"arr"}), 2});
}

// Where the lower half stands further out, lines above the change that the read cannot place
// count as the entries and values they hold, where they stand.
TEST(PlistXmlLineRead, WhatTheUpperHalfLosesIsCountedWhereTheLowerHalfStandsFurtherOut) {
    const PlistValue saved(Dict{{"box", PlistValue("small")},
                                {"coins", PlistValue(12)},
                                {"level", PlistValue(Array{PlistValue("a"), PlistValue("c")})},
                                {"name", PlistValue("Tama")},
                                {"tap", PlistValue("why not")},
                                {"when", PlistValue("now")}});
    // Four spaces a tab above name, two from name on.
    Lines lines = linesOf(saved);
    const size_t from = lineOf(lines, "<key>name</key>");
    for (size_t i = 0; i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        lines[i] = std::string(tabs * (i < from ? 4 : 2), ' ') + lines[i].substr(tabs);
    }
    const Dict& entries = *saved.asDictionary();
    const Case cases[] = {
        // Its value at the lower half's indentation, a second value after level's.
        {"name's key line deleted", joined(replaced(lines, "  <key>name</key>", "")),
         without(entries, {"level", "name"}), 2},
        // The array above the first key line holds the key lines of the upper half, lined up with it.
        {"level's <array> moved up above the first key line", joined(moved(lines, "    <array>", -5)),
         without(entries, {"box", "coins", "level"}), 3},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A container's tag typed right after a key line, where the layout changes after that entry
// (the lower half one tab deeper, at column 0, or in four spaces): the XML reads the entries
// after it inside that key's value, or beside the saved state's dictionary, where the layout
// places them as entries of their own. Only the entry the tag was typed into is lost. Where an
// end lined up with that key line closes what the tag stood for before the saved state's own
// end, the key lines further in were that value's, and none is read at the top.
TEST(PlistXmlLineRead, AContainersTagTypedAfterAKeyWhereTheLayoutChangesCostsOnlyThatEntry) {
    const PlistValue saved(Dict{{"coins", PlistValue(10)},
                                {"gems", PlistValue(5)},
                                {"items", PlistValue(Array{PlistValue(3), PlistValue(7)})},
                                {"level", PlistValue(2)},
                                {"name", PlistValue("Mike")}});
    const Dict& entries = *saved.asDictionary();
    const Lines tabs = linesOf(saved);
    const auto lowerHalf = [&](const std::function<std::string(const std::string&)>& indent) {
        Lines lines = tabs;
        for (size_t i = lineOf(tabs, "<key>items</key>"); i <= lastLineOf(tabs, "</plist>"); ++i) {
            const size_t at = tabs[i].find_first_not_of('\t');
            lines[i] = indent(tabs[i].substr(0, at)) + tabs[i].substr(at);
        }
        return lines;
    };
    const Lines deeper = lowerHalf([](const std::string& tabs) { return "\t" + tabs; });
    const Lines atColumnZero = lowerHalf([](const std::string& tabs) { return tabs.substr(tabs.empty() ? 0 : 1); });
    const Lines inSpaces = lowerHalf([](const std::string& tabs) { return std::string(tabs.size() * 4, ' '); });
    const struct {
        const char* name;
        const Lines& lines;
        std::string indent;
    } halves[] = {
        {"one tab deeper", deeper, "\t"}, {"at column 0", atColumnZero, "\t"}, {"in four spaces", inSpaces, "    "}};
    std::vector<Case> cases;
    for (const auto& half : halves) {
        // After a </dict>, the value stands beside the dictionary: one spot more.
        for (const auto& [tag, count] : {std::pair<std::string, size_t>{"<dict>", 1}, {"</dict>", 2}}) {
            cases.push_back({tag + " typed after gems's key, the lower half " + half.name,
                             joined(insertedBefore(half.lines, "<integer>5</integer>", {half.indent + tag})),
                             without(entries, {"gems"}), count});
        }
    }
    cases.push_back({"</array> typed at column 0 after gems's key, the lower half at column 0",
                     joined(insertedBefore(atColumnZero, "<integer>5</integer>", {"</array>"})),
                     without(entries, {"gems"}), 1});
    // Its lines at gems's indentation after items's key line are items's value's: two entries
    // lost, counted so.
    cases.push_back({"items's <array> moved up after gems's key, the lower half at column 0",
                     joined(moved(atColumnZero, "<array>", -2)), without(entries, {"gems", "items"}), 2});
    for (const Case& c : cases) {
        check(c);
    }
    // A dictionary whose start tag turned into an end tag, or whose first line is a value
    // typed where it stands: its key lines further in are its own, closed by its end.
    const PlistValue shop(Dict{{"a", PlistValue(1)},
                               {"shop", PlistValue(Dict{{"coins", PlistValue(7)}, {"gems", PlistValue(2)}})},
                               {"z", PlistValue(5)}});
    const Lines shopLines = linesOf(shop);
    const Case theirOwn[] = {
        {"shop's <dict> turned into </dict>", joined(replaced(shopLines, "\t<dict>", "\t</dict>")),
         Dict{{"a", PlistValue(1)}, {"z", PlistValue(5)}}, 1},
        {"a value typed right after shop's <dict>, where it stands",
         joined(insertedBefore(shopLines, "\t\t<key>coins</key>", {"\t<integer>0</integer>"})),
         Dict{{"a", PlistValue(1)}, {"z", PlistValue(5)}}, 1},
    };
    for (const Case& c : theirOwn) {
        check(c);
    }
}

// Where the layout changes (the lower half one tab deeper, or the upper half), a tag typed at
// column 0 before a line's indentation, on the last line above the change or the first key
// line, costs the entries the read cannot place; each is counted, those further in than the
// entry it breaks in too, once its value stood complete.
TEST(PlistXmlLineRead, ATagTypedAtColumnZeroWhereTheLayoutChangesCountsEveryEntryItCosts) {
    const Lines lines = linesOf(kStore);
    const size_t change = lineOf(lines, "<key>d</key>");
    Lines deeper = lines;
    Lines upperDeeper = lines;
    for (size_t i = lineOf(lines, "<key>a</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        (i < change ? upperDeeper : deeper)[i] = "\t" + lines[i];
    }
    const Dict& entries = store();
    const Case cases[] = {
        {"</dict> typed at column 0 on the first key line of a deeper lower half",
         joined(replaced(deeper, "\t\t<key>d</key>", "</dict>\t\t<key>d</key>")),
         without(entries, {"c", "d", "list", "z"}), 4},
        // Text typed there is what was typed, as after the line's indentation: the value stands
        // where its key line does, complete, and the entries after it stand.
        {"]]> typed at column 0 on the last value line above a deeper lower half",
         joined(replaced(deeper, "\t<true/>", "]]>\t<true/>")), without(entries, {"c"}), 1},
        {"</dict> typed at column 0 on the first key line of a deeper upper half",
         joined(replaced(upperDeeper, "\t\t<key>a</key>", "</dict>\t\t<key>a</key>")),
         without(entries, {"a", "box", "c"}), 3},
        {"<dict/> typed at column 0 on the first key line of a deeper upper half",
         joined(replaced(upperDeeper, "\t\t<key>a</key>", "<dict/>\t\t<key>a</key>")),
         without(entries, {"a", "box", "c"}), 3},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // From d on in four spaces a level, where the entries stood in tabs: the container such a
    // tag starts holds none of the lines after it, and the key it stands before counts.
    Lines inSpaces = lines;
    for (size_t i = change; i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        inSpaces[i] = std::string(tabs * 4, ' ') + lines[i].substr(tabs);
    }
    for (const std::string tag : {"<dict>", "<array>"}) {
        check({tag + " typed at column 0 on the first key line in spaces after tabs",
               joined(replaced(inSpaces, "    <key>d</key>", tag + "    <key>d</key>")), without(entries, {"c", "d"}),
               2});
    }
    // In four spaces a level, from d on in two: a key's end tag typed at column 0 on box's
    // start line makes a unit of its lines, and the entries after it stand where the layout
    // puts them, those in two spaces with their values.
    Lines fourThenTwo = lines;
    for (size_t i = lineOf(lines, "<key>a</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        fourThenTwo[i] = std::string(tabs * (i < change ? 4 : 2), ' ') + lines[i].substr(tabs);
    }
    check({"</key> typed at column 0 on box's start line, in four spaces then two",
           joined(replaced(fourThenTwo, "    <dict>", "</key>    <dict>")), without(entries, {"box"}), 2});
    // Before the first entry no value's lines stand: a tag typed after the first key line's
    // indentation leaves that key an entry's, counted with the others lined up with it.
    for (const std::string tag : {"<dict>", "</dict>", "<array>", "</array>"}) {
        check({tag + " typed after the first key line's indentation, in four spaces then two",
               joined(replaced(fourThenTwo, "    <key>a</key>", "    " + tag + "<key>a</key>")),
               without(entries, {"a", "box", "c"}), 3});
    }
    // The last entry alone in four spaces, the others in tabs: a tag typed after its key line's
    // indentation leaves the key it stands before counted, as where the entries stand in tabs.
    // So does one typed at column 0 where that entry stands there.
    Lines lastInSpaces = lines;
    for (size_t i = lineOf(lines, "<key>z</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        lastInSpaces[i] = "    " + lines[i].substr(1);
    }
    for (const std::string tag : {"<dict>", "</dict>", "<array>", "</array>"}) {
        check({tag + " typed after the last key line's indentation, in spaces after tabs",
               joined(replaced(lastInSpaces, "    <key>z</key>", "    " + tag + "<key>z</key>")),
               without(entries, {"list", "z"}), 2});
    }
    Lines atColumnZero = lines;
    for (size_t i = lineOf(lines, "<key>z</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        atColumnZero[i] = lines[i].substr(lines[i].find_first_not_of('\t'));
    }
    for (const std::string tag : {"<dict>", "</dict>", "<array>", "</array>"}) {
        check({tag + " typed before the last key line, moved out to column 0",
               joined(replaced(atColumnZero, "<key>z</key>", tag + "<key>z</key>")), without(entries, {"list", "z"}),
               2});
    }
}

// Something typed at column 0 before the end of an entry's dictionary, lined up with its start,
// leaves that end the entry's: an end tag typed there costs nothing, text one spot. Where the
// lower half stands one tab deeper after it, that end may have been moved up above the
// dictionary's own lines, and every entry it may hold is counted, none read into it.
TEST(PlistXmlLineRead, SomethingTypedBeforeADictionarysOwnEndLeavesTheEndItsOwn) {
    const Lines lines = linesOf(kStore);
    Lines deeper = lines;
    for (size_t i = lineOf(lines, "<key>c</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        deeper[i] = "\t" + lines[i];
    }
    const Case cases[] = {
        {"</dict> typed before box's end", joined(replaced(lines, "\t</dict>", "</dict>\t</dict>")), store(), 0},
        {"</array> typed before box's end", joined(replaced(lines, "\t</dict>", "</array>\t</dict>")), store(), 0},
        {"< typed before box's end", joined(replaced(lines, "\t</dict>", "<\t</dict>")), store(), 1},
        {"<dict> typed before box's end", joined(replaced(lines, "\t</dict>", "<dict>\t</dict>")), store(), 1},
        // Before its start, a value typed there is the key's, the start a second value: the
        // entry is lost, once, as the line's own start is no value of its lines.
        {"<dict/> typed before box's start", joined(replaced(lines, "\t<dict>", "<dict/>\t<dict>")),
         without(store(), {"box"}), 1},
        {"</dict> typed before box's end, the lower half one tab deeper",
         joined(replaced(deeper, "\t</dict>", "</dict>\t</dict>")), without(store(), {"box", "c", "d", "list", "z"}),
         5},
        {"<dict> typed before box's end, the lower half one tab deeper",
         joined(replaced(deeper, "\t</dict>", "<dict>\t</dict>")), without(store(), {"box", "c", "d", "list", "z"}),
         5},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// A text over several lines is read whole wherever its lines stand, at column 0 too: a line of
// text inside it is none of the file's notes, and nothing of it is skipped.
namespace {

// A save broken in its last entry, z, and an entry coins to put before or after a text.
struct TextSave {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    std::string tail = "\t<key>z</key>\n\t<integr>5</integer>\n</dict>\n</plist>\n";
    std::string coins = "\t<key>coins</key>\n\t<integer>10</integer>\n";
};

}  // namespace

TEST(PlistXmlLineRead, ATextOverSeveralLinesIsReadWhole) {
    const TextSave save;
    const std::string& head = save.head;
    const std::string& tail = save.tail;
    const std::string& coins = save.coins;
    const Case cases[] = {
        {"a line at column 0",
         head + coins + "\t<key>note</key>\n\t<string>line one\nline two\nline three</string>\n" + tail,
         Dict{{"coins", PlistValue(10)}, {"note", PlistValue("line one\nline two\nline three")}}, 1},
        {"lines further in and out than the entries",
         head + coins + "\t<key>note</key>\n\t<string>one\n\t\t\ttwo\n  three</string>\n" + tail,
         Dict{{"coins", PlistValue(10)}, {"note", PlistValue("one\n\t\t\ttwo\n  three")}}, 1},
        {"a blank line", head + "\t<key>note</key>\n\t<string>one\n\ntwo</string>\n" + coins + tail,
         Dict{{"coins", PlistValue(10)}, {"note", PlistValue("one\n\ntwo")}}, 1},
        {"data over lines at column 0", head + coins + "\t<key>blob</key>\n\t<data>\nAAEC\nAwQF\n\t</data>\n" + tail,
         Dict{{"coins", PlistValue(10)}, {"blob", PlistValue(PlistValue::Bytes{0, 1, 2, 3, 4, 5})}}, 1},
        // A comment on a line of its own inside it is the text's, as the XML reads it: no part
        // of its value.
        {"a note at column 0", head + coins + "\t<key>note</key>\n\t<string>one\n<!-- a note -->\ntwo</string>\n" + tail,
         Dict{{"coins", PlistValue(10)}, {"note", PlistValue("one\n\ntwo")}}, 1},
        // A line of the frame moved into it is passed over, as anywhere in an entry; the text
        // would hold blanks in its place, and its entry goes.
        {"the <plist> line moved into it",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<dict>\n" + coins +
             "\t<key>note</key>\n\t<string>one\n<plist version=\"1.0\">\ntwo</string>\n" + tail,
         Dict{{"coins", PlistValue(10)}}, 2},
        // A line of it that cannot be read as text: the text is not whole, and its entry goes
        // alone, where the entries after it stand one tab deeper too.
        {"a bare & on a line at column 0, the entries after it deeper",
         head + coins + "\t<key>note</key>\n\t<string>one\na & b\nthree</string>\n\t\t<key>gems</key>\n" +
             "\t\t<integer>5</integer>\n\t" + tail,
         Dict{{"coins", PlistValue(10)}, {"gems", PlistValue(5)}}, 2},
        // Its last line, text and its end tag, at column 0 where the entries after a key line
        // moved out to column 0 stand further in: it shows no layout of theirs either.
        {"its last line at column 0, the first key line moved out to column 0",
         head + "<key>coins</key>\n\t<integer>10</integer>\n\t<key>gems</key>\n\t<integer>5</integer>\n" +
             "\t<key>note</key>\n\t<string>one\ntwo</string>\n" + tail,
         Dict{{"gems", PlistValue(5)}, {"note", PlistValue("one\ntwo")}}, 2},
    };
    for (const Case& c : cases) {
        check(c);
    }
}

// An end tag typed among the lines of a text over several lines ends it short, and the text's
// lines after it, up to its own end tag, read as text between entries: the entry goes, its lines
// with it, and no spot is counted for them. A text's end tag typed twice after it costs nothing,
// and text typed after a value that no text's end tag follows is a spot.
TEST(PlistXmlLineRead, AnEndTagTypedAmongATextsLinesCostsItsEntry) {
    const TextSave save;
    const std::string& head = save.head;
    const std::string& tail = save.tail;
    const std::string& coins = save.coins;
    const std::string note = "\t<key>note</key>\n";
    const Dict onlyCoins{{"coins", PlistValue(10)}};
    const Case cases[] = {
        {"a line of its own, the rest at column 0",
         head + note + "\t<string>one\n</string>\ntwo\nthree</string>\n" + coins + tail, onlyCoins, 2},
        {"a line of its own, the rest where the entries stand",
         head + note + "\t<string>one\ntwo\n\t</string>\n\tthree</string>\n" + coins + tail, onlyCoins, 2},
        {"at the end of a line", head + note + "\t<string>one\ntwo</string>\nthree</string>\n" + coins + tail,
         onlyCoins, 2},
        {"a note among the rest", head + note + "\t<string>one</string>\ntwo\n<!-- c -->\nthree</string>\n" + coins + tail,
         onlyCoins, 2},
        {"a note first among the rest", head + note + "\t<string>one</string>\n<!-- c -->\ntwo</string>\n" + coins + tail,
         onlyCoins, 2},
        {"a blank line among the rest",
         head + note + "\t<string>one\n</string>\ntwo\n\nthree\n</string>\n" + coins + tail, onlyCoins, 2},
        {"in data", head + "\t<key>blob</key>\n\t<data>\n\tAAEC\n\t</data>\n\tAwQF\n\t</data>\n" + coins + tail,
         onlyCoins, 2},
        {"its end tag typed twice",
         head + note + "\t<string>one\ntwo</string>\n\t</string>\n" + coins + tail,
         Dict{{"coins", PlistValue(10)}, {"note", PlistValue("one\ntwo")}}, 1},
        {"text typed after it", head + note + "\t<string>one\ntwo</string>\n\tthree\n" + coins + tail,
         Dict{{"coins", PlistValue(10)}, {"note", PlistValue("one\ntwo")}}, 2},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // With no layout, the entry is in doubt where the XML breaks, and the read keeps what came
    // before it.
    check({"a line of its own, no indentation",
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>a</key>\n"
           "<integer>1</integer>\n<key>note</key>\n<string>one</string>\ntwo</string>\n<key>c</key>\n"
           "<integer>2</integer>\n</dict>\n</plist>\n",
           Dict{{"a", PlistValue(1)}}, 2});
}

// A saved state's entry is kept with its value whole, or not at all: whatever is left out
// inside it, at any depth, leaves the entry out, counted once, so that no save writes back a
// dictionary without one of its keys. Stray text between its entries is a spot, and costs
// nothing.
TEST(PlistXmlLineRead, AnEntryIsKeptWithItsValueWholeOrNotAtAll) {
    const PlistValue shopStore(
        Dict{{"a", PlistValue(1)},
             {"shop", PlistValue(Dict{{"coins", PlistValue(5)},
                                      {"inv", PlistValue(Dict{{"x", PlistValue(1)}, {"y", PlistValue(2)}})},
                                      {"open", PlistValue(true)}})},
             {"list", PlistValue(Array{PlistValue(3), PlistValue(4)})},
             {"z", PlistValue(5)}});
    const Dict& all = *shopStore.asDictionary();
    const Lines lines = linesOf(shopStore);
    const Case cases[] = {
        // Its key left with no value may have lost it among the list's items, where it stands.
        {"coins' value line deleted", joined(replaced(lines, "\t\t<integer>5</integer>", "")),
         without(all, {"shop", "list"}), 2},
        {"coins' value typed twice", joined(insertedBefore(lines, "<key>inv</key>", {"\t\t<integer>5</integer>"})),
         without(all, {"shop"}), 1},
        {"coins' value that cannot be read", joined(replaced(lines, "<integer>5</integer>", "<integer>5x</integer>")),
         without(all, {"shop"}), 1},
        // Its value may have moved in among the list's items, which stand where it would.
        {"a key typed with no value before the shop's end",
         joined(replaced(lines, "\t\t<true/>", "\t\t<true/>\n\t\t<key>zz</key>")), without(all, {"shop", "list"}),
         2},
        // Its first key line lost, a dictionary holds less than its own.
        {"inv's first key line deleted", joined(replaced(lines, "\t\t\t<key>x</key>", "")), without(all, {"shop"}), 1},
        {"an empty dictionary typed after inv's start", joined(replaced(lines, "\t\t<dict>", "\t\t<dict><dict/>")),
         without(all, {"shop"}), 1},
        // Never closed, the array typed before an item may have lost its end on that line.
        {"an array typed before list's last item",
         joined(replaced(lines, "\t\t<integer>4</integer>", "\t\t<array><integer>4</integer>")),
         without(all, {"list"}), 1},
        // Typed after an item, on its line or a line of its own, an array is one more item that
        // no end shows.
        {"an array typed after list's last item",
         joined(replaced(lines, "\t\t<integer>4</integer>", "\t\t<integer>4</integer><array>")), without(all, {"list"}),
         1},
        {"an array line typed after list's last item",
         joined(insertedBefore(lines, "\t</array>", {"\t\t<array>"})), without(all, {"list"}), 1},
        {"a note typed between the shop's entries", joined(insertedBefore(lines, "<key>open</key>", {"\t\tnote"})), all,
         1},
    };
    for (const Case& c : cases) {
        check(c);
        // With no layout to say where its lines end, the entry goes all the same, never counted
        // less than lost.
        std::string flat = c.bytes;
        flat.erase(std::remove(flat.begin(), flat.end(), '\t'), flat.end());
        SCOPED_TRACE(c.name + ", with no layout\n" + flat);
        PlistValue read;
        std::string error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(flat, &read, &error, &salvage)) << error;
        const Dict& kept = *read.asDictionary();
        size_t lost = 0;
        for (const auto& [key, value] : all) {
            const auto it = kept.find(key);
            EXPECT_TRUE(it == kept.end() || (it->second == value && c.read.count(key) == 1)) << key << said(salvage);
            lost += it == kept.end() ? 1 : 0;
        }
        EXPECT_GE(salvage.droppedCount, std::max<size_t>(lost, 1)) << said(salvage);
    }
    // A store of one entry whose value is not whole keeps nothing: it is refused, and says why.
    const PlistValue oneEntry(Dict{{"state", PlistValue(Dict{{"x", PlistValue(1)}, {"y", PlistValue(2)}})}});
    const std::string typedTwice =
        joined(insertedBefore(linesOf(oneEntry), "<key>y</key>", {"\t\t<integer>1</integer>"}));
    PlistValue read;
    std::string error;
    Plist::Salvage salvage;
    EXPECT_FALSE(Plist::parse(typedTwice, &read, &error, &salvage));
    EXPECT_EQ(error.find("no entry of the saved state could be read: key \"state\": its value is not whole: "), 0u)
        << error;
}

TEST(PlistXmlLineRead, AnItemMovedWhereNoContainerIsOpenIsNeverLeftOutOfAContainerKept) {
    // In the order the writer writes them: arrays and a dictionary among leaves, an array last.
    const PlistValue itemsStore(Dict{{"a", PlistValue(1)},
                                     {"b_list", PlistValue(Array{PlistValue(3), PlistValue(4)})},
                                     {"c", PlistValue(true)},
                                     {"d_box", PlistValue(Dict{{"coins", PlistValue(7)}})},
                                     {"e_more", PlistValue(Array{PlistValue(5), PlistValue(6)})},
                                     {"f", PlistValue(2)},
                                     {"g_tail", PlistValue(Array{PlistValue(8)})}});
    const Dict& all = *itemsStore.asDictionary();
    const Lines lines = linesOf(itemsStore);
    const Case cases[] = {
        // Every array with items where the line stands, or with none further out, may have held
        // it: the file would read the same had it.
        {"list's last item moved below its end", joined(moved(lines, "<integer>4</integer>", 1)),
         without(all, {"b_list", "e_more", "g_tail"}), 3},
        {"list's last item moved into c's lines", joined(moved(lines, "<integer>4</integer>", 2)),
         without(all, {"b_list", "c", "e_more", "g_tail"}), 4},
        {"list's last item moved below c", joined(moved(lines, "<integer>4</integer>", 3)),
         without(all, {"b_list", "c", "e_more", "g_tail"}), 4},
        {"more's first item moved above its key", joined(moved(lines, "<integer>5</integer>", -2)),
         without(all, {"b_list", "d_box", "e_more", "g_tail"}), 4},
        {"tail's only item moved past the saved state's end", joined(moved(lines, "<integer>8</integer>", 2)),
         without(all, {"b_list", "e_more", "g_tail"}), 4},
        // Into a dictionary, where a key belongs: that dictionary's entry goes, and so does every
        // array the item may have left.
        {"list's last item moved into box's dictionary", joined(moved(lines, "<integer>4</integer>", 7)),
         without(all, {"b_list", "d_box", "e_more", "g_tail"}), 4},
        // Blanks after it change nothing.
        {"list's last item, blanks after it, moved into box's dictionary",
         joined(moved(replaced(lines, "<integer>4</integer>", "<integer>4</integer> "), "<integer>4</integer> ", 7)),
         without(all, {"b_list", "d_box", "e_more", "g_tail"}), 4},
        // A value typed twice the same, there, is no item: only its entry goes.
        {"box's value line typed twice",
         joined(insertedBefore(lines, "<integer>7</integer>", {"\t\t<integer>7</integer>"})), without(all, {"d_box"}),
         1},
        // A key there left with no value may have lost it to any array whose items stand where
        // it would; its key typed twice, or its value right after the dictionary's end, lost none.
        {"box's value moved among more's items", joined(moved(lines, "<integer>7</integer>", 3)),
         without(all, {"b_list", "d_box", "e_more", "g_tail"}), 4},
        {"box's value moved below more's items", joined(moved(lines, "<integer>7</integer>", 5)),
         without(all, {"b_list", "d_box", "e_more", "g_tail"}), 4},
        {"box's value moved up among the list's items", joined(moved(lines, "<integer>7</integer>", -8)),
         without(all, {"b_list", "d_box", "e_more", "g_tail"}), 4},
        {"box's key line typed twice", joined(insertedBefore(lines, "<key>coins</key>", {"\t\t<key>coins</key>"})), all,
         0},
        {"box's end moved up above its value", joined(moved(lines, "\t</dict>", -1)), without(all, {"d_box"}), 1},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // An entry's only value, further in than its key line, is that entry's alone: no array
    // near it is in doubt.
    const Lines reindented = replaced(lines, "\t<integer>2</integer>", "\t\t<integer>2</integer>");
    check({"f's value moved one indentation in", joined(reindented), all, 0}, true);
    check({"f's value moved one indentation in, a's misspelt",
           joined(replaced(reindented, "<integer>1</integer>", "<integr>1</integer>")), without(all, {"a", "f"}),
           2});
}

// Where the layout changes midway, an item moved into the other half stands where no line of
// the entry it lands in does; a key there left with no value may have lost it to an array whose
// items stand where that key does. Inside an array's item, a line standing where the item's
// other lines do not may be an item moved in, and a key there with no value may have lost it.
// Each array such a line may have left or joined is left out with the entry it lands in.
TEST(PlistXmlLineRead, AnArrayALineMayHaveLeftOrJoinedIsLeftOutWhereTheLayoutChangesAndInsideItems) {
    const PlistValue itemsStore(Dict{{"a", PlistValue(1)},
                                     {"b_list", PlistValue(Array{PlistValue(3), PlistValue(4)})},
                                     {"c", PlistValue(true)},
                                     {"e_more", PlistValue(Array{PlistValue(5), PlistValue(6)})},
                                     {"f", PlistValue(2)},
                                     {"g_tail", PlistValue(Array{PlistValue(8)})}});
    const Dict& all = *itemsStore.asDictionary();
    const Lines lines = linesOf(itemsStore);
    // From e_more on in four spaces a level; from f on one tab deeper.
    Lines inSpaces = lines;
    for (size_t i = lineOf(lines, "<key>e_more</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        const size_t tabs = lines[i].find_first_not_of('\t');
        inSpaces[i] = std::string(tabs * 4, ' ') + lines[i].substr(tabs);
    }
    Lines deeper = lines;
    for (size_t i = lineOf(lines, "<key>f</key>"); i < lastLineOf(lines, "</dict>"); ++i) {
        deeper[i] = "\t" + lines[i];
    }
    const PlistValue nestedStore(
        Dict{{"tap", PlistValue(Array{PlistValue(Dict{{"box", PlistValue("Tama")}}),
                                      PlistValue(Dict{{"coins", PlistValue(true)}, {"when", PlistValue("snow")}})})},
             {"when", PlistValue(Array{PlistValue(Dict{})})},
             {"z", PlistValue(9)}});
    const Dict& nested = *nestedStore.asDictionary();
    const Lines items = linesOf(nestedStore);
    const Case cases[] = {
        {"the list's last item moved into f's lines, in spaces", joined(moved(inSpaces, "<integer>4</integer>", 9)),
         without(all, {"b_list", "f"}), 2},
        {"f's value, one tab deeper, moved up among more's items", joined(moved(deeper, "<integer>2</integer>", -2)),
         without(all, {"b_list", "e_more", "f", "g_tail"}), 4},
        {"when's only item moved up into tap's last item", joined(moved(items, "<dict/>", -5)),
         without(nested, {"tap", "when"}), 2},
        {"the value in tap's last item moved down among when's items", joined(moved(items, "<string>snow</string>", 4)),
         without(nested, {"tap", "when"}), 2},
    };
    for (const Case& c : cases) {
        check(c);
    }
    // A key's value gone may have joined any array whose items stand where the key does, even
    // one of one item: emptied by hand, an array may be written as two tags. Where a value
    // stands out of place where the key does, the value may be that one, and no array is in
    // doubt for the key; one standing elsewhere is not its.
    const PlistValue shopStore(Dict{{"gems", PlistValue(6)},
                                    {"shop", PlistValue(Dict{{"coins", PlistValue(5)},
                                                             {"items", PlistValue(Array{PlistValue(1)})}})},
                                    {"tags", PlistValue(Array{PlistValue("p"), PlistValue("q")})},
                                    {"tail", PlistValue(Array{PlistValue("r")})},
                                    {"z", PlistValue(9)}});
    const Dict& shop = *shopStore.asDictionary();
    Lines coinsValueDeleted = linesOf(shopStore);
    coinsValueDeleted.erase(coinsValueDeleted.begin() +
                            static_cast<ptrdiff_t>(lineOf(coinsValueDeleted, "<integer>5</integer>")));
    check({"coins' value line deleted", joined(coinsValueDeleted), without(shop, {"shop", "tags", "tail"}), 3});
    check({"coins' value moved below the items' key line", joined(moved(linesOf(shopStore), "<integer>5</integer>", 1)),
           without(shop, {"shop"}), 1});
    // A value cut from its line leaves it blank, which says nothing.
    check({"coins' value cut, its line left blank, and typed among the tags",
           joined(insertedBefore(replaced(linesOf(shopStore), "\t\t<integer>5</integer>", ""), "<string>q</string>",
                                 {"\t\t<integer>5</integer>"})),
           without(shop, {"shop", "tags", "tail"}), 3});
    // The next item right after an item's end, where that item's last key has no value, is no
    // value of that key's: it stands where the items do.
    const PlistValue catsStore(
        Dict{{"cats", PlistValue(Array{PlistValue(Dict{{"age", PlistValue(3)}}), PlistValue(Dict{})})},
             {"pair", PlistValue(Array{PlistValue(Array{PlistValue(1)})})},
             {"z", PlistValue(9)}});
    check({"the age in cats' first item moved among pair's inner items",
           joined(moved(linesOf(catsStore), "<integer>3</integer>", 6)),
           without(*catsStore.asDictionary(), {"cats", "pair"}), 2});
    // An array whose only item was cut, its line left blank, holds nothing: it may have lost it.
    const PlistValue cfgStore(Dict{{"cfg", PlistValue(Dict{{"x", PlistValue(1)}})},
                                   {"e2", PlistValue(Array{PlistValue(7)})},
                                   {"z", PlistValue(9)}});
    check({"e2's only item cut, its line left blank, and typed after cfg's value",
           joined(insertedBefore(replaced(linesOf(cfgStore), "\t\t<integer>7</integer>", ""), "\t</dict>",
                                 {"\t\t<integer>7</integer>"})),
           without(*cfgStore.asDictionary(), {"cfg", "e2"}), 2});
    check({"coins' value moved among the tags, and another value typed after gems'",
           joined(insertedBefore(moved(linesOf(shopStore), "<integer>5</integer>", 8), "<key>shop</key>",
                                 {"\t<integer>7</integer>"})),
           without(shop, {"gems", "shop", "tags", "tail"}), 5});
}
