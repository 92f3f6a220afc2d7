// A save edited by hand, one line at a time, as players of the genre do: a key line or a
// value line deleted, a key or a value line typed twice, a key typed with no value, a value's
// tag misspelt, a note typed between entries, a key typed among an array's items. Made from a
// fixed seed at every entry boundary of documents nested a few levels deep, each edit costs
// the salvaging read the entry it touches, or only the spot it makes, counted. A value left
// standing after an entry's own (a key line deleted, a note typed after an entry) costs that
// entry too, as the file cannot tell which of the two is its own, unless it is the same value
// (inside a value, so does each entry holding an array whose items stand where it does, or
// one holding nothing further out, as it may be an item moved in from there);
// a key left with nothing where its value belongs (its value line deleted, a key typed with no
// value) costs the entry after it too, whose value may be the key's. No value is read other
// than whole: whatever an edit costs inside a top-level entry's value, at any level, costs that
// entry instead, counted once, and so does a value typed twice there, which may stand where a
// key line was lost. Where an edit breaks the XML (an end tag line deleted, one
// tag of a value misspelt), the lines say where each top-level entry begins: the entry the
// edit lies in is left out, or nothing where the next lines show where a lost end tag belongs,
// and every other entry is kept as it was. Where the file is cut short, the top-level entries
// complete before the cut are kept, and the one it cuts is left out.

#include "kumo/platform/host/store/Plist.h"

#include "PlistValuePrinter.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::Plist;
using host::PlistValue;
using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

using Random = kumo::test::SeededRandom;

// Where an entry or an item lies: the keys and indexes from the top value down to it.
struct Step {
    std::string key;  // empty for an array's item
    size_t index = 0;
};
using Path = std::vector<Step>;

// One line of a document as a player sees it in an editor, and the value it belongs to.
struct Line {
    enum class Role { Key, Leaf, Open, Close };
    std::string text;
    Role role;
    Path at;              // a key's or a leaf's entry or item; a container's own place
    bool inDict = false;  // an entry of a dictionary, not an item of an array
    size_t indent = 1;    // tabs before it, one more for each level, as the game writes it
};

PlistValue leaf(Random& r, std::string* text) {
    switch (r.below(5)) {
        case 0: {
            const int64_t n = static_cast<int64_t>(r.below(2000)) - 1000;
            *text = "<integer>" + std::to_string(n) + "</integer>";
            return PlistValue(static_cast<long long>(n));
        }
        case 1: {
            const std::string s = "text " + std::to_string(r.below(100));
            *text = "<string>" + s + "</string>";
            return PlistValue(s);
        }
        case 2: *text = "<true/>"; return PlistValue(true);
        case 3: *text = "<false/>"; return PlistValue(false);
        default: *text = "<data>QUJD</data>"; return PlistValue(PlistValue::Bytes{'A', 'B', 'C'});
    }
}

// A value and its lines, a few levels deep; `path` is where it lies.
PlistValue makeValue(Random& r, int depth, const Path& path, bool inDict, std::vector<Line>* lines) {
    const size_t roll = depth == 0 ? 0 : depth >= 3 ? 9 : r.below(10);
    if (roll < 3) {
        const bool dict = depth == 0 || roll < 2;
        const size_t count = depth == 0 ? 3 + r.below(4) : r.below(4);
        const size_t indent = static_cast<size_t>(depth) + 1;
        lines->push_back({dict ? "<dict>" : "<array>", Line::Role::Open, path, inDict, indent});
        PlistValue value = dict ? PlistValue(Dict{}) : PlistValue(Array{});
        for (size_t i = 0; i < count; ++i) {
            Path inner = path;
            if (dict) {
                inner.push_back({"k" + std::to_string(depth) + "_" + std::to_string(i), 0});
                lines->push_back({"<key>" + inner.back().key + "</key>", Line::Role::Key, inner, true, indent + 1});
                value.asDictionary()->emplace(inner.back().key, makeValue(r, depth + 1, inner, true, lines));
            } else {
                inner.push_back({"", i});
                value.asArray()->push_back(makeValue(r, depth + 1, inner, false, lines));
            }
        }
        lines->push_back({dict ? "</dict>" : "</array>", Line::Role::Close, path, inDict, indent});
        return value;
    }
    std::string text;
    PlistValue value = leaf(r, &text);
    lines->push_back({text, Line::Role::Leaf, path, inDict, static_cast<size_t>(depth) + 1});
    return value;
}

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";

// The document's lines, the first `count` of them (all by default), and its end.
std::string document(const std::vector<Line>& lines, size_t count = SIZE_MAX, bool withEnd = true) {
    std::string out = kHead;
    for (size_t i = 0; i < lines.size() && i < count; ++i) {
        out += std::string(lines[i].indent, '\t') + lines[i].text + "\n";
    }
    return withEnd ? out + "</plist>\n" : out;
}

// The top dictionary's entries before the one named `key` (all of them for an empty key).
PlistValue entriesBefore(const PlistValue& value, const std::string& key) {
    Dict kept;
    for (const auto& [name, entry] : *value.asDictionary()) {
        if (key.empty() || name < key) {
            kept.emplace(name, entry);
        }
    }
    return PlistValue(kept);
}

// The path of the dictionary entry that holds `path`: an array's item costs it whole.
Path entryHolding(Path path) {
    while (path.back().key.empty()) {
        path.pop_back();
    }
    return path;
}

// The value without the entry or item at `path`.
PlistValue without(PlistValue value, const Path& path) {
    PlistValue* container = &value;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        container = path[i].key.empty() ? &(*container->asArray())[path[i].index]
                                        : &container->asDictionary()->at(path[i].key);
    }
    if (path.back().key.empty()) {
        container->asArray()->erase(container->asArray()->begin() + static_cast<ptrdiff_t>(path.back().index));
    } else {
        container->asDictionary()->erase(path.back().key);
    }
    return value;
}

// The value at `path`.
const PlistValue& at(const PlistValue& value, const Path& path) {
    const PlistValue* container = &value;
    for (const Step& step : path) {
        container = step.key.empty() ? &(*container->asArray())[step.index] : &container->asDictionary()->at(step.key);
    }
    return *container;
}

// The entry of the dictionary a key line or a dictionary's end line stands in that comes just
// before that line, if any.
std::optional<Path> entryBefore(const PlistValue& value, const Line& line) {
    Path dictionary = line.at;
    size_t index = SIZE_MAX;
    if (line.role == Line::Role::Key) {
        const std::string& key = dictionary.back().key;
        index = static_cast<size_t>(std::stoul(key.substr(key.find('_') + 1)));
        dictionary.pop_back();
    }
    const PlistValue::Dictionary& entries = *at(value, dictionary).asDictionary();
    std::optional<std::string> before;
    for (const auto& [key, entry] : entries) {
        if (static_cast<size_t>(std::stoul(key.substr(key.find('_') + 1))) < index) {
            before = key;
        }
    }
    if (!before) {
        return std::nullopt;
    }
    dictionary.push_back({*before, 0});
    return dictionary;
}

// A leaf's tag misspelt, at its start and its end alike ("<integer>" as "<integr>").
std::string misspelt(const std::string& text) {
    const size_t end = text.find_first_of(" />", 1);
    const std::string name = text.substr(1, end - 1);
    const std::string wrong = name.substr(0, name.size() - 2) + name.back();
    std::string out = "<" + wrong + text.substr(end);
    const size_t close = out.rfind("</" + name + ">");
    if (close != std::string::npos) {
        out.replace(close, name.size() + 3, "</" + wrong + ">");
    }
    return out;
}

struct Edit {
    std::string name;
    std::string bytes;
    std::optional<PlistValue> expected;  // nothing: refused, no entry complete before the break
    size_t dropped = 1;
};

// Every edit that fits at line `i`.
std::vector<Edit> editsAt(const std::vector<Line>& lines, size_t i, const PlistValue& value) {
    std::vector<Edit> edits;
    const Line& line = lines[i];
    // What an edit costs in the dictionary it lies in. Inside a top-level entry's value (in a
    // nested dictionary, or in an item of an array) that entry goes instead, counted once, as
    // no value is read other than whole: even a value typed twice, which may stand where a key
    // line was lost between two entries alike.
    const bool nested = line.role == Line::Role::Close ? !line.at.empty() : line.at.size() >= 2;
    // `alsoLost`: top-level entries it costs beyond those.
    auto edited = [&](const std::string& name, const std::vector<Line>& changed, PlistValue expected,
                      size_t dropped = 1, bool inItsDictionary = true, const std::vector<std::string>& alsoLost = {}) {
        if (inItsDictionary && dropped > 0 && nested) {
            expected = without(value, {line.at.front()});
            dropped = 1;
        }
        for (const std::string& key : alsoLost) {
            dropped += expected.asDictionary()->erase(key);
        }
        edits.push_back({name + " at line " + std::to_string(i + 3) + " (" + line.text + ")", document(changed),
                         std::move(expected), dropped});
    };
    // A file cut short before the top-level entry named `key` (`dropped` 0), or inside it (1),
    // keeps every entry before it and no other; with none, nothing is read.
    auto cutShort = [&](const std::string& name, std::string bytes, const std::string& key, size_t dropped = 1) {
        PlistValue kept = entriesBefore(value, key);
        std::optional<PlistValue> expected;
        if (!kept.asDictionary()->empty()) {
            expected = std::move(kept);
        }
        edits.push_back({name + " at line " + std::to_string(i + 3) + " (" + line.text + ")", std::move(bytes),
                         std::move(expected), dropped});
    };
    auto erased = [&](size_t at) {
        std::vector<Line> changed = lines;
        changed.erase(changed.begin() + static_cast<ptrdiff_t>(at));
        return changed;
    };
    // A line typed before line `at`, as far in as the lines it stands among.
    auto inserted = [&](size_t at, const std::string& text) {
        std::vector<Line> changed = lines;
        const size_t indent = lines[at].indent + (lines[at].role == Line::Role::Close ? 1 : 0);
        changed.insert(changed.begin() + static_cast<ptrdiff_t>(at), Line{text, Line::Role::Leaf, {}, false, indent});
        return changed;
    };
    // A value typed before line `at` (a key line gone, a note) stands in the entry before it,
    // if any: which of its two values is its own the file cannot tell, and it is left out too,
    // the value counted as well.
    // The same value as the entry's own reads as its line typed twice: that spot alone.
    auto withoutTheEntryBefore = [&](PlistValue expected, size_t* dropped, const PlistValue* typed) {
        if (const std::optional<Path> before = entryBefore(value, line)) {
            if (typed == nullptr || *typed != at(value, *before)) {
                expected = without(std::move(expected), *before);
                ++*dropped;
            }
        }
        return expected;
    };
    const bool dictionaryGap = line.role == Line::Role::Key || (line.role == Line::Role::Close && line.text == "</dict>");
    // Before an item of an array (its first line), or before the array's end.
    const bool arrayGap = ((line.role == Line::Role::Leaf || line.role == Line::Role::Open) && !line.inDict &&
                           !line.at.empty()) ||
                          (line.role == Line::Role::Close && line.text == "</array>");
    // A value whole on its line left where a key belongs, `indent` tabs in, may be an item moved
    // in from any array whose items stand where it does, or from one holding nothing further
    // out: each entry holding such an array is left out too.
    auto holdersOfArraysItMayHaveLeft = [&](size_t indent) {
        std::vector<std::string> holders;
        for (size_t a = 0; a + 1 < lines.size(); ++a) {
            const bool empty = lines[a + 1].text == "</array>";
            if (lines[a].text == "<array>" && !lines[a].at.empty() &&
                (empty ? lines[a].indent < indent : lines[a].indent + 1 == indent)) {
                holders.push_back(lines[a].at.front().key);
            }
        }
        return holders;
    };
    // A key there with no value may have lost it to an array whose items stand where it does:
    // each entry holding one is left out too.
    auto holdersOfArraysItMayHaveJoined = [&](size_t indent) {
        std::vector<std::string> holders;
        for (size_t a = 0; a < lines.size(); ++a) {
            if (lines[a].text != "<array>" || lines[a].at.empty() || lines[a].indent + 1 != indent) {
                continue;
            }
            size_t items = 0;
            for (size_t b = a + 1; b < lines.size() && lines[b].indent > lines[a].indent; ++b) {
                items += lines[b].indent == indent && lines[b].role != Line::Role::Close ? 1 : 0;
            }
            if (items > 0) {
                holders.push_back(lines[a].at.front().key);
            }
        }
        return holders;
    };
    if (line.role == Line::Role::Key) {
        size_t dropped = 1;
        PlistValue expected = withoutTheEntryBefore(without(value, line.at), &dropped, &at(value, line.at));
        const std::optional<Path> before = entryBefore(value, line);
        const bool typedTwice = before && at(value, *before) == at(value, line.at);
        edited("a key line deleted", erased(i), std::move(expected), dropped, true,
               lines[i + 1].role == Line::Role::Leaf && line.at.size() > 1 && !typedTwice
                   ? holdersOfArraysItMayHaveLeft(lines[i + 1].indent)
                   : std::vector<std::string>{});
        edited("a key line typed twice", inserted(i, line.text), value, 0);
    }
    // A key left with nothing in its value's place: the entry after it, if any, may hold its
    // value (its line moved down past the next key line), and is left out with it.
    auto withTheEntryAfter = [&](PlistValue expected, size_t next, size_t* dropped) {
        if (next < lines.size() && lines[next].role == Line::Role::Key) {
            expected = without(std::move(expected), lines[next].at);
            ++*dropped;
        }
        return expected;
    };
    if (line.role == Line::Role::Leaf && line.inDict) {
        size_t dropped = 1;
        PlistValue expected = withTheEntryAfter(without(value, line.at), i + 1, &dropped);
        edited("a value line deleted", erased(i), std::move(expected), dropped, true,
               nested ? holdersOfArraysItMayHaveJoined(line.indent) : std::vector<std::string>{});
        edited("a value line typed twice", inserted(i, line.text), value);
    }
    if (line.role == Line::Role::Leaf && !line.at.empty()) {
        std::vector<Line> changed = lines;
        changed[i].text = misspelt(line.text);
        edited("a value's tag misspelt", changed, without(value, entryHolding(line.at)));
    }
    if (dictionaryGap) {
        size_t orphanDropped = 1;
        PlistValue withoutTheNext = withTheEntryAfter(value, i, &orphanDropped);
        edited("a key typed with no value", inserted(i, "<key>orphan</key>"), std::move(withoutTheNext), orphanDropped,
               true,
               nested ? holdersOfArraysItMayHaveJoined(line.indent + (line.role == Line::Role::Close ? 1 : 0))
                      : std::vector<std::string>{});
        size_t dropped = 1;
        PlistValue expected = withoutTheEntryBefore(value, &dropped, nullptr);
        edited("a note typed between entries", inserted(i, "note <string>mine</string>"), std::move(expected),
               dropped);
    }
    if (arrayGap) {
        edited("a key typed among the items of an array", inserted(i, "<key>orphan</key>"),
               without(value, entryHolding(line.at.empty() ? Path{} : line.at)));
    }
    // What breaks the XML. The top-level entry a line lies in; none for the top <dict>'s own.
    const std::string top = line.at.empty() ? std::string() : line.at.front().key;
    if (line.role == Line::Role::Leaf && line.text.find("</") != std::string::npos) {
        std::vector<Line> changed = lines;
        changed[i].text = misspelt(line.text.substr(0, line.text.find("</"))) + line.text.substr(line.text.find("</"));
        edited("one tag of a value misspelt", changed, without(value, {{top, 0}}), 1, false);
    }
    if (line.role == Line::Role::Close) {
        // The end tags after it each close, to the XML, what the one before them closed: where
        // each has that one's name and the next line is the next entry's or the dictionary's
        // end, the lines show where the end tag lost belongs, and nothing is lost. Else a line
        // reads inside what the lost tag closed, at another level than its own, or the XML
        // breaks: the entry it lies in is left out.
        size_t next = i + 1;
        bool sameNames = true;
        while (next < lines.size() && lines[next].role == Line::Role::Close && !lines[next].at.empty()) {
            sameNames = sameNames && lines[next].text == lines[next - 1].text;
            ++next;
        }
        // An empty item of an array shows nothing either: its start line may have been typed
        // among the items.
        const bool emptyItem = !line.at.empty() && line.at.back().key.empty() && lines[i - 1].role == Line::Role::Open;
        const bool endShown = sameNames && !emptyItem &&
                              (next == lines.size() || lines[next].at.empty() ||
                               (lines[next].role == Line::Role::Key && lines[next].at.size() == 1));
        if (endShown) {
            edited("an end tag line deleted, where the next line shows where it belongs", erased(i), value, 0);
        } else {
            edited("an end tag line deleted", erased(i), without(value, {{top, 0}}), 1, false);
        }
    }
    if (i > 0) {
        // Cut short before the line: what was complete before is kept, and nothing is lost
        // where the cut falls between top-level entries.
        const bool between = line.at.size() == 1 && line.role == Line::Role::Key;
        if (line.at.empty() || between) {
            cutShort("cut short before the line", document(lines, i, false), top, 0);
        } else {
            cutShort("cut short before the line", document(lines, i, false), top);
        }
        // Cut short inside the line: it is lost with the entry it lies in, unless it is an end tag.
        std::string cut = document(lines, i + 1, false);
        cut.resize(cut.size() - 1 - line.text.size() / 2);
        if (line.at.empty()) {
            edits.push_back({"cut short inside the last end tag", cut, value, 0});
        } else {
            cutShort("cut short inside the line", cut, top);
        }
    }
    return edits;
}

TEST(PlistXmlHandEdit, OneLineEditedCostsTheEntryOrTheSpotItTouchesAtEveryLevel) {
    Random r(0x68616e64656474ULL);
    size_t edits = 0;
    for (int documents = 0; documents < 120; ++documents) {
        std::vector<Line> lines;
        const PlistValue value = makeValue(r, 0, {}, false, &lines);
        for (size_t i = 0; i < lines.size(); ++i) {
            for (const Edit& edit : editsAt(lines, i, value)) {
                ++edits;
                SCOPED_TRACE(edit.name + "\n" + edit.bytes);
                PlistValue read;
                std::string error;
                Plist::Salvage salvage;
                const bool salvaged = Plist::parse(edit.bytes, &read, &error, &salvage);
                PlistValue plain;
                EXPECT_FALSE(Plist::parse(edit.bytes, &plain)) << "a plain read refuses it";
                if (!edit.expected) {
                    EXPECT_FALSE(salvaged) << "nothing complete came before the break";
                    continue;
                }
                ASSERT_TRUE(salvaged) << error;
                EXPECT_EQ(read, *edit.expected);
                EXPECT_EQ(salvage.droppedCount, edit.dropped);
            }
        }
    }
    EXPECT_GT(edits, 2000u);
}

}  // namespace
