// What a read of a property list keeps, in either form, and what the writers write back.

#include "kumo/platform/host/store/Plist.h"

#include "platform/host/ChildProcess.h"
#include "PlistValuePrinter.h"
#include "support/BinaryPlistWriter.h"
#include "support/HeapPeak.h"
#include "support/ReadCost.h"

#include "support/CostlySaves.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::Plist;
using host::PlistLimits;
using host::PlistValue;
using Ref = kumo::test::BinaryPlistWriter::Ref;
using kumo::test::repeated;

constexpr const char* kPastValues = "values a read keeps";
constexpr const char* kPastText = "bytes of text and data a read keeps";

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// A player's game beside one entry that is too much to keep, first in the file so that
// it is read (and given back) before the game.
const PlistValue kGame(PlistValue::Dictionary{{"class01_count", PlistValue(10)},
                                              {"name", PlistValue("Tama")},
                                              {"tutorial_end", PlistValue(true)}});
constexpr const char* kGameXml =
    "<key>class01_count</key><integer>10</integer><key>name</key><string>Tama</string>"
    "<key>tutorial_end</key><true/>";

std::string binaryGameWith(const std::function<Ref(kumo::test::BinaryPlistWriter&)>& junk) {
    kumo::test::BinaryPlistWriter w;
    std::vector<std::pair<Ref, Ref>> entries;
    const Ref junkKey = w.ascii("aa_junk");
    entries.emplace_back(junkKey, junk(w));
    entries.emplace_back(w.ascii("class01_count"), w.integer(10));
    entries.emplace_back(w.ascii("name"), w.ascii("Tama"));
    entries.emplace_back(w.ascii("tutorial_end"), w.boolean(true));
    return w.finish(w.dictionary(entries), 0, 2);
}

struct TooMuchCase {
    const char* name;
    std::string bytes;
    const char* reason;
};

// Each file keeps the game and leaves out the one entry that would take the read past what
// it keeps, whatever the form: the plain read refuses it, the salvaging read counts it once,
// and what was read is written back and read again whole.
TEST(PlistLimits, AnEntryPastWhatAReadKeepsIsLeftOutAndTheRestKept) {
    const TooMuchCase cases[] = {
        {"a small array shared 200,000 times",
         binaryGameWith([](kumo::test::BinaryPlistWriter& w) {
             return w.arrayOfOne(w.array({w.integer(1), w.integer(2)}), 200000);
         }),
         kPastValues},
        {"300,000 tiny elements",
         wrap("<dict><key>aa_junk</key><array>" + repeated("<true/>", 300000) + "</array>" + kGameXml + "</dict>"),
         kPastValues},
        {"300,000 tiny elements among comments and instructions",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<!-- <true/> --><plist version=\"1.0\"><dict>"
         "<key>aa_junk</key><array>" +
             repeated("<true/><!-- <a/> --><?pi <b/>?>", 300000) + "</array>" + kGameXml + "</dict></plist>",
         kPastValues},
        {"a binary text past the text kept",
         binaryGameWith([](kumo::test::BinaryPlistWriter& w) {
             return w.data(std::string(PlistLimits::kMaxTextBytes + 1, 'x'));
         }),
         kPastText},
        {"an XML text past the text kept",
         wrap("<dict><key>aa_junk</key><string>" + std::string(PlistLimits::kMaxTextBytes - 6, 'x') + "</string>" +
              kGameXml + "</dict>"),
         kPastText},
    };
    for (const TooMuchCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue value("untouched");
        std::string error;
        EXPECT_FALSE(Plist::parse(c.bytes, &value, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(value, PlistValue("untouched"));

        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(c.bytes, &value, &error, &salvage)) << error;
        EXPECT_TRUE(value == kGame) << "the game is kept, and only the game";
        EXPECT_EQ(salvage.droppedCount, 1u);
        ASSERT_EQ(salvage.dropped.size(), 1u);
        EXPECT_NE(salvage.dropped[0].find("key \"aa_junk\": "), std::string::npos) << salvage.dropped[0];
        EXPECT_NE(salvage.dropped[0].find(c.reason), std::string::npos) << salvage.dropped[0];

        std::string written;
        ASSERT_TRUE(Plist::encode(value, &written, &error)) << error;
        PlistValue back;
        ASSERT_TRUE(Plist::parse(written, &back, &error)) << error;
        EXPECT_EQ(back, value);
    }
}

// Only the entry under way goes: the saved state's entry whose value holds the one past the
// limit goes whole (no value is kept other than whole), arrays around it go with their entry,
// and the entries of a dictionary past the limit are left out one by one, each counted.
TEST(PlistLimits, WhatFitsIsKeptAtEveryLevel) {
    const std::string junk = "<array>" + repeated("<true/>", 300000) + "</array>";
    const std::string nested = wrap("<dict><key>outer</key><dict><key>a</key><integer>1</integer><key>big</key>" + junk +
                                    "<key>z</key><integer>2</integer></dict><key>list</key><array><dict><key>deep</key>" +
                                    junk + "</dict></array></dict>");
    PlistValue value;
    std::string error;
    Plist::Salvage salvage;
    ASSERT_TRUE(Plist::parse(nested, &value, &error, &salvage)) << error;
    EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{}));
    EXPECT_EQ(salvage.droppedCount, 2u);

    // A flat dictionary of 200,000 entries: the dictionary and 124,999 entries of two
    // values each are kept; every entry after them is left out and counted.
    constexpr size_t kEntries = 200000;
    constexpr size_t kKept = (PlistLimits::kMaxValues - 1) / 2;
    std::string flat = "<dict>";
    kumo::test::BinaryPlistWriter w;
    std::vector<std::pair<Ref, Ref>> entries;
    const Ref yes = w.boolean(true);
    for (size_t i = 0; i < kEntries; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "k%07zu", i);
        flat += std::string("<key>") + key + "</key><true/>";
        entries.emplace_back(w.ascii(key), yes);
    }
    flat += "</dict>";
    const std::string binary = w.finish(w.dictionary(entries));
    for (const std::string& bytes : {wrap(flat), binary}) {
        SCOPED_TRACE(Plist::isBinary(bytes) ? "binary" : "XML");
        Plist::Salvage counted;
        ASSERT_TRUE(Plist::parse(bytes, &value, &error, &counted)) << error;
        ASSERT_NE(value.asDictionary(), nullptr);
        EXPECT_EQ(value.asDictionary()->size(), kKept);
        EXPECT_EQ(value.asDictionary()->rbegin()->first, "k0124998");
        EXPECT_EQ(counted.droppedCount, kEntries - kKept);
        EXPECT_EQ(counted.dropped.size(), Plist::Salvage::kNamedDrops);
    }

    // Nothing to leave out: a top-level array past the limit fails whole.
    EXPECT_FALSE(Plist::parse(wrap(junk), &value, &error, &salvage));
    EXPECT_NE(error.find(kPastValues), std::string::npos) << error;
}

// What a read keeps whole, `encode` writes and both readers read back whole: at the limits
// of values and of text, even where the XML form would be larger than a file may be (it is
// then written in the binary form). One value or one byte more is refused by every writer,
// before it builds anything, with the same reason however far past the limit the value is.
TEST(PlistLimits, WhatAReadKeepsWholeIsWrittenBackAndNothingMore) {
    const std::string kEAcute = "\xc3\xa9";
    struct Case {
        const char* name;
        std::function<PlistValue(uint64_t over)> make;  // at the limit, or `over` past it
        bool binary;                                   // how `encode` writes it at the limit
        const char* reason;
    };
    const Case cases[] = {
        {"values",
         [](uint64_t over) {
             return PlistValue(PlistValue::Array(PlistLimits::kMaxValues - 1 + over, PlistValue(7)));
         },
         false, kPastValues},
        {"text that is five times larger as XML",
         [&](uint64_t over) {
             // The key "k" and the text: text in UTF-16 for its one é, 48 MiB in all.
             return PlistValue(PlistValue::Dictionary{
                 {"k", PlistValue(kEAcute + std::string(PlistLimits::kMaxTextBytes - 3 + over, '&'))}});
         },
         true, kPastText},
        {"data", [](uint64_t over) {
             return PlistValue(PlistValue::Dictionary{
                 {"k", PlistValue(PlistValue::Bytes(PlistLimits::kMaxTextBytes - 1 + over, 0xAB))}});
         },
         false, kPastText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlistValue atLimit = c.make(0);
        std::string bytes;
        std::string error;
        bool binary = !c.binary;
        ASSERT_TRUE(Plist::encode(atLimit, &bytes, &error, &binary)) << error;
        EXPECT_EQ(binary, c.binary);
        EXPECT_LE(bytes.size(), Plist::kMaxFileSize);
        PlistValue back;
        ASSERT_TRUE(Plist::parse(bytes, &back, &error)) << error;
        EXPECT_TRUE(back == atLimit) << "read back whole";

        std::string reasons[2];
        for (uint64_t over : {1u, 1000u}) {
            const PlistValue past = c.make(over);
            std::string out = "untouched";
            for (int writer = 0; writer < 3; ++writer) {
                const bool written = writer == 0   ? Plist::encode(past, &out, &error)
                                     : writer == 1 ? Plist::write(past, &out, &error)
                                                   : Plist::writeBinary(past, &out, &error);
                EXPECT_FALSE(written) << writer;
                EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            }
            EXPECT_EQ(out, "untouched");
            reasons[over == 1 ? 0 : 1] = error;
        }
        EXPECT_EQ(reasons[0], reasons[1]) << "a refusal reads the same at every size";
    }
}

// Keys a dictionary holds twice, in the file or once read as written (a byte that is not
// UTF-8 reads as U+FFFD), keep the last value, as a plain read does; salvaging counts the
// others, so that nothing the file held vanishes without a word.
TEST(PlistLimits, RepeatedKeysAreCountedWhenSalvaging) {
    const std::string kFffd = "\xEF\xBF\xBD";
    kumo::test::BinaryPlistWriter w;
    const Ref key = w.ascii("a");
    const std::string binary = w.finish(w.dictionary({{key, w.integer(1)}, {w.ascii("a"), w.integer(2)}}));
    struct Case {
        const char* name;
        std::string bytes;
        PlistValue read;
        size_t dropped;
    };
    const Case cases[] = {
        {"XML", wrap("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"),
         PlistValue(PlistValue::Dictionary{{"a", PlistValue(2)}}), 1},
        {"keys that differ only in bytes that are not UTF-8",
         wrap("<dict><key>cat\xFE</key><integer>1</integer><key>cat\xFF</key><integer>2</integer><key>cat" + kFffd +
              "</key><integer>3</integer><key>other</key><string>x\xFFy</string></dict>"),
         PlistValue(PlistValue::Dictionary{{"cat" + kFffd, PlistValue(3)}, {"other", PlistValue("x" + kFffd + "y")}}), 2},
        {"binary", binary, PlistValue(PlistValue::Dictionary{{"a", PlistValue(2)}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlistValue plain;
        std::string error;
        ASSERT_TRUE(Plist::parse(c.bytes, &plain, &error)) << error;
        EXPECT_EQ(plain, c.read);
        PlistValue salvaged;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(c.bytes, &salvaged, &error, &salvage)) << error;
        EXPECT_EQ(salvaged, c.read);
        EXPECT_EQ(salvage.droppedCount, c.dropped);
        ASSERT_FALSE(salvage.dropped.empty());
        EXPECT_NE(salvage.dropped[0].find("a key the dictionary holds already"), std::string::npos)
            << salvage.dropped[0];
    }
}

// What stays of a document past the limit reads exactly as it reads from the same document
// without the entry left out: comments, CDATA (white space around it, sections apart, white
// space alone), text of white space alone, entities and entries nested too deeply included.
TEST(PlistLimits, ADocumentPastTheLimitReadsAsItWouldWithoutTheEntryLeftOut) {
    std::string deep;
    for (int i = 0; i < Plist::kMaxDepth + 2; ++i) {
        deep += "<array>";
    }
    for (int i = 0; i < Plist::kMaxDepth + 2; ++i) {
        deep += "</array>";
    }
    const std::string rich =
        "<!-- the player's game --><key>blank</key><string> \t\r\n </string>"
        "<key>cdata</key><string><![CDATA[<not an element> & ]]>kept</string>"
        "<key> </key><integer>4</integer>"
        "<key>deep</key>" + deep + "<key>entity</key><string>a &amp; b &#x3042;</string>"
        "<key>note</key><string><!-- inside -->text</string>"
        "<key>cdata apart</key><string>  <![CDATA[a]]]> <!-- between --> <![CDATA[]>b]]>  </string>"
        "<key>blank cdata</key><string><![CDATA[ \t ]]></string>"
        "<key>list</key><array>&#32;<true/><![CDATA[ ]]>&#10;<!-- -->\t</array>";
    const std::string junk = "<key>junk</key><array>" + repeated("<true/>", 300000) + "</array>";
    PlistValue without;
    PlistValue with;
    std::string error;
    Plist::Salvage salvageWithout;
    Plist::Salvage salvageWith;
    ASSERT_TRUE(Plist::parse(wrap("<dict>" + rich + "</dict>"), &without, &error, &salvageWithout)) << error;
    ASSERT_TRUE(Plist::parse(wrap("<dict>" + junk + rich + "</dict>"), &with, &error, &salvageWith)) << error;
    EXPECT_EQ(with, without);
    EXPECT_EQ(without.asDictionary()->at("blank"), PlistValue(" \t\n "));
    EXPECT_EQ(without.asDictionary()->at("cdata"), PlistValue("<not an element> & kept"));
    EXPECT_EQ(without.asDictionary()->at("entity"), PlistValue("a & b \xe3\x81\x82"));
    EXPECT_EQ(without.asDictionary()->at("cdata apart"), PlistValue("  a]  ]>b  "));
    EXPECT_EQ(without.asDictionary()->at("blank cdata"), PlistValue(" \t "));
    EXPECT_EQ(without.asDictionary()->at("list"), PlistValue(PlistValue::Array{PlistValue(true)}));
    EXPECT_EQ(salvageWithout.droppedCount, 1u) << "the entry nested too deeply";
    EXPECT_EQ(salvageWith.droppedCount, 2u);
}

// What a document holds besides its values costs a bounded read: millions of comments,
// CDATA sections or instructions, or of attributes (each compared with all before it), read
// as the values they hold, and what a read holds at once stays within a bound.
TEST(PlistLimits, NodesAndAttributesBesideTheValuesCostNoMoreThanABoundedRead) {
    constexpr size_t kSize = 64u << 20;
    auto filled = [](const std::string& head, const std::string& piece, const std::string& tail, size_t size) {
        return kumo::test::filledDocument(head, piece, tail, size);
    };
    struct Case {
        const char* name;
        std::string bytes;
        PlistValue read;
    };
    const std::string head = "<plist version=\"1.0\"><dict><key>a</key>";
    const std::string cdata = filled(head + "<string>", "<![CDATA[x]]>", "</string></dict></plist>", kSize);
    const size_t sections = (cdata.size() - head.size() - std::string("<string></string></dict></plist>").size()) / 13;
    // Each name its own: a name met twice fails the document at once.
    std::string attributes = head + "<true";
    for (size_t i = 0; attributes.size() < (8u << 20); ++i) {
        attributes += " a" + std::to_string(i) + "=''";
    }
    attributes += "/></dict></plist>";
    const Case cases[] = {
        {"comments", filled(head + "<true/>", "<!---->", "</dict></plist>", kSize),
         PlistValue(PlistValue::Dictionary{{"a", PlistValue(true)}})},
        {"instructions", filled(head + "<true/>", "<?x?>", "</dict></plist>", kSize),
         PlistValue(PlistValue::Dictionary{{"a", PlistValue(true)}})},
        {"CDATA sections", cdata, PlistValue(PlistValue::Dictionary{{"a", PlistValue(std::string(sections, 'x'))}})},
        {"attributes", attributes, PlistValue(PlistValue::Dictionary{{"a", PlistValue(true)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = hosttest::exitStatusInChild(
            [&] {
                rusage before {};
                getrusage(RUSAGE_SELF, &before);
                PlistValue value;
                std::string error;
                Plist::Salvage salvage;
                if (!Plist::parse(c.bytes, &value, &error, &salvage)) {
                    std::printf("%s\n", error.c_str());
                    return 1;
                }
                rusage after {};
                getrusage(RUSAGE_SELF, &after);
                if (value.asDictionary() == nullptr || value.asDictionary()->at("a") != c.read.asDictionary()->at("a")) {
                    return 2;
                }
                return after.ru_maxrss - before.ru_maxrss <= 400 * 1024 ? 0 : 3;
            },
            std::chrono::seconds(300));
        EXPECT_EQ(status, 0);
    }
}

// The XML form is written only while the whole document, its end tags included, fits in a
// file a read takes: a value whose XML would be a byte past that is written in the binary
// form, whichever line of it crosses the limit.
TEST(PlistLimits, XmlIsWrittenOnlyWhereTheWholeDocumentFits) {
    struct Case {
        const char* name;
        std::function<PlistValue(size_t more)> make;  // its XML `more` bytes longer for each more
    };
    const Case cases[] = {
        {"a text that is five times larger as XML",
         [](size_t more) {
             return PlistValue(PlistValue::Dictionary{
                 {"k", PlistValue(std::string(13000000, '&') + std::string(more, 'x'))}});
         }},
        {"a long integer last",
         [](size_t more) {
             return PlistValue(PlistValue::Dictionary{
                 {"a", PlistValue(std::string(13000000, '&') + std::string(more, 'x'))},
                 {"b", PlistValue(PlistValue::Array{PlistValue(std::numeric_limits<long long>::min())})}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::string error;
        ASSERT_TRUE(Plist::write(c.make(0), &bytes, &error)) << error;
        const size_t fits = Plist::kMaxFileSize - bytes.size();
        if (std::string(c.name).find("text") != std::string::npos) {
            EXPECT_EQ(fits + 1, 2108644u) << "13,000,000 ampersands and 2,108,644 x are a byte past";
        }
        for (const size_t more : {fits, fits + 1}) {
            SCOPED_TRACE(more - fits);
            const PlistValue value = c.make(more);
            bool binary = more == fits;
            ASSERT_TRUE(Plist::encode(value, &bytes, &error, &binary)) << error;
            EXPECT_EQ(binary, more > fits);
            EXPECT_EQ(bytes.size() == Plist::kMaxFileSize, more == fits) << bytes.size();
            EXPECT_LE(bytes.size(), Plist::kMaxFileSize);
            PlistValue back;
            ASSERT_TRUE(Plist::parse(bytes, &back, &error)) << error;
            EXPECT_TRUE(back == value) << "read back whole";
        }
        std::string xml = "untouched";
        EXPECT_FALSE(Plist::write(c.make(fits + 1), &xml, &error));
        EXPECT_NE(error.find("XML form would take more than"), std::string::npos) << error;
        EXPECT_EQ(xml, "untouched");
    }
}

}  // namespace
