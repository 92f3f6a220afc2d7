// How the XML form reads a document: as a strict XML reader does, references, line ends and
// white space included; what is no property list is refused whole; numbers however long;
// what a salvaging read skips between entries; the leaf spellings other readers refuse; how
// messages show long texts; how deep elements may open.

#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistShared.h"

#include "PlistSamples.h"
#include "PlistValuePrinter.h"
#include "support/BinaryPlistWriter.h"
#include "support/CostlySaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using host::Plist;
using host::PlistValue;
using kumo::test::repeated;

constexpr const char* kDoctype =
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";

std::string wrap(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + kDoctype + "<plist version=\"1.0\">" + body +
           "</plist>";
}

const std::string kGameXml = "<key>name</key><string>Tama</string><key>total_count</key><integer>5000</integer>";
const PlistValue kGame(PlistValue::Dictionary{{"name", PlistValue("Tama")}, {"total_count", PlistValue(5000)}});

// Read as the store reads it, salvaging: nothing may be left out.
PlistValue readWhole(const std::string& bytes) {
    PlistValue value;
    std::string error;
    Plist::Salvage salvage;
    EXPECT_TRUE(Plist::parse(bytes, &value, &error, &salvage)) << error;
    EXPECT_EQ(salvage.droppedCount, 0u);
    return value;
}

// Refused whole, salvaging or not, with `reason` in the error; nothing is handed back.
void expectRefused(const std::string& bytes, const std::string& reason) {
    for (const bool salvaging : {false, true}) {
        PlistValue value("untouched");
        std::string error;
        Plist::Salvage salvage;
        EXPECT_FALSE(Plist::parse(bytes, &value, &error, salvaging ? &salvage : nullptr));
        EXPECT_NE(error.find(reason), std::string::npos) << error;
        EXPECT_EQ(value, PlistValue("untouched"));
        EXPECT_FALSE(salvage.outOfMemory);
    }
}

// References, CDATA and line ends read as XML has them, in texts, keys and every leaf.
TEST(PlistXml, ReferencesAndLineEndsReadAsXmlHasThem) {
    struct Case {
        const char* text;
        std::string read;
    };
    const Case cases[] = {
        {"a&amp;b", "a&b"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&#0065;", "A"},
        {"&#0000000000000000000065;", "A"},
        {"&#x0041;&#x4a;&#x4A;", "AJJ"},
        {"&#38;amp;", "&amp;"},
        {"&#13;&#9;&#x3042;&#x1F600;", "\r\t\xE3\x81\x82\xF0\x9F\x98\x80"},
        {"&#x10FFFF;&#55295;&#57344;", "\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80"},
        {"<![CDATA[&amp;&#0;<b>]]>&amp;", "&amp;&#0;<b>&"},
        {"a\r\nb\rc&#13;<![CDATA[\r\nd]]>", "a\nb\nc\r\nd"},
        {"x<!-- a comment -->y<?pi z?>z", "xyz"},
        {"a > b ]] c", "a > b ]] c"},
    };
    std::string entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        entries += "<key>s" + n + "</key><string>" + cases[i].text + "</string><key>k" + n + " " + cases[i].text +
                   "</key><integer>" + n + "</integer>";
    }
    entries +=
        "<key>integer</key><integer>&#32;&#49;&#50;&#10;</integer><key>real</key><real>&#49;.5</real>"
        "<key>date</key><date>2024-02-29T12:34:56&#90;</date><key>data</key><data>&#65;AA&#61;</data>"
        "<key>true</key><true>&#32;&#9;&#10;</true><key>list</key><array>&#32;<false/>&#10;&#13;</array>";
    const PlistValue read = readWhole(wrap("<dict>" + entries + "</dict>"));
    const PlistValue::Dictionary& d = *read.asDictionary();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        const std::string n = std::to_string(i);
        EXPECT_EQ(d.at("s" + n), PlistValue(cases[i].read));
        EXPECT_EQ(d.count("k" + n + " " + cases[i].read), 1u);
    }
    EXPECT_EQ(d.at("integer"), PlistValue(12));
    EXPECT_EQ(d.at("real"), PlistValue(1.5));
    EXPECT_EQ(d.at("date"), PlistValue(PlistValue::Date{1709210096}));
    EXPECT_EQ(d.at("data"), PlistValue(PlistValue::Bytes{0, 0}));
    EXPECT_EQ(d.at("true"), PlistValue(true));
    EXPECT_EQ(d.at("list"), PlistValue(PlistValue::Array{PlistValue(false)}));
}

// What a strict XML reader refuses fails the whole document, wherever it lies, so that the
// store keeps the file aside whole instead of reading what another reader would not: a
// reference to no character (which once cut a text short unseen), a bare '&', a control
// character, "]]>" in text.
TEST(PlistXml, WhatAStrictReaderRefusesFailsTheWholeDocument) {
    const char* texts[] = {"left&#0;right", "&#x0;", "&#xD800;", "&#57343;", "&#x110000;", "&#1114112;",
                           "&#99999999999999999999;", "&#;", "&#x;", "&#X41;", "&#65", "&amp", "a & b",
                           "&foo;", "&AMP;", "a\x01z", "\v", "\f", "\x7F\xEF\xBF\xBE", "a]]>b"};
    for (const char* text : texts) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        for (const std::string& entry :
             {std::string("<key>aa</key><string>") + text + "</string>", std::string("<key>a") + text + "</key><true/>",
              std::string("<key>aa</key><integer>1") + text + "</integer>"}) {
            const std::string document = wrap("<dict>" + entry + kGameXml + "</dict>");
            const std::string name = text;
            if (name == "&foo;" || name == "&AMP;") {
                continue;  // an entity declared nowhere: below
            }
            expectRefused(document, "malformed XML");
        }
    }
}

// A document type with an internal subset, an entity declaration, a root that is not
// <plist>, or more than one root is no property list: refused whole, never read as a decoy.
TEST(PlistXml, DocumentsThatAreNoPropertyListAreRefused) {
    const std::string game = "<plist version=\"1.0\"><dict>" + kGameXml + "</dict></plist>";
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"an element declared", "<!DOCTYPE plist [<!ELEMENT a ANY>]>" + game, "internal subset"},
        {"an entity whose text holds a decoy", "<!DOCTYPE plist [<!ENTITY note \"<dict/><dict/>\">]>" + game,
         "internal subset"},
        {"an entity used", "<!DOCTYPE plist [<!ENTITY cats \"5000\">]><plist><integer>&cats;</integer></plist>",
         "internal subset"},
        {"a quote the declaration cannot hold", "<!DOCTYPE plist \"x>" + game + "\">" + game, "malformed XML"},
        {"a root that is not <plist>", "<array><true/></array>", "the root element is <array>, not <plist>"},
        {"<plist> without a value", "<plist><!-- nothing --></plist>", "<plist> holds no value"},
        {"empty", "", "malformed XML: no element found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.bytes, c.reason);
    }
    // What property lists carry around their value reads: an outside DTD (never fetched),
    // comments and instructions before and after the root, a byte-order mark, another
    // encoding declared (the document is read as UTF-8 all the same).
    for (const std::string& bytes :
         {std::string(kDoctype) + game, "<!-- saved --><?app x?>\n" + game + "\n<!-- end -->\n",
          "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + game}) {
        EXPECT_EQ(readWhole(bytes), kGame);
    }
}

// A byte that is no part of valid UTF-8 is read as U+FFFD, in texts and keys alike, and a
// character cut by nothing but such a byte keeps its neighbours.
TEST(PlistXml, BytesThatAreNotUtf8ReadAsTheReplacementCharacter) {
    const std::string kFffd = "\xEF\xBF\xBD";
    const PlistValue read =
        readWhole(wrap("<dict><key>k\xFF</key><string>a\xC3\xA9\xE3\x81" "b\xF0\x9F\x98\x80\x80</string></dict>"));
    EXPECT_EQ(read, PlistValue(PlistValue::Dictionary{
                        {"k" + kFffd, PlistValue("a\xC3\xA9" + kFffd + kFffd + "b\xF0\x9F\x98\x80" + kFffd)}}));
}

// A <string> or <key> of white space alone reads as it is, line ends as XML reads them.
TEST(PlistXml, BlankTextsReadAsTheyAre) {
    struct Case {
        const char* text;
        const char* read;
    };
    const Case cases[] = {
        {" ", " "},         {"\t", "\t"},       {"\r", "\n"},         {"\r\n", "\n"},
        {"\n", "\n"},       {"\n\r", "\n\n"},   {"\r\r\n\n", "\n\n\n"}, {" \t\r\n\n\r\r ", " \t\n\n\n\n "},
    };
    std::string entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        entries += "<key>s" + n + "</key><string>" + cases[i].text + "</string><key>k" + n + "</key><dict><key>" +
                   cases[i].text + "</key><true/></dict>";
    }
    const PlistValue read = readWhole(wrap("<dict>" + entries + "</dict>"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::PrintToString(std::string(cases[i].text)));
        const std::string n = std::to_string(i);
        EXPECT_EQ(read.asDictionary()->at("s" + n), PlistValue(cases[i].read));
        EXPECT_EQ(read.asDictionary()->at("k" + n),
                  PlistValue(PlistValue::Dictionary{{cases[i].read, PlistValue(true)}}));
    }
}

// The decimal text of 5 x 2^-1075, exactly halfway between the two smallest doubles but
// one: 0., 322 zeros, then the 753 digits of 5^1076.
std::string halfwayBetweenSubnormals() {
    std::vector<int> digits{1};  // least significant first
    for (int i = 0; i < 1076; ++i) {
        int carry = 0;
        for (int& d : digits) {
            const int product = d * 5 + carry;
            d = product % 10;
            carry = product / 10;
        }
        for (; carry > 0; carry /= 10) {
            digits.push_back(carry % 10);
        }
    }
    std::string text = "0." + std::string(1075 - digits.size(), '0');
    for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
        text += static_cast<char>('0' + *d);
    }
    return text;
}

// Numbers and dates are read from their text without the white space around it, and read
// as a strict reader reads them however many zeros they carry: leading zeros in any number,
// zeros ending a real's fraction, zeros before a real's first digit, and significant digits
// far past what a double holds, which still round as the whole text does.
TEST(PlistXml, NumbersReadAsAStrictReaderReadsThemHoweverLong) {
    const std::string zeros(100000, '0');
    const std::string spaces = repeated(" \t\r\n", 50000);
    const std::string halfway = halfwayBetweenSubnormals();
    const double smallest = std::numeric_limits<double>::denorm_min();
    // "1." and zeros, 1,024 and 1,025 bytes in all.
    const std::string one1024 = "1." + std::string(1022, '0');
    const std::string one1025 = one1024 + "0";
    struct Case {
        std::string element;
        std::optional<PlistValue> read;  // nothing: not read, for the reason
        const char* reason;
    };
    const Case cases[] = {
        {"<integer>" + zeros + "5</integer>", PlistValue(5), nullptr},
        {"<integer>" + spaces + "-" + zeros + "5" + spaces + "</integer>", PlistValue(-5), nullptr},
        {"<integer>0x" + zeros + "1F</integer>", PlistValue(31), nullptr},
        {"<integer>+" + zeros + "</integer>", PlistValue(0), nullptr},
        {"<real>" + one1024 + "</real>", PlistValue(1.0), nullptr},
        {"<real>" + one1025 + "</real>", PlistValue(1.0), nullptr},
        {"<real>1." + std::string(1100, '0') + "</real>", PlistValue(1.0), nullptr},
        {"<real>" + zeros + "1.5e-" + zeros + "2</real>", PlistValue(0.015), nullptr},
        {"<real>" + spaces + "-0." + zeros + "25e100001" + spaces + "</real>", PlistValue(-2.5), nullptr},
        {"<real>0." + std::string(1100, '0') + "1e1105</real>", PlistValue(1e4), nullptr},
        {"<real>12" + std::string(300, '0') + "e-300</real>", PlistValue(12.0), nullptr},
        {"<real>" + halfway + "</real>", PlistValue(2 * smallest), nullptr},
        {"<real>" + halfway + zeros + "</real>", PlistValue(2 * smallest), nullptr},
        {"<real>" + halfway + zeros + "1</real>", PlistValue(3 * smallest), nullptr},
        {"<real>1e-400</real>", PlistValue(0.0), nullptr},
        {"<real>.5</real>", PlistValue(0.5), nullptr},
        {"<real>5.E1</real>", PlistValue(50.0), nullptr},
        {"<real>" + spaces + "-inf" + spaces + "</real>", PlistValue(-HUGE_VAL), nullptr},
        {"<date>2024-02-29T12:34:56Z" + spaces + "</date>", PlistValue(PlistValue::Date{1709210096}), nullptr},
        {"<integer>1" + zeros + "</integer>", std::nullopt, "not an integer in range: \"100000"},
        {"<integer>000x5</integer>", std::nullopt, "not an integer in range"},
        {"<integer>5" + spaces + "5</integer>", std::nullopt, "not an integer in range"},
        {"<real>1" + zeros + ".5</real>", std::nullopt, "not a real number in range: \"100000"},
        {"<real>1e" + zeros + "400</real>", std::nullopt, "not a real number in range"},
        {"<real>1.5 5</real>", std::nullopt, "not a real number in range"},
        {"<real>.</real>", std::nullopt, "not a real number in range"},
        {"<real>1e</real>", std::nullopt, "not a real number in range"},
        {"<real>infinite</real>", std::nullopt, "not a real number in range"},
        {"<real>0x1p3</real>", std::nullopt, "not a real number in range"},
        {"<date>0" + zeros + "2024-02-29T12:34:56Z</date>", std::nullopt, "not a date"},
        {"<date>" + spaces + "2024-02-29T12:34:56Z</date>", std::nullopt, "a date after white space"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element.substr(0, 60));
        PlistValue value;
        std::string error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(wrap("<dict><key>a</key>" + c.element + "</dict>"), &value, &error, &salvage))
            << error;
        if (c.read) {
            EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{{"a", *c.read}}));
            EXPECT_EQ(salvage.droppedCount, 0u);
            continue;
        }
        EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{}));
        ASSERT_EQ(salvage.dropped.size(), 1u);
        EXPECT_NE(salvage.dropped[0].find(c.reason), std::string::npos) << salvage.dropped[0];
        EXPECT_LE(salvage.dropped[0].size(), 200u) << "the message shows the start of the text";
    }
}

using Dict = PlistValue::Dictionary;
using Array = PlistValue::Array;

// What a salvaging read makes of a document, and what a plain read does.
struct Readings {
    bool read = false;
    PlistValue value;
    std::string error;
    Plist::Salvage salvage;
    bool plainRead = false;
    std::string plainError;
};

Readings readBothWays(const std::string& bytes) {
    Readings r;
    r.read = Plist::parse(bytes, &r.value, &r.error, &r.salvage);
    PlistValue plain;
    r.plainRead = Plist::parse(bytes, &plain, &r.plainError);
    return r;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += "\n  " + line;
    }
    return out;
}

// Text that is not blank, or an element no property list has, between a container's
// entries or items (top or nested, between a key and its value too): a salvaging read skips
// that spot alone, with all the element holds, and counts it with its line, so that the
// store keeps the file aside as damaged; the key before it still pairs with the value after
// it. A plain read refuses the document.
TEST(PlistXml, ASalvagingReadSkipsStrayTextAndElementsBetweenEntriesAlone) {
    struct Case {
        const char* name;
        std::string body;  // inside <plist>, which starts on line 3
        PlistValue read;
        size_t spots;
        std::vector<std::string> named;  // in the lines that count them, in order
    };
    std::string manyBody = "<dict>";
    Dict manyRead;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i);
        manyBody += "\n<key>k" + n + "</key>" + (i % 2 == 0 ? "x" + n : "<foo" + n + "/>") + "<integer>" + n +
                    "</integer>";
        manyRead.emplace("k" + n, PlistValue(i));
    }
    manyBody += "\n</dict>";
    const Case cases[] = {
        {"one character typed before a key of the top dictionary",
         "<dict>\n\t<key>a</key>\n\t<integer>1</integer>\n\tx<key>b</key>\n\t<true/>\n</dict>",
         PlistValue(Dict{{"a", PlistValue(1)}, {"b", PlistValue(true)}}), 1,
         {"line 6: skipped the text \"x\" between the entries of a <dict>"}},
        {"text before the first key and after the last value",
         "<dict>junk<key>a</key><integer>1</integer>\nmore junk\n</dict>", PlistValue(Dict{{"a", PlistValue(1)}}), 2,
         {"line 3: skipped the text \"junk\" between the entries of a <dict>",
          "line 4: skipped the text \"more junk\" between the entries of a <dict>"}},
        {"an element where a key belongs", "<dict><key>a</key><integer>1</integer><foo/><key>b</key><true/></dict>",
         PlistValue(Dict{{"a", PlistValue(1)}, {"b", PlistValue(true)}}), 1,
         {"line 3: skipped <foo>, an element no property list has, between the entries of a <dict>"}},
        {"text in a nested dictionary",
         "<dict><key>n</key><dict><key>a</key><integer>1</integer>x<key>b</key><integer>2</integer></dict>"
         "<key>z</key><true/></dict>",
         PlistValue(Dict{{"n", PlistValue(Dict{{"a", PlistValue(1)}, {"b", PlistValue(2)}})}, {"z", PlistValue(true)}}),
         1, {"line 3: skipped the text \"x\" between the entries of a <dict>"}},
        {"text between the items of an array",
         "<dict><key>list</key><array><integer>1</integer>x<!-- y -->w <integer>2</integer>z </array></dict>",
         PlistValue(Dict{{"list", PlistValue(Array{PlistValue(1), PlistValue(2)})}}), 2,
         {"skipped the text \"xw\" between the items of an <array>",
          "skipped the text \"z\" between the items of an <array>"}},
        {"a value line typed twice",
         "<dict>\n<key>a</key>\n<integer>1</integer>\n<integer>1</integer>\n<key>b</key><true/></dict>",
         PlistValue(Dict{{"a", PlistValue(1)}, {"b", PlistValue(true)}}), 1,
         {"line 6: skipped <integer>, the value of the key \"a\" typed twice, between the entries of a <dict>"}},
        {"a value where a key belongs, before any entry (the first key line gone)",
         "<dict>\n<integer>1</integer>\n<key>b</key><true/></dict>", PlistValue(Dict{{"b", PlistValue(true)}}), 1,
         {"line 4: skipped <integer>, a value where a <key> belongs, between the entries of a <dict>"}},
        {"text and a value typed before the first entry, one spot",
         "<dict>\n\tnote <string>mine</string>\n<key>a</key><integer>1</integer><key>b</key><true/></dict>",
         PlistValue(Dict{{"a", PlistValue(1)}, {"b", PlistValue(true)}}), 1,
         {"line 4: skipped the text \"note\" and <string>, a value where a <key> belongs, between the entries"}},
        {"a container where a key belongs, with all it holds",
         "<dict><array><integer>7</integer><dict><key>x</key><true/></dict></array><key>a</key><integer>1</integer>"
         "<key>b</key><true/></dict>",
         PlistValue(Dict{{"a", PlistValue(1)}, {"b", PlistValue(true)}}), 1,
         {"skipped <array>, a value where a <key> belongs"}},
        {"<plist> where a key belongs", "<dict><plist/><key>b</key><true/></dict>",
         PlistValue(Dict{{"b", PlistValue(true)}}), 1,
         {"skipped <plist>, out of place, between the entries of a <dict>"}},
        {"<plist> between a key and its value", "<dict><key>a</key><plist/><integer>1</integer></dict>",
         PlistValue(Dict{{"a", PlistValue(1)}}), 1,
         {"skipped <plist>, out of place, between the key \"a\" and its value"}},
        // With no layout to say where a nested dictionary's lines stand, what stands out of
        // place in it puts the entry holding it in doubt, and it goes too.
        {"a value where a key belongs, nested",
         "<dict><key>n</key><dict><true/><key>a</key><integer>1</integer></dict><key>z</key><true/></dict>",
         PlistValue(Dict{{"z", PlistValue(true)}}), 2, {"skipped <true>, a value where a <key> belongs"}},
        {"elements beside the value of <plist>",
         "<foo/>\n<dict><key>a</key><integer>1</integer></dict><bar>x</bar>", PlistValue(Dict{{"a", PlistValue(1)}}),
         2,
         {"line 3: skipped <foo>, an element no property list has, beside the value of <plist>",
          "line 4: skipped <bar>, an element no property list has, beside the value of <plist>"}},
        {"text between a key and its value", "<dict><key>a</key>\n x \n<integer>1</integer></dict>",
         PlistValue(Dict{{"a", PlistValue(1)}}), 1,
         {"line 4: skipped the text \"x\" between the key \"a\" and its value"}},
        {"an element with children between a key and its value",
         "<dict><key>a</key><foo n=\"1\"><string>inner</string><bar><dict/></bar>text</foo>"
         "<integer>1</integer></dict>",
         PlistValue(Dict{{"a", PlistValue(1)}}), 1,
         {"skipped <foo>, an element no property list has, between the key \"a\" and its value"}},
        {"text in many pieces, around a comment", "<dict>a&amp;b\n\t\tc<!-- note -->d&#120;<key>a</key><true/></dict>",
         PlistValue(Dict{{"a", PlistValue(true)}}), 1, {"line 3: skipped the text \"a&b cdx\" between the entries"}},
        {"a long text", "<dict>" + std::string(100, 'x') + "<key>a</key><true/></dict>",
         PlistValue(Dict{{"a", PlistValue(true)}}), 1, {"skipped the text \"" + std::string(40, 'x') + "...\""}},
        {"many spots", manyBody, PlistValue(manyRead), 10,
         {"line 4: skipped the text \"x0\" between the key \"k0\" and its value",
          "line 5: skipped <foo1>, an element no property list has, between the key \"k1\" and its value"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Readings r = readBothWays(wrap(c.body));
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.value, c.read);
        EXPECT_EQ(r.salvage.droppedCount, c.spots) << joined(r.salvage.dropped);
        EXPECT_EQ(r.salvage.dropped.size(), std::min(c.spots, Plist::Salvage::kNamedDrops));
        for (size_t i = 0; i < c.named.size() && i < r.salvage.dropped.size(); ++i) {
            EXPECT_NE(r.salvage.dropped[i].find(c.named[i]), std::string::npos) << r.salvage.dropped[i];
        }
        EXPECT_FALSE(r.plainRead) << "a plain read refuses it";
    }
}

// Everything else that stands where it does not belong fails as before: the entry it lies
// in, or the whole document when it lies in no entry.
TEST(PlistXml, WhatIsNoStraySpotFailsItsEntryAsBefore) {
    const std::string game = "<key>name</key><string>Tama</string>";
    const PlistValue kept(Dict{{"name", PlistValue("Tama")}});
    struct Case {
        const char* name;
        std::string body;                // inside the top <dict>, before the game
        std::optional<PlistValue> read;  // nothing: refused whole
        const char* reason;
        size_t dropped;
    };
    const Case cases[] = {
        {"text inside a number", "<key>n</key><integer>1 x</integer>", kept, "not an integer", 1},
        {"text inside a boolean", "<key>n</key><true>x</true>", kept, "a boolean holds no text", 1},
        {"an element inside a text", "<key>n</key><string>a<foo/>b</string>", kept,
         "<string> cannot hold the element <foo>", 1},
        {"an element inside a key", "<key>n<foo/></key><true/>", kept, "<key> cannot hold the element <foo>", 1},
        // The spot lies inside the entry, and goes with it: the entry is counted once.
        {"a stray spot in an entry whose value fails", "<key>n</key>x<integer>x</integer>", kept, "not an integer", 1},
        {"a stray spot in an entry nested too deeply", "<key>n</key>" + hosttest::nestedXml(97, false, "x<foo/>"),
         kept, "nested too deeply", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Readings r = readBothWays(wrap("<dict>" + c.body + game + "</dict>"));
        EXPECT_FALSE(r.plainRead);
        if (!c.read) {
            EXPECT_FALSE(r.read);
            EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.value, *c.read);
        EXPECT_EQ(r.salvage.droppedCount, c.dropped) << joined(r.salvage.dropped);
        ASSERT_FALSE(r.salvage.dropped.empty());
        EXPECT_NE(r.salvage.dropped[0].find(c.reason), std::string::npos) << r.salvage.dropped[0];
    }
    // An element no property list has as the value of <plist> is no property list: a
    // salvaging read skips it, and finds no value.
    for (const bool salvaging : {false, true}) {
        PlistValue value("untouched");
        std::string error;
        Plist::Salvage salvage;
        EXPECT_FALSE(Plist::parse(wrap("<foo/>"), &value, &error, salvaging ? &salvage : nullptr));
        EXPECT_NE(error.find(salvaging ? "<plist> holds no value" : "unknown element <foo>"), std::string::npos)
            << error;
        EXPECT_EQ(value, PlistValue("untouched"));
    }
}

// A key whose value is gone (a value line deleted, a key line typed with no value, an
// element no property list has in the value's place, the text of a value without its tags)
// costs its entry, counted once with what stood in the value's place, at every level: the
// next <key> starts the next entry, and a dictionary that ends after it closes as usual.
// Where nothing stood in the value's place, the next entry's value may be the key's (its line
// moved down past the next key line): that entry is left out too, and counted. A plain read
// refuses the document.
TEST(PlistXml, AKeyWithoutAValueCostsItsEntryAndWithNothingInItsPlaceTheNext) {
    struct Case {
        const char* name;
        std::string entries;  // in a dictionary, before the key "z"
        Dict read;            // besides "z"
        const char* named;
        size_t nextLost = 0;  // the entry after it left out too
    };
    const Case cases[] = {
        {"a value line deleted", "<key>a</key>\n<key>b</key><integer>2</integer>", Dict{},
         "key \"a\": line 4: no value before the next <key>", 1},
        {"a key typed with no value, between entries",
         "<key>a</key><integer>1</integer>\n<key>orphan</key>\n<key>b</key><integer>2</integer>",
         Dict{{"a", PlistValue(1)}}, "key \"orphan\": line 5: no value before the next <key>", 1},
        {"a misspelt value", "<key>a</key>\n<integr>1</integr>\n<key>b</key><integer>2</integer>",
         Dict{{"b", PlistValue(2)}},
         "key \"a\": line 4: <integr>, an element no property list has, where its value belongs"},
        {"a value whose tag is in capitals", "<key>a</key><Integer>1</Integer><key>b</key><integer>2</integer>",
         Dict{{"b", PlistValue(2)}}, "<Integer>, an element no property list has, where its value belongs"},
        {"text and a misspelt value", "<key>a</key>x <strin>s</strin>y<key>b</key><integer>2</integer>",
         Dict{{"b", PlistValue(2)}}, "key \"a\": line 3: the text \"x\" and <strin>, an element no property list has"},
        {"a value's text without its tags", "<key>a</key>\n 1 \n<key>b</key><integer>2</integer>",
         Dict{{"b", PlistValue(2)}}, "key \"a\": line 4: the text \"1\" where its value belongs"},
        {"stray spots in the place of a value", "<key>a</key><foo/>x<bar/><key>b</key><integer>2</integer>",
         Dict{{"b", PlistValue(2)}}, "key \"a\": line 3: the text \"x\" and <bar>"},
        {"<plist> in the place of a value", "<key>a</key><plist/><key>b</key><integer>2</integer>",
         Dict{{"b", PlistValue(2)}}, "key \"a\": line 3: <plist>, out of place, where its value belongs"},
    };
    for (const Case& c : cases) {
        for (const bool nested : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (nested ? ", nested" : ""));
            // In the top dictionary, at its end too; or inside another, which keeps its other entries.
            const std::string dictionary = "<dict>" + c.entries + "<key>z</key><true/></dict>";
            const std::string atTheEnd = "<dict><key>z</key><true/>" + c.entries.substr(0, c.entries.rfind("<key>")) +
                                         "</dict>";
            for (const bool last : {false, true}) {
                const std::string& body = last ? atTheEnd : dictionary;
                Dict expected = c.read;
                expected.emplace("z", PlistValue(true));
                if (last) {
                    expected.erase("b");
                }
                const Readings r = readBothWays(wrap(nested ? "<dict><key>n</key>" + body + "<key>y</key><integer>9</integer></dict>"
                                                            : body));
                ASSERT_TRUE(r.read) << r.error;
                const PlistValue value(expected);
                // With no layout, what stands out of place in a nested dictionary costs its holder.
                EXPECT_EQ(r.value, nested ? PlistValue(Dict{{"y", PlistValue(9)}}) : value);
                const size_t count = 1 + (last ? 0 : c.nextLost) + (nested ? 1 : 0);
                EXPECT_EQ(r.salvage.droppedCount, count) << joined(r.salvage.dropped);
                ASSERT_EQ(r.salvage.dropped.size(), count);
                if (!last) {
                    EXPECT_NE(r.salvage.dropped[0].find(c.named), std::string::npos) << r.salvage.dropped[0];
                }
                EXPECT_FALSE(r.plainRead);
            }
        }
    }
}

// An entry is kept only with one key and one value. A value typed twice, the same, is one
// spot; a second value that is not the same (a key line deleted, a value typed below the old
// one, a value line swapped with the next key line) leaves the entry out, counted with the
// second value, which may be another entry's: no key is ever read with another's value, in
// the top dictionary or a nested one, laid out or on one line.
TEST(PlistXml, AnEntryIsKeptOnlyWithOneKeyAndOneValue) {
    struct Case {
        const char* name;
        std::string entries;  // before the key "z"
        Dict read;            // besides "z"
        size_t dropped;
    };
    const Case cases[] = {
        {"a value line typed twice", "<key>a</key>\n<integer>1</integer>\n<integer>1</integer>\n",
         Dict{{"a", PlistValue(1)}}, 1},
        {"a container typed twice", "<key>a</key>\n<array><true/></array>\n<array><true/></array>\n",
         Dict{{"a", PlistValue(Array{PlistValue(true)})}}, 1},
        {"a key line deleted",
         "<key>a</key>\n<integer>1</integer>\n<integer>2</integer>\n<key>c</key>\n<true/>\n",
         Dict{{"c", PlistValue(true)}}, 2},
        {"a value typed below the old one", "<key>a</key>\n<integer>1</integer>\n<integer>999</integer>\n", Dict{}, 2},
        {"a value line swapped with the next key line",
         "<key>a</key>\n<key>b</key>\n<integer>1</integer>\n<integer>2</integer>\n<key>c</key>\n<true/>\n",
         Dict{{"c", PlistValue(true)}}, 3},
        {"a value that cannot be read after the entry's own",
         "<key>a</key>\n<integer>1</integer>\n<integer>1x</integer>\n", Dict{}, 2},
    };
    for (const Case& c : cases) {
        for (const bool laidOut : {true, false}) {
            for (const bool nested : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (laidOut ? ", laid out" : ", on one line") +
                             (nested ? ", nested" : ""));
                std::string entries = c.entries + "<key>z</key>\n<true/>\n";
                const std::string body = nested ? "<dict>\n<key>n</key>\n<dict>\n" + entries +
                                                      "</dict>\n<key>y</key>\n<integer>9</integer>\n</dict>\n"
                                                : "<dict>\n" + entries + "</dict>\n";
                std::string bytes;
                for (size_t at = 0, depth = 0; at < body.size();) {
                    const size_t end = body.find('\n', at);
                    const std::string line = body.substr(at, end - at);
                    depth -= line.rfind("</dict>", 0) == 0 ? 1 : 0;
                    bytes += laidOut ? std::string(depth, '\t') + line + "\n" : line;
                    depth += line == "<dict>" ? 1 : 0;
                    at = end + 1;
                }
                Dict expected = c.read;
                expected.emplace("z", PlistValue(true));
                const Readings r = readBothWays(wrap(bytes));
                ASSERT_TRUE(r.read) << r.error;
                // In a nested dictionary, any of them leaves the entry holding it other than the
                // file's, even a value typed twice (a key line lost between two entries alike):
                // it goes whole, counted once. With no layout to say where the nested dictionary's
                // lines stand, what it left out may be entries of the saved state: they stay counted.
                const bool holderLeftOut = nested;
                EXPECT_EQ(r.value, holderLeftOut ? PlistValue(Dict{{"y", PlistValue(9)}})
                                   : nested      ? PlistValue(Dict{{"n", PlistValue(expected)}, {"y", PlistValue(9)}})
                                                 : PlistValue(expected));
                EXPECT_EQ(r.salvage.droppedCount, !holderLeftOut ? c.dropped
                                                  : laidOut || c.dropped == 1 ? 1  // a spot alone puts nothing in doubt
                                                                              : c.dropped + 1)
                    << joined(r.salvage.dropped);
                EXPECT_FALSE(r.plainRead);
            }
        }
    }
}

// At the end of a dictionary, a key without its value is named as such.
TEST(PlistXml, AKeyLastInItsDictionaryWithoutAValueIsNamed) {
    const Readings r = readBothWays(wrap("<dict><key>z</key><true/>\n<key>orphan</key>\n</dict>"));
    ASSERT_TRUE(r.read) << r.error;
    EXPECT_EQ(r.value, PlistValue(Dict{{"z", PlistValue(true)}}));
    ASSERT_EQ(r.salvage.dropped.size(), 1u);
    EXPECT_EQ(r.salvage.dropped[0], "key \"orphan\": line 5: no value before the end of the <dict>");
    EXPECT_FALSE(r.plainRead);
}

// Where the XML stops being well-formed in a document laid out as the game writes it, the
// lines say where each top-level entry begins: the entry the break lies in is left out,
// counted with the lines it held, and the read goes on at the next entry's line; a line that
// holds only an end tag between entries, or an entry that lacks only its end tags, costs
// nothing. Where no layout says where the entries are (on one line), every top-level entry
// complete before the break is kept and the rest left out, counted once with the line of the
// break and the line the rest starts on. Where only end tags are missing or mismatched after
// the last entry, nothing is lost. A plain read refuses every one.
TEST(PlistXml, WhereTheXmlBreaksTheEntryItBreaksIsLeftOut) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const std::string a = "\t<key>a</key>\n\t<integer>1</integer>\n";  // lines 4 and 5
    const std::string b = "\t<key>b</key>\n\t<true/>\n";                // lines 6 and 7 after a
    const std::string end = "</dict>\n</plist>\n";
    const PlistValue justA(Dict{{"a", PlistValue(1)}});
    const PlistValue both(Dict{{"a", PlistValue(1)}, {"b", PlistValue(true)}});
    const PlistValue withN(Dict{{"a", PlistValue(1)}, {"n", PlistValue(Dict{{"x", PlistValue(true)}})}});
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<PlistValue> read;  // nothing: refused whole, no entry complete before the break
        size_t dropped;
        std::string said;  // what the first thing left out, the rest, or what was read past says
    };
    const Case cases[] = {
        {"a </string> deleted", head + a + "\t<key>s</key>\n\t<string>x\n" + b + end, both, 1,
         "key \"s\": line 7: its lines end before its value does; lines 6 to 7 are left out"},
        {"one tag of a value misspelt", head + a + "\t<key>n</key>\n\t<integr>0</integer>\n" + b + end, both, 1,
         "key \"n\": line 7: malformed XML: mismatched tag; lines 6 to 7 are left out"},
        {"a </key> deleted", head + a + "\t<key>k\n\t<true/>\n" + b + end, both, 1,
         ": line 7: <key> cannot hold the element <true>"},
        {"an end tag misspelt between entries", head + a + "</dcit>\n" + b + end, both, 0,
         "line 6: an end tag alone on its line, outside every entry"},
        {"the break deep inside an entry",
         head + a + "\t<key>n</key>\n\t<dict>\n\t\t<key>m</key>\n\t\t<array>\n\t\t\t<integer>1</inteer>\n" + b + end,
         both, 1, "key \"n\": line 10: malformed XML: mismatched tag; lines 6 to 10 are left out"},
        {"the file cut short inside an entry", head + a + "\t<key>b</key>\n\t<tr", justA, 1,
         "key \"b\": line 7: malformed XML: unclosed token; lines 6 to 7 are left out"},
        {"the file cut short inside a tag between entries", head + a + "\t<ke", justA, 1,
         "line 6: the file ends inside <ke>, outside every entry; it is left out"},
        {"text after the document", head + a + b + end + "junk\n", both, 1,
         "line 10: skipped the text \"junk\", outside every entry; line 10 is left out"},
        // A document that holds nothing after the first: its lines hold no entry.
        {"a second document after the first", head + a + b + end + head + "</dict>\n</plist>\n", both, 0,
         "line 11: <plist> stands out of place among the lines around the entries"},
        {"the </plist> line deleted", head + a + b + "</dict>\n", both, 0,
         "line 9: malformed XML: no element found, which costs no entry"},
        {"the last </dict> line deleted", head + a + b + "</plist>\n", both, 0,
         "line 8: malformed XML: mismatched tag, which costs no entry"},
        {"both end tags gone", head + a + b, both, 0, "line 8: malformed XML: no element found, which costs no entry"},
        {"cut short inside the last end tag", head + a + b + "</dict>\n</pli", both, 0,
         "line 9: malformed XML: unclosed token, which costs no entry"},
        {"cut short at an entry's end", head + a, justA, 0, "malformed XML: no element found, which costs no entry"},
        {"a nested dictionary's end deleted, its entry last",
         head + a + "\t<key>n</key>\n\t<dict>\n\t\t<key>x</key>\n\t\t<true/>\n" + end, withN, 0,
         "line 9: the entry ends without the end tags of what it holds, where its lines end"},
        // The next entry's line comes where the end tag belongs: nothing is lost.
        {"a nested dictionary's end deleted, an entry after it",
         head + a + "\t<key>n</key>\n\t<dict>\n\t\t<key>x</key>\n\t\t<true/>\n" + b + end,
         PlistValue(Dict{{"a", PlistValue(1)}, {"n", PlistValue(Dict{{"x", PlistValue(true)}})}, {"b", PlistValue(true)}}),
         0, "line 9: the entry ends without the end tags of what it holds, where its lines end"},
        // Its line and the line of the dictionary's end show where the end tag lost belongs.
        {"a nested dictionary's end deleted, its entry last and on one line",
         head + a + "\t<key>n</key><dict><key>x</key><true/>\n" + end, withN, 0,
         "line 6: the entry ends without the end tags of what it holds, where its lines end"},
        // Each entry the edit does not touch is kept, and each one it costs is counted.
        {"an entry left out before the break",
         head + "\t<key>x</key>\n\t<integer>1x</integer>\n" + a + "\t<key>s</key>\n\t<string>x</strng>\n" + end, justA, 2,
         "key \"x\": line 5: not an integer in range: \"1x\""},
        {"an entry left out inside the entry under way",
         head + a + "\t<key>n</key>\n\t<dict>\n\t\t<key>x</key>\n\t\t<integer>1x</integer>\n\t\t<key>y</key>\n"
                    "\t\t<string>s</strng>\n" + end,
         justA, 1, "key \"n\": line 11: malformed XML: mismatched tag; lines 6 to 11 are left out"},
        // A byte that is not UTF-8 before the break moves no line.
        {"a byte that is not UTF-8 before the break",
         head + "\t<key>a</key>\n\t<string>\xFF\xFE</string>\n\t<key>s</key>\n\t<string>x</strng>\n" + b + end,
         PlistValue(Dict{{"a", PlistValue("\xEF\xBF\xBD\xEF\xBF\xBD")}, {"b", PlistValue(true)}}), 1,
         "key \"s\": line 7: malformed XML: mismatched tag; lines 6 to 7 are left out"},
        // A key line typed twice costs nothing; the entry a break then costs counts once.
        {"a key line typed twice, its value broken",
         head + a + "\t<key>n</key>\n\t<key>n</key>\n\t<integr>0</integer>\n" + b + end, both, 1,
         "key \"n\": line 8: malformed XML: mismatched tag; lines 7 to 8 are left out"},
        // Where no layout says which keys are entries, each key from the one in doubt on counts.
        {"a key typed twice, its value broken, on one line",
         head + "<key>a</key><integer>1</integer><key>n</key><key>n</key><integr>0</integer>" + b + end, justA, 3,
         "line 4: malformed XML: mismatched tag; nothing from line 4 on is read"},
        {"the first entry broken", head + "\t<key>a</key>\n\t<string>x\n" + b + end, PlistValue(Dict{{"b", PlistValue(true)}}),
         1, "lines 4 to 5 are left out"},
        {"no entry complete before the break, on one line",
         head + "<key>a</key><string>x<key>b</key><true/></dict>\n</plist>\n", std::nullopt, 0, ""},
        {"no XML at all", "this is no saved game\n", std::nullopt, 0, ""},
        {"an empty file", "", std::nullopt, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Readings r = readBothWays(c.bytes);
        EXPECT_FALSE(r.plainRead);
        if (!c.read) {
            EXPECT_FALSE(r.read);
            EXPECT_NE(r.error.find("malformed XML"), std::string::npos) << r.error;
            continue;
        }
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.value, *c.read);
        EXPECT_EQ(r.salvage.droppedCount, c.dropped) << joined(r.salvage.dropped);
        if (c.dropped == 0) {
            // Nothing lost is read past, and said.
            const std::vector<std::string>& past = r.salvage.readPast;
            EXPECT_TRUE(std::any_of(past.begin(), past.end(),
                                    [&](const std::string& note) { return note.find(c.said) != std::string::npos; }))
                << joined(past);
            continue;
        }
        const std::string said = !r.salvage.broken.empty() ? r.salvage.broken : r.salvage.dropped.at(0);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
}

// An entity declared nowhere, with a document type or without one: a plain read refuses the
// document, and a salvaging read leaves out the saved state's entry whose key or value holds
// it, however deep, or skips it as a spot between entries. Its text is never kept.
TEST(PlistXml, AnEntityDeclaredNowhereCostsTheEntryThatHoldsIt) {
    const std::string doctype =
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    struct Case {
        const char* name;
        std::string dict;  // the saved state's dictionary, around the game's entries
        PlistValue::Dictionary kept;  // beside the game's
        std::string said;
    };
    const Case cases[] = {
        {"in a string", "<key>aa</key><string>a&nbsp;b</string>", {}, "the entity &nbsp; is declared nowhere"},
        {"in a key", "<key>a&eacute;</key><true/>", {}, "the entity &eacute; is declared nowhere"},
        {"in a number", "<key>aa</key><integer>1&foo;</integer>", {}, "the entity &foo; is declared nowhere"},
        {"in a nested string",
         "<key>aa</key><dict><key>x</key><string>&AMP;</string><key>y</key><true/></dict>", {},
         "key \"aa\": its value is not whole: key \"x\": line "},
        {"between entries", "&nbsp;<key>aa</key><true/>", {{"aa", PlistValue(true)}},
         "skipped the text \"&nbsp;\" between the entries of a <dict>"},
    };
    for (const Case& c : cases) {
        for (const bool withDoctype : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withDoctype ? ", with a document type" : ""));
            const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + (withDoctype ? doctype : "") +
                                         "<plist version=\"1.0\"><dict>" + c.dict + kGameXml + "</dict></plist>";
            const Readings r = readBothWays(document);
            EXPECT_FALSE(r.plainRead);
            ASSERT_TRUE(r.read) << r.error;
            PlistValue::Dictionary expected = *kGame.asDictionary();
            expected.insert(c.kept.begin(), c.kept.end());
            EXPECT_EQ(r.value, PlistValue(expected));
            EXPECT_EQ(r.salvage.droppedCount, 1u) << joined(r.salvage.dropped);
            ASSERT_EQ(r.salvage.dropped.size(), 1u);
            EXPECT_NE(r.salvage.dropped[0].find(c.said), std::string::npos) << r.salvage.dropped[0];
        }
    }
    // Where the value of <plist> holds it, nothing is left to read.
    const Readings r = readBothWays("<plist><string>&foo;</string></plist>");
    EXPECT_FALSE(r.plainRead);
    EXPECT_FALSE(r.read);
    EXPECT_NE(r.error.find("the entity &foo; is declared nowhere"), std::string::npos) << r.error;
}

// The same in a save laid out line by line, read by its lines after an entry broken before
// it: the entry that holds the entity is left out, and one between entries is a spot; the
// references every document knows read as their characters.
TEST(PlistXml, AnEntityDeclaredNowhereInALaidOutSaveCostsWhatHoldsIt) {
    struct Case {
        const char* name;
        std::string lines;  // after the broken entry, before the game's
        PlistValue::Dictionary kept;
        size_t count;  // with the broken entry
    };
    const Case cases[] = {
        {"in a string", "\t<key>aa</key>\n\t<string>a&nbsp;b</string>\n", {}, 2},
        {"in a key", "\t<key>a&eacute;</key>\n\t<true/>\n", {}, 2},
        {"on a line of its own between entries", "\t<key>aa</key>\n\t<true/>\n\t&nbsp;\n",
         {{"aa", PlistValue(true)}}, 2},
        {"known to every document", "\t<key>a&amp;b</key>\n\t<string>&lt;&#x3C;&quot;&apos;&gt;</string>\n",
         {{"a&b", PlistValue("<<\"'>")}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string document =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
            "\t<key>broken</key>\n\t<integr>1</integer>\n" +
            c.lines + "\t<key>name</key>\n\t<string>Tama</string>\n\t<key>total_count</key>\n\t<integer>5000</integer>\n"
            "</dict>\n</plist>\n";
        const Readings r = readBothWays(document);
        ASSERT_TRUE(r.read) << r.error;
        PlistValue::Dictionary expected = *kGame.asDictionary();
        expected.insert(c.kept.begin(), c.kept.end());
        EXPECT_EQ(r.value, PlistValue(expected)) << joined(r.salvage.dropped);
        EXPECT_EQ(r.salvage.droppedCount, c.count) << joined(r.salvage.dropped);
    }
}

// What a hand edit leaves that loses nothing costs nothing, and is said: white space before
// the XML declaration, a dictionary without its <plist>, a key line typed twice.
TEST(PlistXml, WhatLosesNothingIsReadPast) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string game = "<plist version=\"1.0\">\n<dict>\n" + kGameXml + "\n</dict>\n</plist>\n";
    struct Case {
        const char* name;
        std::string bytes;
        PlistValue read;
        std::vector<std::string> readPast;
    };
    const Case cases[] = {
        {"a blank line before the declaration", "\n" + declaration + game, kGame,
         {"line 1: white space before the XML declaration"}},
        {"spaces and a byte-order mark before it", "\xEF\xBB\xBF  \r\n\t" + declaration + "\n" + game, kGame,
         {"line 1: white space before the XML declaration"}},
        {"the <plist> line deleted", declaration + "<dict>\n" + kGameXml + "\n</dict>\n</plist>\n", kGame,
         {"line 2: a <dict> with no <plist> around it",
          "line 5: malformed XML: not well-formed (invalid token), after the last entry, before nothing but end tags"}},
        {"no <plist> at all", "<dict>" + kGameXml + "</dict>", kGame, {"line 1: a <dict> with no <plist> around it"}},
        {"a key line typed twice",
         declaration + "<plist><dict>\n<key>name</key>\n<key>name</key>\n<string>Tama</string>\n"
                       "<key>total_count</key><integer>5000</integer></dict></plist>",
         kGame, {"line 4: the key \"name\" typed twice"}},
        {"a key line typed twice, nested",
         "<plist><dict><key>n</key><dict>\n<key>x</key>\n<key>x</key>\n<true/></dict></dict></plist>",
         PlistValue(Dict{{"n", PlistValue(Dict{{"x", PlistValue(true)}})}}), {"line 3: the key \"x\" typed twice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Readings r = readBothWays(c.bytes);
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.value, c.read);
        EXPECT_EQ(r.salvage.droppedCount, 0u) << joined(r.salvage.dropped);
        EXPECT_EQ(r.salvage.readPast, c.readPast);
        EXPECT_EQ(r.salvage.readPastCount, c.readPast.size());
        EXPECT_FALSE(r.plainRead);
    }
    // A key followed by another key stays a key without a value: it is left out, and so is
    // the other, whose value may be its own.
    const Readings other = readBothWays(
        wrap("<dict><key>name</key><key>Name</key><string>Tama</string><key>z</key><true/></dict>"));
    ASSERT_TRUE(other.read) << other.error;
    EXPECT_EQ(other.value, PlistValue(Dict{{"z", PlistValue(true)}}));
    EXPECT_EQ(other.salvage.droppedCount, 2u);
    EXPECT_TRUE(other.salvage.readPast.empty());
}

// The dictionary <plist> holds is the saved state: any other value typed beside it, before or
// after, is skipped with all it holds as one spot, and an entry typed outside it is one spot
// too. A plain read refuses them.
TEST(PlistXml, TheDictionaryIsTheSavedStateWhateverStandsBesideIt) {
    const std::string game = "<dict>\n" + kGameXml + "\n</dict>\n";
    struct Case {
        const char* name;
        std::string body;  // inside <plist>, which starts on line 3
        std::string named;
    };
    const Case cases[] = {
        {"a text before it", "\n<string>my cats</string>\n" + game,
         "line 4: skipped <string>, a value other than the dictionary, beside the value of <plist>"},
        {"an entry typed after it", game + "<key>tap_count</key><integer>99999</integer>\n",
         "line 6: skipped <key>, out of place, beside the value of <plist>"},
        {"a second dictionary after it", game + "<dict><key>name</key><string>Mike</string></dict>\n",
         "line 6: skipped <dict>, a value other than the dictionary, beside the value of <plist>"},
        {"an array before it", "<array><integer>1</integer></array>" + game, "skipped <array>, a value other than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Readings r = readBothWays(wrap(c.body));
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.value, kGame);
        EXPECT_EQ(r.salvage.droppedCount, 1u) << joined(r.salvage.dropped);
        ASSERT_EQ(r.salvage.dropped.size(), 1u);
        EXPECT_NE(r.salvage.dropped[0].find(c.named), std::string::npos) << r.salvage.dropped[0];
        EXPECT_FALSE(r.plainRead);
        EXPECT_NE(r.plainError.find("<plist> holds more than one value"), std::string::npos) << r.plainError;
    }
    // Without a dictionary, the first value is the value; one that cannot be read is a spot.
    const Readings values = readBothWays(wrap("<array><true/></array><string>x</string>"));
    ASSERT_TRUE(values.read) << values.error;
    EXPECT_EQ(values.value, PlistValue(Array{PlistValue(true)}));
    EXPECT_EQ(values.salvage.droppedCount, 1u);
    const Readings unreadable = readBothWays(wrap("\n<integer>1x</integer>\n" + game));
    ASSERT_TRUE(unreadable.read) << unreadable.error;
    EXPECT_EQ(unreadable.value, kGame);
    ASSERT_EQ(unreadable.salvage.dropped.size(), 1u);
    EXPECT_EQ(unreadable.salvage.dropped[0],
              "line 4: skipped <integer>, a value that cannot be read, beside the value of <plist>: line 4: not an "
              "integer in range: \"1x\"");
    EXPECT_FALSE(unreadable.plainRead);
}

// An item of an array that cannot be read, for whatever reason, costs the entry that holds
// the array: no item after it takes another's index. Text typed between items is a spot.
TEST(PlistXml, AnArrayItemThatCannotBeReadCostsTheEntryHoldingTheArray) {
    const PlistValue rest(Dict{{"z", PlistValue(true)}});
    struct Case {
        const char* name;
        std::string items;
        const char* named;
        size_t count;
    };
    // A key among the items may be an entry of the dictionary that the array's end moved past:
    // with no layout to tell, it is counted as one.
    const Case cases[] = {
        {"an item's tag misspelt", "<integer>10</integer><integr>20</integr><integer>30</integer>",
         "key \"list\": line 3: <array> holds <integr>, an element no property list has, among its items", 1},
        {"an item that is no number", "<integer>10</integer><integer>2x</integer><integer>30</integer>",
         "key \"list\": line 3: not an integer", 1},
        {"a key among the items", "<integer>10</integer><key>k</key><integer>30</integer>",
         "key \"list\": line 3: <array> holds <key>, out of place, among its items", 2},
        {"two keys among the items", "<integer>10</integer><key>k</key><dict><key>i</key><true/></dict><key>m</key>",
         "key \"list\": line 3: <array> holds <key>, out of place, among its items", 3},
        {"<plist> among the items", "<integer>10</integer><plist/><integer>30</integer>",
         "key \"list\": line 3: <array> holds <plist>, out of place", 1},
    };
    for (const Case& c : cases) {
        for (const bool nested : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (nested ? ", in an array in an array" : ""));
            const std::string array = "<array>" + c.items + "</array>";
            const Readings r = readBothWays(
                wrap("<dict><key>list</key>" + (nested ? "<array><true/>" + array + "</array>" : array) +
                     "<key>z</key><true/></dict>"));
            ASSERT_TRUE(r.read) << r.error;
            EXPECT_EQ(r.value, rest);
            EXPECT_EQ(r.salvage.droppedCount, c.count) << joined(r.salvage.dropped);
            ASSERT_EQ(r.salvage.dropped.size(), 1u);
            EXPECT_NE(r.salvage.dropped[0].find(c.named), std::string::npos) << r.salvage.dropped[0];
        }
    }
    const Readings text = readBothWays(wrap("<dict><key>list</key><array><integer>10</integer>x<integer>30</integer>"
                                            "</array></dict>"));
    ASSERT_TRUE(text.read) << text.error;
    EXPECT_EQ(text.value, PlistValue(Dict{{"list", PlistValue(Array{PlistValue(10), PlistValue(30)})}}));
    EXPECT_EQ(text.salvage.droppedCount, 1u);
}

// With no layout to say where a line stood, a value where no value belongs may be an item
// moved out of any array, and a key with no value may have lost its value to any array's
// items: each entry holding an array that may have lost or gained it is left out and counted,
// never kept one item short or long. An array written as one tag holds nothing that could
// have moved, and a value typed twice the same is that value's spot alone.
TEST(PlistXml, WithNoLayoutAValueOutOfPlaceLeavesOutEveryArrayItMayHaveLeftOrJoined) {
    const std::vector<std::string> store = {
        "<key>box</key>",   "<array>",          "<integer>1</integer>", "<integer>2</integer>", "</array>",
        "<key>coins</key>", "<integer>5</integer>", "<key>list</key>",  "<array>",          "<string>a</string>",
        "</array>",         "<key>name</key>",  "<string>Mike</string>", "<key>shop</key>", "<dict>",
        "<key>open</key>",  "<true/>",          "</dict>",              "<key>tags</key>",  "<array/>"};
    const auto lineOf = [&](const std::string& line) {
        return static_cast<size_t>(std::find(store.begin(), store.end(), line) - store.begin());
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>*)> edit;
        std::string after;  // what follows the saved state's </dict>
        std::set<std::string> kept;
        size_t count;
    };
    const auto move = [&](const std::string& line, const std::string& before) {
        return [=](std::vector<std::string>* lines) {
            lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(lineOf(line)));
            const auto at = before.empty() ? lines->end() : std::find(lines->begin(), lines->end(), before);
            lines->insert(at, line);
        };
    };
    const auto takeOut = [&](const std::string& line) {
        return [=](std::vector<std::string>* lines) {
            lines->erase(lines->begin() + static_cast<std::ptrdiff_t>(lineOf(line)));
        };
    };
    const Case cases[] = {
        {"an item moved above the first key", move("<integer>2</integer>", "<key>box</key>"), "",
         {"coins", "name", "shop", "tags"}, 3},
        {"an array's only item moved below another entry's value", move("<string>a</string>", "<key>shop</key>"), "",
         {"coins", "shop", "tags"}, 4},
        {"an item moved below the saved state's dictionary", takeOut("<integer>2</integer>"),
         "<integer>2</integer>\n", {"coins", "name", "shop", "tags"}, 3},
        {"an item moved past the saved state's end", takeOut("<integer>2</integer>"), "</plist>\n<integer>2</integer>",
         {"coins", "name", "shop", "tags"}, 3},
        {"a value moved in among an array's items", move("<integer>5</integer>", "<integer>2</integer>"), "",
         {"name", "shop", "tags"}, 3},
        {"a value typed twice the same",
         [](std::vector<std::string>* lines) { lines->insert(lines->begin() + 12, "<string>Mike</string>"); }, "",
         {"box", "coins", "list", "name", "shop", "tags"}, 1},
    };
    PlistValue whole;
    {
        std::string text;
        for (const std::string& line : store) {
            text += line + "\n";
        }
        whole = readWhole(wrap("\n<dict>\n" + text + "</dict>\n"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = store;
        c.edit(&lines);
        std::string text;
        for (const std::string& line : lines) {
            text += line.empty() ? "" : line + "\n";
        }
        std::string document = wrap("\n<dict>\n" + text + "</dict>\n");
        if (!c.after.empty()) {
            // Past the dictionary's end, before the root's, or past that.
            document.erase(document.size() - std::string("</plist>").size());
            document += c.after.starts_with("</plist>") ? c.after : c.after + "</plist>";
        }
        const Readings r = readBothWays(document);
        ASSERT_TRUE(r.read) << r.error;
        Dict expected;
        for (const std::string& key : c.kept) {
            expected.emplace(key, whole.asDictionary()->at(key));
        }
        EXPECT_EQ(r.value, PlistValue(expected)) << document;
        EXPECT_EQ(r.salvage.droppedCount, c.count) << joined(r.salvage.dropped) << "\n" << r.salvage.broken;
    }
    // A key with no value in a dictionary; each body stands inside <plist>.
    const struct {
        const char* name;
        std::string body;
        Dict kept;
        size_t count;
    } keysWithoutValue[] = {
        // In an array's item, the rest sound: that value may stand among the items of any other
        // array.
        {"in an array's item, the rest sound",
         "\n<dict>\n<key>cats</key>\n<array>\n<dict>\n<key>when</key>\n</dict>\n</array>\n<key>list</key>\n<array>\n"
         "<integer>7</integer>\n<integer>8</integer>\n</array>\n<key>name</key>\n<string>Mike</string>\n</dict>\n",
         Dict{{"name", PlistValue("Mike")}}, 2},
        // A value right after the end of the dictionary whose last key has none is that key's (the
        // end moved up above it, or it down past the end): no array's item.
        {"a value right after its dictionary's end",
         "\n<dict>\n<key>box</key>\n<array>\n<integer>1</integer>\n</array>\n<key>m</key>\n</dict>\n"
         "<integer>9</integer>\n",
         Dict{{"box", PlistValue(Array{PlistValue(1)})}}, 1},
        // Not in an array's item: what follows the item's end may as well be the next item, and
        // every array the value may have joined goes with the entry holding that item.
        {"a value right after an item's end",
         "\n<dict>\n<key>box</key>\n<array>\n<integer>1</integer>\n</array>\n<key>items</key>\n<array>\n"
         "<dict>\n<key>n</key>\n</dict>\n<string>x</string>\n</array>\n<key>gold</key>\n<integer>5</integer>\n"
         "</dict>\n",
         Dict{{"gold", PlistValue(5)}}, 2},
        // The next item right after it, and an array that item's value may have joined.
        {"the next item right after an item's end",
         "\n<dict>\n<key>two</key>\n<array>\n<integer>5</integer>\n<integer>6</integer>\n<integer>1</integer>\n"
         "</array>\n<key>ds</key>\n<array>\n<dict>\n<key>p</key>\n</dict>\n<dict>\n<key>q</key>\n"
         "<integer>2</integer>\n</dict>\n</array>\n<key>b</key>\n<integer>2</integer>\n</dict>\n",
         Dict{{"b", PlistValue(2)}}, 2},
    };
    for (const auto& c : keysWithoutValue) {
        SCOPED_TRACE(c.name);
        const Readings r = readBothWays(wrap(c.body));
        ASSERT_TRUE(r.read) << r.error;
        EXPECT_EQ(r.value, PlistValue(c.kept));
        EXPECT_EQ(r.salvage.droppedCount, c.count) << joined(r.salvage.dropped);
    }
}

// The spellings of leaves other readers refuse are refused too, each failing its entry as
// any bad leaf does: base64 whose last group lacks its '=' padding, a date after white
// space, a hexadecimal integer after a sign or white space. Their neighbours that other
// readers take still read.
TEST(PlistXml, LeafSpellingsOtherReadersRefuseAreRefused) {
    constexpr const char* kDate = "2024-02-29T12:34:56Z";
    const PlistValue date(PlistValue::Date{1709210096});
    const PlistValue a(PlistValue::Bytes{'A'});
    const PlistValue ab(PlistValue::Bytes{'A', 'B'});
    struct Case {
        std::string element;
        std::optional<PlistValue> read;  // nothing: the entry is left out, for the reason
        const char* reason;
    };
    const Case cases[] = {
        {"<integer>0x10</integer>", PlistValue(16), nullptr},
        {"<integer>0X1f</integer>", PlistValue(31), nullptr},
        {"<integer>0x10 \r\n</integer>", PlistValue(16), nullptr},
        {"<integer><!-- n -->0x10</integer>", PlistValue(16), nullptr},
        {"<integer>&#48;x10</integer>", PlistValue(16), nullptr},
        {"<integer>0x000010</integer>", PlistValue(16), nullptr},
        {"<integer> \t16\n</integer>", PlistValue(16), nullptr},
        {"<integer>+16</integer>", PlistValue(16), nullptr},
        {"<integer>-16</integer>", PlistValue(-16), nullptr},
        {"<integer>-0x10</integer>", std::nullopt, "a hexadecimal integer after a sign or white space: \"-0x10\""},
        {"<integer>+0x10</integer>", std::nullopt, "a hexadecimal integer after a sign or white space"},
        {"<integer> 0x10</integer>", std::nullopt, "a hexadecimal integer after a sign or white space: \"0x10\""},
        {"<integer>\n0X10</integer>", std::nullopt, "a hexadecimal integer after a sign or white space"},
        {"<integer>&#32;0x10</integer>", std::nullopt, "a hexadecimal integer after a sign or white space"},
        {"<integer>0x-10</integer>", std::nullopt, "not an integer in range"},
        {"<integer>00x10</integer>", std::nullopt, "not an integer in range"},
        {"<integer>0x</integer>", std::nullopt, "not an integer in range"},
        {std::string("<date>") + kDate + "</date>", date, nullptr},
        {std::string("<date>") + kDate + " \n\t</date>", date, nullptr},
        {std::string("<date><!-- d -->") + kDate + "</date>", date, nullptr},
        {std::string("<date> ") + kDate + "</date>", std::nullopt,
         "a date after white space: \"2024-02-29T12:34:56Z\""},
        {std::string("<date>\r\n") + kDate + "</date>", std::nullopt, "a date after white space"},
        {std::string("<date>&#9;") + kDate + "</date>", std::nullopt, "a date after white space"},
        {std::string("<date><![CDATA[ ]]>") + kDate + "</date>", std::nullopt, "a date after white space"},
        {"<data>QQ==</data>", a, nullptr},
        {"<data> Q Q\n=\t= </data>", a, nullptr},
        {"<data>QUI=</data>", ab, nullptr},
        {"<data>QUI==</data>", ab, nullptr},
        {"<data>QUJD</data>", PlistValue(PlistValue::Bytes{'A', 'B', 'C'}), nullptr},
        {"<data>QUJD=</data>", PlistValue(PlistValue::Bytes{'A', 'B', 'C'}), nullptr},
        {"<data></data>", PlistValue(PlistValue::Bytes{}), nullptr},
        {"<data>QQ</data>", std::nullopt, "base64 data whose last group lacks its '=' padding"},
        {"<data>QQ=</data>", std::nullopt, "base64 data whose last group lacks its '=' padding"},
        {"<data>QUI</data>", std::nullopt, "base64 data whose last group lacks its '=' padding"},
        {"<data>QUJDQQ\n</data>", std::nullopt, "base64 data whose last group lacks its '=' padding"},
        {"<data>Q</data>", std::nullopt, "data that is not base64"},
        {"<data>QQ===</data>", std::nullopt, "data that is not base64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const Readings r = readBothWays(wrap("<dict><key>a</key>" + c.element + kGameXml + "</dict>"));
        ASSERT_TRUE(r.read) << r.error;
        if (c.read) {
            PlistValue::Dictionary expected = *kGame.asDictionary();
            expected.emplace("a", *c.read);
            EXPECT_EQ(r.value, PlistValue(expected));
            EXPECT_EQ(r.salvage.droppedCount, 0u) << joined(r.salvage.dropped);
            EXPECT_TRUE(r.plainRead) << r.plainError;
            continue;
        }
        EXPECT_EQ(r.value, kGame);
        ASSERT_EQ(r.salvage.dropped.size(), 1u);
        EXPECT_EQ(r.salvage.dropped[0].rfind("key \"a\": line ", 0), 0u) << r.salvage.dropped[0];
        EXPECT_NE(r.salvage.dropped[0].find(c.reason), std::string::npos) << r.salvage.dropped[0];
        EXPECT_FALSE(r.plainRead);
    }
}

// A message shows the start of a long text (a key, a number's or a date's text, text
// skipped) cut where no character is cut in two, so that each log line is UTF-8 throughout.
TEST(PlistXml, MessagesCutLongTextsBetweenCharacters) {
    // A character of each length whose bytes lie across the 40th byte, and one after it.
    for (const std::string character : {"\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80"}) {
        for (size_t before : {37, 38, 39}) {
            const std::string text = std::string(before, '1') + character + "11111";
            SCOPED_TRACE(testing::Message() << before << " bytes, then " << testing::PrintToString(character));
            const bool across = before + character.size() > 40;
            const std::string shown = text.substr(0, across ? before : 40) + "...";
            const std::string entries = "<key>" + text + "</key><integer>x</integer><key>b</key><integer>" + text +
                                        "</integer><key>c</key><real>" + text + "</real><key>d</key><date>" + text +
                                        "</date><key>e</key>" + text + "<true/><key>f</key><dict/><key>f</key><true/>";
            const Readings r = readBothWays(wrap("<dict>" + entries + "</dict>"));
            ASSERT_TRUE(r.read) << r.error;
            const std::vector<std::string> expected = {
                "key \"" + shown + "\": line 3: not an integer in range: \"x\"",
                "key \"b\": line 3: not an integer in range: \"" + shown + "\"",
                "key \"c\": line 3: not a real number in range: \"" + shown + "\"",
                "key \"d\": line 3: not a date of the form YYYY-MM-DDTHH:MM:SSZ: \"" + shown + "\"",
                "line 3: skipped the text \"" + shown + "\" between the key \"e\" and its value",
                "key \"f\": a key the dictionary holds already",
            };
            ASSERT_EQ(r.salvage.dropped.size(), expected.size()) << joined(r.salvage.dropped);
            for (size_t i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(r.salvage.dropped[i], expected[i]);
                EXPECT_TRUE(Plist::readsBackAsItIs(r.salvage.dropped[i])) << r.salvage.dropped[i];
            }
        }
    }
    // Short texts are shown whole; the cut leaves a text of 40 bytes whole.
    EXPECT_EQ(host::plist::shownText(std::string(40, 'x')), std::string(40, 'x'));
    EXPECT_EQ(host::plist::shownText(std::string(38, 'x') + "\xC3\xA9"), std::string(38, 'x') + "\xC3\xA9");
    EXPECT_EQ(host::plist::shownText("ab", true), "ab...");
    // A key is shown the same way in what the binary form leaves out.
    std::vector<std::uint16_t> key(39, 'k');
    key.push_back(0x3042);
    kumo::test::BinaryPlistWriter w;
    const std::string binary =
        w.finish(w.dictionary({{w.utf16(key), w.boolean(false)}, {w.utf16(key), w.boolean(true)}}));
    Plist::Salvage salvage;
    PlistValue value;
    ASSERT_TRUE(Plist::parse(binary, &value, nullptr, &salvage));
    ASSERT_EQ(salvage.dropped.size(), 1u);
    EXPECT_EQ(salvage.dropped[0].rfind("key \"" + std::string(39, 'k') + "...\": ", 0), 0u) << salvage.dropped[0];
}

// Elements open at once are counted up to 10,000, <plist> too: a document that opens as
// many is read (what lies too deep is left out), one more is refused whole.
TEST(PlistXml, TenThousandElementsOpenAtOnceAreReadAndOneMoreIsRefused) {
    for (const size_t open : {size_t{10'000}, size_t{10'001}}) {
        SCOPED_TRACE(open);
        const size_t arrays = open - 2;  // within <plist> and <dict>
        const std::string bytes = "<plist><dict><key>deep</key>" + repeated("<array>", arrays) +
                                  repeated("</array>", arrays) + kGameXml + "</dict></plist>";
        const Readings r = readBothWays(bytes);
        EXPECT_FALSE(r.plainRead);
        if (open == 10'000) {
            ASSERT_TRUE(r.read) << r.error;
            EXPECT_EQ(r.value, kGame);
            ASSERT_EQ(r.salvage.dropped.size(), 1u);
            EXPECT_NE(r.salvage.dropped[0].find("key \"deep\": line 1: nested too deeply"), std::string::npos)
                << r.salvage.dropped[0];
        } else {
            EXPECT_FALSE(r.read);
            EXPECT_NE(r.error.find("elements nested more than 10000 deep"), std::string::npos) << r.error;
        }
    }
}

}  // namespace
