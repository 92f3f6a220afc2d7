// Documents made to cost the XML reader far more than their bytes: texts copied or expanded
// before they are measured, markup the parser would hold whole (a comment, an element name,
// an attribute), elements nested as deep as the file allows, declarations the parser would
// see otherwise than the reader. Each is read within what a read may hold at once, keeps
// the game beside it or is refused whole, and never aborts the program, even where memory
// runs out.

#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/XmlStream.h"

#include "platform/host/ChildProcess.h"
#include "PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"
#include "support/CostlySaves.h"
#include "support/HandMadeBinarySaves.h"
#include "support/HeapPeak.h"
#include "support/ReadCost.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::Plist;
using host::PlistLimits;
using host::PlistValue;
using hosttest::ScratchDirectory;
using kumo::test::repeated;

constexpr size_t kSize = 64u << 20;
constexpr const char* kPastText = "bytes of text and data a read keeps";
constexpr const char* kGameXml =
    "<key>class01_count</key><integer>10</integer><key>name</key><string>Tama</string>"
    "<key>tutorial_end</key><true/>";
const PlistValue kGame(PlistValue::Dictionary{{"class01_count", PlistValue(10)},
                                              {"name", PlistValue("Tama")},
                                              {"tutorial_end", PlistValue(true)}});
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
const std::string kTail = std::string(kGameXml) + "</dict></plist>";
// The same, laid out as the game writes a save: one element a line, the entries indented.
const std::string kLaidOutHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
const std::string kLaidOutTail =
    "\t<key>class01_count</key>\n\t<integer>10</integer>\n\t<key>name</key>\n\t<string>Tama</string>\n"
    "\t<key>tutorial_end</key>\n\t<true/>\n</dict>\n</plist>\n";

// What a shape reads as.
struct Outcome {
    enum Kind { Whole, EntryLeftOut, Skipped, Refused } kind;
    PlistValue read;     // but for Refused: the game, and the costly entry where kept
    const char* reason;  // EntryLeftOut, Skipped and Refused: why
    size_t spots = 0;    // Skipped: the stray spots skipped and counted
};

struct Shape {
    const char* name;
    // The document and what it reads as.
    std::function<std::string(Outcome* outcome)> make;
};

// The document of `before`, then `piece` as often as fits in `size`, then `after` and the
// game; `pieces` how often.
std::string filled(const std::string& before, const std::string& piece, const std::string& after,
                   size_t* pieces = nullptr, size_t size = kSize) {
    return kumo::test::filledDocument(kHead + before, piece, after + kTail, size, pieces);
}

PlistValue withGame(const std::string& key, const PlistValue& value) {
    PlistValue::Dictionary read = *kGame.asDictionary();
    read.emplace(key, value);
    return PlistValue(std::move(read));
}

Outcome leftOut(const char* reason) { return {Outcome::EntryLeftOut, kGame, reason}; }
Outcome refused(const char* reason) { return {Outcome::Refused, PlistValue(), reason}; }

// A document type that a reader which ends it at its first '>' would take for far less than
// it is: an internal subset, or a quoted text no declaration holds, either around `size`
// bytes of empty elements, then the game.
std::string declarationAround(bool subset, size_t size) {
    const std::string game = "<plist version=\"1.0\"><dict>" + std::string(kGameXml) + "</dict></plist>";
    const std::string head = subset ? "<!DOCTYPE plist [<!ELEMENT a ANY>" : "<!DOCTYPE plist \"x>";
    const std::string tail = (subset ? "]>" : "\">") + game;
    return kumo::test::filledDocument(head, "<a/>", tail, size);
}

std::vector<Shape> costlyShapes() {
    const std::string comments = repeated("<!---->", 260000);
    return {
        {"a string of spaces",
         [](Outcome* o) {
             *o = leftOut(kPastText);
             return filled("<key>aa_junk</key><string>", " ", "</string>");
         }},
        {"a key of spaces",
         [](Outcome* o) {
             *o = leftOut(kPastText);
             return filled("<key>", " ", "</key><true/>");
         }},
        {"blank CDATA beside 260,000 comments",
         [comments](Outcome* o) {
             *o = leftOut(kPastText);
             return filled("<key>aa_junk</key><string><![CDATA[", " ", "]]></string>" + comments);
         }},
        {"CDATA of & and < beside 260,000 comments",
         [comments](Outcome* o) {
             *o = leftOut(kPastText);
             return filled("<key>aa_junk</key><string><![CDATA[", "&<", "]]></string>" + comments);
         }},
        {"a string of bytes that are no UTF-8",
         [](Outcome* o) {
             *o = leftOut(kPastText);
             return filled("<key>aa_junk</key><string>", "\xFF", "</string>");
         }},
        {"a string of references",
         [](Outcome* o) {
             size_t count = 0;
             std::string bytes = filled("<key>aa_junk</key><string>", "&amp;", "</string>", &count);
             *o = {Outcome::Whole, withGame("aa_junk", PlistValue(std::string(count, '&'))), nullptr};
             return bytes;
         }},
        {"base64 padded with white space",
         [](Outcome* o) {
             constexpr size_t kQuads = (20u << 20) / 3;
             *o = {Outcome::Whole, withGame("aa_junk", PlistValue(PlistValue::Bytes(3 * kQuads, 0))), nullptr};
             return filled("<key>aa_junk</key><data>" + repeated("AAAA", kQuads), " \n", "</data>");
         }},
        {"an integer padded with white space",
         [](Outcome* o) {
             *o = {Outcome::Whole, withGame("aa_junk", PlistValue(5)), nullptr};
             return filled("<key>aa_junk</key><integer>" + std::string(kSize / 2, ' ') + "5", " ", "</integer>");
         }},
        {"an integer of leading zeros",
         [](Outcome* o) {
             *o = {Outcome::Whole, withGame("aa_junk", PlistValue(5)), nullptr};
             return filled("<key>aa_junk</key><integer>", "0", "5</integer>");
         }},
        {"a real of trailing zeros",
         [](Outcome* o) {
             *o = {Outcome::Whole, withGame("aa_junk", PlistValue(1.5)), nullptr};
             return filled("<key>aa_junk</key><real>1.5", "0", "</real>");
         }},
        {"the most entries a read keeps beside a text of 60 MB",
         [](Outcome* o) {
             PlistValue::Dictionary entries = *kGame.asDictionary();
             const size_t count = (PlistLimits::kMaxValues - 1) / 2 - 1 - entries.size();
             std::string text;
             for (size_t i = 0; i < count; ++i) {
                 char key[32];
                 std::snprintf(key, sizeof key, "k%06zu", i);
                 text += std::string("<key>") + key + "</key><string>x</string>";
                 entries.emplace(key, PlistValue("x"));
             }
             *o = {Outcome::EntryLeftOut, PlistValue(std::move(entries)), kPastText};
             return filled("<key>aa_junk</key><string>", "y", "</string>" + text + repeated("<!---->", 3000));
         }},
        {"an internal subset around 64 MiB of elements",
         [](Outcome* o) {
             *o = refused("internal subset");
             return declarationAround(true, kSize);
         }},
        {"an internal subset around 4 MB of elements",
         [](Outcome* o) {
             *o = refused("internal subset");
             return declarationAround(true, 4'000'000);
         }},
        {"a quoted declaration around 64 MiB of elements",
         [](Outcome* o) {
             *o = refused("malformed XML");
             return declarationAround(false, kSize);
         }},
        {"a quoted declaration around 4 MB of elements",
         [](Outcome* o) {
             *o = refused("malformed XML");
             return declarationAround(false, 4'000'000);
         }},
        {"elements nested as deep as the file allows",
         [](Outcome* o) {
             *o = refused("elements nested more than 10000 deep");
             const size_t depth = (kSize - kHead.size() - kTail.size() - 64) / 7;
             return kHead + "<key>aa_junk</key>" + repeated("<a>", depth) + repeated("</a>", depth) + kTail;
         }},
        {"a comment of 64 MiB",
         [](Outcome* o) {
             *o = {Outcome::Whole, kGame, nullptr};
             return filled("<!--", "x", "-->");
         }},
        {"an instruction of 64 MiB",
         [](Outcome* o) {
             *o = {Outcome::Whole, kGame, nullptr};
             return filled("<?x ", "x", "?>");
         }},
        {"an element name of 64 MiB",
         [](Outcome* o) {
             *o = refused("the XML parser may hold");
             return filled("<key>aa_junk</key><a", "a", "/>");
         }},
        {"an attribute of 64 MiB",
         [](Outcome* o) {
             *o = refused("the XML parser may hold");
             return filled("<key>aa_junk</key><true a=\"", "a", "\"/>");
         }},
        {"an element name of 8 MB",
         [](Outcome* o) {
             // No property list has it: skipped and counted, and the key pairs with the value after it.
             *o = {Outcome::Skipped, withGame("aa_junk", PlistValue(true)), "skipped <aaaa", 1};
             return filled("<key>aa_junk</key><a", "a", "/><true/>", nullptr, 8'000'000);
         }},
        {"keys without a value, as many as fit",
         [](Outcome* o) {
             // Two keys by turns: a key typed twice would cost nothing. The entry after the last
             // of them goes with it, as its value may be that key's.
             size_t pieces = 0;
             std::string bytes = filled("", "<key>orphan</key><key>other</key>", "<key>aa</key><true/>", &pieces);
             *o = {Outcome::Skipped, kGame, "key \"orphan\": line 2: no value before the next <key>", 2 * pieces + 1};
             return bytes;
         }},
        {"a save laid out line by line, broken in every entry",
         [](Outcome* o) {
             // Each entry is left out alone, and the read goes on afresh at the next entry's line:
             // a restart for every other line, each costing what its lines do.
             size_t pieces = 0;
             std::string bytes =
                 kumo::test::filledDocument(kLaidOutHead, "\t<key>k</key>\n\t<integr>1</integer>\n", kLaidOutTail, 8'000'000, &pieces);
             *o = {Outcome::Skipped, kGame, "key \"k\": line 5: malformed XML: mismatched tag; lines 4 to 5 are left out",
                   pieces};
             return bytes;
         }},
        {"a save laid out line by line, broken near its end",
         [](Outcome* o) {
             // Read twice, the second time watched by its layout: no more held at once.
             PlistValue::Dictionary read = *kGame.asDictionary();
             std::string bytes = kLaidOutHead;
             bytes.reserve(kSize);
             const std::string note = "\t<!-- " + std::string(480, 'x') + " -->\n";
             const std::string broken = "\t<key>broken</key>\n\t<integr>0</integer>\n";
             for (size_t i = 0; bytes.size() + note.size() + 64 + broken.size() + kLaidOutTail.size() < kSize; ++i) {
                 char key[16];
                 std::snprintf(key, sizeof key, "k%07zu", i);
                 bytes += note + "\t<key>" + key + "</key>\n\t<integer>" + std::to_string(i) + "</integer>\n";
                 read.emplace(key, PlistValue(static_cast<long long>(i)));
             }
             *o = {Outcome::EntryLeftOut, PlistValue(std::move(read)), "key \"broken\""};
             return bytes + broken + kLaidOutTail;
         }},
        {"keys whose value is misspelt, as many as fit",
         [](Outcome* o) {
             size_t pieces = 0;
             std::string bytes = filled("", "<key>k</key><integr/>", "", &pieces);
             *o = {Outcome::Skipped, kGame, "<integr>, an element no property list has, where its value belongs",
                   pieces};
             return bytes;
         }},
        {"stray spots between a key and its value, as many as fit",
         [](Outcome* o) {
             size_t pieces = 0;
             std::string bytes = filled("<key>aa_junk</key>", "stray text<spot/>", "<true/>", &pieces);
             *o = {Outcome::Skipped, withGame("aa_junk", PlistValue(true)),
                   "skipped the text \"stray text\" and <spot>", pieces};
             return bytes;
         }},
    };
}

// Each shape is read, salvaging as the store does, within what a read may hold at once
// (counted exactly in the sanitizer build), and reads as the shape says.
TEST(PlistXmlCost, CostlyDocumentsAreReadWithinWhatAReadMayHold) {
    for (const Shape& shape : costlyShapes()) {
        SCOPED_TRACE(shape.name);
        Outcome outcome{};
        const std::string bytes = shape.make(&outcome);
        ASSERT_LE(bytes.size(), Plist::kMaxFileSize);
        PlistValue value("untouched");
        Plist::Salvage salvage;
        std::string error;
        bool read = false;
        const std::optional<uint64_t> held = kumo::test::heapPeakOf([&] {
            read = Plist::parse(bytes, &value, &error, &salvage);
            return true;
        });
        ASSERT_TRUE(held);
        std::printf("%-55s %8.1f MiB\n", shape.name, static_cast<double>(*held) / (1 << 20));
        EXPECT_LE(*held, kumo::test::kMostHeldByARead) << *held / (1 << 20) << " MiB";
        if (!kumo::test::heapCountedExactly()) {
            read = Plist::parse(bytes, &value, &error, &salvage);  // the read above ran in a child
        }
        if (outcome.kind == Outcome::Refused) {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find(outcome.reason), std::string::npos) << error;
            EXPECT_FALSE(salvage.outOfMemory);
            EXPECT_EQ(value, PlistValue("untouched"));
            continue;
        }
        ASSERT_TRUE(read) << error;
        EXPECT_TRUE(value == outcome.read) << "the game is kept, and the costly entry where it fits";
        EXPECT_EQ(salvage.droppedCount, outcome.kind == Outcome::EntryLeftOut ? 1u
                                        : outcome.kind == Outcome::Skipped    ? outcome.spots
                                                                              : 0u);
        if (outcome.kind != Outcome::Whole && !salvage.dropped.empty()) {
            EXPECT_NE(salvage.dropped[0].find(outcome.reason), std::string::npos) << salvage.dropped[0];
        }
    }
}

// A save on one line, broken only in its last end tag, is read again up to where it is in
// doubt: the first read's parser, and the copy of the text it holds, go before the second read
// takes its own, so that it holds no more at once than a read of the same save whole.
TEST(PlistXmlCost, ASaveReadAgainHoldsNoMoreThanOneReadOfItWhole) {
    std::string entries;
    for (size_t i = 0; entries.size() < kSize - (1u << 20); ++i) {
        entries += "<key>k" + std::to_string(i) + "</key><string>" + std::string(200, 'x') + "</string>";
    }
    const std::string whole = kHead + entries + kTail;
    const std::string broken = kHead + entries + kGameXml + "</dcit></plist>";
    const auto peak = [](const std::string& bytes, size_t* count) {
        PlistValue value;
        Plist::Salvage salvage;
        bool read = false;
        const std::optional<uint64_t> held = kumo::test::heapPeakOf([&] {
            read = Plist::parse(bytes, &value, nullptr, &salvage);
            return true;
        });
        if (!kumo::test::heapCountedExactly()) {
            read = Plist::parse(bytes, &value, nullptr, &salvage);
        }
        EXPECT_TRUE(read);
        *count = salvage.droppedCount + (value.asDictionary() != nullptr ? value.asDictionary()->size() : 0);
        return held.value_or(0);
    };
    size_t wholeCount = 0;
    size_t brokenCount = 0;
    const uint64_t wholePeak = peak(whole, &wholeCount);
    const uint64_t brokenPeak = peak(broken, &brokenCount);
    std::printf("read whole %.1f MiB, read again %.1f MiB\n", static_cast<double>(wholePeak) / (1 << 20),
                static_cast<double>(brokenPeak) / (1 << 20));
    EXPECT_EQ(brokenCount, wholeCount) << "every entry kept, nothing counted";
    EXPECT_LE(brokenPeak, wholePeak + (1u << 20));
}

// With no more than 1 GiB of address space, the store reads each costly file (both forms),
// saves afterwards, and the program goes on: a read that runs out of memory fails, it never
// aborts. The sanitizer runtime reserves terabytes of address space for itself, so this
// runs in builds without it.
// A text left out for the limits, however long, leaves nothing of its room to the values
// read after it: the short key and string that follow hold their own few bytes, not the
// buffer the long text grew, for as long as the state lives.
TEST(PlistXmlCost, WhatALongTextLeftOutGrewIsNotKeptByTheValuesAfterIt) {
    if (!kumo::test::heapCountedExactly()) {
        GTEST_SKIP() << "the heap is counted exactly only in the sanitizer builds";
    }
    // In lines, as expat hands a text over a line at a time: the text grows before it fails.
    const std::string document = "<plist><dict><key>aa_long</key><string>" +
                                 repeated(std::string((1u << 20) - 1, 'x') + "\n", 25) + "</string><key>b</key><string>short</string><key>c</key><integer>1</integer>"
                                 "</dict></plist>";
    const int64_t before = kumo::test::heapdetail::held().load();
    PlistValue value;
    Plist::Salvage salvage;
    ASSERT_TRUE(Plist::parse(document, &value, nullptr, &salvage));
    EXPECT_EQ(salvage.droppedCount, 1u);
    ASSERT_EQ(value.asDictionary()->size(), 2u);
    EXPECT_EQ(value.asDictionary()->at("b"), PlistValue("short"));
    EXPECT_LT(kumo::test::heapdetail::held().load() - before, 64 << 10) << "the state holds the long text's room";
}

TEST(PlistXmlCost, CostlyFilesAreReadAndSavedInOneGigabyteOfAddressSpace) {
    if (kumo::test::heapCountedExactly()) {
        GTEST_SKIP() << "the sanitizer runtime cannot start within 1 GiB of address space";
    }
    std::vector<Shape> shapes = costlyShapes();
    shapes.push_back({"one dictionary met through 5,000,000 indices", [](Outcome*) {
                          return kumo::test::oneObjectThroughManyIndices(5'000'000, 1, true);
                      }});
    shapes.push_back({"95 nested arrays each claiming 250,000 items",
                      [](Outcome*) { return kumo::test::nestedArraysClaimingWhatAReadKeeps(); }});
    shapes.push_back({"copies of shared containers at their budgets", [](Outcome*) {
                          return kumo::test::copiesAtTheirBudgets(250'000, 17, 23, 1u << 20, {131'073, 65'537});
                      }});
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        ScratchDirectory dir;
        Outcome outcome{};
        hosttest::writeText(dir / "Defaults.plist", shape.make(&outcome));
        const int status = hosttest::exitStatusInChild(
            [&] {
                const rlimit limit{1u << 30, 1u << 30};
                if (setrlimit(RLIMIT_AS, &limit) != 0) {
                    return 3;
                }
                host::Defaults defaults(dir / "Defaults.plist");
                defaults.setBool("did_finish_launching", true);
                return defaults.synchronize() || defaults.cannotOpenFile() ? 0 : 1;
            },
            std::chrono::seconds(600));
        EXPECT_EQ(status, 0);
    }
}

// Memory the system refuses to the parser, however little: the read fails for want of
// memory, not for the file, and the store leaves the file where it is, untouched, and
// writes nothing over it; the next launch, with memory, reads it whole.
TEST(PlistXmlCost, MemoryTheSystemRefusesLeavesTheFileAsItIs) {
    ScratchDirectory dir;
    const std::string path = dir / "Defaults.plist";
    const std::string bytes = kHead + kTail;
    hosttest::writeText(path, bytes);
    for (const uint64_t allowed : {uint64_t{0}, uint64_t{1000}, uint64_t{bytes.size() + 4096}}) {
        SCOPED_TRACE(allowed);
        host::XmlStream::refuseMemoryPastForTesting(allowed);
        PlistValue value("untouched");
        Plist::Salvage salvage;
        std::string error;
        EXPECT_FALSE(Plist::parse(bytes, &value, &error, &salvage));
        EXPECT_TRUE(salvage.outOfMemory) << error;
        EXPECT_EQ(value, PlistValue("untouched"));

        host::Defaults defaults(path);
        EXPECT_TRUE(defaults.cannotOpenFile());
        EXPECT_NE(defaults.lastError().find("no memory to read it"), std::string::npos) << defaults.lastError();
        defaults.setBool("did_finish_launching", true);
        EXPECT_FALSE(defaults.synchronize());
        host::XmlStream::refuseMemoryPastForTesting(std::nullopt);
        EXPECT_EQ(hosttest::readText(path), bytes);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "nothing beside it";
        EXPECT_EQ(host::Defaults(path).dictionaryRepresentation(), *kGame.asDictionary());
    }
}

}  // namespace

// A save whose every entry holds an array that may have lost an item to a value standing
// apart: laid out, an item moved out below its array's end, or into a dictionary beside it;
// with no layout, a value after an array holding nothing; or that may have gained a value a
// key beside it lost. Every array is left out, and what
// finds the arrays those values may have left holds a few bytes an entry, well within half
// again what a whole read of the same save, strays taken out, holds.
TEST(PlistXmlCost, ItemsStandingApartCostFewBytesAnEntry) {
    constexpr size_t kArraysSize = 4u << 20;
    const struct {
        const char* name;
        const char* entry;  // its key, then its value's lines
        const char* stray;  // the value standing apart, after them
        const char* end;    // what ends the entry after it
        bool atColumnZero;
    } shapes[] = {
        {"below its array", "</key>\n\t<array>\n\t\t<integer>1</integer>\n\t</array>\n", "\t\t<integer>2</integer>\n",
         "", false},
        {"in a dictionary beside it",
         "</key>\n\t<dict>\n\t\t<key>a</key>\n\t\t<array>\n\t\t\t<integer>1</integer>\n\t\t</array>\n"
         "\t\t<key>b</key>\n\t\t<true/>\n",
         "\t\t\t<integer>2</integer>\n", "\t</dict>\n", false},
        {"no layout, after an array holding nothing", "</key>\n<array>\n</array>\n", "<integer>2</integer>\n", "",
         true},
        {"a key with no value where the array's items stand",
         "</key>\n\t<dict>\n\t\t<key>a</key>\n\t\t<array>\n\t\t\t<integer>1</integer>\n\t\t</array>\n"
         "\t\t<key>b</key>\n\t\t<dict>\n",
         "\t\t\t<key>c</key>\n", "\t\t</dict>\n\t</dict>\n", false},
    };
    const auto columnZero = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            out += c == '\t' ? "" : std::string(1, c);
        }
        return out;
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::string whole = kLaidOutHead;
        std::string apart = kLaidOutHead;
        size_t arrays = 0;
        while (apart.size() + kLaidOutTail.size() < kArraysSize) {
            char key[16];
            std::snprintf(key, sizeof key, "k%07zu", arrays++);
            const std::string entry = std::string("\t<key>") + key + shape.entry;
            whole += entry + shape.end;
            apart += entry + shape.stray + shape.end;
        }
        whole += kLaidOutTail;
        apart += kLaidOutTail;
        if (shape.atColumnZero) {
            whole = columnZero(whole);
            apart = columnZero(apart);
        }
        const auto peak = [](const std::string& bytes, PlistValue* value, Plist::Salvage* salvage) {
            bool read = false;
            const std::optional<uint64_t> held = kumo::test::heapPeakOf([&] {
                read = Plist::parse(bytes, value, nullptr, salvage);
                return true;
            });
            if (!kumo::test::heapCountedExactly()) {
                read = Plist::parse(bytes, value, nullptr, salvage);
            }
            EXPECT_TRUE(read);
            return held.value_or(0);
        };
        PlistValue wholeValue;
        Plist::Salvage wholeSalvage;
        PlistValue apartValue;
        Plist::Salvage apartSalvage;
        const uint64_t wholePeak = peak(whole, &wholeValue, &wholeSalvage);
        const uint64_t apartPeak = peak(apart, &apartValue, &apartSalvage);
        std::printf("%s: read whole %.1f MiB, with values apart %.1f MiB\n", shape.name,
                    static_cast<double>(wholePeak) / (1 << 20), static_cast<double>(apartPeak) / (1 << 20));
        EXPECT_EQ(apartValue, kGame) << "every array left out, the game's entries kept";
        EXPECT_GE(apartSalvage.droppedCount, arrays);
        EXPECT_LE(apartPeak, wholePeak + wholePeak / 2);
    }
}
