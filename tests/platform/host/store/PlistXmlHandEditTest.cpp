// A save edited by hand, one line at a time, as players of the genre do: a key line or a
// value line deleted, a key or a value line typed twice, a key typed with no value, a value's
// tag misspelt, a note typed between entries, a key typed among an array's items. Made from a
// fixed seed at every entry boundary of documents nested a few levels deep, each edit costs
// the salvaging read the entry it touches, or only the spot it makes, counted once: never the
// container that holds it, whatever its level. An array whose item cannot be read costs the
// entry that holds it, so that no item takes another's index. Where an edit breaks the XML
// (an end tag line deleted, one tag of a value misspelt), the lines say where each top-level
// entry begins: the entry the edit lies in is left out, or nothing where only its end tags
// went missing, and every other entry is kept as it was. Where the file is cut short, the
// top-level entries complete before the cut are kept, and the one it cuts is left out.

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
    auto edited = [&](const std::string& name, const std::vector<Line>& changed, PlistValue expected,
                      size_t dropped = 1) {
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
    auto inserted = [&](size_t at, const std::string& text) {
        std::vector<Line> changed = lines;
        changed.insert(changed.begin() + static_cast<ptrdiff_t>(at),
                       Line{text, Line::Role::Leaf, {}, false, lines[at].indent});
        return changed;
    };
    const bool dictionaryGap = line.role == Line::Role::Key || (line.role == Line::Role::Close && line.text == "</dict>");
    // Before an item of an array (its first line), or before the array's end.
    const bool arrayGap = ((line.role == Line::Role::Leaf || line.role == Line::Role::Open) && !line.inDict &&
                           !line.at.empty()) ||
                          (line.role == Line::Role::Close && line.text == "</array>");
    if (line.role == Line::Role::Key) {
        edited("a key line deleted", erased(i), without(value, line.at));
        edited("a key line typed twice", inserted(i, line.text), value, 0);
    }
    if (line.role == Line::Role::Leaf && line.inDict) {
        edited("a value line deleted", erased(i), without(value, line.at));
        edited("a value line typed twice", inserted(i, line.text), value);
    }
    if (line.role == Line::Role::Leaf && !line.at.empty()) {
        std::vector<Line> changed = lines;
        changed[i].text = misspelt(line.text);
        edited("a value's tag misspelt", changed, without(value, entryHolding(line.at)));
    }
    if (dictionaryGap) {
        edited("a key typed with no value", inserted(i, "<key>orphan</key>"), value);
        edited("a note typed between entries", inserted(i, "note <string>mine</string>"), value);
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
        edited("one tag of a value misspelt", changed, without(value, {{top, 0}}));
    }
    if (line.role == Line::Role::Close) {
        // Nothing lost where only end tags follow, or where the next line is the next entry's
        // (a top-level value's own end): the entry lacks only its end tags. Else the entry
        // the line closed a container in is left out.
        bool onlyEndTagsAfter = true;
        for (size_t j = i + 1; j < lines.size(); ++j) {
            onlyEndTagsAfter = onlyEndTagsAfter && lines[j].role == Line::Role::Close;
        }
        if (line.at.size() <= 1 || onlyEndTagsAfter) {
            edited("an end tag line deleted, where only end tags go missing", erased(i), value, 0);
        } else {
            edited("an end tag line deleted", erased(i), without(value, {{top, 0}}));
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
