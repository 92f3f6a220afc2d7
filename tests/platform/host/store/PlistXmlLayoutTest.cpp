// The layout as the second witness of a salvaging read. A store of an engine user's holding a
// nested dictionary, an array of leaves and an array of dictionaries, each as the first, a
// middle and the last entry, laid out in tabs, in two spaces, with no indentation and on one
// line; each <dict>, </dict>, <array> and </array> deleted or typed twice in turn. Whatever
// the edit, no key is read at another level and no key with another key's value: every
// entry kept is one the store holds, with its value. Where the file is laid out, the edit
// costs the entry it lies in at most, and every other entry is kept; where it is not, the
// entries before the break are kept, in the order the file holds them. What is lost is
// counted, exactly where the layout tells the entries apart, and the file is kept aside as
// damaged; what loses nothing is kept nowhere.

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
                        if (!salvage.broken.empty()) {
                            EXPECT_EQ(salvage.droppedCount, 1u) << "the rest counted once";
                        }
                    }
                    EXPECT_EQ(keptAsDamaged(edit.bytes), salvage.droppedCount > 0);
                }
            }
        }
    }
    EXPECT_GT(edits, 400u);
}

}  // namespace
