#pragma once

// The saved states the one-edit test edits, and the edits. The documents are stores the game's
// own writer writes from a fixed seed, and documents written here by hand as a player's editor
// leaves them (notes between the entries, markup inside texts and keys, containers at the top
// and one dictionary whose inner lines lost their indentation), each line tagged with what it
// is and the top-level entry it belongs to, in ten layouts, four of which change midway. Each
// edit comes with what the rules let it cost, worked out from those tags.

#include "kumo/platform/host/store/Plist.h"

#include "PlistValuePrinter.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace oneedit {

using host::Plist;
using host::PlistValue;
using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;
using Bytes = PlistValue::Bytes;

// ---- The stores -------------------------------------------------------------------------

// Few names, so that the same key stands at several levels, each time with a value of its own.
inline const char* const kKeys[] = {"box", "coins", "items", "level", "name", "tap", "when"};

// Every kind of leaf, with texts the writer escapes and ones that look like the markup the
// edits type, empty texts and data, and numbers at the ends of their ranges.
inline std::vector<PlistValue> everyLeaf() {
    std::vector<PlistValue> leaves;
    for (const long long n : {0LL, 7LL, -42LL, 1000000LL, std::numeric_limits<long long>::max(),
                              std::numeric_limits<long long>::min()}) {
        leaves.emplace_back(n);
    }
    for (const double x : {0.5, -2.25, 1e300, 3.0, 1.0 / 3.0, 6.02e23}) {
        leaves.emplace_back(x);
    }
    for (const char* text : {"", "Tama", "a < b & c", "]]> and -->", "ねこ", "snow cat"}) {
        leaves.emplace_back(text);
    }
    leaves.emplace_back(true);
    leaves.emplace_back(false);
    for (const int64_t seconds : {int64_t{0}, int64_t{1715340615}, int64_t{-86400}, int64_t{253402300799}}) {
        leaves.emplace_back(PlistValue::Date{seconds});
    }
    leaves.emplace_back(Bytes{});
    leaves.emplace_back(Bytes{'A', 'B', 'C'});
    leaves.emplace_back(Bytes(40, 0xa5));
    return leaves;
}

// Makes stores from a fixed seed, the same every run and with every standard library.
class StoreMaker {
public:
    explicit StoreMaker(uint64_t seed) : _r(seed) {}

    // A store of `count` top-level entries, nested at most `levels` containers below the top
    // dictionary; with `mustReach`, one entry holds containers that many deep.
    PlistValue store(size_t count, int levels, int mustReach) { return dictionary(count, levels, mustReach); }

private:
    // The leaves in turn, one skipped at times: every one of them stands in a few stores.
    PlistValue leaf() {
        _nextLeaf = (_nextLeaf + 1 + _r.below(2)) % _leaves.size();
        return _leaves[_nextLeaf];
    }

    PlistValue dictionary(size_t count, int levelsLeft, int mustReach) {
        Dict entries;
        const size_t deepOne = count == 0 ? 0 : _r.below(count);
        while (entries.size() < count) {
            const bool deep = mustReach > 0 && entries.size() == deepOne;
            entries.emplace(_r.pick(kKeys), value(levelsLeft, deep ? mustReach : 0));
        }
        return PlistValue(std::move(entries));
    }

    // A value at most `levelsLeft` containers deep, at least `mustReach` deep.
    PlistValue value(int levelsLeft, int mustReach) {
        const size_t roll = mustReach > 0 ? _r.below(2) : levelsLeft <= 0 ? 9 : _r.below(10);
        switch (roll) {
            case 0:
                return dictionary(mustReach > 0 ? 1 + _r.below(2) : _r.below(4), levelsLeft - 1,
                                  std::max(mustReach - 1, 0));
            case 1: {
                // An array of dictionaries.
                Array items;
                const size_t count = mustReach > 0 ? 1 + _r.below(2) : _r.below(3);
                const size_t deepOne = _r.below(count == 0 ? 1 : count);
                for (size_t i = 0; i < count; ++i) {
                    const bool deep = mustReach > 0 && i == deepOne;
                    items.push_back(dictionary(_r.below(3) + (deep ? 1 : 0), levelsLeft - 1, deep ? mustReach - 1 : 0));
                }
                return PlistValue(std::move(items));
            }
            case 2: {
                // An array of leaves, empty at times.
                Array items;
                for (size_t i = _r.below(4); i > 0; --i) {
                    items.push_back(leaf());
                }
                return PlistValue(std::move(items));
            }
            default: return leaf();
        }
    }

    kumo::test::SeededRandom _r;
    const std::vector<PlistValue> _leaves = everyLeaf();
    size_t _nextLeaf = 0;
};

inline constexpr size_t kStores = 12;

// The stores: three to five top-level entries nested up to three containers deep (the top
// dictionary counted), every third store holding containers five or six deep.
inline std::vector<PlistValue> makeStores() {
    StoreMaker maker(0x6f6e6565646974ULL);
    kumo::test::SeededRandom r(0x73746f726573ULL);
    std::vector<PlistValue> stores;
    for (size_t i = 0; i < kStores; ++i) {
        const int reach = i % 3 == 0 ? 4 + static_cast<int>(r.below(2)) : 0;
        stores.push_back(maker.store(3 + r.below(3), 2, reach));
    }
    return stores;
}

// What a set of stores holds, so that the generator is seen to make every shape asked of it.
struct Shapes {
    std::set<PlistValue::Type> leafTypes;
    bool emptyText = false, emptyData = false, emptyDictionary = false, emptyArray = false;
    bool arrayOfLeaves = false, arrayOfDictionaries = false;
    int deepest = 0;
    // A key holding one value at one level and another value at another.
    std::map<std::string, std::map<int, std::vector<PlistValue>>> keyValuesByLevel;

    void add(const PlistValue& value, int level) {
        deepest = std::max(deepest, level);
        if (const Dict* entries = value.asDictionary()) {
            emptyDictionary = emptyDictionary || entries->empty();
            for (const auto& [key, entry] : *entries) {
                keyValuesByLevel[key][level].push_back(entry);
                add(entry, level + 1);
            }
        } else if (const Array* items = value.asArray()) {
            emptyArray = emptyArray || items->empty();
            for (const PlistValue& item : *items) {
                const bool container = item.asDictionary() != nullptr || item.asArray() != nullptr;
                arrayOfDictionaries = arrayOfDictionaries || item.asDictionary() != nullptr;
                arrayOfLeaves = arrayOfLeaves || !container;
                add(item, level + 1);
            }
        } else {
            leafTypes.insert(value.type());
            emptyText = emptyText || (value.asString() != nullptr && value.asString()->empty());
            emptyData = emptyData || (value.asData() != nullptr && value.asData()->empty());
        }
    }
    bool keyRepeatsAtAnotherLevelWithAnotherValue() const {
        for (const auto& [key, levels] : keyValuesByLevel) {
            for (const auto& [level, values] : levels) {
                for (const auto& [otherLevel, others] : levels) {
                    const bool otherValue = std::find(others.begin(), others.end(), values.front()) == others.end();
                    if (otherLevel != level && otherValue) {
                        return true;
                    }
                }
            }
        }
        return false;
    }
};

// ---- The documents written by hand ------------------------------------------------------

// Each line starts with what it is: `p` the prolog, `f` the frame (<plist>, the top <dict>
// and their ends), `k` a top-level key line, `u` the key line of the entry whose nested
// dictionary stands at the entries' indentation, which no layout can prove, `v` a line of an
// entry's value, `b` a line between entries. A tab then stands for each level.
struct Handwritten {
    const char* name;
    const char* lines;
    PlistValue store;
    // Whether a strict XML reader reads it: a comment holding `--` is refused by one.
    bool strict;
};

inline PlistValue date(int64_t seconds) { return PlistValue(PlistValue::Date{seconds}); }

// Comments and instructions between the entries, on lines of their own, some of them over
// several lines; in the first, comments hold `--`, as a player's note does.
inline std::vector<Handwritten> notesBetween() {
    return {
        {"notes holding --", R"(p <?xml version="1.0" encoding="UTF-8"?>
p <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
f <plist version="1.0">
f <dict>
b 	<!-- saved by hand -->
k 	<key>coins</key>
v 	<integer>120</integer>
b 	<!-- my -- note -->
k 	<key>level</key>
v 	<real>2.5</real>
b 	<?note kept for later ?>
k 	<key>name</key>
v 	<string>Tama</string>
b 	<!--
b 	  three cats -- and a box
b 	-->
k 	<key>shop</key>
v 	<dict>
v 		<key>coins</key>
v 		<integer>5</integer>
v 		<key>name</key>
v 		<string>corner</string>
v 	</dict>
b 	<?note kept for later ?>
k 	<key>tap</key>
v 	<true/>
b 	<!-- -- the last -- -->
f </dict>
f </plist>
)",
         PlistValue(Dict{{"coins", PlistValue(120)},
                         {"level", PlistValue(2.5)},
                         {"name", PlistValue("Tama")},
                         {"shop", PlistValue(Dict{{"coins", PlistValue(5)}, {"name", PlistValue("corner")}})},
                         {"tap", PlistValue(true)}}),
         false},
        {"notes", R"(p <?xml version="1.0" encoding="UTF-8"?>
p <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
f <plist version="1.0">
b <!-- the cats' save -->
f <dict>
k 	<key>box</key>
v 	<array>
v 		<integer>1</integer>
v 		<integer>2</integer>
v 	</array>
b 	<?note kept for later ?>
b 	<!-- box above, coins below -->
k 	<key>coins</key>
v 	<integer>-3</integer>
b 	<?cats count="3"?>
k 	<key>items</key>
v 	<dict>
v 		<key>box</key>
v 		<string>small</string>
v 	</dict>
b 	<!--
b 	  the next one is mine
b 	-->
k 	<key>name</key>
v 	<string>Mike</string>
k 	<key>when</key>
v 	<date>2024-05-10T11:30:15Z</date>
b 	<?note done?>
f </dict>
f </plist>
)",
         PlistValue(Dict{{"box", PlistValue(Array{PlistValue(1), PlistValue(2)})},
                         {"coins", PlistValue(-3)},
                         {"items", PlistValue(Dict{{"box", PlistValue("small")}})},
                         {"name", PlistValue("Mike")},
                         {"when", date(1715340615)}}),
         true},
    };
}

// Comments, instructions and CDATA sections inside texts and keys, and texts that look like
// keys, comments and their closers: the store holds the text the XML gives.
inline std::vector<Handwritten> markupInTexts() {
    return {
        {"markup in texts", R"(p <?xml version="1.0" encoding="UTF-8"?>
p <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
f <plist version="1.0">
f <dict>
k 	<key>box</key>
v 	<dict>
v 		<key>name</key>
v 		<string><![CDATA[]]>ねこ<![CDATA[ -- ]]></string>
v 		<key>note</key>
v 		<string>a<!---->b</string>
v 	</dict>
k 	<key>coins</key>
v 	<string><![CDATA[<key>level</key><integer>9</integer>]]></string>
k 	<key>items</key>
v 	<array>
v 		<string><![CDATA[<key>coins</key>]]></string>
v 		<string>x<?y?>z</string>
v 	</array>
k 	<key>level</key>
v 	<integer>4</integer>
k 	<key>name</key>
v 	<string>Ta<![CDATA[ < & ]]>ma</string>
k 	<key>note</key>
v 	<string>Ta<!-- c -->ma</string>
k 	<key>quote</key>
v 	<string>say "mew" &amp; purr</string>
k 	<key>title</key>
v 	<string>Ta<?pi x?>ma</string>
f </dict>
f </plist>
)",
         PlistValue(Dict{{"box", PlistValue(Dict{{"name", PlistValue("ねこ -- ")}, {"note", PlistValue("ab")}})},
                         {"coins", PlistValue("<key>level</key><integer>9</integer>")},
                         {"items", PlistValue(Array{PlistValue("<key>coins</key>"), PlistValue("xz")})},
                         {"level", PlistValue(4)},
                         {"name", PlistValue("Ta < & ma")},
                         {"note", PlistValue("Tama")},
                         {"quote", PlistValue("say \"mew\" & purr")},
                         {"title", PlistValue("Tama")}}),
         true},
        {"markup in keys", R"(f <plist version="1.0">
f <dict>
k 	<key><![CDATA[box]]></key>
v 	<string>]]&gt; and --&gt; and ?&gt;</string>
k 	<key>co<!-- money -->ins</key>
v 	<integer>12</integer>
k 	<key>level</key>
v 	<array>
v 		<string>a<![CDATA[<!-- not a comment -->]]>b</string>
v 		<string><?pi <key>x</key>?>c</string>
v 	</array>
k 	<key>name</key>
v 	<string>a --> b</string>
k 	<key>t<?pi?>ap</key>
v 	<string>why?> not</string>
k 	<key>when</key>
v 	<string>&lt;!-- no --&gt;</string>
f </dict>
f </plist>
)",
         PlistValue(Dict{{"box", PlistValue("]]> and --> and ?>")},
                         {"coins", PlistValue(12)},
                         {"level", PlistValue(Array{PlistValue("a<!-- not a comment -->b"), PlistValue("c")})},
                         {"name", PlistValue("a --> b")},
                         {"tap", PlistValue("why?> not")},
                         {"when", PlistValue("<!-- no -->")}}),
         true},
    };
}

// Dictionaries, arrays of leaves and arrays of dictionaries as top-level values, empty ones
// and nested ones, and in each document one entry whose nested dictionary's inner lines stand
// at the entries' indentation; its inner keys stand at the top too, with other values, or
// nowhere else.
inline std::vector<Handwritten> containers() {
    return {
        {"containers", R"(p <?xml version="1.0" encoding="UTF-8"?>
p <!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
f <plist version="1.0">
f <dict>
k 	<key>box</key>
v 	<dict>
v 		<key>coins</key>
v 		<integer>7</integer>
v 		<key>inner</key>
v 		<dict>
v 			<key>level</key>
v 			<integer>9</integer>
v 		</dict>
v 	</dict>
u 	<key>shelf</key>
v 	<dict>
v 	<key>level</key>
v 	<integer>4</integer>
v 	<key>toy</key>
v 	<string>ball</string>
v 	</dict>
k 	<key>coins</key>
v 	<integer>10</integer>
k 	<key>items</key>
v 	<array>
v 		<integer>3</integer>
v 		<integer>7</integer>
v 		<string>Tama</string>
v 	</array>
k 	<key>level</key>
v 	<integer>2</integer>
k 	<key>cats</key>
v 	<array>
v 		<dict>
v 			<key>name</key>
v 			<string>Tama</string>
v 			<key>level</key>
v 			<integer>5</integer>
v 		</dict>
v 		<dict>
v 			<key>coins</key>
v 			<integer>1</integer>
v 		</dict>
v 	</array>
k 	<key>name</key>
v 	<string>Mike</string>
f </dict>
f </plist>
)",
         PlistValue(Dict{
             {"box", PlistValue(Dict{{"coins", PlistValue(7)}, {"inner", PlistValue(Dict{{"level", PlistValue(9)}})}})},
             {"coins", PlistValue(10)},
             {"shelf", PlistValue(Dict{{"level", PlistValue(4)}, {"toy", PlistValue("ball")}})},
             {"items", PlistValue(Array{PlistValue(3), PlistValue(7), PlistValue("Tama")})},
             {"level", PlistValue(2)},
             {"cats", PlistValue(Array{PlistValue(Dict{{"name", PlistValue("Tama")}, {"level", PlistValue(5)}}),
                                       PlistValue(Dict{{"coins", PlistValue(1)}})})},
             {"name", PlistValue("Mike")}}),
         true},
        {"nested containers", R"(p <?xml version="1.0" encoding="UTF-8"?>
f <plist version="1.0">
f <dict>
k 	<key>a_list</key>
v 	<array>
v 		<array>
v 			<integer>1</integer>
v 			<array/>
v 		</array>
v 		<dict/>
v 		<dict>
v 			<key>coins</key>
v 			<array>
v 				<string>x</string>
v 			</array>
v 		</dict>
v 	</array>
u 	<key>box</key>
v 	<dict>
v 	<key>coins</key>
v 	<integer>2</integer>
v 	<key>when</key>
v 	<array>
v 		<integer>1</integer>
v 	</array>
v 	</dict>
k 	<key>coins</key>
v 	<integer>6</integer>
k 	<key>empty</key>
v 	<dict/>
k 	<key>none</key>
v 	<array/>
k 	<key>shop</key>
v 	<dict>
v 		<key>box</key>
v 		<dict>
v 			<key>a_list</key>
v 			<false/>
v 		</dict>
v 		<key>items</key>
v 		<array/>
v 	</dict>
f </dict>
f </plist>
)",
         PlistValue(Dict{
             {"a_list", PlistValue(Array{PlistValue(Array{PlistValue(1), PlistValue(Array{})}), PlistValue(Dict{}),
                                         PlistValue(Dict{{"coins", PlistValue(Array{PlistValue("x")})}})})},
             {"box", PlistValue(Dict{{"coins", PlistValue(2)}, {"when", PlistValue(Array{PlistValue(1)})}})},
             {"coins", PlistValue(6)},
             {"empty", PlistValue(Dict{})},
             {"none", PlistValue(Array{})},
             {"shop", PlistValue(Dict{{"box", PlistValue(Dict{{"a_list", PlistValue(false)}})},
                                      {"items", PlistValue(Array{})}})}}),
         true},
    };
}

// ---- Layouts ----------------------------------------------------------------------------

enum class Layout {
    Tabs,
    TwoSpaces,
    FourSpaces,
    Crlf,
    NoIndentation,
    OneLine,
    // From the middle top-level entry on, the lines stand one indentation deeper (tabs),
    DeeperBelow,
    // in two spaces where four stood above,
    FourThenTwoSpaces,
    // at one tab fewer, the entries at the left,
    TabsThenColumnZero,
    // or in four spaces where tabs stood above.
    TabsThenFourSpaces,
};

inline const char* nameOf(Layout layout) {
    switch (layout) {
        case Layout::Tabs: return "Tabs";
        case Layout::TwoSpaces: return "TwoSpaces";
        case Layout::FourSpaces: return "FourSpaces";
        case Layout::Crlf: return "Crlf";
        case Layout::NoIndentation: return "NoIndentation";
        case Layout::OneLine: return "OneLine";
        case Layout::DeeperBelow: return "DeeperBelow";
        case Layout::FourThenTwoSpaces: return "FourThenTwoSpaces";
        case Layout::TabsThenColumnZero: return "TabsThenColumnZero";
        case Layout::TabsThenFourSpaces: return "TabsThenFourSpaces";
    }
    return "";
}

inline bool laidOut(Layout layout) { return layout != Layout::NoIndentation && layout != Layout::OneLine; }

inline bool changesMidway(Layout layout) {
    return layout == Layout::DeeperBelow || layout == Layout::FourThenTwoSpaces ||
           layout == Layout::TabsThenColumnZero || layout == Layout::TabsThenFourSpaces;
}

// ---- Documents cut into units -----------------------------------------------------------

enum class LineKind { Prolog, Frame, Key, Value, Between };

inline const char* nameOf(LineKind kind) {
    switch (kind) {
        case LineKind::Prolog: return "prolog";
        case LineKind::Frame: return "frame";
        case LineKind::Key: return "key";
        case LineKind::Value: return "value";
        case LineKind::Between: return "between";
    }
    return "";
}

// A line of the document before it is laid out.
struct Line {
    int depth = 0;
    std::string content;
    LineKind kind = LineKind::Frame;
    int entry = -1;
};

// A line of the laid-out document (on one line, a tag with the text after it), as it stands
// in the file, with what it is.
struct Unit {
    std::string indentation;
    std::string content;
    std::string end;  // the line end
    LineKind kind = LineKind::Frame;
    // The top-level entry whose key or value the unit holds, by its place in the document.
    int entry = -1;
    // The entry whose lines it stands among: that of the last key line at or before it; none
    // for the prolog and for frame lines further out than the entries, and for what comes
    // before the first key line.
    int region = -1;
    // The first line of its entry's value, and whether the value is that line alone.
    bool valueStart = false;
    bool wholeValue = false;
    // One indentation where the unit stands, and the key lines' indentation there.
    std::string step;
    std::string entriesIndentation;
    std::string text() const { return indentation + content + end; }
};

struct Document {
    std::string name;
    PlistValue store;
    bool strict = true;
    // The top-level keys in the order the document holds them.
    std::vector<std::string> keys;
    std::vector<Unit> units;
    // The entry whose nested dictionary's inner lines stand at the entries' indentation, and
    // how many keys those lines hold.
    int unprovable = -1;
    int unprovableInnerKeys = 0;
    // The whole text, and where each unit starts in it (one more for the end).
    std::string text;
    std::vector<size_t> starts;
};

// The key a key element's content gives: the text of CDATA sections in it, comments and
// instructions left out.
inline std::string keyOf(const std::string& inner) {
    std::string key;
    for (size_t at = 0; at < inner.size();) {
        const auto section = [&](const char* open, const char* close, bool itsText) {
            const size_t length = std::char_traits<char>::length(open);
            if (inner.compare(at, length, open) != 0) {
                return false;
            }
            const size_t end = std::min(inner.find(close, at + length), inner.size());
            key += itsText ? inner.substr(at + length, end - at - length) : std::string();
            at = std::min(end + std::char_traits<char>::length(close), inner.size());
            return true;
        };
        if (!section("<!--", "-->", false) && !section("<?", "?>", false) && !section("<![CDATA[", "]]>", true)) {
            key += inner[at++];
        }
    }
    return key;
}

// The lines of the writer's text of a store, tagged.
inline std::vector<Line> linesOfWritten(const std::string& written) {
    std::vector<Line> lines;
    int entry = -1;
    for (size_t at = 0; at < written.size();) {
        const size_t end = written.find('\n', at);
        const std::string row = written.substr(at, end - at);
        at = end + 1;
        const size_t tabs = row.find_first_not_of('\t');
        Line line{static_cast<int>(tabs), row.substr(tabs), LineKind::Frame, -1};
        if (line.content.rfind("<?", 0) == 0 || line.content.rfind("<!", 0) == 0) {
            line.kind = LineKind::Prolog;
        } else if (tabs == 1 && line.content.rfind("<key>", 0) == 0) {
            line.kind = LineKind::Key;
            line.entry = ++entry;
        } else if (tabs >= 1) {
            line.kind = LineKind::Value;
            line.entry = entry;
        }
        lines.push_back(line);
    }
    return lines;
}

// The lines of a document written by hand, tagged by their first letter; `unprovable` is
// set to the entry of the `u` line.
inline std::vector<Line> linesOfHandwritten(const std::string& written, int* unprovable) {
    std::vector<Line> lines;
    int entry = -1;
    for (size_t at = 0; at < written.size();) {
        const size_t end = written.find('\n', at);
        const std::string row = written.substr(at, end - at);
        at = end + 1;
        const size_t tabs = row.find_first_not_of('\t', 2);
        Line line{static_cast<int>(tabs - 2), row.substr(tabs), LineKind::Frame, -1};
        switch (row[0]) {
            case 'p': line.kind = LineKind::Prolog; break;
            case 'b': line.kind = LineKind::Between; break;
            case 'u': *unprovable = entry + 1; [[fallthrough]];
            case 'k':
                line.kind = LineKind::Key;
                line.entry = ++entry;
                break;
            case 'v':
                line.kind = LineKind::Value;
                line.entry = entry;
                break;
            default: break;
        }
        lines.push_back(line);
    }
    return lines;
}

// Where the element tags of a unit's content start: comments, CDATA sections and instructions
// are passed over whole, as a part of the text they stand in.
inline std::vector<size_t> elementTags(const std::string& content) {
    std::vector<size_t> starts;
    for (size_t at = 0; at < content.size();) {
        if (content[at] != '<') {
            ++at;
            continue;
        }
        const auto skipTo = [&](const char* open, const char* close) {
            if (content.compare(at, std::char_traits<char>::length(open), open) != 0) {
                return false;
            }
            const size_t closer = content.find(close, at + std::char_traits<char>::length(open));
            at = closer == std::string::npos ? content.size() : closer + std::char_traits<char>::length(close);
            return true;
        };
        if (!skipTo("<!--", "-->") && !skipTo("<![CDATA[", "]]>") && !skipTo("<?", "?>")) {
            starts.push_back(at);
            ++at;
        }
    }
    return starts;
}

// The indentation of a level in the layout, above the change or below it.
inline std::string indentationOf(Layout layout, int depth, bool below) {
    switch (layout) {
        case Layout::Tabs:
        case Layout::Crlf: return std::string(depth, '\t');
        case Layout::TwoSpaces: return std::string(2 * depth, ' ');
        case Layout::FourSpaces: return std::string(4 * depth, ' ');
        case Layout::NoIndentation:
        case Layout::OneLine: return "";
        case Layout::DeeperBelow: return std::string(depth + (below ? 1 : 0), '\t');
        case Layout::FourThenTwoSpaces: return std::string((below ? 2 : 4) * depth, ' ');
        case Layout::TabsThenColumnZero: return std::string(below ? std::max(depth - 1, 0) : depth, '\t');
        case Layout::TabsThenFourSpaces: return below ? std::string(4 * depth, ' ') : std::string(depth, '\t');
    }
    return "";
}

// One indentation where a line stands. A file without indentation is given a tab, the
// writer's own, when a line of it is moved in; on one line nothing moves in.
inline std::string stepOf(Layout layout, bool below) {
    switch (layout) {
        case Layout::TwoSpaces: return "  ";
        case Layout::FourSpaces: return "    ";
        case Layout::FourThenTwoSpaces: return below ? "  " : "    ";
        case Layout::TabsThenFourSpaces: return below ? "    " : "\t";
        case Layout::OneLine: return "";
        default: return "\t";
    }
}

// The document of tagged lines in the layout, cut into units.
inline Document documentOf(std::string name, PlistValue store, const std::vector<Line>& lines, Layout layout,
                           int unprovable, bool strict) {
    Document document;
    document.name = std::move(name);
    document.store = std::move(store);
    document.strict = strict;
    document.unprovable = unprovable;
    for (const Line& line : lines) {
        if (line.kind == LineKind::Key) {
            document.keys.push_back(keyOf(line.content.substr(5, line.content.rfind("</key>") - 5)));
        }
        if (line.kind == LineKind::Value && line.entry == unprovable && line.depth == 1 &&
            line.content.rfind("<key>", 0) == 0) {
            ++document.unprovableInnerKeys;
        }
    }
    const int middle = static_cast<int>(document.keys.size() / 2);
    bool below = false;
    int region = -1;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        if (line.kind == LineKind::Key && line.entry == middle && changesMidway(layout)) {
            below = true;
        }
        if (line.kind == LineKind::Key) {
            region = line.entry;
        }
        Unit unit;
        unit.indentation = indentationOf(layout, line.depth, below);
        unit.content = line.content;
        unit.end = layout == Layout::Crlf ? "\r\n" : "\n";
        unit.kind = line.kind;
        unit.entry = line.entry;
        unit.step = stepOf(layout, below);
        unit.entriesIndentation = indentationOf(layout, 1, below);
        // Where the entries stand at the left, the frame's end lines stand among them.
        const bool standsOut = unit.indentation.size() < unit.entriesIndentation.size();
        unit.region = line.kind == LineKind::Prolog || (line.kind == LineKind::Frame && standsOut) ? -1 : region;
        unit.valueStart = line.kind == LineKind::Value && l > 0 && lines[l - 1].kind == LineKind::Key &&
                          lines[l - 1].entry == line.entry;
        unit.wholeValue = unit.valueStart && (l + 1 == lines.size() || lines[l + 1].kind != LineKind::Value ||
                                              lines[l + 1].entry != line.entry);
        if (layout != Layout::OneLine || line.kind == LineKind::Prolog) {
            document.units.push_back(unit);
            continue;
        }
        // On one line, a unit for each element tag, with the text after it.
        const std::vector<size_t> starts = elementTags(line.content);
        for (size_t t = 0; t < std::max<size_t>(starts.size(), 1); ++t) {
            const size_t from = t == 0 ? 0 : starts[t];
            const size_t to = t + 1 < starts.size() ? starts[t + 1] : line.content.size();
            Unit tag = unit;
            tag.content = line.content.substr(from, to - from);
            tag.end = "";
            tag.valueStart = unit.valueStart && t == 0;
            tag.wholeValue = unit.wholeValue && starts.size() <= 1;
            document.units.push_back(tag);
        }
    }
    for (const Unit& unit : document.units) {
        document.starts.push_back(document.text.size());
        document.text += unit.text();
    }
    document.starts.push_back(document.text.size());
    return document;
}

// A player's notes holding `--` as a strict reader would have them: what it reads of a
// document of such notes, edited or not, is what the saved state holds.
inline std::string tidiedNotes(std::string text) {
    for (size_t at = text.find(" -- "); at != std::string::npos; at = text.find(" -- ", at + 4)) {
        text.replace(at, 4, " == ");
    }
    return text;
}

// ---- Which documents each test edits ----------------------------------------------------

enum class Family { Stores, NotesBetween, MarkupInTexts, Containers };

inline const char* nameOf(Family family) {
    switch (family) {
        case Family::Stores: return "Stores";
        case Family::NotesBetween: return "NotesBetween";
        case Family::MarkupInTexts: return "MarkupInTexts";
        case Family::Containers: return "Containers";
    }
    return "";
}

inline std::vector<Handwritten> handwritten(Family family) {
    switch (family) {
        case Family::NotesBetween: return notesBetween();
        case Family::MarkupInTexts: return markupInTexts();
        case Family::Containers: return containers();
        case Family::Stores: break;
    }
    return {};
}

// A document written by hand, in the layout.
inline Document handwrittenIn(const Handwritten& written, Layout layout) {
    int unprovable = -1;
    const std::vector<Line> lines = linesOfHandwritten(written.lines, &unprovable);
    return documentOf(written.name, written.store, lines, layout, unprovable, written.strict);
}

// The layout each store is edited in: two stores a layout, every third store, the deep ones,
// in Tabs, TwoSpaces, NoIndentation and OneLine.
inline const Layout kStoreLayouts[kStores] = {Layout::Tabs,          Layout::Tabs,       Layout::TwoSpaces,
                                              Layout::TwoSpaces,     Layout::FourSpaces, Layout::FourSpaces,
                                              Layout::NoIndentation, Layout::Crlf,       Layout::Crlf,
                                              Layout::OneLine,       Layout::NoIndentation, Layout::OneLine};

// The documents of a family in a layout. Each handwritten document is edited in every other
// layout that lays it out, and in both that do not, but for notes holding `--`, which a strict
// reader refuses: only a layout shows that they stand between entries.
inline std::vector<Document> documentsFor(Family family, Layout layout) {
    std::vector<Document> documents;
    const int index = static_cast<int>(layout);
    if (family == Family::Stores) {
        const std::vector<PlistValue> stores = makeStores();
        for (size_t s = 0; s < stores.size(); ++s) {
            std::string written;
            if (kStoreLayouts[s] == layout && Plist::write(stores[s], &written)) {
                documents.push_back(
                    documentOf("store " + std::to_string(s + 1), stores[s], linesOfWritten(written), layout, -1, true));
            }
        }
        return documents;
    }
    const std::vector<Handwritten> all = handwritten(family);
    for (size_t d = 0; d < all.size(); ++d) {
        if (laidOut(layout) ? static_cast<int>(d % 2) == index % 2 : all[d].strict) {
            documents.push_back(handwrittenIn(all[d], layout));
        }
    }
    return documents;
}

// A set of top-level entries, by their place in the document.
using Entries = uint64_t;

// The lines an edit leaves standing apart from every container: a value whole on its line
// where no container is open, at another indentation than the key line before it (not right
// after a key line where it stands, whose value it is), or a second value where that key line
// stands; a value where a key belongs in a dictionary an entry holds, or in a container
// where its other lines do not stand; a key whose value is nowhere. The file cannot tell such
// a line from an item moved out of any array whose items stand where it does (or one holding
// nothing, further out), nor where such a key's value went: each such array may be left out,
// and an entry kept must hold its own value whole. The entries, by their place in `keys`, are
// those whose key line the lines follow.
struct Apart {
    bool any = false;
    Entries holders = 0;
};

inline Apart itemsApart(std::string_view bytes, const std::vector<std::string>& keys) {
    struct Line {
        std::string_view indent;
        std::string_view text;
        int entry = -1;
        bool item = false;        // an item of an array
        bool emptyArray = false;  // an array's start, its end on the next line
        bool apart = false;
        size_t depth = 0;  // the containers open before it, the saved state's among them
        bool inADictionary = false;  // where a key belongs in a dictionary an entry holds
        bool keyWithoutValue = false;  // a key line whose value is nowhere
        bool apartFromItsLines = false;  // inside a container, where its other lines do not stand
    };
    struct Open {
        bool array = false;
        bool needsKey = true;         // of a dictionary: a key comes next
        std::string_view lastValue;  // of a dictionary: the value line just before, if any
        size_t keyLine = SIZE_MAX;    // of a dictionary: the key line waiting for its value
        std::string_view indent;      // of the line it starts on
        std::optional<std::string_view> inner;  // of its first line further in
    };
    std::vector<Line> lines;
    std::vector<Open> open;  // innermost last
    size_t keyBeforeAnEnd = SIZE_MAX;  // the key line waiting when its dictionary ended
    int entry = -1;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = std::min(bytes.find('\n', at), bytes.size());
        std::string_view text = bytes.substr(at, end - at);
        at = end + 1;
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        const size_t blanks = std::min(text.find_first_not_of(" \t"), text.size());
        Line line{text.substr(0, blanks), text.substr(blanks), -1, !open.empty() && open.back().array, false, false,
                  open.size(), false};
        // Where a <dict> line was lost, the entries after it stand where no dictionary is open.
        if (line.depth <= 1 && line.text.starts_with("<key>")) {
            const size_t close = line.text.find("</key>");
            const std::string key =
                close == std::string_view::npos ? std::string() : keyOf(std::string(line.text.substr(5, close - 5)));
            const auto it = std::find(keys.begin(), keys.end(), key);
            entry = it == keys.end() || it - keys.begin() >= 64 ? -1 : static_cast<int>(it - keys.begin());
        }
        line.entry = entry;
        const bool wholeValue = line.text.size() > 1 && line.text[0] == '<' &&
                                std::isalpha(static_cast<unsigned char>(line.text[1])) &&
                                !line.text.starts_with("<key") &&
                                (line.text.ends_with("/>") || line.text.find("</") != std::string_view::npos);
        line.apart = open.size() <= 1 && !line.item && wholeValue;
        // In a dictionary an entry holds, a value where a key belongs (but the one before typed
        // twice, the same) may be an item moved in.
        line.inADictionary = open.size() >= 2 && !open.back().array && open.back().needsKey && wholeValue &&
                             line.text != open.back().lastValue;
        if (open.size() >= 2 && line.text.starts_with('<') && std::isalpha(static_cast<unsigned char>(line.text[1]))) {
            // Further in by its width, tabs and spaces alike, as the layout judges it.
            Open& holder = open.back();
            if (line.indent.size() > holder.indent.size() && !holder.inner) {
                holder.inner = line.indent;
            }
            line.apartFromItsLines = wholeValue && holder.inner && line.indent != *holder.inner;
        }
        // A key line whose value is nowhere: the next line another key lined up with it, or
        // its dictionary's end, no further in, with no value right after it. A key typed twice
        // waits for one value.
        const bool keyWhole = line.text.starts_with("<key>") && line.text.ends_with("</key>");
        if (!open.empty() && !open.back().array && !open.back().needsKey && open.back().keyLine != SIZE_MAX &&
            keyWhole && line.text != lines[open.back().keyLine].text &&
            line.indent == lines[open.back().keyLine].indent) {
            lines[open.back().keyLine].keyWithoutValue = true;
        }
        if (keyBeforeAnEnd != SIZE_MAX && !wholeValue) {
            lines[keyBeforeAnEnd].keyWithoutValue = true;  // a value right after is the key's
        }
        keyBeforeAnEnd = SIZE_MAX;
        if (!open.empty() && !open.back().array && (wholeValue || line.text.starts_with("<key"))) {
            open.back().needsKey = !line.text.starts_with("<key");
            open.back().lastValue = wholeValue ? line.text : std::string_view();
            open.back().keyLine = keyWhole ? lines.size() : SIZE_MAX;
        }
        for (size_t tag = text.find('<'); tag != std::string_view::npos; tag = text.find('<', tag + 1)) {
            const std::string_view rest = text.substr(tag);
            if (rest.starts_with("<array>") || rest.starts_with("<dict>")) {
                if (!open.empty()) {
                    open.back().needsKey = true;
                    open.back().lastValue = {};
                }
                open.push_back({rest.starts_with("<array>"), true, {}, SIZE_MAX, line.indent, std::nullopt});
            } else if ((rest.starts_with("</array>") || rest.starts_with("</dict>")) && !open.empty()) {
                const size_t key = open.back().array || open.back().needsKey ? SIZE_MAX : open.back().keyLine;
                const bool furtherIn = key != SIZE_MAX && line.indent.size() > lines[key].indent.size() &&
                                       line.indent.starts_with(lines[key].indent);
                keyBeforeAnEnd = key != SIZE_MAX && tag == blanks && !furtherIn ? key : SIZE_MAX;
                open.pop_back();
            }
        }
        lines.push_back(line);
    }
    const auto furtherIn = [](std::string_view inner, std::string_view outer) {
        return inner.size() > outer.size() && inner.starts_with(outer);
    };
    const auto markup = [](std::string_view text) {
        return text.starts_with('<') && !text.starts_with("<!") && !text.starts_with("<?");
    };
    std::optional<std::string_view> keyIndent;
    for (const Line& line : lines) {
        if (line.text.starts_with("<key") && line.depth == 1) {
            keyIndent = line.indent;
            break;
        }
    }
    bool valueAfterTheKey = false;
    std::map<std::string_view, bool> keyLineLast;  // by where lines stand
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        size_t after = i + 1;  // blank lines passed over
        while (after < lines.size() && lines[after].text.empty()) {
            ++after;
        }
        line.emptyArray = line.text == "<array>" && after < lines.size() && lines[after].indent == line.indent &&
                          lines[after].text.starts_with("</array>");
        const auto last = keyLineLast.find(line.indent);
        const bool afterAKey = last != keyLineLast.end() && last->second;
        if (markup(line.text)) {
            keyLineLast[line.indent] = line.text.starts_with("<key");
        }
        const bool betweenEntries =
            line.apart && keyIndent &&
            (line.indent != *keyIndent || valueAfterTheKey);
        line.apart =
            (!afterAKey && (line.inADictionary || betweenEntries || line.apartFromItsLines)) || line.keyWithoutValue;
        if (line.text.starts_with("<key") && line.depth == 1) {
            keyIndent = line.indent;
            valueAfterTheKey = false;
        } else if (keyIndent && line.depth == 1 && line.indent == *keyIndent && markup(line.text)) {
            valueAfterTheKey = true;
        }
    }
    Apart apart;
    for (const Line& stray : lines) {
        if (!stray.apart) {
            continue;
        }
        apart.any = true;
        for (const Line& holder : lines) {
            if (!holder.apart && holder.entry >= 0 &&
                ((holder.item && holder.indent == stray.indent) ||
                 (holder.emptyArray && furtherIn(stray.indent, holder.indent)))) {
                apart.holders |= Entries{1} << holder.entry;
            }
        }
    }
    return apart;
}

// The same with no layout to go by: a value element standing where a key belongs, or beside
// the saved state's dictionary, may be an item moved out of any array, and a key with no value
// may have lost it to any array's items. Each entry holding an item of an array (or, for the
// first, an array with nothing between its two tags) may be left out.
inline Apart valuesApart(std::string_view bytes, const std::vector<std::string>& keys) {
    struct Element {
        std::string name;
        bool needsKey = true;     // of a dictionary: a key comes next
        std::string key;          // of a dictionary: the key waiting for its value
        bool holdsValue = false;  // of <plist>: its value has begun
    };
    Entries items = 0;
    Entries emptyArrays = 0;
    bool valueApart = false;
    bool keyWithoutValue = false;
    static const std::set<std::string, std::less<>> values = {"array", "data", "date", "dict", "false",
                                                               "integer", "real", "string", "true"};
    std::vector<Element> open;
    Apart apart;
    int entry = -1;
    for (size_t at = bytes.find('<'); at != std::string_view::npos; at = bytes.find('<', at)) {
        const std::string_view rest = bytes.substr(at);
        bool passed = false;  // a note, a section or a declaration
        for (const auto& [start, end] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                                         {"<![CDATA[", "]]>"},
                                         {"<?", "?>"},
                                         {"<!", ">"}}) {
            if (!passed && rest.starts_with(start)) {
                const size_t close = bytes.find(end, at + start.size());
                at = close == std::string_view::npos ? bytes.size() : close + end.size();
                passed = true;
            }
        }
        if (passed) {
            continue;
        }
        const size_t close = bytes.find('>', at);
        if (close == std::string_view::npos) {
            break;
        }
        const bool ending = rest.starts_with("</");
        const bool empty = bytes[close - 1] == '/';
        const size_t nameAt = at + (ending ? 2 : 1);
        const std::string name(bytes.substr(nameAt, bytes.find_first_of(" \t\r\n/>", nameAt) - nameAt));
        at = close + 1;
        if (ending) {
            if (!open.empty() && open.back().name == name) {
                keyWithoutValue = keyWithoutValue || (name == "dict" && !open.back().needsKey);
                open.pop_back();
            }
            continue;
        }
        if (!open.empty() && open.back().name == "array" && entry >= 0 && open.size() > 2) {
            items |= Entries{1} << entry;  // an item of an array an entry holds
        }
        if (name == "array" && !empty && entry >= 0 && open.size() >= 2 &&
            bytes.substr(at, bytes.find('<', at) - at).find_first_not_of(" \t\r\n") == std::string_view::npos &&
            bytes.substr(bytes.find('<', at)).starts_with("</array>")) {
            emptyArrays |= Entries{1} << entry;  // nothing between its tags
        }
        if (open.empty() && values.count(name) != 0) {
            valueApart = true;  // past the saved state's end
        } else if (!open.empty() && values.count(name) != 0) {
            Element& parent = open.back();
            if ((parent.name == "dict" && parent.needsKey) || (parent.name == "plist" && parent.holdsValue)) {
                valueApart = true;
            }
            parent.needsKey = true;
            parent.holdsValue = true;
        } else if (name == "key" && !open.empty()) {
            const size_t end = bytes.find("</key>", at);
            const std::string key = keyOf(std::string(bytes.substr(at, std::min(end, bytes.size()) - at)));
            if (open.size() == 2 && open.back().name == "dict") {
                const auto it = std::find(keys.begin(), keys.end(), key);
                entry = it == keys.end() || it - keys.begin() >= 64 ? -1 : static_cast<int>(it - keys.begin());
            }
            // A key typed twice waits for one value.
            keyWithoutValue = keyWithoutValue || (!open.back().needsKey && open.back().key != key);
            open.back().needsKey = false;
            open.back().key = key;
        }
        if (!empty) {
            open.push_back({name, true, {}, false});
        }
    }
    apart.any = valueApart || keyWithoutValue;
    apart.holders = (valueApart ? items | emptyArrays : 0) | (keyWithoutValue ? items : 0);
    return apart;
}

inline constexpr size_t kNone = SIZE_MAX;

// ---- The edits --------------------------------------------------------------------------

// A line of an edited text, with what it holds: for a line copied in, the entry it landed in.
struct Placed {
    size_t begin = 0;
    size_t end = 0;
    LineKind kind = LineKind::Frame;
    int entry = -1;
};

struct Edit {
    std::string family;  // what was done, named alike at every line
    std::string name;    // where, and what
    LineKind kind = LineKind::Frame;
    std::string bytes;
    // With a layout: the entries the edit may cost.
    Entries allowed = 0;
    // Without one: the unit before the first the edit touches.
    size_t first = 0;
    // For a file cut short, the unit it is cut in: the units after it are no longer in the file.
    size_t cutIn = kNone;
    // A <dict> or <plist> line typed twice: read as the store, nothing counted.
    bool costsNothing = false;
    // A </dict> line moved up: without a layout, where it lands is in doubt.
    bool dictEndMovedUp = false;
};

// An edited text, line by line.
struct Text {
    std::string bytes;
    std::vector<Placed> lines;

    // Room for the document and a line more, made once.
    explicit Text(const Document& document) {
        bytes.reserve(document.text.size() + 256);
        lines.reserve(document.units.size() + 1);
    }

    // Units as they stand.
    void units(const Document& document, size_t from, size_t to, size_t skip = kNone) {
        for (size_t u = from; u < to && u < document.units.size(); ++u) {
            if (u != skip) {
                unit(document, u, document.units[u].entry);
            }
        }
    }
    // A unit moved or copied.
    void unit(const Document& document, size_t u, int entry) {
        const size_t begin = bytes.size();
        bytes.append(document.text, document.starts[u], document.starts[u + 1] - document.starts[u]);
        lines.push_back({begin, bytes.size(), document.units[u].kind, entry});
    }
    void unit(const Document& document, size_t u) { unit(document, u, document.units[u].entry); }
    // A unit changed.
    void line(const std::string& text, const Unit& like) {
        const size_t begin = bytes.size();
        bytes += text;
        lines.push_back({begin, bytes.size(), like.kind, like.entry});
    }
};

// A tag's name misspelt ("integer" as "integr"), at the tag starting at `at`.
inline std::string misspeltAt(std::string content, size_t at) {
    size_t from = at + 1;
    while (from < content.size() && (content[from] == '/' || content[from] == '?' || content[from] == '!')) {
        ++from;
    }
    size_t end = from;
    while (end < content.size() && std::isalpha(static_cast<unsigned char>(content[end]))) {
        ++end;
    }
    if (end - from >= 3) {
        content.erase(end - 2, 1);
    }
    return content;
}

// What a player types into a line.
inline const char* const kTyped[] = {"<", "&", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>"};

// The middle of a text, at the start of a UTF-8 character.
inline size_t middleOf(const std::string& content) {
    size_t middle = content.size() / 2;
    while (middle > 0 && (static_cast<unsigned char>(content[middle]) & 0xc0) == 0x80) {
        --middle;
    }
    return middle;
}

// Makes the edits of one document, each with what it may cost.
class EditMaker {
public:
    EditMaker(const Document& document, Layout layout) : _d(document), _units(document.units), _layout(layout) {}

    std::vector<Edit> editsAt(size_t i) const {
        std::vector<Edit> edits;
        const Unit& unit = _units[i];
        const size_t n = _units.size();
        const size_t before = i == 0 ? 0 : i - 1;
        const std::string where = std::string(_layout == Layout::OneLine ? "tag " : "line ") + std::to_string(i + 1) +
                                  " (" + unit.content + ") ";
        auto add = [&](const std::string& family, Text text, Entries allowed, size_t first) {
            Edit edit;
            edit.family = family;
            edit.name = where + family;
            edit.kind = unit.kind;
            edit.allowed = allowed | bit(_d.unprovable);
            if (laidOut(_layout)) {
                edit.allowed |= coveredBySections(text) | readInsideAnother(text);
            }
            edit.bytes = std::move(text.bytes);
            edit.first = first;
            edits.push_back(std::move(edit));
        };
        // The line changed in place.
        auto changed = [&](const std::string& family, const std::string& content, Entries allowed) {
            Text text(_d);
            text.units(_d, 0, i);
            text.line(unit.indentation + content + unit.end, unit);
            text.units(_d, i + 1, n);
            add(family, std::move(text), allowed, before);
        };

        {
            Text text(_d);
            text.units(_d, 0, i);
            text.units(_d, i + 1, n);
            add("deleted", std::move(text), own(i) | keyLeft(i) | valueLeft(i), before);
        }
        {
            Text text(_d);
            text.units(_d, 0, i + 1);
            text.unit(_d, i);
            text.units(_d, i + 1, n);
            // A key line typed twice costs nothing, a value that is one line only a spot.
            const bool free = unit.kind == LineKind::Key || (unit.kind == LineKind::Value && unit.wholeValue);
            add("typed twice", std::move(text), free ? 0 : own(i), before);
            edits.back().costsNothing =
                unit.kind == LineKind::Frame && (unit.content == "<dict>" || unit.content.rfind("<plist", 0) == 0);
        }
        if (i + 1 < n) {
            Text text(_d);
            text.units(_d, 0, i);
            text.unit(_d, i + 1);
            text.unit(_d, i);
            text.units(_d, i + 2, n);
            add("swapped with the next", std::move(text), moved(i, i + 1, i + 2) | moved(i + 1, before, i, i == 0),
                before);
        }
        for (size_t k = 1; k <= 5; ++k) {
            if (i >= k) {
                Text text(_d);
                text.units(_d, 0, i - k);
                text.unit(_d, i);
                text.units(_d, i - k, n, i);
                add("moved " + std::to_string(k) + (k == 1 ? " line up" : " lines up"), std::move(text),
                    moved(i, i - k - 1, i - k, i == k), i - k == 0 ? 0 : i - k - 1);
                edits.back().dictEndMovedUp = unit.content == "</dict>";
            }
            if (i + k < n) {
                Text text(_d);
                text.units(_d, 0, i);
                text.units(_d, i + 1, i + k + 1);
                text.unit(_d, i);
                text.units(_d, i + k + 1, n);
                add("moved " + std::to_string(k) + (k == 1 ? " line down" : " lines down"), std::move(text),
                    moved(i, i + k, i + k + 1), before);
            }
        }
        for (const bool next : {true, false}) {
            const size_t into = keyLineOfAnother(i, next);
            if (into == kNone) {
                continue;
            }
            Text text(_d);
            text.units(_d, 0, into + 1);
            text.unit(_d, i, _units[into].region);
            text.units(_d, into + 1, n);
            // A key copied stands twice in the file: without a layout, its own entry is in doubt.
            add(next ? "copied into the next entry" : "copied into the previous entry", std::move(text),
                landing(into, into + 1, kNone, i, false), keyLine(i) ? std::min(into, before) : into);
        }
        const std::string& step = unit.step;
        if (!step.empty()) {
            Text text(_d);
            text.units(_d, 0, i);
            text.line(step + unit.text(), unit);
            text.units(_d, i + 1, n);
            add("moved one indentation in", std::move(text), own(i), before);
            if (unit.indentation.rfind(step, 0) == 0) {
                const std::string out = unit.indentation.substr(step.size());
                Text outText(_d);
                outText.units(_d, 0, i);
                outText.line(out + unit.content + unit.end, unit);
                outText.units(_d, i + 1, n);
                // A value line standing further out than the entries leaves its key without it.
                const bool past = unit.kind == LineKind::Value && out.size() < unit.entriesIndentation.size();
                add("moved one indentation out", std::move(outText), own(i) | (past ? bit(unit.entry + 1) : 0),
                    before);
            }
        }
        const std::vector<size_t> tags = elementTags(unit.content);
        for (size_t t = 0; t < tags.size() && t < 2; ++t) {
            const std::string misspelt = misspeltAt(unit.content, tags[t]);
            if (misspelt != unit.content) {
                changed(t == 0 ? "its first tag misspelt" : "its second tag misspelt", misspelt, own(i));
            }
        }
        const size_t firstQuote = unit.content.find('"');
        if (firstQuote != std::string::npos) {
            std::string content = unit.content;
            changed("its first double quote deleted", content.erase(firstQuote, 1), own(i));
            const size_t lastQuote = unit.content.rfind('"');
            if (lastQuote != firstQuote) {
                content = unit.content;
                changed("its last double quote deleted", content.erase(lastQuote, 1), own(i));
            }
        }
        const size_t middle = middleOf(unit.content);
        for (const char* typed : kTyped) {
            const std::string what = std::string(typed) + " typed ";
            changed(what + "at its start", typed + unit.content, own(i));
            changed(what + "in its middle", unit.content.substr(0, middle) + typed + unit.content.substr(middle),
                    own(i));
            changed(what + "at its end", unit.content + typed, own(i));
        }
        changed("&nbsp; typed at its start", "&nbsp;" + unit.content, own(i));
        {
            // Everything from the cut on is gone; what stood there cannot be counted.
            Text text(_d);
            text.units(_d, 0, i);
            text.line(unit.indentation + unit.content.substr(0, unit.content.size() / 2), unit);
            Entries rest = 0;
            for (size_t u = i; u < n; ++u) {
                rest |= bit(_units[u].entry);
            }
            add("cut in its middle", std::move(text), rest, before);
            edits.back().cutIn = i;
        }
        return edits;
    }

private:
    Entries bit(int entry) const {
        return entry >= 0 && entry < static_cast<int>(_d.keys.size()) ? Entries{1} << entry : 0;
    }
    bool entryLine(size_t u) const { return _units[u].kind == LineKind::Key || _units[u].kind == LineKind::Value; }
    // A line the layout shows as an entry's key: a top-level key line, or an inner key line of
    // the dictionary no layout proves, which stands where those do.
    bool keyLine(size_t u) const {
        const Unit& unit = _units[u];
        return unit.kind == LineKind::Key ||
               (unit.kind == LineKind::Value && unit.entry == _d.unprovable && unit.content.rfind("<key>", 0) == 0 &&
                unit.indentation == unit.entriesIndentation);
    }
    // The top-level entry of the key a key line names.
    Entries sameKey(size_t u) const {
        const Unit& unit = _units[u];
        if (unit.kind == LineKind::Key) {
            return bit(unit.entry);
        }
        const size_t end = unit.content.find("</key>");
        const std::string key = end == std::string::npos ? std::string() : keyOf(unit.content.substr(5, end - 5));
        const auto it = std::find(_d.keys.begin(), _d.keys.end(), key);
        return it == _d.keys.end() ? 0 : bit(static_cast<int>(it - _d.keys.begin()));
    }
    // The entry whose key or value the unit holds; for a frame line that stands no further out
    // than the entries, the entry whose lines it stands among.
    Entries own(size_t u) const {
        const Unit& unit = _units[u];
        return entryLine(u) ? bit(unit.entry) : unit.kind == LineKind::Frame ? bit(unit.region) : 0;
    }
    // With its key line gone, the entry's value follows the entry before's.
    Entries keyLeft(size_t u) const { return _units[u].kind == LineKind::Key ? bit(_units[u].entry - 1) : 0; }
    // With its value's first line gone, the key stands alone before the next entry.
    Entries valueLeft(size_t u) const {
        return _units[u].kind == LineKind::Value && _units[u].valueStart ? bit(_units[u].entry + 1) : 0;
    }
    // What unit `u` put between unit `before` and the units from `after` on (unit `skip`, where
    // it was, passed over) costs: the entry whose lines it lands in, and for a key line (of any
    // level), the entry whose key line follows it, as it has no value; for a key line where the
    // entries' keys stand, the entry of the same key, as it may find one. The prolog costs
    // nothing, and so does the frame wherever it stands further out than the entries.
    Entries landing(size_t before, size_t after, size_t skip, size_t u, bool landsFirst) const {
        const LineKind kind = _units[u].kind;
        const std::string& entries = _units[landsFirst ? 0 : before].entriesIndentation;
        if (kind == LineKind::Prolog ||
            (kind == LineKind::Frame && (landsFirst || _units[u].indentation.size() < entries.size()))) {
            return 0;
        }
        Entries cost = landsFirst ? 0 : bit(_units[before].region);
        if (keyLine(u)) {
            cost |= sameKey(u);
        }
        if (_units[u].content.rfind("<key>", 0) == 0) {
            for (size_t k = after; k < _units.size(); ++k) {
                if (k == skip || !entryLine(k)) {
                    continue;
                }
                cost |= keyLine(k) ? bit(_units[k].entry) : 0;
                break;
            }
        }
        return cost;
    }
    // Unit `u` taken from its place and put after unit `before`, before those from `after` on.
    Entries moved(size_t u, size_t before, size_t after, bool landsFirst = false) const {
        return own(u) | keyLeft(u) | valueLeft(u) | landing(before, after, u, u, landsFirst);
    }
    // The last unit of the key line of the entry after the unit's own, or before it.
    size_t keyLineOfAnother(size_t u, bool next) const {
        const int ownEntry = _units[u].entry;
        size_t found = kNone;
        if (next) {
            for (size_t k = u + 1; k < _units.size(); ++k) {
                if (_units[k].kind == LineKind::Key && _units[k].entry != ownEntry) {
                    found = k;
                    break;
                }
            }
        } else {
            for (size_t k = u; k-- > 0;) {
                if (_units[k].kind == LineKind::Key && _units[k].entry != ownEntry) {
                    found = k;
                    break;
                }
            }
        }
        // On one line a key line is several tags: the copy goes after the last of them.
        while (found != kNone && found + 1 < _units.size() && _units[found + 1].kind == LineKind::Key &&
               _units[found + 1].entry == _units[found].entry) {
            ++found;
        }
        return found;
    }

    // The entries a comment, a CDATA section or an instruction covers that opens on one line of
    // the edited text and closes on a later one (at its kind's next closer), or never: every
    // entry with a line from the one it opens on through the one it closes on, and where it
    // opens at the end of a key line, the entry whose key line follows the closer, as that key
    // is left without its value.
    Entries coveredBySections(const Text& text) const {
        const std::string& bytes = text.bytes;
        Entries covered = 0;
        const char* closer = nullptr;
        size_t opened = 0;
        bool openedAtTheEnd = false;
        auto cover = [&](size_t from, size_t to) {
            for (size_t l = from; l <= to && l < text.lines.size(); ++l) {
                covered |= bit(text.lines[l].entry);
            }
        };
        for (size_t l = 0; l < text.lines.size(); ++l) {
            const Placed& line = text.lines[l];
            for (size_t at = line.begin; at < line.end;) {
                if (closer == nullptr) {
                    if (bytes[at] != '<') {
                        ++at;
                        continue;
                    }
                    size_t length = 0;
                    if (bytes.compare(at, 4, "<!--") == 0) {
                        closer = "-->";
                        length = 4;
                    } else if (bytes.compare(at, 9, "<![CDATA[") == 0) {
                        closer = "]]>";
                        length = 9;
                    } else if (bytes.compare(at, 2, "<?") == 0) {
                        closer = "?>";
                        length = 2;
                    } else {
                        ++at;
                        continue;
                    }
                    at += length;
                    opened = l;
                    openedAtTheEnd = bytes.find_first_not_of(" \t\r\n", at) >= line.end;
                    continue;
                }
                const size_t length = std::char_traits<char>::length(closer);
                if (bytes.compare(at, length, closer) != 0) {
                    ++at;
                    continue;
                }
                at += length;
                closer = nullptr;
                if (l == opened) {
                    continue;
                }
                cover(opened, l);
                if (openedAtTheEnd && text.lines[opened].kind == LineKind::Key) {
                    for (size_t k = l + 1; k < text.lines.size(); ++k) {
                        if (text.lines[k].kind == LineKind::Key) {
                            covered |= bit(text.lines[k].entry);
                            break;
                        }
                    }
                }
            }
        }
        if (closer != nullptr) {
            cover(opened, text.lines.size());
        }
        return covered;
    }

    // The entries whose key lines the XML of the edited text reads inside a container that an
    // entry's line opened (a container's start line moved, copied or typed twice ahead of them)
    // and that a line of the entries' own closes: the layout and the XML disagree on them, and
    // on the entry that opened it. A container closed only by a line of the frame, or never,
    // lost its end: the layout places what follows it.
    Entries readInsideAnother(const Text& text) const {
        const std::string& bytes = text.bytes;
        struct Open {
            size_t line;
            Entries inside;
        };
        std::vector<Open> open;
        Entries found = 0;
        const char* closer = nullptr;
        for (size_t l = 0; l < text.lines.size(); ++l) {
            const Placed& line = text.lines[l];
            for (size_t at = line.begin; at < line.end; ++at) {
                if (closer != nullptr) {
                    const size_t length = std::char_traits<char>::length(closer);
                    if (bytes.compare(at, length, closer) == 0) {
                        at += length - 1;
                        closer = nullptr;
                    }
                    continue;
                }
                if (bytes[at] != '<') {
                    continue;
                }
                if (bytes.compare(at, 4, "<!--") == 0) {
                    closer = "-->";
                } else if (bytes.compare(at, 9, "<![CDATA[") == 0) {
                    closer = "]]>";
                } else if (bytes.compare(at, 2, "<?") == 0) {
                    closer = "?>";
                } else if (bytes.compare(at, 5, "<key>") == 0 && line.kind == LineKind::Key && !open.empty()) {
                    open.front().inside |= bit(line.entry);
                } else if ((bytes.compare(at, 6, "<dict>") == 0 || bytes.compare(at, 7, "<array>") == 0) &&
                           (line.kind == LineKind::Key || line.kind == LineKind::Value)) {
                    open.push_back({l, 0});
                } else if ((bytes.compare(at, 7, "</dict>") == 0 || bytes.compare(at, 8, "</array>") == 0) &&
                           !open.empty()) {
                    if (open.size() == 1 && line.kind != LineKind::Frame && open.front().inside != 0) {
                        found |= open.front().inside | bit(text.lines[open.front().line].entry);
                    }
                    open.pop_back();
                }
            }
        }
        return found;
    }

    const Document& _d;
    const std::vector<Unit>& _units;
    Layout _layout;
};

// Where `read` holds what `own` does not hold in the same place: a dictionary may lack
// entries, at any level; an array and a leaf are exactly the store's. Empty when none. With
// `itemsMayLack`, a dictionary that is an array's item may lack entries too: what tells an
// array read with an item short of an entry from a value that is not the key's own.
inline std::string madeUp(const PlistValue& read, const PlistValue& own, const std::string& path, bool itemsMayLack) {
    const Dict* readEntries = read.asDictionary();
    const Dict* ownEntries = own.asDictionary();
    const Array* readItems = read.asArray();
    const Array* ownItems = own.asArray();
    if (itemsMayLack && readItems != nullptr && ownItems != nullptr && readItems->size() == ownItems->size()) {
        for (size_t i = 0; i < readItems->size(); ++i) {
            const std::string inside = madeUp((*readItems)[i], (*ownItems)[i], path + "/" + std::to_string(i), true);
            if (!inside.empty()) {
                return inside;
            }
        }
        return {};
    }
    if (readEntries == nullptr || ownEntries == nullptr) {
        return read == own ? std::string()
                           : path + " is read as\n" + testing::PrintToString(read) + "its own is\n" +
                                 testing::PrintToString(own);
    }
    for (const auto& [key, entry] : *readEntries) {
        const auto it = ownEntries->find(key);
        if (it == ownEntries->end()) {
            return path + "/" + key + ", a key the store does not hold there, is read as\n" +
                   testing::PrintToString(entry);
        }
        const std::string inside = madeUp(entry, it->second, path + "/" + key, itemsMayLack);
        if (!inside.empty()) {
            return inside;
        }
    }
    return {};
}

}  // namespace oneedit
