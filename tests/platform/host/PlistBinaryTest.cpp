// What the binary form's reader makes of shared objects: one object however many indices
// lead to it, and as many values as the XML of the same value.

#include "kumo/platform/host/Plist.h"

#include "PlistValuePrinter.h"
#include "support/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using host::Plist;
using host::PlistLimits;
using host::PlistValue;
using Ref = kumo::test::BinaryPlistWriter::Ref;

constexpr const char* kPastValues = "values a read keeps";

// Values as a read counts them: each container, key and value.
uint64_t valuesIn(const PlistValue& value) {
    uint64_t values = 1;
    if (const PlistValue::Dictionary* dictionary = value.asDictionary()) {
        for (const auto& entry : *dictionary) {
            values += 1 + valuesIn(entry.second);
        }
    } else if (const PlistValue::Array* array = value.asArray()) {
        for (const PlistValue& item : *array) {
            values += valuesIn(item);
        }
    }
    return values;
}

struct SalvagingRead {
    bool read = false;
    std::string error;
    PlistValue value;
    Plist::Salvage salvage;
};

SalvagingRead readSalvaging(std::string_view bytes) {
    SalvagingRead r;
    r.read = Plist::parse(bytes, &r.value, &r.error, &r.salvage);
    return r;
}

// A dictionary every entry of which but the first uses one small dictionary, in the binary
// form (one object, read once and copied at every later use) and in XML (written out at
// every use). The first entry, "aa_pad", is an array of `pad` booleans.
struct SharedUses {
    std::string binary;
    std::string xml;
    PlistValue value;
};

SharedUses sharedUses(size_t uses, size_t pad) {
    const PlistValue shared(PlistValue::Dictionary{{"a", PlistValue(PlistValue::Array{PlistValue(1)})},
                                                   {"b", PlistValue(2)}});
    const std::string sharedXml =
        "<dict><key>a</key><array><integer>1</integer></array><key>b</key><integer>2</integer></dict>";
    kumo::test::BinaryPlistWriter w;
    std::vector<std::pair<Ref, Ref>> entries;
    const Ref yes = w.boolean(true);
    entries.emplace_back(w.ascii("aa_pad"), w.array(std::vector<Ref>(pad, yes)));
    const Ref sharedRef = w.dictionary({{w.ascii("a"), w.array({w.integer(1)})}, {w.ascii("b"), w.integer(2)}});
    SharedUses out;
    out.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>aa_pad</key><array>";
    for (size_t i = 0; i < pad; ++i) {
        out.xml += "<true/>";
    }
    out.xml += "</array>";
    PlistValue::Dictionary top{{"aa_pad", PlistValue(PlistValue::Array(pad, PlistValue(true)))}};
    for (size_t i = 0; i < uses; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "k%05zu", i);
        entries.emplace_back(w.ascii(key), sharedRef);
        out.xml += std::string("<key>") + key + "</key>" + sharedXml;
        top.emplace(key, shared);
    }
    out.xml += "</dict></plist>";
    out.binary = w.finish(w.dictionary(entries));
    out.value = PlistValue(std::move(top));
    return out;
}

// A value whose every use of a shared container is one copy of it: the binary form with
// its sharing and the XML form written out keep the same values at the limit, whole; one
// use more leaves out the same entry of both; and where what is left holds only a part of
// the last use, both keep that part and leave out the same entry of it.
TEST(PlistBinary, SharedContainersCountAsTheXmlOfTheSameValueAtTheLimit) {
    // The top dictionary, "aa_pad" and its array: 3 values and the booleans; each use, its
    // key and the 6 values of {"a": [1], "b": 2}.
    constexpr size_t kUses = 35000;
    constexpr size_t kPad = PlistLimits::kMaxValues - 3 - 7 * kUses;
    struct Case {
        const char* name;
        size_t uses;
        size_t pad;
        std::optional<PlistValue> last;  // what the last use keeps, when it is kept
        uint64_t kept;  // values
        size_t dropped;
        const char* named;  // the start of the entry's line, where both forms can name it
    };
    const PlistValue whole(PlistValue::Dictionary{{"a", PlistValue(PlistValue::Array{PlistValue(1)})},
                                                  {"b", PlistValue(2)}});
    const Case cases[] = {
        {"at the limit", kUses, kPad, whole, PlistLimits::kMaxValues, 0, nullptr},
        // The last use's key is past the limit: the binary form cannot name it.
        {"one use more", kUses + 1, kPad, std::nullopt, PlistLimits::kMaxValues, 1, nullptr},
        // Room for the last use's key, {"a": [1]} and the key "b".
        {"room for a part of the last use", kUses + 1, kPad - 6,
         PlistValue(PlistValue::Dictionary{{"a", PlistValue(PlistValue::Array{PlistValue(1)})}}),
         PlistLimits::kMaxValues - 1, 1, "key \"b\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedUses shape = sharedUses(c.uses, c.pad);
        PlistValue::Dictionary& expected = *shape.value.asDictionary();
        const std::string lastKey = "k" + std::to_string(c.uses - 1);
        if (c.last) {
            expected[lastKey] = *c.last;
        } else {
            expected.erase(lastKey);
        }
        EXPECT_EQ(valuesIn(shape.value), c.kept);
        for (const std::string* bytes : {&shape.binary, &shape.xml}) {
            SCOPED_TRACE(Plist::isBinary(*bytes) ? "binary" : "XML");
            const SalvagingRead r = readSalvaging(*bytes);
            ASSERT_TRUE(r.read) << r.error;
            EXPECT_TRUE(r.value == shape.value) << "kept " << valuesIn(r.value) << " values";
            EXPECT_EQ(r.salvage.droppedCount, c.dropped);
            ASSERT_EQ(r.salvage.dropped.size(), c.dropped);
            if (c.dropped > 0) {
                EXPECT_NE(r.salvage.dropped[0].find(kPastValues), std::string::npos) << r.salvage.dropped[0];
            }
            if (c.named != nullptr) {
                EXPECT_EQ(r.salvage.dropped[0].find(c.named), 0u) << r.salvage.dropped[0];
            }
        }
    }
}

// --- binary files laid out by hand ---------------------------------------------------------

// A binary file whose objects are written byte by byte and whose offset table is set entry
// by entry, so that many entries may lead to one object and references may lead nowhere.
// The first indices are a player's game beside one entry, "aa_junk", whose value is at
// `kJunk`; a shape writes that value and whatever it uses at indices from `kFree` on.
class HandMadeFile {
public:
    static constexpr uint64_t kJunk = 2;
    static constexpr uint64_t kTrue = 8;
    static constexpr uint64_t kFree = 9;
    /// A reference past every table this test lays out.
    static constexpr uint64_t kNowhere = 0xFFFFFFF0;

    HandMadeFile(uint64_t indices, size_t sizeAbout) : _table(kFree + indices, 0) {
        _bytes.reserve(sizeAbout + _table.size() * 4 + 64);
        _bytes = "bplist00";
        // The top dictionary: "aa_junk" first, then the game.
        place(0);
        marker(0xD, 4);
        for (uint64_t key : {1u, 3u, 5u, 7u}) {
            ref(key);
        }
        for (uint64_t value : {kJunk, uint64_t{4}, uint64_t{6}, kTrue}) {
            ref(value);
        }
        text(1, "aa_junk");
        text(3, "class01_count");
        place(4);
        raw("\x10\x0a");
        text(5, "name");
        text(6, "Tama");
        text(7, "tutorial_end");
        place(kTrue);
        raw("\x09");
    }

    static PlistValue game() {
        return PlistValue(PlistValue::Dictionary{{"class01_count", PlistValue(10)},
                                                 {"name", PlistValue("Tama")},
                                                 {"tutorial_end", PlistValue(true)}});
    }

    uint64_t here() const { return _bytes.size(); }
    /// Sets table entry `index` to where the next object starts.
    void place(uint64_t index) { at(index, here()); }
    void at(uint64_t index, uint64_t offset) { _table[static_cast<size_t>(index)] = offset; }
    void raw(std::string_view bytes) { _bytes += bytes; }
    void number(uint64_t value, size_t width) {
        char bytes[8];
        for (size_t i = 0; i < width; ++i) {
            bytes[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        _bytes.append(bytes, width);
    }
    /// References are four bytes wide.
    void ref(uint64_t index) { number(index, 4); }
    /// A marker and its size; a size past 14 follows as an integer of eight bytes.
    void marker(int kind, uint64_t size) {
        if (size < 15) {
            _bytes += static_cast<char>(kind << 4 | static_cast<int>(size));
            return;
        }
        _bytes += static_cast<char>(kind << 4 | 0x0F);
        _bytes += '\x13';
        number(size, 8);
    }
    void text(uint64_t index, std::string_view text) {
        place(index);
        marker(0x5, text.size());
        raw(text);
    }

    std::string finish() {
        const uint64_t tableAt = here();
        for (uint64_t offset : _table) {
            number(offset, 4);
        }
        _bytes.append(6, '\0');
        _bytes += '\x04';
        _bytes += '\x04';
        number(_table.size(), 8);
        number(0, 8);
        number(tableAt, 8);
        return std::move(_bytes);
    }

private:
    std::vector<uint64_t> _table;
    std::string _bytes;
};

// An object is where its bytes lie, whichever index leads there: an array that holds itself
// through another index holds itself at its first use through it (where one level more
// would lie too deep), and dictionaries that hold each other read alike at every use, as
// what a read inside one of them made is not copied to uses outside it.
TEST(PlistBinary, IndicesThatLeadToOneOffsetAreOneObject) {
    // Arrays from "aa_junk" down to the self-holding one, which lies at `kMaxDepth - 2`
    // under index `kFree + kMaxDepth - 2` and holds index `kFree`, which leads to it too.
    constexpr uint64_t kSelf = Plist::kMaxDepth - 2;
    HandMadeFile selfHolding(kSelf + 1, 1024);
    for (uint64_t depth = 1; depth < kSelf; ++depth) {
        selfHolding.place(depth == 1 ? HandMadeFile::kJunk : HandMadeFile::kFree + depth);
        selfHolding.marker(0xA, 1);
        selfHolding.ref(HandMadeFile::kFree + depth + 1);
    }
    selfHolding.place(HandMadeFile::kFree + kSelf);
    selfHolding.place(HandMadeFile::kFree);
    selfHolding.marker(0xA, 1);
    selfHolding.ref(HandMadeFile::kFree);

    // [d, e, d] where d = {"a": e} and e = {"b": d}.
    kumo::test::BinaryPlistWriter w;
    const Ref top = w.array({1, 2, 1});
    w.dictionary({{3, 2}});
    w.dictionary({{4, 1}});
    w.ascii("a");
    w.ascii("b");
    const PlistValue d(PlistValue::Dictionary{{"a", PlistValue(PlistValue::Dictionary{})}});
    const PlistValue e(PlistValue::Dictionary{{"b", PlistValue(PlistValue::Dictionary{})}});

    struct Case {
        const char* name;
        std::string bytes;
        PlistValue salvaged;
        size_t dropped;
    };
    const Case cases[] = {
        {"an array holding itself through another index", selfHolding.finish(), HandMadeFile::game(), 1},
        {"dictionaries holding each other", w.finish(top), PlistValue(PlistValue::Array{d, e, d}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue value;
        std::string error;
        EXPECT_FALSE(Plist::parse(c.bytes, &value, &error));
        EXPECT_NE(error.find("holds itself"), std::string::npos) << error;
        const SalvagingRead r = readSalvaging(c.bytes);
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.value, c.salvaged);
        EXPECT_EQ(r.salvage.droppedCount, c.dropped);
        for (const std::string& line : r.salvage.dropped) {
            EXPECT_NE(line.find("holds itself"), std::string::npos) << line;
        }
    }
}

}  // namespace
