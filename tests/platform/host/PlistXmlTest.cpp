// How the XML form reads its texts: references, white space, numbers.

#include "kumo/platform/host/Plist.h"
#include "kumo/platform/host/PlistXmlPrepass.h"

#include "PlistValuePrinter.h"
#include "support/CostlySaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::Plist;
using host::PlistValue;
using kumo::test::repeated;

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// More nodes than a read keeps values, all of them comments: a dictionary that holds them
// is read through the pass that rewrites the document.
const std::string kManyComments = repeated("<!---->", 260000);

// The dictionary of `entries`, read as it is and through the rewriting pass; both reads must
// agree and keep everything.
PlistValue readBothWays(const std::string& entries) {
    PlistValue plain;
    PlistValue rewritten;
    std::string error;
    Plist::Salvage salvage;
    EXPECT_TRUE(Plist::parse(wrap("<dict>" + entries + "</dict>"), &plain, &error, &salvage)) << error;
    EXPECT_EQ(salvage.droppedCount, 0u);
    EXPECT_TRUE(Plist::parse(wrap("<dict>" + kManyComments + entries + "</dict>"), &rewritten, &error, &salvage))
        << error;
    EXPECT_EQ(salvage.droppedCount, 0u);
    EXPECT_EQ(rewritten, plain) << "the rewriting pass reads as the plain one";
    return plain;
}

// The XML parser no longer reads references, this reader does: each '&' reads as the
// parser read it (line ends still read as one line feed, CDATA holds no references), down
// to its oddities (the digits of a reference are those after the last '#' before its ';'),
// but for a fault: after a reference, the parser read an '&' that starts none as a stale
// byte of the text ("&amp;&foo;" was "&afoo;").
TEST(PlistXml, AmpersandsReadAsTheParserReadThem) {
    struct Case {
        const char* text;
        std::string read;
    };
    const Case cases[] = {
        {"a&amp;b", "a&b"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"a & b", "a & b"},
        {"&foo;", "&foo;"},
        {"&amp", "&amp"},
        {"&AMP;", "&AMP;"},
        {"&ltx;", "&ltx;"},
        {"&#65", "&#65"},
        {"&#0065;", "A"},
        {"&#0000000000000000000065;", "A"},
        {"&#x0041;&#x4a;&#x4A;", "AJJ"},
        {"&#X41;", "&#X41;"},
        {"&#1a;", "&#1a;"},
        {"&# 65;", "&# 65;"},
        {"&#65;&#66", "A&#66"},
        {"&#12&#32;", " "},
        {"&#12 &#32;x", " x"},
        {"&#abc#65;", "A"},
        {"&#x12&#x41;", "A"},
        {"&#x4#x41;", "A"},
        {"&#x12#41;", "&#x12#41;"},
        {"&#12x41;", "&#12x41;"},
        {"&#38;amp;", "&amp;"},
        {"&#13;&#9;&#x3042;&#x1F600;", "\r\t\xE3\x81\x82\xF0\x9F\x98\x80"},
        {"&#x10FFFF;&#55295;&#57344;", "\xF4\x8F\xBF\xBF\xED\x9F\xBF\xEE\x80\x80"},
        {"<![CDATA[&amp;&#0;]]>&amp;", "&amp;&#0;&"},
        {"a\r\nb\rc&#13;<![CDATA[\r\nd]]>", "a\nb\nc\r\nd"},
        {"&amp;&foo;&lt;&bar;", "&&foo;<&bar;"},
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
    const PlistValue read = readBothWays(entries);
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

// A reference to U+0000 once ended the text there unseen, and the cut text was saved over
// the file; a surrogate or a code point past U+10FFFF (however its digits overflow) read
// as a few U+FFFD or as nothing. Each fails its value now: a salvaging read leaves the
// entry out and counts it, wherever the reference lies, and keeps the rest.
TEST(PlistXml, AReferenceToNoCharacterFailsItsValue) {
    const std::string kGame = "<key>name</key><string>Tama</string>";
    const PlistValue game(PlistValue::Dictionary{{"name", PlistValue("Tama")}});
    std::vector<std::pair<std::string, std::string>> cases;  // the entry, the reference it holds
    for (const char* reference : {"&#0;", "&#x0;", "&#000;", "&#;", "&#x;", "&#xD800;", "&#57343;", "&#x110000;",
                                  "&#1114112;", "&#99999999999999999999;", "&#x100000041;"}) {
        cases.emplace_back(std::string("<key>aa</key><string>left") + reference + "right</string>", reference);
        cases.emplace_back(std::string("<key>le") + reference + "ft</key><true/>", reference);
    }
    for (const char* entry :
         {"<key>aa</key><integer>1&#0;</integer>", "<key>aa</key><real>1.5&#0;</real>",
          "<key>aa</key><date>2024-02-29T12:34:56Z&#0;</date>", "<key>aa</key><data>AAAA&#0;</data>",
          "<key>aa</key><true>&#0;</true>", "<key>aa</key><array>&#0;<true/></array>",
          "<key>aa</key><dict>&#0;</dict>"}) {
        cases.emplace_back(entry, "&#0;");
    }
    for (const auto& [entry, reference] : cases) {
        SCOPED_TRACE(entry);
        const std::string bytes = wrap("<dict>" + entry + kGame + "</dict>");
        PlistValue value("untouched");
        std::string error;
        EXPECT_FALSE(Plist::parse(bytes, &value, &error));
        EXPECT_NE(error.find("the character reference \"" + reference + "\" stands for no character"),
                  std::string::npos)
            << error;
        EXPECT_EQ(value, PlistValue("untouched"));

        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(bytes, &value, &error, &salvage)) << error;
        EXPECT_EQ(value, game);
        EXPECT_EQ(salvage.droppedCount, 1u);
    }
    // CDATA holds no references.
    EXPECT_EQ(readBothWays("<key>a</key><string><![CDATA[left&#0;right]]></string>"),
              PlistValue(PlistValue::Dictionary{{"a", PlistValue("left&#0;right")}}));
}

// The parser drops text made of white space alone: a <string> or <key> of it reads as it
// did when each of its characters was spelled as a reference (line ends as XML reads them),
// while only its first is, so that the document grows by a few bytes at most.
TEST(PlistXml, BlankTextsReadAsTheyDidAndTheDocumentBarelyGrows) {
    struct Case {
        const char* text;
        const char* read;
    };
    const Case cases[] = {
        {" ", " "},       {"\t", "\t"},     {"\r", "\n"},           {"\r\n", "\n"},         {"\n", "\n"},
        {"\v", "\v"},     {"\f", "\f"},     {"\n\r", "\n\n"},       {"\n\r\n", "\n\n"},     {"\r\n\r", "\n\n"},
        {"\r\r\n\n", "\n\n\n"},             {" \t\r\n\v\f\n\r\r ", " \t\n\v\f\n\n\n "},
    };
    std::string entries;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string n = std::to_string(i);
        entries += "<key>s" + n + "</key><string>" + cases[i].text + "</string><key>k" + n + "</key><dict><key>" +
                   cases[i].text + "</key><true/></dict>";
    }
    const PlistValue read = readBothWays(entries);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(testing::PrintToString(std::string(cases[i].text)));
        const std::string n = std::to_string(i);
        EXPECT_EQ(read.asDictionary()->at("s" + n), PlistValue(cases[i].read));
        EXPECT_EQ(read.asDictionary()->at("k" + n),
                  PlistValue(PlistValue::Dictionary{{cases[i].read, PlistValue(true)}}));
    }

    // Long blank texts, read as they are and through the rewriting pass: the rewritten
    // document holds no more than a few bytes more for each element.
    const std::string blank = repeated(" \t\n", 300);
    const size_t pairs = 1000;
    const std::string body =
        repeated("<key>k</key><string>" + blank + "</string><key>" + blank + "</key><true/>", pairs);
    for (const std::string& document :
         {wrap("<dict>" + body + "</dict>"), wrap("<dict>" + kManyComments + body + "</dict>")}) {
        host::PlistXmlPrepass prepass(document, nullptr);
        ASSERT_TRUE(prepass.run(nullptr));
        EXPECT_LE(prepass.text().size(), document.size() + 4 * 4 * pairs);
    }
}

// A number or a date is read from its text without the white space around it, and only a
// bounded length of it is copied: leading zeros in any number still read, a longer text is
// no number in range.
TEST(PlistXml, NumbersAndDatesReadFromTheirTrimmedText) {
    const std::string zeros(100000, '0');
    const std::string spaces = repeated(" \t\r\n", 50000);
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
        {"<real>" + zeros + "1.5e-" + zeros + "2</real>", PlistValue(0.015), nullptr},
        {"<real>" + spaces + "-inf" + spaces + "</real>", PlistValue(-HUGE_VAL), nullptr},
        {"<date>" + spaces + "2024-02-29T12:34:56Z" + spaces + "</date>", PlistValue(PlistValue::Date{1709210096}),
         nullptr},
        {"<integer>1" + zeros + "</integer>", std::nullopt, "not an integer in range: \"100000"},
        {"<integer>000x5</integer>", std::nullopt, "not an integer in range"},
        {"<integer>5" + spaces + "5</integer>", std::nullopt, "not an integer in range"},
        {"<real>1." + zeros + "</real>", std::nullopt, "not a real number in range: \"1.000"},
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
            continue;
        }
        EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{}));
        ASSERT_EQ(salvage.dropped.size(), 1u);
        EXPECT_NE(salvage.dropped[0].find(c.reason), std::string::npos) << salvage.dropped[0];
        EXPECT_LE(salvage.dropped[0].size(), 200u) << "the message shows the start of the text";
    }
}

}  // namespace
