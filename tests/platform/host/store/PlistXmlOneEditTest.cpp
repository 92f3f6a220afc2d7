// One edit of a saved state, made at every line of stores of every shape, in every layout a
// player's editor leaves: tabs, two spaces, four spaces, CRLF line ends, no indentation, and
// all on one line (there, at every tag). Each line in turn is deleted, typed twice, swapped
// with the next, moved one indentation in or out, has one of its tags misspelt, has a stray
// `<`, `&`, `&nbsp;`, `<!--`, `-->`, `<![CDATA[` or `]]>` typed at the start of its content,
// or the file is cut in its middle. The stores are written by the game's own writer from a
// fixed seed, and hold every kind of leaf, empty texts, data and containers, arrays of leaves
// and of dictionaries, nesting five and six levels deep, and keys that repeat at other levels
// with other values, so that a key read at another level, or with another key's value, shows.
//
// Whatever the edit, a salvaging read never makes up a value: a file a plain read reads is
// read as it reads it, nothing counted; else every key kept, at any level, is one the store
// holds at that place with its own value (an array whole, never shorter or moved), and every
// top-level entry lost is counted. Where the file is laid out as the game writes it, the edit
// costs at most the top-level entries whose lines it touches, and those holding an array that
// may have held a line it leaves standing apart from every container, and the read is never
// refused while one entry lies untouched; where it is not, the entries complete before the edit are
// kept, but for the last of them, which a stray end tag puts in doubt, and, where the edit
// leaves a container's tags not adding up, those from the first entry holding such a
// container. Failures are capped, so that a broken reader reports the first few edits and a
// count of the rest.

#include "OneEdits.h"

#include "kumo/platform/host/store/Plist.h"

#include "PlistValuePrinter.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using host::Plist;
using host::PlistValue;
using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;
using Bytes = PlistValue::Bytes;

using Random = kumo::test::SeededRandom;

// ---- The stores (OneEdits.h) ------------------------------------------------------------

using oneedit::madeUp;
using oneedit::makeStores;
using oneedit::misspeltAt;
using oneedit::Shapes;

// ---- The layouts ------------------------------------------------------------------------

enum class Layout { Tabs, TwoSpaces, FourSpaces, Crlf, NoIndentation, OneLine };

const char* nameOf(Layout layout) {
    switch (layout) {
        case Layout::Tabs: return "Tabs";
        case Layout::TwoSpaces: return "TwoSpaces";
        case Layout::FourSpaces: return "FourSpaces";
        case Layout::Crlf: return "Crlf";
        case Layout::NoIndentation: return "NoIndentation";
        case Layout::OneLine: return "OneLine";
    }
    return "";
}

bool laidOut(Layout layout) { return layout != Layout::NoIndentation && layout != Layout::OneLine; }

// One indentation of the layout. A file without indentation is given a tab, the writer's own,
// when a line of it is moved in; on one line nothing moves in.
std::string indentationOf(Layout layout) {
    switch (layout) {
        case Layout::TwoSpaces: return "  ";
        case Layout::FourSpaces: return "    ";
        case Layout::OneLine: return "";
        default: return "\t";
    }
}

// A line of the laid-out file (on one line, a tag with the text after it), as it stands in
// the file, and the top-level entry it belongs to: from its key line through the end of its
// value. The prolog, the <plist> and top <dict> lines and their ends belong to none.
struct Unit {
    std::string indentation;
    std::string content;
    std::string end;  // the line end
    int entry = -1;
    std::string text() const { return indentation + content + end; }
};

// The text of units `from` up to `to`.
std::string join(const std::vector<Unit>& units, size_t from = 0, size_t to = SIZE_MAX) {
    std::string out;
    for (size_t i = from; i < units.size() && i < to; ++i) {
        out += units[i].text();
    }
    return out;
}

// The writer's text of a store (tabs, one element a line) in the layout, cut into units.
std::vector<Unit> unitsOf(const std::string& written, Layout layout) {
    std::vector<Unit> lines;
    int entry = -1;
    for (size_t at = 0; at < written.size();) {
        const size_t end = written.find('\n', at);
        const std::string row = written.substr(at, end - at);
        at = end + 1;
        const size_t tabs = row.find_first_not_of('\t');
        Unit line{"", row.substr(tabs), "\n", -1};
        // The top-level keys stand one tab in; the top dictionary's lines stand at the left.
        if (tabs == 1 && line.content.rfind("<key>", 0) == 0) {
            ++entry;
        }
        line.entry = tabs >= 1 ? entry : -1;
        switch (layout) {
            case Layout::Tabs: line.indentation = std::string(tabs, '\t'); break;
            case Layout::NoIndentation:
            case Layout::OneLine: break;
            case Layout::TwoSpaces: line.indentation = std::string(2 * tabs, ' '); break;
            case Layout::FourSpaces: line.indentation = std::string(4 * tabs, ' '); break;
            case Layout::Crlf:
                line.indentation = std::string(tabs, '\t');
                line.end = "\r\n";
                break;
        }
        lines.push_back(line);
    }
    if (layout != Layout::OneLine) {
        return lines;
    }
    // The XML declaration and document type keep their lines; the rest is one line, a unit
    // for each tag.
    std::vector<Unit> tags;
    for (const Unit& line : lines) {
        if (line.content.rfind("<?", 0) == 0 || line.content.rfind("<!", 0) == 0) {
            tags.push_back(line);
            continue;
        }
        for (size_t from = 0; from < line.content.size();) {
            const size_t next = line.content.find('<', from + 1);
            tags.push_back({"", line.content.substr(from, next - from), "", line.entry});
            from = next == std::string::npos ? line.content.size() : next;
        }
    }
    return tags;
}

// ---- The edits --------------------------------------------------------------------------

struct Edit {
    std::string name;
    std::string bytes;
    // The units the edit touches, in the unedited file: the one before the edited one through
    // `last`, and with `toTheEnd` every unit after too.
    size_t first = 0;
    size_t last = 0;
    bool toTheEnd = false;
    // For a file cut short, the unit it is cut in: the units after it are no longer in the file.
    size_t cutIn = SIZE_MAX;
};

// Where the tags of a unit's content start.
std::vector<size_t> tagsOf(const std::string& content) {
    std::vector<size_t> tags;
    for (size_t at = content.find('<'); at != std::string::npos; at = content.find('<', at + 1)) {
        tags.push_back(at);
    }
    return tags;
}

// What a player types at the start of a line's content, and whether it holds the rest of the
// file when it never closes.
struct Typed {
    const char* text;
    bool holdsTheRest;
};
const Typed kTyped[] = {{"<", false},   {"&", false},         {"&nbsp;", false}, {"<!--", true},
                        {"-->", false}, {"<![CDATA[", true}, {"]]>", false}};

// Every edit at unit `i`. Each touches the unit before it through the one after (a swap,
// through the one after the next): an edit there may join the entry before to the next, as a
// key line deleted leaves two values in a row. What opens a comment or a CDATA section that
// never closes, and a cut, touch every unit after too.
std::vector<Edit> editsAt(const std::vector<Unit>& units, size_t i, Layout layout) {
    std::vector<Edit> edits;
    const size_t before = i == 0 ? 0 : i - 1;
    const size_t after = std::min(i + 1, units.size() - 1);
    const std::string where = "unit " + std::to_string(i + 1) + " (" + units[i].content + ")";
    // The file around the unit, made once: each edit changes the unit alone, or the next too.
    const std::string head = join(units, 0, i);
    const std::string tail = join(units, i + 1);
    auto add = [&](const std::string& what, const std::string& bytes) {
        edits.push_back({where + " " + what, bytes, before, after});
    };
    const Unit& unit = units[i];
    add("deleted", head + tail);
    add("typed twice", head + unit.text() + unit.text() + tail);
    if (i + 1 < units.size()) {
        add("swapped with the next", head + units[i + 1].text() + unit.text() + join(units, i + 2));
        edits.back().last = std::min(i + 2, units.size() - 1);
    }
    const std::string indentation = indentationOf(layout);
    if (!indentation.empty()) {
        Unit moved = unit;
        moved.indentation = indentation + unit.indentation;
        add("moved one indentation in", head + moved.text() + tail);
        if (unit.indentation.rfind(indentation, 0) == 0) {
            moved.indentation = unit.indentation.substr(indentation.size());
            add("moved one indentation out", head + moved.text() + tail);
        }
    }
    const std::vector<size_t> tags = tagsOf(unit.content);
    for (size_t t = 0; t < tags.size() && t < 2; ++t) {
        Unit misspelt = unit;
        misspelt.content = misspeltAt(unit.content, tags[t]);
        if (misspelt.content != unit.content) {
            add(t == 0 ? "its first tag misspelt" : "its second tag misspelt", head + misspelt.text() + tail);
        }
    }
    for (const Typed& typed : kTyped) {
        Unit edited = unit;
        edited.content = typed.text + unit.content;
        add(std::string("with ") + typed.text + " typed at its start", head + edited.text() + tail);
        edits.back().toTheEnd = typed.holdsTheRest;
    }
    // The file cut in the middle of the unit's content.
    add("cut in its middle", head + unit.indentation + unit.content.substr(0, unit.content.size() / 2));
    edits.back().toTheEnd = true;
    edits.back().cutIn = i;
    return edits;
}

// How many top-level entries have a unit before unit `end`.
int entriesStartedBefore(const std::vector<Unit>& units, size_t end) {
    int count = 0;
    for (size_t u = 0; u < end && u < units.size(); ++u) {
        count = std::max(count, units[u].entry + 1);
    }
    return count;
}

// How many lie wholly before unit `at`: an entry's units follow each other.
int entriesWhollyBefore(const std::vector<Unit>& units, size_t at) {
    const int started = entriesStartedBefore(units, at);
    return at < units.size() && units[at].entry == started - 1 ? started - 1 : started;
}

// ---- The checks -------------------------------------------------------------------------

// What the edits of one layout came to.
struct Totals {
    size_t edits = 0;
    size_t readWhole = 0;      // a plain read reads the edited file
    size_t withLosses = 0;     // the salvaging read keeps less than the store
    size_t salvagedWhole = 0;  // it keeps the whole store, though a plain read refuses the file
    size_t refused = 0;        // the salvaging read reads nothing
    size_t failedEdits = 0;
    std::map<std::string, size_t> failedChecks;
};

// A check an edit's read failed, and how.
struct Failure {
    std::string check;
    std::string what;
};

// Whether a value holds a container of the kind named, at any depth.
bool holds(const PlistValue& value, bool dictionary) {
    if (const PlistValue::Dictionary* entries = value.asDictionary()) {
        return dictionary || std::any_of(entries->begin(), entries->end(),
                                         [&](const auto& entry) { return holds(entry.second, dictionary); });
    }
    if (const PlistValue::Array* items = value.asArray()) {
        return !dictionary || std::any_of(items->begin(), items->end(),
                                          [&](const PlistValue& item) { return holds(item, dictionary); });
    }
    return false;
}

// Where the <dict> or the <array> tags of a document do not add up, the index of the first
// top-level entry of the store that holds such a container; else the number of entries.
int firstInDoubtForItsTags(const std::string& bytes, const PlistValue& store) {
    const auto count = [&bytes](const std::string& tag) {
        size_t n = 0;
        for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
            n += bytes.compare(at + tag.size(), 1, ">") == 0 || bytes.compare(at + tag.size(), 1, " ") == 0 ? 1 : 0;
        }
        return n;
    };
    const bool dictionaries = count("<dict") != count("</dict");
    const bool arrays = count("<array") != count("</array");
    int index = 0;
    for (const auto& [key, value] : *store.asDictionary()) {
        if ((dictionaries && holds(value, true)) || (arrays && holds(value, false))) {
            return index;
        }
        ++index;
    }
    return index;
}

// The indexes of the store's top-level entries (in byte order, as written) the edit touches.
std::set<int> touchedBy(const Edit& edit, const std::vector<Unit>& units) {
    std::set<int> touched;
    for (size_t u = edit.first; u < units.size() && (edit.toTheEnd || u <= edit.last); ++u) {
        if (units[u].entry >= 0) {
            touched.insert(units[u].entry);
        }
    }
    return touched;
}

// What a salvaging read said it left out, and went past.
std::string saidBy(const Plist::Salvage& salvage) {
    std::string said = "\nthe read says: droppedCount " + std::to_string(salvage.droppedCount);
    for (const std::string& line : salvage.dropped) {
        said += "\n  " + line;
    }
    if (!salvage.broken.empty()) {
        said += "\n  " + salvage.broken + " (" + std::to_string(salvage.brokenCount) + ")";
    }
    for (const std::string& line : salvage.readPast) {
        said += "\n  past: " + line;
    }
    return said;
}

// The checks of one edit of `store`, laid out in `units`.
std::vector<Failure> check(const Edit& edit, const PlistValue& store, const std::vector<Unit>& units, Layout layout,
                           Totals* totals) {
    std::vector<Failure> failures;
    auto fail = [&](const char* name, const std::string& what) { failures.push_back({name, what}); };
    PlistValue plain;
    const bool plainRead = Plist::parse(edit.bytes, &plain);
    PlistValue read;
    std::string error;
    Plist::Salvage salvage;
    const bool salvaged = Plist::parse(edit.bytes, &read, &error, &salvage);
    if (plainRead) {
        // Read whole and sound: read as a plain read reads it, nothing counted.
        ++totals->readWhole;
        if (!salvaged) {
            fail("read as a plain read", "the salvaging read refuses it: " + error);
        } else if (read != plain || salvage.droppedCount != 0) {
            fail("read as a plain read", "a plain read reads\n" + testing::PrintToString(plain) +
                                             "the salvaging read reads\n" + testing::PrintToString(read) +
                                             "with droppedCount " + std::to_string(salvage.droppedCount));
        }
        return failures;
    }
    const Dict& entries = *store.asDictionary();
    std::set<int> touched = touchedBy(edit, units);
    // A value left standing apart may have been an item of any array whose items stand there
    // (with no layout, of any array).
    std::vector<std::string> keys;
    for (const auto& [key, value] : entries) {
        keys.push_back(key);
    }
    const oneedit::Entries holders = laidOut(layout) ? oneedit::itemsApart(edit.bytes, keys).holders
                                                     : oneedit::valuesApart(edit.bytes, keys).holders;
    const auto aHolder = [&](int i) { return i < 64 && (holders >> i & 1) != 0; };
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
        if (aHolder(i)) {
            touched.insert(i);
        }
    }
    const int entriesBefore = entriesWhollyBefore(units, edit.first);
    // Without a layout, the last of them may be in doubt as well: an end tag of no element
    // open says a start tag was lost before it, perhaps in that entry, and where only end tags
    // follow it, a dictionary it holds may have held what followed. Where the edit leaves a
    // container's tags not adding up, the tag lost or typed twice may lie in any entry that
    // holds such a container, and every entry from the first of them is in doubt.
    int keptBefore = laidOut(layout) ? entriesBefore : std::max(entriesBefore - 1, 0);
    if (!laidOut(layout)) {
        keptBefore = std::min(keptBefore, firstInDoubtForItsTags(edit.bytes, store));
    }
    if (!salvaged) {
        ++totals->refused;
        if (laidOut(layout) && touched.size() < entries.size()) {
            fail("no refusal while an entry is untouched", "refused though " +
                                                               std::to_string(entries.size() - touched.size()) +
                                                               " top-level entries lie untouched: " + error);
        } else if (!laidOut(layout) && keptBefore > 0 && [&] {
                       for (int k = 0; k < keptBefore; ++k) {
                           if (!aHolder(k)) {
                               return true;  // an entry complete before the edit that must be kept
                           }
                       }
                       return false;
                   }()) {
            fail("no refusal while entries are complete before the edit",
                 "refused though " + std::to_string(entriesBefore) + " entries are complete before it: " + error);
        }
        return failures;
    }
    if (read.asDictionary() == nullptr) {
        fail("a dictionary read", "read as\n" + testing::PrintToString(read));
        return failures;
    }
    if (const std::string where = madeUp(read, store, "", true); !where.empty()) {
        fail("no value but the key's own", where);
    } else if (const std::string array = madeUp(read, store, "", false); !array.empty()) {
        fail("arrays whole", array + "an array's item read short of an entry");
    }
    // Top-level entries not kept with exactly their own value, by index.
    std::vector<int> lost;
    std::string lostNames;
    int index = 0;
    for (const auto& [key, entry] : entries) {
        const auto it = read.asDictionary()->find(key);
        if (it == read.asDictionary()->end() || it->second != entry) {
            lost.push_back(index);
            lostNames += " " + key;
        }
        ++index;
    }
    if (read == store) {
        ++totals->salvagedWhole;
    } else {
        ++totals->withLosses;
    }
    // A cut file no longer holds the entries after the cut, and no read can count them.
    const int inTheFile =
        edit.cutIn == SIZE_MAX ? static_cast<int>(entries.size()) : entriesStartedBefore(units, edit.cutIn + 1);
    const auto lostInTheFile = std::count_if(lost.begin(), lost.end(), [&](int i) { return i < inTheFile; });
    if (salvage.droppedCount < static_cast<size_t>(lostInTheFile)) {
        fail("every entry lost counted", std::to_string(lostInTheFile) +
                                             " of the top-level entries lost are in the file (lost:" + lostNames +
                                             ")" + saidBy(salvage));
    }
    if (read != store && salvage.droppedCount == 0) {
        fail("nothing lost unsaid", "the value differs from the store's (lost:" + lostNames + ")" + saidBy(salvage));
    }
    // Where the file is laid out, only what the edit touches; else, what came before it.
    std::string lostBeyond;
    for (const int i : lost) {
        if (laidOut(layout) ? touched.count(i) == 0 : i < keptBefore && !aHolder(i)) {
            lostBeyond += " " + std::next(entries.begin(), i)->first;
        }
    }
    if (!lostBeyond.empty()) {
        if (laidOut(layout)) {
            fail("only touched entries lost", "lost untouched:" + lostBeyond);
        } else {
            fail("entries before the edit kept", "lost before the edit:" + lostBeyond);
        }
    }
    return failures;
}

// ---- The tests --------------------------------------------------------------------------

// Six layouts, at least 3,400 edits each: more than 20,000 in all.
constexpr size_t kLeastEditsPerLayout = 3400;
// Failures shown in full in each layout; the rest are counted.
constexpr size_t kShownFailures = 20;

TEST(PlistXmlOneEdit, StoresHoldEveryShape) {
    Shapes shapes;
    for (const PlistValue& store : makeStores()) {
        shapes.add(store, 1);
    }
    EXPECT_EQ(shapes.leafTypes.size(), 6u) << "integer, real, string, boolean, date and data";
    EXPECT_TRUE(shapes.emptyText);
    EXPECT_TRUE(shapes.emptyData);
    EXPECT_TRUE(shapes.emptyDictionary);
    EXPECT_TRUE(shapes.emptyArray);
    EXPECT_TRUE(shapes.arrayOfLeaves);
    EXPECT_TRUE(shapes.arrayOfDictionaries);
    EXPECT_GE(shapes.deepest, 6) << "a leaf inside five containers";
    EXPECT_TRUE(shapes.keyRepeatsAtAnotherLevelWithAnotherValue());
}

class PlistXmlOneEditIn : public testing::TestWithParam<Layout> {};

TEST_P(PlistXmlOneEditIn, EveryEditCostsAtMostWhatItTouches) {
    const Layout layout = GetParam();
    Totals totals;
    size_t storeIndex = 0;
    for (const PlistValue& store : makeStores()) {
        ++storeIndex;
        std::string written;
        ASSERT_TRUE(Plist::write(store, &written));
        const std::vector<Unit> units = unitsOf(written, layout);
        {
            // Unedited, every layout reads whole.
            PlistValue read;
            ASSERT_TRUE(Plist::parse(join(units), &read)) << join(units);
            ASSERT_EQ(read, store);
        }
        for (size_t i = 0; i < units.size(); ++i) {
            for (const Edit& edit : editsAt(units, i, layout)) {
                ++totals.edits;
                const std::vector<Failure> failures = check(edit, store, units, layout, &totals);
                if (failures.empty()) {
                    continue;
                }
                ++totals.failedEdits;
                for (const Failure& failure : failures) {
                    ++totals.failedChecks[failure.check];
                }
                // The first few in full; past them, a count, so that a broken reader stays readable.
                if (totals.failedEdits <= kShownFailures) {
                    SCOPED_TRACE("store " + std::to_string(storeIndex) + ", " + edit.name + ":\n" + edit.bytes);
                    for (const Failure& failure : failures) {
                        ADD_FAILURE() << failure.check << ": " << failure.what;
                    }
                }
            }
        }
    }
    // What the edits came to, for whoever reads the log.
    std::cout << nameOf(layout) << ": " << totals.edits << " edits, " << totals.readWhole << " read whole, "
              << totals.withLosses << " with losses, " << totals.salvagedWhole << " salvaged whole, "
              << totals.refused << " refused, " << totals.failedEdits << " failed\n";
    for (const auto& [name, count] : totals.failedChecks) {
        std::cout << "  " << name << ": " << count << "\n";
    }
    EXPECT_EQ(totals.failedEdits, 0u) << "edits read wrong (the first " << kShownFailures << " shown)";
    EXPECT_GE(totals.edits, kLeastEditsPerLayout);
}

INSTANTIATE_TEST_SUITE_P(PlistXmlOneEdit, PlistXmlOneEditIn,
                         testing::Values(Layout::Tabs, Layout::TwoSpaces, Layout::FourSpaces, Layout::Crlf,
                                         Layout::NoIndentation, Layout::OneLine),
                         [](const testing::TestParamInfo<Layout>& info) { return std::string(nameOf(info.param)); });

}  // namespace
