/*
 * Exercises the XML reader and writer of Plist against fixed texts, malformed input and each
 * other. wrap() puts a body inside a plist element, parsed() turns text into a value, and
 * roundTrip() writes a value and feeds the text back to parsed(), so it tests both directions at
 * once. Refusals are checked by a part of the error message, and a refused parse must leave the
 * caller's value as it was. The last test goes through files in a scratch directory.
 */
#include "kumo/platform/host/Plist.h"

#include "PlistValuePrinter.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using host::Plist;
using host::PlistValue;
using hosttest::ScratchDirectory;

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// Uses EXPECT_TRUE because ASSERT_TRUE needs a function that returns void. A failed parse is
// therefore recorded and the caller goes on with whatever value holds.
PlistValue parsed(const std::string& text) {
    PlistValue value;
    std::string error;
    EXPECT_TRUE(Plist::parse(text, &value, &error)) << error << "\n" << text;
    return value;
}

PlistValue roundTrip(const PlistValue& value) {
    std::string text;
    std::string error;
    EXPECT_TRUE(Plist::write(value, &text, &error)) << error;
    return parsed(text);
}

TEST(Plist, ReadsEveryKindOfValue) {
    // Integers may have spaces around them and may be hexadecimal, while spaces inside a string
    // are part of it. Base64 may be broken over lines.
    const PlistValue v = parsed(wrap(R"(
<dict>
  <key>name</key><string>  Tama &amp; &lt;Mike&gt; </string>
  <key>count</key><integer> -42 </integer>
  <key>hex</key><integer>0x1F</integer>
  <key>rate</key><real>0.05</real>
  <key>on</key><true/>
  <key>off</key><false/>
  <key>when</key><date>2024-02-29T12:34:56Z</date>
  <key>bytes</key><data>
    AAEC
    /w==
  </data>
  <key>list</key><array><integer>1</integer><string/><dict/></array>
  <!-- a comment -->
</dict>)"));
    const PlistValue::Dictionary& d = *v.asDictionary();
    EXPECT_EQ(*d.at("name").asString(), "  Tama & <Mike> ");
    EXPECT_EQ(*d.at("count").asInteger(), -42);
    EXPECT_EQ(*d.at("hex").asInteger(), 31);
    EXPECT_DOUBLE_EQ(*d.at("rate").asReal(), 0.05);
    EXPECT_TRUE(*d.at("on").asBoolean());
    EXPECT_FALSE(*d.at("off").asBoolean());
    // 2024-02-29 is day 19782 after the epoch, and 12:34:56 is 45296 seconds: 19782 * 86400 +
    // 45296 = 1709210096.
    EXPECT_EQ(d.at("when").asDate()->secondsSinceEpoch, 1709210096);
    // AAEC decodes to 0, 1, 2, and /w== to the single byte 255.
    EXPECT_EQ(*d.at("bytes").asData(), (PlistValue::Bytes{0, 1, 2, 255}));
    const PlistValue::Array& list = *d.at("list").asArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(*list[1].asString(), "");
    EXPECT_TRUE(list[2].asDictionary()->empty());
}

TEST(Plist, KeepsStringsAndKeysOfWhiteSpaceOnly) {
    const PlistValue v = parsed(wrap("<dict><key> </key><string>\t \r\n</string><key>e</key><string></string>"
                                     "<key>\f</key><string>\v </string></dict>"));
    // An XML reader turns a literal \r\n into \n, so the \r is gone here; the rest, even a key of
    // one space, must stay as it is.
    EXPECT_EQ(v, PlistValue(PlistValue::Dictionary{
                     {" ", PlistValue("\t \n")}, {"e", PlistValue("")}, {"\f", PlistValue("\v ")}}));
}

TEST(Plist, ReadsATopLevelArrayAndABareValue) {
    EXPECT_EQ(parsed(wrap("<array><true/></array>")), PlistValue(PlistValue::Array{PlistValue(true)}));
    // The plist element and the XML declaration may both be missing.
    EXPECT_EQ(parsed("<string>alone</string>"), PlistValue("alone"));
}

TEST(Plist, RoundTripsEveryKindOfValue) {
    PlistValue::Dictionary inner{{"z", PlistValue(1)}, {"", PlistValue("empty key")}};
    // Values that are easily lost on the way. Since a reader turns a literal \r\n into \n, the
    // writer must put \r in another form for it to come back. \x01, \v and \f are characters XML
    // 1.0 does not allow. 0.1, 5e-324 and the largest double need enough digits to read back
    // exactly, and Date{-86400} is one day before the epoch.
    const PlistValue value(PlistValue::Dictionary{
        {"string", PlistValue("tab\there\nline\r\nend & <b> \"q\" 'a' 日本語 \x01")},
        {"spaces", PlistValue("   ")},
        {"vertical tab", PlistValue("\v")},
        {"form feed and spaces", PlistValue(" \f\t\v ")},
        {"\v\f", PlistValue("a key of white space only")},
        {"int-min", PlistValue(std::numeric_limits<long long>::min())},
        {"int-max", PlistValue(std::numeric_limits<long long>::max())},
        {"real", PlistValue(0.1)},
        {"tiny", PlistValue(5e-324)},
        {"big", PlistValue(1.7976931348623157e308)},
        {"negative-zero", PlistValue(-0.0)},
        {"inf", PlistValue(HUGE_VAL)},
        {"-inf", PlistValue(-HUGE_VAL)},
        {"bool", PlistValue(false)},
        {"date", PlistValue(PlistValue::Date{-86400})},
        {"data", PlistValue(PlistValue::Bytes{0, 0xFF, 0x10, 0x80, 0x7F})},
        {"empty-data", PlistValue(PlistValue::Bytes{})},
        {"array", PlistValue(PlistValue::Array{PlistValue(inner), PlistValue(PlistValue::Array{}), PlistValue(3)})},
        {"key <&>", PlistValue(true)},
    });
    const PlistValue back = roundTrip(value);
    EXPECT_EQ(back, value);
    // Repeats the comparison entry by entry so that a failure names its key.
    for (const auto& [key, item] : *value.asDictionary()) {
        EXPECT_EQ(back.asDictionary()->at(key), item) << key;
    }
    // -0.0 == 0.0, so the comparisons above cannot see a lost sign.
    EXPECT_TRUE(std::signbit(*back.asDictionary()->at("negative-zero").asReal()));
}

TEST(Plist, NotANumberSurvivesARoundTrip) {
    // NaN is unequal to itself, so comparing the two values would fail even after a perfect round
    // trip.
    const PlistValue back = roundTrip(PlistValue(std::nan("")));
    ASSERT_NE(back.asReal(), nullptr);
    EXPECT_TRUE(std::isnan(*back.asReal()));
}

TEST(Plist, WritesTheUsualLayout) {
    std::string text;
    ASSERT_TRUE(Plist::write(PlistValue(PlistValue::Dictionary{{"a", PlistValue(PlistValue::Array{PlistValue(1)})}}),
                             &text));
    // The top value is not indented under plist; each container inside it adds one tab.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "\t<key>a</key>\n"
              "\t<array>\n"
              "\t\t<integer>1</integer>\n"
              "\t</array>\n"
              "</dict>\n"
              "</plist>\n");
}

// Builds the text directly, so it can go deeper than write() would allow.
std::string nested(int depth, const std::string& leaf) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<array>";
    text += leaf;
    for (int i = 0; i < depth; ++i) text += "</array>";
    return text;
}

TEST(Plist, NestingUpToTheLimitWorks) {
    PlistValue value("leaf");
    // Puts exactly kMaxDepth arrays around the leaf, the deepest value that writing and reading
    // must both accept. One more array makes write() refuse it.
    for (int i = 0; i < Plist::kMaxDepth; ++i) {
        value = PlistValue(PlistValue::Array{value});
    }
    EXPECT_EQ(roundTrip(value), value);

    std::string text;
    std::string error;
    EXPECT_FALSE(Plist::write(PlistValue(PlistValue::Array{value}), &text, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

TEST(Plist, RefusesMalformedInput) {
    struct Case {
        const char* name;
        std::string text;
        const char* errorPart;
    };
    // The string with a NUL byte needs its length, 35, or it would end at that byte. The truncated
    // case keeps 50 characters: the XML declaration and its line break take 39, so the cut falls
    // inside the plist start tag. 9223372036854775808 and -9223372036854775809 lie one step
    // outside a 64-bit long long. In AAAAB four characters make three bytes and the fifth brings
    // only six bits, too few for another.
    const Case cases[] = {
        {"empty input", "", "malformed XML"},
        {"not XML", "hello", "malformed XML"},
        {"unclosed element", wrap("<dict><key>a</key><string>b</dict>"), "malformed XML"},
        {"truncated", wrap("<array><string>b</string>").substr(0, 50), "malformed XML"},
        {"binary plist", std::string("bplist00\xd1\x01\x02", 11), "binary property list"},
        {"NUL byte", std::string("<plist><string>a\0b</string></plist>", 35), "NUL"},
        {"empty plist", wrap(""), "holds no value"},
        {"two top values", wrap("<true/><false/>"), "more than one value"},
        {"key missing in dict", wrap("<dict><string>x</string></dict>"), "where a <key> belongs"},
        {"key without value", wrap("<dict><key>a</key></dict>"), "without a value"},
        {"element inside string", wrap("<string>a<b/>c</string>"), "cannot hold the element"},
        {"element inside key", wrap("<dict><key><i/></key><true/></dict>"), "cannot hold the element"},
        {"text inside array", wrap("<array>junk<true/></array>"), "text outside a value"},
        {"unknown element", wrap("<float>1</float>"), "unknown element"},
        {"key outside dict", wrap("<array><key>a</key></array>"), "unknown element"},
        {"empty integer", wrap("<integer/>"), "not an integer"},
        {"integer with letters", wrap("<integer>12abc</integer>"), "not an integer"},
        {"integer too large", wrap("<integer>9223372036854775808</integer>"), "not an integer"},
        {"integer far too large", wrap("<integer>99999999999999999999999999999</integer>"), "not an integer"},
        {"integer too small", wrap("<integer>-9223372036854775809</integer>"), "not an integer"},
        {"integer double sign", wrap("<integer>--1</integer>"), "not an integer"},
        {"real too large", wrap("<real>1e400</real>"), "not a real"},
        {"real with letters", wrap("<real>1.5x</real>"), "not a real"},
        {"empty real", wrap("<real></real>"), "not a real"},
        {"text in a boolean", wrap("<true>yes</true>"), "holds no text"},
        {"date without zone", wrap("<date>2024-01-01T00:00:00</date>"), "not a date"},
        {"date of February 30", wrap("<date>2023-02-30T00:00:00Z</date>"), "not a date"},
        {"date hour 24", wrap("<date>2023-01-01T24:00:00Z</date>"), "not a date"},
        {"bad base64", wrap("<data>AB$C</data>"), "not base64"},
        {"lone base64 character", wrap("<data>AAAAB</data>"), "not base64"},
        {"base64 after padding", wrap("<data>AA==AA</data>"), "not base64"},
        {"too deep", wrap(nested(Plist::kMaxDepth + 1, "<true/>")), ""},
        {"far too deep", wrap(nested(100000, "")), "malformed XML"},
    };
    for (const Case& c : cases) {
        // A recognisable value, so that the last check shows whether a refused parse wrote to it.
        PlistValue value("untouched");
        std::string error;
        EXPECT_FALSE(Plist::parse(c.text, &value, &error)) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(value, PlistValue("untouched")) << c.name;
    }
}

TEST(Plist, AcceptsTinyRealsAndSpecialSpellings) {
    struct Case {
        const char* text;
        double expected;
    };
    // A real too small for a double becomes 0, while 1e400, too large for one, is refused in the
    // test of malformed input. Infinity may start with a small or a capital letter and carry a
    // sign.
    const Case cases[] = {
        {"1e-400", 0.0}, {"+2.5", 2.5}, {"-infinity", -HUGE_VAL}, {"+Infinity", HUGE_VAL}, {" 3 ", 3.0},
    };
    for (const Case& c : cases) {
        const PlistValue v = parsed(wrap(std::string("<real>") + c.text + "</real>"));
        ASSERT_NE(v.asReal(), nullptr) << c.text;
        EXPECT_EQ(*v.asReal(), c.expected) << c.text;
    }
}

TEST(Plist, DuplicateKeysKeepTheLastValue) {
    // A reader that kept the first entry would give 1 here.
    const PlistValue v = parsed(wrap("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"));
    EXPECT_EQ(v, PlistValue(PlistValue::Dictionary{{"a", PlistValue(2)}}));
}

TEST(Plist, WriteRefusesDatesTheFormatCannotHold) {
    std::string text;
    std::string error;
    // 400000000000 seconds after 1970 falls in about the year 14645, too long for the four-digit
    // year of the date format.
    EXPECT_FALSE(Plist::write(PlistValue(PlistValue::Date{400000000000LL}), &text, &error));
    EXPECT_NE(error.find("date"), std::string::npos);
}

TEST(Plist, FilesRoundTripAndMissingOrBinaryFilesFail) {
    ScratchDirectory dir;
    const PlistValue value(PlistValue::Dictionary{{"k", PlistValue("v")}});
    std::string error;
    ASSERT_TRUE(Plist::writeFile(dir / "a.plist", value, &error)) << error;
    PlistValue back;
    ASSERT_TRUE(Plist::readFile(dir / "a.plist", &back, &error)) << error;
    EXPECT_EQ(back, value);

    EXPECT_FALSE(Plist::readFile(dir / "missing.plist", &back, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    // The length is given because the text contains NUL bytes.
    hosttest::writeText(dir / "b.plist", std::string("bplist00\0\0\0", 11));
    EXPECT_FALSE(Plist::readFile(dir / "b.plist", &back, &error));
    EXPECT_NE(error.find("binary property list"), std::string::npos) << error;
    // The message must name the file as well as the reason, since parse() is given only the text
    // and cannot add the path.
    EXPECT_NE(error.find("b.plist"), std::string::npos) << error;

    // writeFile() does not create missing folders on the way to the file.
    EXPECT_FALSE(Plist::writeFile(dir / "no/such/dir/c.plist", value, &error));
}

}  // namespace
