// One edit of a saved state, made at every line of documents of every shape, in every layout a
// player's editor leaves: tabs, two spaces, four spaces, CRLF line ends, no indentation, all on
// one line (there, at every tag), and layouts that change midway (the lower half deeper, less
// deep, or in spaces where tabs stood above). The documents are stores the game's own writer
// writes from a fixed seed, and documents written here by hand: notes between the entries
// (comments holding `--`, instructions, comments over several lines), markup inside texts and
// keys, containers at the top, and one dictionary whose inner lines lost their indentation
// (see OneEdits.h).
//
// Each line in turn (the prolog's and the frame's too) is deleted, typed twice, swapped with
// the next, moved one to five lines up or down, copied into the next entry and the previous
// one, moved one indentation in or out, has one of its tags misspelt or a double quote
// deleted, has `<`, `&`, `<!--`, `-->`, `<![CDATA[`, `]]>`, `<?` or `?>` typed at the start of
// its content, in its middle or at its end, or `&nbsp;` at its start, or the file is cut in its
// middle.
//
// Whatever the edit, a salvaging read never makes up a value: a file a plain read reads is read
// as it reads it, nothing counted (one whose notes hold `--` may be read as a strict reader
// reads it with those tidied); else every key kept is one the store holds at that place, with
// its own value, deep and of the same kind (no array an item short or long), and every entry
// lost is counted. Where the file is laid out, the edit costs at most the entries its
// lines tell it may: those whose lines it touches, the entry before where it leaves a value
// without its key, the one after where it leaves a key without its value, those a comment, a
// CDATA section or an instruction it opens covers, and the entry whose nested dictionary the
// layout cannot prove; the count is at most one spot more than what is lost. Where the file
// is not laid out, the entries complete before the edit are kept, but for the last of them
// and, where the edit leaves a container's tags not adding up, those from the first entry
// holding such a container; a </dict> moved up, which reads alike wherever it lands, those from
// the first entry holding a dictionary. One edit in a hundred is loaded through the store
// too, which keeps the file aside as damaged exactly when the read counted something. Failures
// are capped, and counted by edit and by the kind of line edited, so that whoever works on the
// read sees where it fails.

#include "OneEdits.h"

#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/store/Plist.h"

#include "PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace oneedit;
using host::Defaults;

// ---- The checks -------------------------------------------------------------------------

// How many entries a value read lacks against its own, at any depth: an entry missing counts
// once, whatever it held; a value that differs otherwise counts as one.
size_t missingIn(const PlistValue& read, const PlistValue& own) {
    const Dict* readEntries = read.asDictionary();
    const Dict* ownEntries = own.asDictionary();
    if (readEntries == nullptr || ownEntries == nullptr) {
        return read == own ? 0 : 1;
    }
    size_t missing = 0;
    for (const auto& [key, entry] : *ownEntries) {
        const auto it = readEntries->find(key);
        missing += it == readEntries->end() ? 1 : missingIn(it->second, entry);
    }
    return missing;
}

// Whether a value holds a container of the kind named, at any depth.
bool holds(const PlistValue& value, bool dictionary) {
    if (const Dict* entries = value.asDictionary()) {
        return dictionary || std::any_of(entries->begin(), entries->end(),
                                         [&](const auto& entry) { return holds(entry.second, dictionary); });
    }
    if (const Array* items = value.asArray()) {
        return !dictionary || std::any_of(items->begin(), items->end(),
                                          [&](const PlistValue& item) { return holds(item, dictionary); });
    }
    return false;
}

// The first entry whose value holds a dictionary (an array), or the number of entries.
int firstHolding(const Document& document, bool dictionary) {
    const Dict& entries = *document.store.asDictionary();
    for (size_t e = 0; e < document.keys.size(); ++e) {
        if (holds(entries.at(document.keys[e]), dictionary)) {
            return static_cast<int>(e);
        }
    }
    return static_cast<int>(document.keys.size());
}

// Where the <dict> or the <array> tags of a document do not add up, the place of the first
// top-level entry that holds such a container; else the number of entries.
int firstInDoubtForItsTags(const std::string& bytes, const Document& document) {
    const auto count = [&bytes](const std::string& tag) {
        size_t n = 0;
        for (size_t at = bytes.find(tag); at != std::string::npos; at = bytes.find(tag, at + 1)) {
            n += bytes.compare(at + tag.size(), 1, ">") == 0 || bytes.compare(at + tag.size(), 1, " ") == 0 ? 1 : 0;
        }
        return n;
    };
    const int none = static_cast<int>(document.keys.size());
    return std::min(count("<dict") != count("</dict") ? firstHolding(document, true) : none,
                    count("<array") != count("</array") ? firstHolding(document, false) : none);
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

// What a salvaging read said it left out, and went past.
std::string saidBy(const Plist::Salvage& salvage) {
    std::string said = "the read says: droppedCount " + std::to_string(salvage.droppedCount);
    for (const std::string& line : salvage.dropped) {
        said += "\n  " + line;
    }
    if (!salvage.broken.empty()) {
        said += "\n  broken: " + salvage.broken + " (" + std::to_string(salvage.brokenCount) + ")";
    }
    for (const std::string& line : salvage.readPast) {
        said += "\n  past: " + line;
    }
    return said;
}

// Whether loading the file into the store and saving keeps it aside as damaged.
bool keptAsDamaged(const std::string& bytes) {
    hosttest::ScratchDirectory dir;
    const std::string file = dir / "Defaults.plist";
    hosttest::writeText(file, bytes);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool saved = false;
    std::string error;
    {
        Defaults defaults(file);
        defaults.setBool("zz_played", true);
        saved = defaults.synchronize();
        error = defaults.lastError();
    }
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(saved) << error;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("Defaults.plist.damaged-", 0) == 0) {
            return true;
        }
    }
    return false;
}

// What the edits of one test came to.
struct Totals {
    size_t units = 0;  // lines edited (on one line, tags)
    size_t edits = 0;
    size_t readWhole = 0;      // a plain read reads the edited file
    size_t withLosses = 0;     // the salvaging read keeps less than the store
    size_t salvagedWhole = 0;  // it keeps the whole store, though a plain read refuses the file
    size_t refused = 0;        // the salvaging read reads nothing
    size_t throughTheStore = 0;
    size_t failedEdits = 0;
    // Edits seen that lose something and that lose nothing, of which one in a hundred is loaded
    // through the store.
    size_t lossySeen = 0;
    size_t losslessSeen = 0;
    std::map<std::string, size_t> failedChecks;
    std::map<std::string, std::map<std::string, size_t>> failedByFamily;
    std::map<std::string, std::map<std::string, size_t>> failedByLine;
};

struct Failure {
    std::string check;
    std::string what;
};

// One edit's read, kept to show a failure.
struct Reading {
    bool salvaged = false;
    PlistValue value;
    std::string error;
    Plist::Salvage salvage;
};

constexpr size_t kSampleEvery = 100;

// Whether a dictionary of a document that reads whole holds a key twice: a plain read keeps
// the last value, a salvaging read counts the others, and the saved state lost an entry.
bool holdsAKeyTwice(const std::string& bytes) {
    // The keys of each container open; an array's are never looked at.
    std::vector<std::pair<bool, std::set<std::string>>> open;
    auto skip = [&bytes](size_t at, const char* opener, const char* closer, size_t* next) {
        if (bytes.compare(at, std::char_traits<char>::length(opener), opener) != 0) {
            return false;
        }
        const size_t end = bytes.find(closer, at);
        *next = end == std::string::npos ? bytes.size() : end + std::char_traits<char>::length(closer);
        return true;
    };
    for (size_t at = bytes.find('<'); at != std::string::npos; at = bytes.find('<', at)) {
        if (skip(at, "<!--", "-->", &at) || skip(at, "<?", "?>", &at) || skip(at, "<![CDATA[", "]]>", &at) ||
            skip(at, "<!", ">", &at)) {
            continue;
        }
        const size_t close = bytes.find('>', at);
        const std::string tag = bytes.substr(at + 1, close - at - 1);
        at = close + 1;
        if (tag.empty() || tag.back() == '/') {
            continue;
        }
        const std::string name = tag.substr(0, tag.find(' '));
        if (name == "/dict" || name == "/array") {
            if (!open.empty()) {
                open.pop_back();
            }
        } else if (name == "dict" || name == "array") {
            open.push_back({name == "dict", {}});
        } else if (name == "key") {
            const size_t end = bytes.find("</key>", at);
            const std::string key = keyOf(bytes.substr(at, end - at));
            at = end;
            if (!open.empty() && open.back().first && !open.back().second.insert(key).second) {
                return true;
            }
        }
    }
    return false;
}

// The checks of one edit of `document`.
std::vector<Failure> check(const Edit& edit, const Document& document, Layout layout, Totals* totals,
                           Reading* reading) {
    std::vector<Failure> failures;
    auto fail = [&](const char* name, const std::string& what) { failures.push_back({name, what}); };
    reading->salvaged = Plist::parse(edit.bytes, &reading->value, &reading->error, &reading->salvage);
    const PlistValue& read = reading->value;
    const Plist::Salvage& salvage = reading->salvage;
    const size_t count = salvage.droppedCount;
    PlistValue plain;
    if (document.strict && Plist::parse(edit.bytes, &plain)) {
        // Read whole and sound: read as a plain read reads it, nothing counted but a key the
        // dictionary holds twice, which keeps its last value there too.
        ++totals->readWhole;
        const bool twice = holdsAKeyTwice(edit.bytes);
        if (!reading->salvaged) {
            fail("read as a plain read", "the salvaging read refuses it: " + reading->error);
        } else if (read != plain || (twice ? count == 0 : count != 0)) {
            fail("read as a plain read", "a plain read reads\n" + testing::PrintToString(plain) +
                                             "the salvaging read differs or counts");
        }
        return failures;
    }
    // Where only notes holding `--` keep a strict reader from reading it, the read may read it
    // as such a reader reads it with the notes tidied, a spot at most counted; else it keeps
    // what the rules below ask, as any damaged file.
    if (!document.strict) {
        const std::string tidied = tidiedNotes(edit.bytes);
        if (reading->salvaged && Plist::parse(tidied, &plain) && read == plain &&
            count <= (holdsAKeyTwice(tidied) ? 2u : 1u)) {
            ++totals->readWhole;
            return failures;
        }
    }
    const Dict& store = *document.store.asDictionary();
    const std::vector<Unit>& units = document.units;
    const size_t entries = document.keys.size();
    const bool layoutTells = laidOut(layout);
    const Entries everyEntry = entries >= 64 ? ~Entries{0} : (Entries{1} << entries) - 1;
    // Without a layout, the entries wholly before the edit are kept, but the last of them: an
    // end tag of no element open says a start tag was lost before it, perhaps in that entry,
    // and where only end tags follow it, a dictionary it holds may have held what followed.
    // Where the edit leaves a container's tags not adding up, the tag lost or typed twice may
    // lie in any entry that holds such a container, and every entry from the first of them is
    // in doubt.
    int keptBefore = 0;
    if (!layoutTells) {
        keptBefore = std::max(entriesWhollyBefore(units, edit.first) - 1, 0);
        keptBefore = std::min(keptBefore, firstInDoubtForItsTags(edit.bytes, document));
        if (edit.dictEndMovedUp) {
            // Moved up above entries of its own into a dictionary an entry holds, or between
            // entries, it reads alike: every entry from the first holding a dictionary is in doubt.
            keptBefore = std::min(keptBefore, firstHolding(document, true));
        }
    }
    const Apart apart = layoutTells ? itemsApart(edit.bytes, document.keys) : valuesApart(edit.bytes, document.keys);
    const Entries allowed = edit.allowed | apart.holders;
    auto mayBeLost = [&](size_t e) {
        return (layoutTells ? (allowed >> e & 1) != 0 : static_cast<int>(e) >= keptBefore) ||
               (apart.holders >> e & 1) != 0;
    };
    if (!reading->salvaged) {
        ++totals->refused;
        Entries mustKeep = everyEntry & ~allowed;
        if (!layoutTells) {
            const Entries before = keptBefore >= 64 ? ~Entries{0} : (Entries{1} << keptBefore) - 1;
            mustKeep = before & everyEntry & ~apart.holders;
        }
        if (mustKeep != 0) {
            fail("not refused while entries must be kept", "refused: " + reading->error);
        }
        return failures;
    }
    const Dict* kept = read.asDictionary();
    if (kept == nullptr) {
        fail("read as a dictionary", "read as\n" + testing::PrintToString(read));
        return failures;
    }
    // Where the entry whose nested dictionary the layout cannot prove is lost, the lines after
    // its start stand where the layout places them: a key of that dictionary that stands
    // nowhere else may be read at the top, with its own value there.
    const auto placedByTheLayout = [&](const std::string& key, const PlistValue& value) {
        if (document.unprovable < 0) {
            return false;
        }
        const std::string& holder = document.keys[document.unprovable];
        const Dict* inner = store.at(holder).asDictionary();
        const auto it = kept->find(holder);
        const Dict* read = it == kept->end() ? nullptr : it->second.asDictionary();
        return inner != nullptr && (read == nullptr || read->count(key) == 0) && inner->count(key) != 0 &&
               inner->at(key) == value;
    };
    for (const auto& [key, value] : *kept) {
        if (store.count(key) == 0 && !placedByTheLayout(key, value)) {
            fail("every kept key has its own value",
                 "/" + key + ", a key the store does not hold there, is read as\n" + testing::PrintToString(value));
        }
    }
    // Each top-level entry: kept with its own value (the dictionary no layout proves may lack
    // entries, each of them lost), or lost. What is lost of the
    // entries the file still holds is counted.
    size_t lost = 0;
    bool unprovableLost = false;
    std::string lostOutside;
    std::string lostNames;
    std::string mayLose;
    for (size_t e = 0; e < entries; ++e) {
        const std::string& key = document.keys[e];
        const PlistValue& own = store.at(key);
        mayLose += mayBeLost(e) ? " " + key : "";
        const auto it = kept->find(key);
        if (it != kept->end() && it->second == own) {
            continue;
        }
        size_t missing = 1;
        if (it != kept->end()) {
            std::string wrong = madeUp(it->second, own, "/" + key, true);
            std::string shorter = wrong.empty() ? madeUp(it->second, own, "/" + key, false) : std::string();
            missing = missingIn(it->second, own);
            if (static_cast<int>(e) == document.unprovable && wrong.empty() && it->second.asDictionary() != nullptr) {
                // What its dictionary lacks that stands at the top, placed there by the layout,
                // is not lost.
                for (const auto& [innerKey, innerValue] : *own.asDictionary()) {
                    const bool atTheTop = it->second.asDictionary()->count(innerKey) == 0 &&
                                          store.count(innerKey) == 0 && kept->count(innerKey) != 0 &&
                                          kept->at(innerKey) == innerValue;
                    missing -= atTheTop && missing > 0 ? 1 : 0;
                }
            }
            if (!wrong.empty()) {
                fail("every kept key has its own value", wrong);
            } else if (!shorter.empty()) {
                fail("arrays whole", shorter + "an array's item is read short of an entry");
            }
            if (missing == 0) {
                continue;
            }
        }
        lostNames += " " + key;
        // A cut file no longer holds the entries after the cut, and no read can count them.
        const bool stillThere =
            edit.cutIn == kNone || entriesStartedBefore(units, edit.cutIn + 1) > static_cast<int>(e);
        if (stillThere) {
            lost += missing;
        }
        unprovableLost = unprovableLost || static_cast<int>(e) == document.unprovable;
        if (!mayBeLost(e)) {
            lostOutside += " " + key;
        }
    }
    if (lost == 0 && read.asDictionary()->size() == entries) {
        ++totals->salvagedWhole;
    } else {
        ++totals->withLosses;
    }
    if (!lostOutside.empty()) {
        fail(layoutTells ? "every entry outside the allowance kept" : "entries before the edit kept",
             "lost:" + lostOutside + " (may lose:" + mayLose + ")");
    }
    if (lost > 0 && count == 0) {
        fail("nothing lost unsaid", "lost:" + lostNames);
    } else if (count < lost) {
        fail("every entry lost counted",
             std::to_string(lost) + " lost (" + lostNames + " ), " + std::to_string(count) + " counted");
    }
    // The inner keys of the dictionary no layout proves stand where entries' keys do, and may
    // be counted each.
    const size_t most = lost + 1 + (unprovableLost ? static_cast<size_t>(document.unprovableInnerKeys) : 0);
    if (layoutTells && count > most) {
        fail("at most one spot beyond the entries lost",
             std::to_string(count) + " counted, " + std::to_string(lost) + " lost (" + lostNames + " )");
    }
    // A frame line typed twice costs nothing; the dictionary no layout proves may still be lost.
    const bool onlyUnprovable =
        lostNames.empty() || (unprovableLost && lostNames == " " + document.keys[document.unprovable]);
    if (edit.costsNothing && (!onlyUnprovable || (!unprovableLost && count != 0))) {
        fail("a frame line typed twice costs nothing", std::to_string(count) + " counted, lost:" + lostNames);
    }
    // Once in a while, the file is loaded through the store and saved: kept aside as damaged
    // exactly where the read counted something.
    size_t& seen = lostNames.empty() ? totals->losslessSeen : totals->lossySeen;
    if (seen++ % kSampleEvery == 0) {
        ++totals->throughTheStore;
        if (keptAsDamaged(edit.bytes) != (count != 0)) {
            fail("kept as damaged exactly when something is counted",
                 count != 0 ? "no damaged copy kept" : "a damaged copy kept though nothing was counted");
        }
    }
    return failures;
}

// ---- The tests --------------------------------------------------------------------------

// Edits made at each line (on one line, at each tag) at the least, on average: the 36 tests'
// 1,600 lines make more than 60,000.
constexpr size_t kLeastEditsPerUnit = 40;
// Failures shown in full in each test; the rest are counted.
constexpr size_t kShownFailures = 20;

// Records an edit's failed checks, showing the first few in full.
void record(const std::vector<Failure>& failures, const Edit& edit, const Document& document,
            const Reading& reading, Totals* totals) {
    if (failures.empty()) {
        return;
    }
    ++totals->failedEdits;
    for (const Failure& failure : failures) {
        ++totals->failedChecks[failure.check];
        ++totals->failedByFamily[failure.check][edit.family];
        ++totals->failedByLine[failure.check][nameOf(edit.kind)];
    }
    if (totals->failedEdits > kShownFailures) {
        return;
    }
    std::string shown = document.name + ", " + edit.name + ":\n" + edit.bytes + "\n";
    for (const Failure& failure : failures) {
        shown += failure.check + ": " + failure.what + "\n";
    }
    if (reading.salvaged) {
        shown += "read:\n" + testing::PrintToString(reading.value);
    } else {
        shown += "refused: " + reading.error + "\n";
    }
    ADD_FAILURE() << shown << saidBy(reading.salvage);
}

void printTotals(const std::string& name, const Totals& totals) {
    std::cout << name << ": " << totals.edits << " edits of " << totals.units << " lines, " << totals.readWhole
              << " read whole, " << totals.withLosses << " with losses, " << totals.salvagedWhole
              << " salvaged whole, " << totals.refused << " refused, " << totals.throughTheStore
              << " loaded through the store, " << totals.failedEdits << " failed\n";
    for (const auto& [check, count] : totals.failedChecks) {
        std::cout << "  " << check << ": " << count << "\n    by edit:";
        for (const auto& [family, n] : totals.failedByFamily.at(check)) {
            std::cout << " [" << family << "] " << n;
        }
        std::cout << "\n    by line:";
        for (const auto& [kind, n] : totals.failedByLine.at(check)) {
            std::cout << " " << kind << " " << n;
        }
        std::cout << "\n";
    }
}

// The document with its notes between entries taken out: what a strict reader reads of it.
std::string withoutNotes(const Document& document) {
    std::string text;
    for (const Unit& unit : document.units) {
        text += unit.kind == LineKind::Between ? std::string() : unit.text();
    }
    return text;
}

TEST(PlistXmlOneEditAllowance, StoresHoldEveryShape) {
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

// Whether a unit of the documents is of the kind and its content as asked.
template <typename Asked>
bool anyUnit(const std::vector<Document>& documents, LineKind kind, Asked asked) {
    for (const Document& document : documents) {
        for (const Unit& unit : document.units) {
            if (unit.kind == kind && asked(unit.content)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<Document> everyHandwritten(Family family, Layout layout) {
    std::vector<Document> documents;
    for (const Handwritten& written : handwritten(family)) {
        documents.push_back(handwrittenIn(written, layout));
    }
    return documents;
}

bool holdsText(const std::string& content, const char* text) { return content.find(text) != std::string::npos; }

TEST(PlistXmlOneEditAllowance, HandwrittenDocumentsHoldEveryShapeAsked) {
    // Every key line names a key of the store, each once.
    for (const Family family : {Family::NotesBetween, Family::MarkupInTexts, Family::Containers}) {
        for (const Document& document : everyHandwritten(family, Layout::Tabs)) {
            std::set<std::string> keys(document.keys.begin(), document.keys.end());
            std::set<std::string> stored;
            for (const auto& [key, value] : *document.store.asDictionary()) {
                stored.insert(key);
            }
            EXPECT_EQ(keys, stored) << document.name;
            EXPECT_EQ(keys.size(), document.keys.size()) << document.name;
        }
    }
    // Notes between the entries: comments holding `--`, instructions, a comment over several
    // lines, and a note outside the top dictionary.
    const std::vector<Document> notes = everyHandwritten(Family::NotesBetween, Layout::Tabs);
    EXPECT_TRUE(anyUnit(notes, LineKind::Between, [](const std::string& content) {
        return content.rfind("<!--", 0) == 0 && content.size() > 7 &&
               content.substr(4, content.size() - 7).find("--") != std::string::npos;
    }));
    EXPECT_TRUE(
        anyUnit(notes, LineKind::Between, [](const std::string& content) { return content.rfind("<?", 0) == 0; }));
    EXPECT_TRUE(anyUnit(notes, LineKind::Between, [](const std::string& content) { return content == "<!--"; }));
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const Document& document) {
        return std::any_of(document.units.begin(), document.units.end(), [](const Unit& unit) {
            return unit.kind == LineKind::Between && unit.indentation.empty();
        });
    }));
    // Markup inside texts and keys, and texts that look like keys and closers.
    const std::vector<Document> markup = everyHandwritten(Family::MarkupInTexts, Layout::Tabs);
    for (const char* opener : {"<![CDATA[", "<!--", "<?"}) {
        SCOPED_TRACE(opener);
        EXPECT_TRUE(anyUnit(markup, LineKind::Value, [&](const std::string& content) {
            return content.rfind("<string>", 0) == 0 && holdsText(content, opener);
        }));
        EXPECT_TRUE(
            anyUnit(markup, LineKind::Key, [&](const std::string& content) { return holdsText(content, opener); }));
    }
    EXPECT_TRUE(anyUnit(markup, LineKind::Value, [](const std::string& content) {
        return holdsText(content, "[<key>") && holdsText(content, "<string>");
    })) << "a key inside a CDATA section";
    EXPECT_TRUE(anyUnit(markup, LineKind::Value,
                        [](const std::string& content) { return content == "<string>a --> b</string>"; }));
    // Containers as top-level values, empty ones, and in every document the entry whose inner
    // lines stand where the entries' keys do, its inner keys at the top too, or nowhere else.
    bool dictionary = false, emptyDictionary = false, emptyArray = false;
    bool arrayOfLeaves = false, arrayOfDictionaries = false;
    for (const Document& document : everyHandwritten(Family::Containers, Layout::Tabs)) {
        SCOPED_TRACE(document.name);
        const Dict& entries = *document.store.asDictionary();
        for (const auto& [key, value] : entries) {
            dictionary = dictionary || (value.asDictionary() != nullptr && !value.asDictionary()->empty());
            emptyDictionary = emptyDictionary || (value.asDictionary() != nullptr && value.asDictionary()->empty());
            const Array* items = value.asArray();
            emptyArray = emptyArray || (items != nullptr && items->empty());
            for (const PlistValue& item : items != nullptr ? *items : Array{}) {
                arrayOfDictionaries = arrayOfDictionaries || item.asDictionary() != nullptr;
                arrayOfLeaves = arrayOfLeaves || (item.asDictionary() == nullptr && item.asArray() == nullptr);
            }
        }
        ASSERT_GE(document.unprovable, 0);
        const Dict& inner = *entries.at(document.keys[document.unprovable]).asDictionary();
        EXPECT_TRUE(std::any_of(inner.begin(), inner.end(), [&](const auto& entry) {
            return entries.count(entry.first) != 0 && entries.at(entry.first) != entry.second;
        }));
        EXPECT_TRUE(std::any_of(inner.begin(), inner.end(),
                                [&](const auto& entry) { return entries.count(entry.first) == 0; }));
        // Its inner key lines stand where the top-level key lines do.
        const std::string& keysStand =
            std::find_if(document.units.begin(), document.units.end(), [](const Unit& unit) {
                return unit.kind == LineKind::Key;
            })->indentation;
        const auto innerKeys = std::count_if(document.units.begin(), document.units.end(), [&](const Unit& unit) {
            return unit.kind == LineKind::Value && unit.entry == document.unprovable &&
                   unit.content.rfind("<key>", 0) == 0 && unit.indentation == keysStand;
        });
        EXPECT_GE(innerKeys, 2);
        EXPECT_EQ(innerKeys, document.unprovableInnerKeys);
    }
    EXPECT_TRUE(dictionary);
    EXPECT_TRUE(emptyDictionary);
    EXPECT_TRUE(emptyArray);
    EXPECT_TRUE(arrayOfLeaves);
    EXPECT_TRUE(arrayOfDictionaries);
    // Layouts that change midway: the key lines from the middle entry on stand deeper, less
    // deep, or in spaces where tabs stood above.
    const std::map<Layout, std::pair<std::string, std::string>> changes = {
        {Layout::DeeperBelow, {"\t", "\t\t"}},
        {Layout::FourThenTwoSpaces, {"    ", "  "}},
        {Layout::TabsThenColumnZero, {"\t", ""}},
        {Layout::TabsThenFourSpaces, {"\t", "    "}}};
    for (const auto& [layout, above] : changes) {
        for (const Family family : {Family::NotesBetween, Family::MarkupInTexts, Family::Containers}) {
            for (const Document& document : everyHandwritten(family, layout)) {
                SCOPED_TRACE(std::string(nameOf(layout)) + ", " + document.name);
                const int middle = static_cast<int>(document.keys.size() / 2);
                for (const Unit& unit : document.units) {
                    if (unit.kind == LineKind::Key) {
                        EXPECT_EQ(unit.indentation, unit.entry < middle ? above.first : above.second);
                    }
                }
            }
        }
    }
}

TEST(PlistXmlOneEditAllowance, EveryLineIsEditedInEveryWayAsked) {
    std::set<std::string> asked = {"deleted",
                                   "typed twice",
                                   "swapped with the next",
                                   "copied into the next entry",
                                   "copied into the previous entry",
                                   "its first tag misspelt",
                                   "its second tag misspelt",
                                   "its first double quote deleted",
                                   "its last double quote deleted",
                                   "&nbsp; typed at its start",
                                   "cut in its middle"};
    for (int k = 1; k <= 5; ++k) {
        const std::string lines = "moved " + std::to_string(k) + (k == 1 ? " line" : " lines");
        asked.insert(lines + " up");
        asked.insert(lines + " down");
    }
    for (const char* typed : {"<", "&", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>"}) {
        for (const char* where : {" typed at its start", " typed in its middle", " typed at its end"}) {
            asked.insert(typed + std::string(where));
        }
    }
    for (const Layout layout : {Layout::Tabs, Layout::OneLine}) {
        SCOPED_TRACE(nameOf(layout));
        std::set<std::string> made;
        std::set<LineKind> kinds;
        for (const Document& document : everyHandwritten(Family::NotesBetween, layout)) {
            const EditMaker maker(document, layout);
            for (size_t u = 0; u < document.units.size(); ++u) {
                for (const Edit& edit : maker.editsAt(u)) {
                    made.insert(edit.family);
                    kinds.insert(edit.kind);
                }
            }
        }
        // On one line, nothing moves in or out, and a tag is all a unit holds.
        std::set<std::string> wanted = asked;
        if (layout == Layout::OneLine) {
            wanted.erase("its second tag misspelt");
        } else {
            wanted.insert("moved one indentation in");
            wanted.insert("moved one indentation out");
        }
        std::vector<std::string> missing;
        std::set_difference(wanted.begin(), wanted.end(), made.begin(), made.end(), std::back_inserter(missing));
        EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
        EXPECT_EQ(made.size(), wanted.size()) << "no edit made but those asked";
        EXPECT_EQ(kinds.size(), 5u) << "prolog, frame, key, value and between lines";
    }
}

using Case = std::tuple<Layout, Family>;

class PlistXmlOneEditAllowanceIn : public testing::TestWithParam<Case> {};

TEST_P(PlistXmlOneEditAllowanceIn, EveryEditCostsAtMostWhatItsLinesAllow) {
    const auto [layout, family] = GetParam();
    Totals totals;
    for (const Document& document : documentsFor(family, layout)) {
        {
            // Unedited, every document reads whole: as written here, and by its reader.
            PlistValue read;
            ASSERT_TRUE(Plist::parse(withoutNotes(document), &read)) << document.name << "\n" << document.text;
            ASSERT_EQ(read, document.store) << document.name;
            if (document.strict) {
                ASSERT_TRUE(Plist::parse(document.text, &read)) << document.name << "\n" << document.text;
                ASSERT_EQ(read, document.store) << document.name;
            } else {
                // Notes holding `--` cost nothing.
                Reading reading;
                reading.salvaged = Plist::parse(document.text, &reading.value, &reading.error, &reading.salvage);
                if (!reading.salvaged || reading.value != document.store || reading.salvage.droppedCount != 0) {
                    Edit unedited;
                    unedited.family = "unedited";
                    unedited.name = "unedited";
                    unedited.bytes = document.text;
                    record({{"the unedited document read whole", "its notes cost nothing"}}, unedited, document,
                           reading, &totals);
                }
            }
        }
        totals.units += document.units.size();
        const EditMaker maker(document, layout);
        for (size_t i = 0; i < document.units.size(); ++i) {
            for (const Edit& edit : maker.editsAt(i)) {
                ++totals.edits;
                Reading reading;
                record(check(edit, document, layout, &totals, &reading), edit, document, reading, &totals);
            }
        }
    }
    // What the edits came to, for whoever reads the log.
    printTotals(std::string(nameOf(layout)) + ", " + nameOf(family), totals);
    EXPECT_EQ(totals.failedEdits, 0u) << "edits read wrong (the first " << kShownFailures << " shown)";
    EXPECT_GE(totals.edits, kLeastEditsPerUnit * totals.units);
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
    return std::string(nameOf(std::get<0>(info.param))) + "_" + nameOf(std::get<1>(info.param));
}

// The stores, two in each layout that does not change midway.
INSTANTIATE_TEST_SUITE_P(Stores, PlistXmlOneEditAllowanceIn,
                         testing::Combine(testing::Values(Layout::Tabs, Layout::TwoSpaces, Layout::FourSpaces,
                                                          Layout::Crlf, Layout::NoIndentation, Layout::OneLine),
                                          testing::Values(Family::Stores)),
                         caseName);

// The documents written by hand, in every layout, those that change midway too.
INSTANTIATE_TEST_SUITE_P(Handwritten, PlistXmlOneEditAllowanceIn,
                         testing::Combine(testing::Values(Layout::Tabs, Layout::TwoSpaces, Layout::FourSpaces,
                                                          Layout::Crlf, Layout::NoIndentation, Layout::OneLine,
                                                          Layout::DeeperBelow, Layout::FourThenTwoSpaces,
                                                          Layout::TabsThenColumnZero, Layout::TabsThenFourSpaces),
                                          testing::Values(Family::NotesBetween, Family::MarkupInTexts,
                                                          Family::Containers)),
                         caseName);

}  // namespace
