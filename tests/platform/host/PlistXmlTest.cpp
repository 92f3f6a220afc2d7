// How the XML form reads a document: as a strict XML reader does, references, line ends and
// white space included; what is no property list is refused whole; numbers however long.

#include "kumo/platform/host/Plist.h"

#include "PlistValuePrinter.h"
#include "support/CostlySaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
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
// reference to no character (which once cut a text short unseen), an entity no one
// declared (a document with an outside DTD would have it skipped silently), a bare '&', a
// control character, "]]>" in text.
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
            expectRefused(document, name == "&foo;" || name == "&AMP;" ? "the entity " + name + " is declared nowhere"
                                                                       : "malformed XML");
        }
    }
    // Without a document type, an unknown entity is the parser's own fault.
    expectRefused("<plist><string>&foo;</string></plist>", "malformed XML: undefined entity");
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
        {"a root that is not <plist>", "<dict>" + kGameXml + "</dict>", "the root element is <dict>, not <plist>"},
        {"two roots", game + game, "malformed XML: junk after document element"},
        {"text after the root", game + "junk", "malformed XML"},
        {"<plist> without a value", "<plist><!-- nothing --></plist>", "<plist> holds no value"},
        {"<plist> with two values", "<plist><true/><dict/></plist>", "<plist> holds more than one value"},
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
        {"<date>" + spaces + "2024-02-29T12:34:56Z" + spaces + "</date>", PlistValue(PlistValue::Date{1709210096}),
         nullptr},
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

}  // namespace
