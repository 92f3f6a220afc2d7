// What the binary form's reader holds while it reads: shared objects, the bookkeeping kept
// for them, and binary files made to make that bookkeeping grow.

#include "kumo/platform/host/store/Plist.h"

#include "PlistValuePrinter.h"
#include "support/BinaryPlistWriter.h"
#include "support/CostlySaves.h"
#include "support/HandMadeBinarySaves.h"
#include "support/HeapPeak.h"
#include "support/ReadCost.h"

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
using kumo::test::copiesAtTheirBudgets;
using kumo::test::dictionaryOfKeys;
using kumo::test::HandMadeFile;
using kumo::test::nestedArraysClaimingWhatAReadKeeps;
using kumo::test::oneObjectThroughManyIndices;

constexpr const char* kPastValues = "values a read keeps";

// The game of `kumo::test::HandMadeFile`.
PlistValue handMadeGame() {
    return PlistValue(PlistValue::Dictionary{{"class01_count", PlistValue(10)},
                                             {"name", PlistValue("Tama")},
                                             {"tutorial_end", PlistValue(true)}});
}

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
// the last use, the binary form keeps that part and leaves out the entry of it, where the
// XML form, which keeps no entry of the saved state other than whole, leaves out that use.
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
        PlistValue::Dictionary withoutTheLastUse = expected;
        withoutTheLastUse.erase(lastKey);
        for (const std::string* bytes : {&shape.binary, &shape.xml}) {
            const bool xml = !Plist::isBinary(*bytes);
            SCOPED_TRACE(xml ? "XML" : "binary");
            const SalvagingRead r = readSalvaging(*bytes);
            ASSERT_TRUE(r.read) << r.error;
            const bool partWhole = xml && c.named != nullptr;
            EXPECT_TRUE(r.value == (partWhole ? PlistValue(withoutTheLastUse) : shape.value))
                << "kept " << valuesIn(r.value) << " values";
            EXPECT_EQ(r.salvage.droppedCount, c.dropped);
            ASSERT_EQ(r.salvage.dropped.size(), c.dropped);
            if (c.dropped > 0) {
                EXPECT_NE(r.salvage.dropped[0].find(kPastValues), std::string::npos) << r.salvage.dropped[0];
            }
            if (partWhole) {
                EXPECT_EQ(r.salvage.dropped[0].find("key \"" + lastKey + "\": its value is not whole: " + c.named), 0u)
                    << r.salvage.dropped[0];
            } else if (c.named != nullptr) {
                EXPECT_EQ(r.salvage.dropped[0].find(c.named), 0u) << r.salvage.dropped[0];
            }
        }
    }
}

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
        {"an array holding itself through another index", selfHolding.finish(), handMadeGame(), 1},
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

// `count` objects of their own, each the key of two entries of "aa_junk": a dictionary
// whose one key leads nowhere, or an array whose one item does.
std::string manyObjectsEachMetTwice(uint64_t count, bool dictionaries) {
    HandMadeFile f(count, count * 29);
    dictionaryOfKeys(f, count * 2, [](uint64_t i) { return HandMadeFile::kFree + i / 2; });
    for (uint64_t i = 0; i < count; ++i) {
        f.place(HandMadeFile::kFree + i);
        f.marker(dictionaries ? 0xD : 0xA, 1);
        f.ref(HandMadeFile::kNowhere);
        if (dictionaries) {
            f.ref(HandMadeFile::kTrue);
        }
    }
    return f.finish();
}

// "aa_junk" an array of two uses of an array of two uses of ..., as deep as an array may
// lie, the deepest holding true twice: a handful of objects, 2^95 values. The file is
// large enough for its work to reach past what a read keeps.
std::string sharedArraysDoubling() {
    constexpr int kLevels = Plist::kMaxDepth - 1;
    HandMadeFile f(kLevels, 4u << 20);
    for (int level = 0; level < kLevels; ++level) {
        f.place(level == 0 ? HandMadeFile::kJunk : HandMadeFile::kFree + static_cast<uint64_t>(level));
        f.marker(0xA, 2);
        const uint64_t next = level + 1 < kLevels ? HandMadeFile::kFree + static_cast<uint64_t>(level) + 1 : HandMadeFile::kTrue;
        f.ref(next);
        f.ref(next);
    }
    f.marker(0x4, 4u << 20);
    f.raw(std::string(4u << 20, '\0'));
    return f.finish();
}

// `count` arrays, each of one text of `length` bytes and each used twice in an array that
// fails (a copy of it is kept for later uses), then the first `kept` of them kept, each under
// a key of its own.
std::string sharedTextsCopied(uint64_t count, uint64_t length, uint64_t kept) {
    // Per array: the array, its text, the failing array and its key; then the keys of the
    // entries kept.
    HandMadeFile f(count * 4 + kept, count * (length + 64));
    const uint64_t arrays = HandMadeFile::kFree;
    const uint64_t texts = arrays + count;
    const uint64_t failing = texts + count;
    const uint64_t keys = failing + count;
    const uint64_t keptKeys = keys + count;
    f.place(HandMadeFile::kJunk);
    f.marker(0xD, count + kept);
    for (uint64_t i = 0; i < count; ++i) {
        f.ref(keys + i);
    }
    for (uint64_t i = 0; i < kept; ++i) {
        f.ref(keptKeys + i);
    }
    for (uint64_t i = 0; i < count; ++i) {
        f.ref(failing + i);
    }
    for (uint64_t i = 0; i < kept; ++i) {
        f.ref(arrays + i);
    }
    for (uint64_t i = 0; i < count; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "f%03llu", static_cast<unsigned long long>(i));
        f.text(keys + i, key);
        f.place(failing + i);
        f.marker(0xA, 3);
        f.ref(arrays + i);
        f.ref(arrays + i);
        f.ref(HandMadeFile::kNowhere);
        f.place(arrays + i);
        f.marker(0xA, 1);
        f.ref(texts + i);
        f.place(texts + i);
        f.marker(0x5, length);
        f.raw(std::string(length, static_cast<char>('a' + i % 26)));
    }
    for (uint64_t i = 0; i < kept; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "k%03llu", static_cast<unsigned long long>(i));
        f.text(keptKeys + i, key);
    }
    return f.finish();
}

// A key of `length` bytes, the key of `uses` entries of "aa_junk" whose values lead nowhere.
std::string longKeyLeftOut(uint64_t length, uint64_t uses) {
    HandMadeFile f(1, length + 64);
    f.place(HandMadeFile::kJunk);
    f.marker(0xD, uses);
    for (uint64_t i = 0; i < uses; ++i) {
        f.ref(HandMadeFile::kFree);
    }
    for (uint64_t i = 0; i < uses; ++i) {
        f.ref(HandMadeFile::kNowhere);
    }
    f.text(HandMadeFile::kFree, std::string(length, 'k'));
    return f.finish();
}

struct CostlyShape {
    const char* name;
    std::string bytes;
    std::optional<PlistValue> junk;  // what "aa_junk" keeps, when it is kept
    size_t dropped;
    const char* reason;  // of the first entry left out
};

// A salvaging read of the shape keeps the game and what the shape says of "aa_junk", counts
// its entries left out, names the first few in short lines, and holds no more at once than
// a bounded read.
void expectReadWithinABound(const CostlyShape& shape) {
    ASSERT_LE(shape.bytes.size(), Plist::kMaxFileSize);
    SalvagingRead r;
    const std::optional<uint64_t> peak = kumo::test::heapPeakOf([&] {
        r = readSalvaging(shape.bytes);
        return true;
    });
    ASSERT_TRUE(peak.has_value());
    std::printf("%-60s %8.1f MiB\n", shape.name, static_cast<double>(*peak) / (1 << 20));
    EXPECT_LE(*peak, kumo::test::kMostHeldByARead);
    if (!kumo::test::heapCountedExactly()) {
        r = readSalvaging(shape.bytes);  // the read above ran in a child
    }
    ASSERT_TRUE(r.read) << r.error;
    PlistValue expected = handMadeGame();
    if (shape.junk) {
        expected.asDictionary()->emplace("aa_junk", *shape.junk);
    }
    EXPECT_TRUE(r.value == expected) << "kept " << valuesIn(r.value) << " values";
    EXPECT_EQ(r.salvage.droppedCount, shape.dropped);
    ASSERT_FALSE(r.salvage.dropped.empty());
    EXPECT_NE(r.salvage.dropped[0].find(shape.reason), std::string::npos) << r.salvage.dropped[0];
    for (const std::string& line : r.salvage.dropped) {
        EXPECT_LE(line.size(), 200u) << line.substr(0, 200);
    }
}

// Binary files whose every byte is made to cost the reader bookkeeping: many indices of
// the table at one object, many objects each met twice, claims far past what is there,
// shared containers nested as deep as they may lie, copies of shared texts, long keys of
// entries left out. Each beside a game: the game is kept, the costly entry (or what it
// holds) left out and counted once for each entry of the file, and the read holds no more
// at once than a bounded read.
TEST(PlistBinary, CostlyShapesHoldNoMoreThanABoundedRead) {
    constexpr uint64_t kText = 1'000'000;
    const PlistValue empty(PlistValue::Dictionary{});
    PlistValue::Dictionary textsKept;
    for (uint64_t i = 0; i < 14; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "k%03llu", static_cast<unsigned long long>(i));
        textsKept.emplace(key, PlistValue(PlistValue::Array{PlistValue(std::string(kText, static_cast<char>('a' + i)))}));
    }
    const std::vector<uint64_t> items = {131'073, 65'537};
    PlistValue::Dictionary keptBesideCopies;
    for (uint64_t i = 0; i < 23 + items.size(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "k%02llu", static_cast<unsigned long long>(i));
        keptBesideCopies.emplace(key, i < 23 ? PlistValue(std::string(1u << 20, 'x'))
                                             : PlistValue(PlistValue::Array(items[i - 23], PlistValue(true))));
    }
    const std::string sharedArray =
        kumo::test::sharedArraySave(Plist::kMaxFileSize, [](kumo::test::BinaryPlistWriter& w, kumo::test::PlistEntries& e) {
            e.emplace_back(w.ascii("class01_count"), w.integer(10));
            e.emplace_back(w.ascii("name"), w.ascii("Tama"));
            e.emplace_back(w.ascii("tutorial_end"), w.boolean(true));
        });
    CostlyShape shapes[] = {
        {"one dictionary met through 2,500,000 indices", oneObjectThroughManyIndices(2'500'000, 1, true), empty,
         2'500'001, "a reference to object 4294967280"},
        {"one failing array met through 1,500,000 indices, each twice", oneObjectThroughManyIndices(1'500'000, 2, false),
         empty, 3'000'000, "a reference to object 4294967280"},
        {"600,000 dictionaries each met twice", manyObjectsEachMetTwice(600'000, true), empty, 1'800'000,
         "a reference to object 4294967280"},
        {"600,000 failing arrays each met twice", manyObjectsEachMetTwice(600'000, false), empty, 1'200'000,
         "a reference to object 4294967280"},
        {"95 nested arrays each claiming 250,000 items", nestedArraysClaimingWhatAReadKeeps(), std::nullopt, 1,
         "a reference to object 4294967295"},
        {"95 levels of a shared array used twice", sharedArraysDoubling(), std::nullopt, 1, kPastValues},
        {"26 shared texts of 1 MB copied, 14 kept", sharedTextsCopied(26, kText, 14), PlistValue(textsKept), 26,
         "a reference to object 4294967280"},
        {"a key of 16 MB left out thrice", longKeyLeftOut(16'000'000, 3), empty, 3, "a reference to object 4294967280"},
        {"a shared array at the file cap", sharedArray, std::nullopt, 1, kPastValues},
        {"copies at both budgets beside a read near both limits", copiesAtTheirBudgets(250'000, 17, 23, 1u << 20, items),
         PlistValue(keptBesideCopies), 500'017, "a reference to object 4294967280"},
    };
    for (const CostlyShape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        expectReadWithinABound(shape);
    }
}

}  // namespace
