// The layout as a salvaging read's witness. A store of an engine user's holding a nested
// dictionary, an array of leaves and an array of dictionaries, each as the first, a middle and
// the last entry, laid out in tabs, in two spaces, with no indentation and on one line; each
// <dict>, </dict>, <array> and </array> deleted or typed twice in turn. Whatever the edit, no
// key is read at another level and no key with another key's value: every entry kept is one
// the store holds, with its value. Where the file is laid out, each entry is read from its own
// lines: the edit costs the entry it lies in at most, counted exactly, and every other entry is
// kept; where it is not, the entries before the first in doubt are kept, in the order the file
// holds them, and each entry lost is counted. The file is kept aside as damaged exactly where
// something was lost.

#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/store/Plist.h"

#include "PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using host::Defaults;
using host::Plist;
using host::PlistValue;
using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

enum class Layout { Tabs, TwoSpaces, NoIndentation, OneLine };
const char* nameOf(Layout layout) {
    switch (layout) {
        case Layout::Tabs: return "tabs";
        case Layout::TwoSpaces: return "two spaces";
        case Layout::NoIndentation: return "no indentation";
        case Layout::OneLine: return "one line";
    }
    return "";
}
bool laidOut(Layout layout) { return layout == Layout::Tabs || layout == Layout::TwoSpaces; }

// Keys inside the containers that the top level holds too, with other values: a key read at
// another level shows as a value the store does not hold there.
PlistValue container(int kind) {
    switch (kind) {
        case 0:
            return PlistValue(Dict{{"coins", PlistValue(999)},
                                   {"name", PlistValue("shop")},
                                   {"tap", PlistValue(Dict{{"coins", PlistValue(7)}})}});
        case 1: return PlistValue(Array{PlistValue(3), PlistValue(7), PlistValue(9)});
        default:
            return PlistValue(Array{PlistValue(Dict{{"coins", PlistValue(1)}}),
                                    PlistValue(Dict{{"coins", PlistValue(2)}, {"level", PlistValue(5)}})});
    }
}
const char* const kKinds[] = {"a nested dictionary", "an array of leaves", "an array of dictionaries"};

// The store with the container under a key that sorts first, in the middle or last.
PlistValue store(int kind, int place) {
    Dict entries{{"coins", PlistValue(10)}, {"level", PlistValue(2)}, {"name", PlistValue("Tama")},
                 {"tap", PlistValue(true)}};
    entries.emplace(place == 0 ? "a_box" : place == 1 ? "m_box" : "z_box", container(kind));
    return PlistValue(std::move(entries));
}
const char* const kPlaces[] = {"first", "in the middle", "last"};

// The writer's text (tabs) laid out as asked; the declaration and document type keep their lines.
std::string laidOutAs(const std::string& text, Layout layout) {
    if (layout == Layout::Tabs) {
        return text;
    }
    std::string out;
    size_t line = 0;
    for (size_t at = 0; at < text.size(); ++line) {
        const size_t end = text.find('\n', at);
        const std::string row = text.substr(at, end - at);
        at = end + 1;
        const size_t tabs = row.find_first_not_of('\t');
        const std::string rest = row.substr(tabs);
        switch (layout) {
            case Layout::TwoSpaces: out += std::string(2 * tabs, ' ') + rest + "\n"; break;
            case Layout::NoIndentation: out += rest + "\n"; break;
            default: out += rest + (line < 2 ? "\n" : ""); break;
        }
    }
    return out;
}

struct Edit {
    std::string name;
    std::string bytes;
    std::string touched;  // the top-level entry the edited line lies in; empty: the dictionary's own
};

// Every line (on one line, every tag) of the four tags deleted, and typed twice.
std::vector<Edit> editsOf(const std::string& document, Layout layout, const PlistValue& value) {
    std::vector<Edit> edits;
    for (const std::string tag : {"<dict>", "</dict>", "<array>", "</array>"}) {
        for (size_t at = document.find(tag); at != std::string::npos; at = document.find(tag, at + 1)) {
            size_t from = at;
            size_t length = tag.size();
            if (layout != Layout::OneLine) {
                from = document.rfind('\n', at) + 1;
                length = document.find('\n', at) + 1 - from;
            }
            // The top-level entry it lies in: the last top-level key before it whose value has
            // not ended before it.
            std::string touched;
            for (const auto& [key, entry] : *value.asDictionary()) {
                const size_t keyAt = document.find("<key>" + key + "</key>");
                if (keyAt < at && (entry.asDictionary() != nullptr || entry.asArray() != nullptr) &&
                    (touched.empty() || keyAt > document.find("<key>" + touched + "</key>"))) {
                    const bool dictionary = entry.asDictionary() != nullptr;
                    // Its own end: the first end of its kind past its last inner element.
                    size_t depth = 0;
                    size_t end = keyAt;
                    const std::string open = dictionary ? "<dict>" : "<array>";
                    const std::string close = dictionary ? "</dict>" : "</array>";
                    for (size_t i = document.find('<', keyAt + 1); i != std::string::npos; i = document.find('<', i + 1)) {
                        if (document.compare(i, open.size(), open) == 0) {
                            ++depth;
                        } else if (document.compare(i, close.size(), close) == 0 && --depth == 0) {
                            end = i;
                            break;
                        }
                    }
                    if (at <= end) {
                        touched = key;
                    }
                }
            }
            const std::string where = " at " + std::to_string(at) + (touched.empty() ? "" : " in " + touched);
            edits.push_back({tag + " deleted" + where, std::string(document).erase(from, length), touched});
            edits.push_back({tag + " typed twice" + where, std::string(document).insert(from, document.substr(from, length)),
                             touched});
        }
    }
    return edits;
}

// The keys of a document in the order it holds them, at the top level.
std::vector<std::string> topKeysInOrder(const Dict& entries) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : entries) {
        keys.push_back(key);
    }
    return keys;  // the writer writes them in byte order, as the map holds them
}

// Whether the file was kept aside as damaged when the store loaded it and saved.
bool keptAsDamaged(const std::string& bytes) {
    hosttest::ScratchDirectory dir;
    const std::string file = dir / "Defaults.plist";
    hosttest::writeText(file, bytes);
    testing::internal::CaptureStdout();
    Defaults defaults(file);
    defaults.setBool("zz_played", true);
    const bool saved = defaults.synchronize();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(saved) << defaults.lastError();
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("Defaults.plist.damaged-", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(PlistXmlLayout, OneContainerTagDeletedOrTypedTwiceCostsNoMoreThanTheLayoutAllows) {
    size_t edits = 0;
    for (const Layout layout : {Layout::Tabs, Layout::TwoSpaces, Layout::NoIndentation, Layout::OneLine}) {
        for (int kind = 0; kind < 3; ++kind) {
            for (int place = 0; place < 3; ++place) {
                const PlistValue value = store(kind, place);
                const Dict& entries = *value.asDictionary();
                std::string written;
                ASSERT_TRUE(Plist::write(value, &written));
                const std::string document = laidOutAs(written, layout);
                for (const Edit& edit : editsOf(document, layout, value)) {
                    SCOPED_TRACE(std::string(nameOf(layout)) + ", " + kKinds[kind] + " " + kPlaces[place] + ": " +
                                 edit.name + "\n" + edit.bytes);
                    ++edits;
                    PlistValue read;
                    std::string error;
                    Plist::Salvage salvage;
                    const bool salvaged = Plist::parse(edit.bytes, &read, &error, &salvage);
                    PlistValue plain;
                    EXPECT_FALSE(Plist::parse(edit.bytes, &plain)) << "a plain read refuses it";
                    if (!salvaged) {
                        // Only where no layout tells: nothing complete before the break.
                        EXPECT_FALSE(laidOut(layout)) << error;
                        continue;
                    }
                    ASSERT_NE(read.asDictionary(), nullptr);
                    const Dict& kept = *read.asDictionary();
                    // No key at another level, none with another's value.
                    for (const auto& [key, entry] : kept) {
                        ASSERT_EQ(entries.count(key), 1u) << "a key the store holds elsewhere: " << key;
                        EXPECT_EQ(entry, entries.at(key)) << key;
                    }
                    std::vector<std::string> lost;
                    for (const std::string& key : topKeysInOrder(entries)) {
                        if (kept.count(key) == 0) {
                            lost.push_back(key);
                        }
                    }
                    if (laidOut(layout)) {
                        // The entry the edit lies in at most; counted exactly.
                        EXPECT_LE(lost.size(), 1u);
                        if (!lost.empty()) {
                            EXPECT_EQ(lost[0], edit.touched);
                        }
                        EXPECT_EQ(salvage.droppedCount, lost.size());
                    } else {
                        // The entries before the break, in the file's order.
                        const std::vector<std::string> order = topKeysInOrder(entries);
                        const std::vector<std::string> rest(order.end() - static_cast<ptrdiff_t>(lost.size()), order.end());
                        EXPECT_EQ(lost, rest) << "kept past what was lost";
                        EXPECT_EQ(salvage.droppedCount > 0, !lost.empty());
                        EXPECT_GE(salvage.droppedCount, lost.size()) << "each entry left out counted";
                    }
                    EXPECT_EQ(keptAsDamaged(edit.bytes), salvage.droppedCount > 0);
                }
            }
        }
    }
    EXPECT_GT(edits, 400u);
}

}  // namespace

namespace {

// Whether every key kept, at every level, is one the store holds there, with its own value: a
// dictionary may lack entries it held, an array is whole or not kept.
bool keepsOnlyItsOwn(const PlistValue& read, const PlistValue& store) {
    const Dict* kept = read.asDictionary();
    const Dict* held = store.asDictionary();
    if (kept == nullptr || held == nullptr) {
        return read == store;
    }
    for (const auto& [key, value] : *kept) {
        const auto found = held->find(key);
        if (found == held->end() || !keepsOnlyItsOwn(value, found->second)) {
            return false;
        }
    }
    return true;
}

// The top-level entries of the store not kept with exactly their own value.
size_t entriesLost(const PlistValue& read, const PlistValue& store) {
    size_t lost = 0;
    for (const auto& [key, value] : *store.asDictionary()) {
        const auto found = read.asDictionary()->find(key);
        lost += found == read.asDictionary()->end() || found->second != value ? 1 : 0;
    }
    return lost;
}

std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

}  // namespace

// Stores of an engine user's, edited once where a container's tag is lost or typed twice.
// Whatever the layout, no key is read with another's value or at another level, every entry
// lost is counted, and the file is kept aside as damaged exactly when something was; where
// the lines show what the XML lost, the entry is read as it was.
TEST(PlistXmlLayout, AContainerTagLostOrTypedTwiceNeverGivesAKeyAnotherValue) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    const PlistValue names(Array{PlistValue("tama"), PlistValue("")});
    const PlistValue data(Array{PlistValue(PlistValue::Bytes{'t', 'a', 'm', 'a'}), PlistValue(PlistValue::Bytes{})});
    const PlistValue level(2);
    // coins, the shop and gems, typed by hand in that order, the shop holding coins of its own.
    const std::string shop = "<dict><key>coins</key><integer>10</integer><key>shop</key><dict><key>open</key><true/>"
                             "<key>coins</key><integer>999</integer></dict><key>gems</key><integer>5</integer></dict>";
    const PlistValue shopStore(Dict{{"coins", PlistValue(10)},
                                    {"shop", PlistValue(Dict{{"open", PlistValue(true)}, {"coins", PlistValue(999)}})},
                                    {"gems", PlistValue(5)}});
    const auto written = [&](const PlistValue& store, Layout layout) {
        std::string text;
        EXPECT_TRUE(Plist::write(store, &text));
        return laidOutAs(text, layout);
    };
    // Each element of the shop store on a line of its own, as laid out.
    const auto shopOnLines = [&](Layout layout) {
        std::string out = head;
        int depth = 0;
        for (size_t at = 0; at < shop.size();) {
            size_t end = shop.find('>', at) + 1;
            if (shop[at + 1] != '/' && shop[end - 2] != '/' && shop.compare(at, 6, "<dict>") != 0) {
                end = shop.find('>', shop.find("</", end)) + 1;  // a leaf or a key, with its text and end tag
            }
            const std::string element = shop.substr(at, end - at);
            depth -= element.starts_with("</dict") ? 1 : 0;
            const std::string indent = layout == Layout::Tabs ? std::string(static_cast<size_t>(depth), '\t') : "";
            out += indent + element + "\n";
            depth += element == "<dict>" ? 1 : 0;
            at = end;
        }
        return out + "</plist>\n";
    };
    struct Case {
        std::string name;
        std::string bytes;
        PlistValue store;  // as it stood before the edit
        bool readAsItWas;  // the lines show what the XML lost: nothing is lost
    };
    std::vector<Case> cases;
    for (const Layout layout : {Layout::Tabs, Layout::TwoSpaces}) {
        const std::string in = nameOf(layout);
        for (const bool asData : {false, true}) {
            const PlistValue store(Dict{{"level", level}, {"names", asData ? data : names}});
            const std::string empty = asData ? "<data></data>" : "<string></string>";
            const std::string end = asData ? "</data>" : "</string>";
            cases.push_back({"the empty item's start tag deleted, last, " + in + (asData ? ", data" : ""),
                             replacedOnce(written(store, layout), empty, end), store, false});
            const PlistValue nested(Dict{{"level", level}, {"box", PlistValue(Dict{{"names", store.asDictionary()->at("names")}})}});
            cases.push_back({"the empty item's start tag deleted, nested, " + in + (asData ? ", data" : ""),
                             replacedOnce(written(nested, layout), empty, end), nested, false});
        }
    }
    {
        const PlistValue store(Dict{{"level", level}, {"names", names}});
        std::string fourSpaces;
        for (const char c : written(store, Layout::Tabs)) {
            fourSpaces += c == '\t' ? std::string(4, ' ') : std::string(1, c);
        }
        cases.push_back({"the empty item's start tag deleted, last, four spaces",
                         replacedOnce(fourSpaces, "<string></string>", "</string>"), store, false});
    }
    for (const Layout layout : {Layout::Tabs, Layout::NoIndentation, Layout::OneLine}) {
        const std::string lines = layout == Layout::OneLine ? head + shop + "</plist>\n" : shopOnLines(layout);
        const std::string in = nameOf(layout);
        // Typed twice where it stands, and typed again inside the shop, after its first entry.
        const size_t shopEnd = lines.find("</dict>");
        const size_t lineOfIt = layout == Layout::OneLine ? shopEnd : lines.rfind('\n', shopEnd) + 1;
        const size_t lineEnd = layout == Layout::OneLine ? shopEnd + 7 : lines.find('\n', shopEnd) + 1;
        const std::string theLine = lines.substr(lineOfIt, lineEnd - lineOfIt);
        cases.push_back({"the shop's </dict> typed twice, " + in, std::string(lines).insert(lineOfIt, theLine), shopStore,
                         layout == Layout::Tabs});
        const size_t afterOpen = layout == Layout::OneLine ? lines.find("<true/>") + 7 : lines.find('\n', lines.find("<true/>")) + 1;
        cases.push_back({"the shop's </dict> typed again after its first entry, " + in,
                         std::string(lines).insert(afterOpen, theLine), shopStore, false});
    }
    // Dictionaries nested under keys of the same name, on one line: each inner <dict> deleted.
    const PlistValue boxes(Dict{
        {"a", PlistValue(1)},
        {"box", PlistValue(Dict{{"box", PlistValue(Dict{{"box", PlistValue(Dict{{"x", PlistValue(1)}})}, {"y", PlistValue(2)}})},
                                {"y", PlistValue(3)}})},
        {"z", PlistValue(4)}});
    const std::string boxesLine = written(boxes, Layout::OneLine);
    for (size_t at = boxesLine.find("<dict>", boxesLine.find("<dict>") + 1), n = 1; at != std::string::npos;
         at = boxesLine.find("<dict>", at + 1), ++n) {
        cases.push_back({"a nested <dict> deleted on one line, the " + std::to_string(n) + ". of them",
                         std::string(boxesLine).erase(at, 6), boxes, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "\n" + c.bytes);
        PlistValue read;
        std::string error;
        Plist::Salvage salvage;
        const bool salvaged = Plist::parse(c.bytes, &read, &error, &salvage);
        PlistValue plain;
        EXPECT_FALSE(Plist::parse(c.bytes, &plain)) << "a plain read refuses it";
        if (!salvaged) {
            continue;  // nothing could be read: kept aside whole
        }
        EXPECT_TRUE(keepsOnlyItsOwn(read, c.store)) << ::testing::PrintToString(read);
        const size_t lost = entriesLost(read, c.store);
        EXPECT_GE(salvage.droppedCount, lost);
        if (c.readAsItWas) {
            EXPECT_EQ(read, c.store);
            EXPECT_EQ(salvage.droppedCount, 0u);
        }
        EXPECT_EQ(keptAsDamaged(c.bytes), salvage.droppedCount > 0);
    }
    EXPECT_GT(cases.size(), 15u);
}
