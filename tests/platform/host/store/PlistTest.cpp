/*
 * Checks that property lists survive being read and written in the XML and the binary form, and
 * that bad input is refused with a reason. XML bodies mostly go through wrap() and parsed();
 * roundTrip() writes a value as XML and reads it back. Binary input is mostly built with a
 * BinaryPlistWriter, whose calls return references for later objects to use, until finish() turns
 * the chosen top object into bytes. A Plist::Salvage handed to the parser asks for the readable
 * entries and a report of the rest. Many failure cases start from the value "untouched", because a
 * refused read must leave the caller's value as it was.
 */
#include "kumo/platform/host/store/Plist.h"

#include "platform/host/ChildProcess.h"
#include "PlistSamples.h"
#include "PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"
#include "support/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace {

using host::Plist;
using host::PlistValue;
using hosttest::ScratchDirectory;

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// A refused text is reported with EXPECT, as ASSERT cannot be used in a function that returns a
// value. The test therefore goes on after a failure, with whatever the value then holds.
PlistValue parsed(const std::string& text) {
    PlistValue value;
    std::string error;
    EXPECT_TRUE(Plist::parse(text, &value, &error)) << error << "\n" << text;
    return value;
}

// Covers the XML form only. Tests of the binary form call writeBinary() and parse() themselves.
PlistValue roundTrip(const PlistValue& value) {
    std::string text;
    std::string error;
    EXPECT_TRUE(Plist::write(value, &text, &error)) << error;
    return parsed(text);
}

TEST(Plist, ReadsEveryKindOfValue) {
    // The string keeps its outer spaces while the integer is read without them, and the base64
    // text may be broken over indented lines. The comment between the entries must not count as
    // text outside a value.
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
    // The reference points into v, so v has to stay alive for all the checks below.
    const PlistValue::Dictionary& d = *v.asDictionary();
    EXPECT_EQ(*d.at("name").asString(), "  Tama & <Mike> ");
    EXPECT_EQ(*d.at("count").asInteger(), -42);
    EXPECT_EQ(*d.at("hex").asInteger(), 31);
    EXPECT_DOUBLE_EQ(*d.at("rate").asReal(), 0.05);
    EXPECT_TRUE(*d.at("on").asBoolean());
    EXPECT_FALSE(*d.at("off").asBoolean());
    // 2024-02-29 begins at 1709164800, and 12:34:56 adds 45296 seconds. A leap day checks that the
    // calendar arithmetic knows February 29.
    EXPECT_EQ(d.at("when").asDate()->secondsSinceEpoch, 1709210096);
    // AAEC decodes to 0, 1, 2 and /w== to the single byte 255; the line break and indentation
    // between the two groups are skipped.
    EXPECT_EQ(*d.at("bytes").asData(), (PlistValue::Bytes{0, 1, 2, 255}));
    const PlistValue::Array& list = *d.at("list").asArray();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(*list[1].asString(), "");
    EXPECT_TRUE(list[2].asDictionary()->empty());
}

TEST(Plist, KeepsStringsAndKeysOfWhiteSpaceOnly) {
    // An XML parser turns a raw CR LF pair and a lone CR into one LF before the reader sees the
    // text. So "\t \r\n" comes back as "\t \n" and "\r \r" as "\n \n". White space inside a string
    // or key is content, unlike that between elements.
    const PlistValue v = parsed(wrap("<dict><key> </key><string>\t \r\n</string><key>e</key><string></string>"
                                     "<key>\n</key><string>\r \r</string></dict>"));
    EXPECT_EQ(v, PlistValue(PlistValue::Dictionary{
                     {" ", PlistValue("\t \n")}, {"e", PlistValue("")}, {"\n", PlistValue("\n \n")}}));
}

// A value outside <plist> is no property list: a document whose root is another element is
// refused, whatever it holds.
TEST(Plist, ReadsATopLevelArrayAndRefusesABareValue) {
    EXPECT_EQ(parsed(wrap("<array><true/></array>")), PlistValue(PlistValue::Array{PlistValue(true)}));
    PlistValue value("untouched");
    std::string error;
    // Salvage is passed on purpose: a wrong root element fails the document even when a partial
    // read would be accepted.
    Plist::Salvage salvage;
    EXPECT_FALSE(Plist::parse("<string>alone</string>", &value, &error, &salvage));
    EXPECT_NE(error.find("the root element is <string>, not <plist>"), std::string::npos) << error;
    EXPECT_EQ(value, PlistValue("untouched"));
}

TEST(Plist, RoundTripsEveryKindOfValue) {
    PlistValue::Dictionary inner{{"z", PlistValue(1)}, {"", PlistValue("empty key")}};
    // The text with "\r\n" reads back unchanged only if the writer escapes the carriage return,
    // since a raw one would be turned into a line feed by the parser. The reals include the
    // smallest positive double (5e-324) and the largest finite one, so too few digits on writing
    // would show up as a changed value.
    const PlistValue value(PlistValue::Dictionary{
        {"string", PlistValue("tab\there\nline\r\nend & <b> \"q\" 'a' 日本語 \x7f")},
        {"spaces", PlistValue("   ")},
        {"\t\n", PlistValue("a key of white space only")},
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
    // Compares entry by entry as well, so that a failure names the key at fault instead of
    // printing two whole dictionaries.
    for (const auto& [key, item] : *value.asDictionary()) {
        EXPECT_EQ(back.asDictionary()->at(key), item) << key;
    }
    // -0.0 == 0.0 holds for doubles, so the comparisons above cannot tell whether the sign was
    // lost; signbit can.
    EXPECT_TRUE(std::signbit(*back.asDictionary()->at("negative-zero").asReal()));
}

TEST(Plist, NotANumberSurvivesARoundTrip) {
    // NaN is unequal to itself, so this value cannot go into the large round trip above and is
    // tested with isnan instead.
    const PlistValue back = roundTrip(PlistValue(std::nan("")));
    ASSERT_NE(back.asReal(), nullptr);
    EXPECT_TRUE(std::isnan(*back.asReal()));
}

TEST(Plist, WritesTheUsualLayout) {
    std::string text;
    // Compared byte for byte: <dict> is not indented under <plist>, nesting inside it adds one tab
    // a level, and the file ends with a line feed.
    ASSERT_TRUE(Plist::write(PlistValue(PlistValue::Dictionary{{"a", PlistValue(PlistValue::Array{PlistValue(1)})}}),
                             &text));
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

// Gives the XML of a leaf inside that many arrays: nested(2, "<true/>") is
// <array><array><true/></array></array>. An empty leaf leaves the innermost array empty.
std::string nested(int depth, const std::string& leaf) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<array>";
    text += leaf;
    for (int i = 0; i < depth; ++i) text += "</array>";
    return text;
}

TEST(Plist, NestingUpToTheLimitWorks) {
    PlistValue value("leaf");
    // Wraps the text in exactly kMaxDepth arrays. The limit counts containers and not the leaf, so
    // this value still fits.
    for (int i = 0; i < Plist::kMaxDepth; ++i) {
        value = PlistValue(PlistValue::Array{value});
    }
    EXPECT_EQ(roundTrip(value), value);

    std::string text;
    std::string error;
    // One more array around the same value is one container too many, and the writer has to refuse
    // it with a reason.
    EXPECT_FALSE(Plist::write(PlistValue(PlistValue::Array{value}), &text, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

TEST(Plist, RefusesMalformedInput) {
    struct Case {
        const char* name;
        std::string text;
        const char* errorPart;
    };
    // Texts with a NUL byte are given with their length, since a plain literal would end at the
    // NUL. "truncated" cuts at byte 50, inside the opening <plist> tag, as the declaration and its
    // line break take 39 bytes. The integers too large and too small lie one past the range of a
    // 64-bit integer. In "lone base64 character" the fifth character carries only 6 bits, not
    // enough for a byte. "too deep" has an empty errorPart, which find() matches in any message,
    // so that case asks only for a refusal.
    const Case cases[] = {
        {"empty input", "", "malformed XML"},
        {"not XML", "hello", "malformed XML"},
        {"unclosed element", wrap("<dict><key>a</key><string>b</dict>"), "malformed XML"},
        {"truncated", wrap("<array><string>b</string>").substr(0, 50), "malformed XML"},
        {"binary plist", std::string("bplist00\xd1\x01\x02", 11), "binary property list"},
        {"NUL byte", std::string("<plist><string>a\0b</string></plist>", 35), "malformed XML"},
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
        {"far too deep", wrap(nested(100000, "")), "nested too deeply"},
    };
    for (const Case& c : cases) {
        // A new value for each case, so that a case which wrongly changes it cannot hide behind or
        // spoil the next one.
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
    // A real too small for a double is accepted and becomes 0, whereas 1e400 is refused in the
    // malformed cases above. Infinity is accepted with a sign and in either capitalisation, and
    // white space around a number is ignored.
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
    // A repeated key is no error in a plain read: the second value, 2, replaces the 1 read first.
    const PlistValue v = parsed(wrap("<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>"));
    EXPECT_EQ(v, PlistValue(PlistValue::Dictionary{{"a", PlistValue(2)}}));
}

TEST(Plist, WriteRefusesDatesTheFormatCannotHold) {
    std::string text;
    std::string error;
    // 400000000000 seconds after 1970 is about 12,675 years, which lands past the year 9999 and so
    // needs more than the four year digits of the date format.
    EXPECT_FALSE(Plist::write(PlistValue(PlistValue::Date{400000000000LL}), &text, &error));
    EXPECT_NE(error.find("date"), std::string::npos);
}

TEST(Plist, FilesRoundTripAndMissingOrDamagedBinaryFilesFail) {
    ScratchDirectory dir;
    const PlistValue value(PlistValue::Dictionary{{"k", PlistValue("v")}});
    std::string error;
    ASSERT_TRUE(Plist::writeFile(dir / "a.plist", value, &error)) << error;
    PlistValue back;
    ASSERT_TRUE(Plist::readFile(dir / "a.plist", &back, &error)) << error;
    EXPECT_EQ(back, value);

    EXPECT_FALSE(Plist::readFile(dir / "missing.plist", &back, &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    // Starts like a binary property list but has only 3 bytes after the 8 of the header. The
    // explicit length keeps the NUL bytes in the string.
    hosttest::writeText(dir / "b.plist", std::string("bplist00\0\0\0", 11));
    EXPECT_FALSE(Plist::readFile(dir / "b.plist", &back, &error));
    EXPECT_NE(error.find("binary property list"), std::string::npos) << error;
    // readFile() has to name the file in its error, since the reason alone would not tell a user
    // which file is damaged.
    EXPECT_NE(error.find("b.plist"), std::string::npos) << error;

    // The parent directories do not exist, and writeFile() reports that as a failure instead of
    // creating them.
    EXPECT_FALSE(Plist::writeFile(dir / "no/such/dir/c.plist", value, &error));
}

// The binary form, as a phone writes it: every kind of value, shared objects, wide
// references and sizes past 14.
TEST(Plist, ReadsTheBinaryForm) {
    kumo::test::BinaryPlistWriter w;
    using Ref = kumo::test::BinaryPlistWriter::Ref;
    // A length of 300 fits neither the four size bits of an object's marker byte nor a one-byte
    // count, so the reader has to take the size from a two-byte integer after the marker.
    const std::string longText(300, 'x');
    // The integers 200, 60000 and 4000000000 need one, two and four bytes unsigned; reading these
    // widths as signed would make all three negative. "wide negative" is 16 bytes long with a high
    // half of all ones, which is the sign extension of -7 and so still fits in 64 bits.
    std::vector<std::pair<Ref, Ref>> entries = {
        {w.ascii("yes"), w.boolean(true)},
        {w.ascii("no"), w.boolean(false)},
        {w.ascii("byte"), w.integer(200)},
        {w.ascii("short"), w.integer(60000)},
        {w.ascii("word"), w.integer(4000000000LL)},
        {w.ascii("negative"), w.integer(-5)},
        {w.ascii("max"), w.integer(std::numeric_limits<std::int64_t>::max())},
        {w.ascii("wide negative"), w.integer128(~0ULL, static_cast<std::uint64_t>(-7))},
        {w.ascii("real"), w.real(2.5)},
        {w.ascii("float"), w.real32(0.25f)},
        {w.ascii("date"), w.date(86400.75)},
        {w.ascii("data"), w.data(std::string("\0\1\2", 3))},
        {w.ascii("long"), w.ascii(longText)},
        {w.ascii("latin"), w.ascii("caf\xe9")},
        {w.utf16({0x306D, 0x3053}), w.utf16({0x306D, 0x3053, 0xD83D, 0xDC31})},
        {w.ascii("list"), w.array({w.integer(1), w.ascii("two")})},
    };
    // One text object is referred to by two entries, and both must get its value.
    const Ref shared = w.ascii("shared");
    entries.push_back({w.ascii("a"), shared});
    entries.push_back({w.ascii("b"), shared});
    const Ref top = w.dictionary(entries);
    // The same objects are laid out twice, the second time with 8-byte offsets and 2-byte
    // references, and must read alike. The reader has to take both widths from the file and not
    // assume them.
    for (const auto& [offsets, refs] : {std::pair{0, 0}, std::pair{8, 2}}) {
        PlistValue value;
        std::string error;
        ASSERT_TRUE(Plist::parse(w.finish(top, offsets, refs), &value, &error)) << error;
        const PlistValue::Dictionary& d = *value.asDictionary();
        EXPECT_EQ(d.at("yes"), PlistValue(true));
        EXPECT_EQ(d.at("no"), PlistValue(false));
        EXPECT_EQ(d.at("byte"), PlistValue(200));
        EXPECT_EQ(d.at("short"), PlistValue(60000));
        EXPECT_EQ(d.at("word"), PlistValue(4000000000LL));
        EXPECT_EQ(d.at("negative"), PlistValue(-5));
        EXPECT_EQ(d.at("max"), PlistValue(std::numeric_limits<long long>::max()));
        EXPECT_EQ(d.at("wide negative"), PlistValue(-7));
        EXPECT_EQ(d.at("real"), PlistValue(2.5));
        EXPECT_EQ(d.at("float"), PlistValue(0.25));
        // Binary dates count from 2001-01-01 UTC, which is 978307200 seconds after 1970. The
        // stored 86400.75 therefore reads as 978307200 + 86400, with the fraction of a second
        // dropped.
        EXPECT_EQ(d.at("date"), PlistValue(PlistValue::Date{978307200 + 86400}));
        EXPECT_EQ(d.at("data"), PlistValue(PlistValue::Bytes{0, 1, 2}));
        EXPECT_EQ(d.at("long"), PlistValue(longText));
        // The single byte E9 is é in Latin-1 and becomes the two bytes C3 A9 in UTF-8.
        EXPECT_EQ(d.at("latin"), PlistValue("caf\xc3\xa9"));
        // The UTF-16 units D83D DC31 are a surrogate pair: 0x10000 + (0x3D << 10) + 0x31 is
        // U+1F431, or F0 9F 90 B1 in UTF-8. Converting each unit alone would give two invalid
        // sequences.
        EXPECT_EQ(d.at("ねこ"), PlistValue("ねこ\xf0\x9f\x90\xb1"));
        EXPECT_EQ(d.at("list"), PlistValue(PlistValue::Array{PlistValue(1), PlistValue("two")}));
        EXPECT_EQ(d.at("a"), PlistValue("shared"));
        EXPECT_EQ(d.at("b"), PlistValue("shared"));
        // What was read writes out as XML and reads back the same.
        EXPECT_EQ(roundTrip(value), value);
    }
}

// A damaged binary file fails with a reason; it never reads outside its bytes, loops or
// grows without bound.
TEST(Plist, RefusesDamagedBinaryForms) {
    using Writer = kumo::test::BinaryPlistWriter;
    struct Case {
        const char* name;
        std::string bytes;
        const char* errorPart;
    };
    // Runs the given function on a new writer and finishes the file with the reference it returns
    // as the top object. References are plain object numbers counted from 0, which lets a case
    // name an object that is not there.
    auto one = [](auto make) {
        Writer w;
        return w.finish(make(w));
    };
    std::string goodFile = one([](Writer& w) { return w.array({w.integer(1)}); });
    // Changes one byte counted from the end of the good file, where 1 is the last byte. The file
    // ends in a 32-byte trailer: byte 26 from the end is the offset width and 25 the reference
    // width. The top object and the position of the offset table are 8-byte big-endian numbers
    // whose lowest bytes are at 9 and 1.
    auto withTrailerByte = [&](std::size_t fromEnd, char byte) {
        std::string bytes = goodFile;
        bytes[bytes.size() - fromEnd] = byte;
        return bytes;
    };
    // An array that holds itself, and one of 2^40 items in a short file.
    std::string selfHolding = one([](Writer& w) { return w.array({0}); });
    // AF is an array whose count follows as an integer, 13 says that integer has 8 bytes, and 00
    // 00 01 00 00 00 00 00 is 2^40. The reader has to compare the count with the bytes left before
    // it reserves room for the items.
    std::string hugeArray = one([](Writer& w) { return w.raw(std::string("\xAF\x13\x00\x00\x01\x00\x00\x00\x00\x00", 10)); });
    // Each level holds the next twice: 2^60 values from a few hundred bytes.
    std::string doubling = one([](Writer& w) {
        Writer::Ref inner = w.integer(1);
        for (int i = 0; i < 60; ++i) {
            // Both items refer to the same object, so each round adds one small object but doubles
            // the number of values a full read would make.
            inner = w.array({inner, inner});
        }
        return inner;
    });
    std::string deep = one([](Writer& w) {
        Writer::Ref inner = w.integer(1);
        // Four arrays past the limit. Each holds the one made before it, so the last one made is
        // the outermost and becomes the top.
        for (int i = 0; i < Plist::kMaxDepth + 4; ++i) {
            inner = w.array({inner});
        }
        return inner;
    });
    // array({0}) is the first object of its file, number 0, and so holds itself; array({5}) names
    // an object that does not exist. The raw text 5F 10 FF claims 255 characters and has none, and
    // the marker 15 claims an integer of 2^5 = 32 bytes. integer128(0, 1 << 63) is 2^63, one more
    // than the largest signed 64-bit integer. The date 1e12 lies over 31,000 years after 2001.
    const Case cases[] = {
        {"too short", std::string("bplist00\xd1\x01\x02", 11), "too short"},
        {"other version", "bplist01" + goodFile.substr(8), "version"},
        {"cut", goodFile.substr(0, goodFile.size() - 1), "binary property list"},
        {"reference width 0", withTrailerByte(25, 0), "impossible width"},
        {"offset width 9", withTrailerByte(26, 9), "impossible width"},
        {"top past the objects", withTrailerByte(9, 7), "top object"},
        {"table past the end", withTrailerByte(1, 120), "offset table"},
        {"offset past the objects", one([](Writer& w) { return w.array({5}); }), "reference to object 5"},
        {"holds itself", selfHolding, "holds itself"},
        {"huge array", hugeArray, "run past"},
        {"doubling", doubling, "too often"},
        {"too deep", deep, "nested too deeply"},
        {"text past the end", one([](Writer& w) { return w.raw("\x5F\x10\xff"); }), "run"},
        {"null", one([](Writer& w) { return w.raw(std::string(1, '\0')); }), "null"},
        {"uid", one([](Writer& w) { return w.raw("\x80\x01"); }), "UID"},
        {"set", one([](Writer& w) { return w.raw("\xC0"); }), "set"},
        {"integer of 32 bytes", one([](Writer& w) { return w.raw("\x15" + std::string(32, '\0')); }), "integer"},
        {"integer beyond 64 bits", one([](Writer& w) { return w.integer128(0, 1ULL << 63); }), "beyond 64 bits"},
        {"date past 9999", one([](Writer& w) { return w.date(1e12); }), "date"},
        {"date not a number", one([](Writer& w) { return w.date(std::nan("")); }), "date"},
        {"key not a text", one([](Writer& w) { return w.dictionary({{w.integer(1), w.integer(2)}}); }), "key"},
    };
    for (const Case& c : cases) {
        PlistValue value("untouched");
        std::string error;
        EXPECT_FALSE(Plist::parse(c.bytes, &value, &error)) << c.name;
        // Two parts are looked for: the message says that the binary form was being read, and it
        // gives the reason that belongs to this case.
        EXPECT_NE(error.find("binary property list"), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(value, PlistValue("untouched")) << c.name;
    }
}

// Salvaging keeps every entry it can read, in either form, and names the others.
TEST(Plist, SalvageLeavesOutOnlyTheEntriesItCannotRead) {
    const std::string xml = wrap(R"(<dict>
  <key>good</key><integer>7</integer>
  <key>wide</key><integer>99999999999999999999</integer>
  <key>huge</key><real>1e400</real>
  <key>nested</key><dict><key>ok</key><true/><key>bad</key><date>never</date></dict>
  <key>list</key><array><integer>1</integer><integer>1e</integer></array>
  <key>text</key><string>kept</string>
</dict>)");
    PlistValue value;
    std::string error;
    EXPECT_FALSE(Plist::parse(xml, &value, &error)) << "without salvage one bad entry fails the document";
    Plist::Salvage salvage;
    // The document refused just above is read again, now with somewhere to report what is left
    // out.
    ASSERT_TRUE(Plist::parse(xml, &value, &error, &salvage)) << error;
    EXPECT_FALSE(salvage.binary);
    // "nested" and "list" go as a whole, though parts of them could be read. A container with a
    // piece missing would otherwise pass for what the file says.
    EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{{"good", PlistValue(7)}, {"text", PlistValue("kept")}}));
    // Four, not five: the bad date inside "nested" is reported as the reason for leaving out
    // "nested" and not counted again by itself. The reports come in document order, and the checks
    // below rely on that.
    ASSERT_EQ(salvage.dropped.size(), 4u);
    EXPECT_NE(salvage.dropped[0].find("key \"wide\": line "), std::string::npos) << salvage.dropped[0];
    EXPECT_NE(salvage.dropped[0].find("not an integer"), std::string::npos) << salvage.dropped[0];
    EXPECT_NE(salvage.dropped[1].find("key \"huge\""), std::string::npos) << salvage.dropped[1];
    EXPECT_NE(salvage.dropped[2].find("key \"nested\": its value is not whole: key \"bad\""), std::string::npos)
        << salvage.dropped[2];
    EXPECT_NE(salvage.dropped[3].find("key \"list\""), std::string::npos) << salvage.dropped[3];

    kumo::test::BinaryPlistWriter w;
    // Three of the four entries fail, each in its own way: 2^64 does not fit in 64 bits, a key is
    // an integer instead of a text, and object 99 does not exist.
    const auto top = w.dictionary({{w.ascii("good"), w.integer(7)},
                                   {w.ascii("wide"), w.integer128(1, 0)},
                                   {w.integer(3), w.integer(4)},
                                   {w.ascii("far"), 99}});
    Plist::Salvage binary;
    ASSERT_TRUE(Plist::parse(w.finish(top), &value, &error, &binary)) << error;
    EXPECT_TRUE(binary.binary);
    EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{{"good", PlistValue(7)}}));
    EXPECT_EQ(binary.dropped.size(), 3u);

    // Where XML stops being well-formed, the entries complete before the break are kept and
    // the rest is counted once; with none, nothing is read.
    Plist::Salvage broken;
    // wrap() adds </plist> while <dict> is still open, and that is the mismatched tag. Entry "a"
    // is complete by then; "b" has its key but no value and falls in the part that is lost.
    ASSERT_TRUE(Plist::parse(wrap("<dict><key>a</key><true/><key>b</key>"), &value, &error, &broken)) << error;
    EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{{"a", PlistValue(true)}}));
    EXPECT_EQ(broken.droppedCount, 1u);
    EXPECT_NE(broken.broken.find("malformed XML: mismatched tag; nothing from line"), std::string::npos)
        << broken.broken;
    // Here the tags break inside the first value, so no entry is complete and even a salvaging
    // read fails.
    EXPECT_FALSE(Plist::parse(wrap("<dict><key>a</key><string>x</dict>"), &value, &error, &salvage));
}

// One entry nested too deeply is left out alone, as an entry whose value cannot be read is;
// the rest of the document is kept. Elements nested past what the reader follows (the
// parser holds a record for each open one) fail the document.
TEST(Plist, AnEntryNestedTooDeeplyIsLeftOutAlone) {
    // The outer dictionary is itself one level, so even kMaxDepth containers below it are one too
    // many. The largest depth, 4900, is far past what a value may hold but still within the 10000
    // open elements the reader follows.
    for (int depth : {Plist::kMaxDepth, Plist::kMaxDepth + 3, Plist::kMaxDepth + 4, 500, 4900}) {
        SCOPED_TRACE(depth);
        const std::string arrays = nested(depth, "<true/>");
        std::string dicts;
        // Each level is a dictionary with the single key "in", whose value is the next level. The
        // key is closed before that value opens, so a level adds one open element, as an array
        // does.
        for (int i = 0; i < depth; ++i) dicts += "<dict><key>in</key>";
        dicts += "<true/>";
        for (int i = 0; i < depth; ++i) dicts += "</dict>";
        const std::string xml = wrap("<dict><key>good</key><integer>7</integer>"
                                     "<key>deep</key>" + arrays +
                                     "<key>nested</key><dict><key>ok</key><true/><key>deeper</key>" + dicts +
                                     "</dict><key>after</key><string>kept &amp; sound</string></dict>");
        PlistValue value;
        std::string error;
        EXPECT_FALSE(Plist::parse(xml, &value, &error));
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(xml, &value, &error, &salvage)) << error;
        const PlistValue::Dictionary& top = *value.asDictionary();
        EXPECT_EQ(top.at("good"), PlistValue(7));
        EXPECT_EQ(top.at("after"), PlistValue("kept & sound"));
        EXPECT_EQ(top.count("deep"), 0u);
        // Kept down to the one that is too deep, the nested dictionaries would not be the file's.
        EXPECT_EQ(top.count("nested"), 0u);
        // One for "deep" and one for "nested". The thousands of levels inside them add nothing to
        // the count.
        EXPECT_EQ(salvage.droppedCount, 2u);
        ASSERT_EQ(salvage.dropped.size(), 2u);
        EXPECT_NE(salvage.dropped[0].find("key \"deep\""), std::string::npos) << salvage.dropped[0];
        EXPECT_NE(salvage.dropped[0].find("nested too deeply"), std::string::npos) << salvage.dropped[0];
        EXPECT_NE(salvage.dropped[1].find("key \"nested\": its value is not whole: key \"in\""), std::string::npos)
            << salvage.dropped[1];
    }
    PlistValue value("untouched");
    std::string error;
    Plist::Salvage salvage;
    // 10000 arrays inside <plist> and <dict> make 10002 open elements, past the limit of 10000.
    // The document fails even though salvage was asked for.
    EXPECT_FALSE(Plist::parse(wrap("<dict><key>deep</key>" + nested(10000, "") + "</dict>"), &value, &error, &salvage));
    EXPECT_NE(error.find("elements nested more than 10000 deep"), std::string::npos) << error;
    EXPECT_EQ(value, PlistValue("untouched"));
}

// XML has no way to write control characters (other than tab, line feed and carriage
// return) or U+FFFE and U+FFFF, and strict readers refuse a document holding them. Such a
// text is never written as XML: the file takes the binary form, which holds it as it is.
TEST(Plist, TextsXmlCannotHoldAreWrittenInTheBinaryForm) {
    // "a\x08" "b" is split in two because a hexadecimal escape takes all the hex digits after it,
    // and "\x08b" would be a single escape. EF BF BE and EF BF BF are U+FFFE and U+FFFF in UTF-8.
    const std::string refused[] = {std::string("\0", 1), "\x01", "a\x08" "b", "\v", "\f", "\x1b[1m", "\x1f",
                                   "\xEF\xBF\xBE", "x\xEF\xBF\xBF"};
    for (const std::string& text : refused) {
        SCOPED_TRACE(testing::PrintToString(text));
        // The text is tried as a dictionary's value, as a key and two arrays deep, so a check that
        // skips keys or does not go down into containers is caught.
        for (const PlistValue& value : {PlistValue(PlistValue::Dictionary{{"k", PlistValue(text)}}),
                                        PlistValue(PlistValue::Dictionary{{text, PlistValue(1)}}),
                                        PlistValue(PlistValue::Array{PlistValue(PlistValue::Array{PlistValue(text)})})}) {
            EXPECT_FALSE(Plist::xmlCanHold(value));
            std::string out;
            std::string error;
            EXPECT_FALSE(Plist::write(value, &out, &error));
            EXPECT_NE(error.find("control character"), std::string::npos) << error;
            // Starts as the opposite of what is expected, here and in the loop below, so that an
            // encode() which never sets it fails the test.
            bool binary = false;
            ASSERT_TRUE(Plist::encode(value, &out, &error, &binary)) << error;
            EXPECT_TRUE(binary);
            EXPECT_TRUE(Plist::isBinary(out));
            PlistValue back;
            ASSERT_TRUE(Plist::parse(out, &back, &error)) << error;
            EXPECT_EQ(back, value);
        }
    }
    // The neighbours of what is refused: the three control characters XML allows, DEL, U+FFFD just
    // below U+FFFE, and markup characters that need escaping. None of these may push a file into
    // the binary form.
    for (const std::string text : {"\t\n\r", " \x7f ", "日本語 \xEF\xBF\xBD", "<&>"}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const PlistValue value(PlistValue::Dictionary{{text, PlistValue(text)}});
        EXPECT_TRUE(Plist::xmlCanHold(value));
        std::string out;
        bool binary = true;
        // encode() is called with no place for an error message, which has to work when there is
        // nothing to report.
        ASSERT_TRUE(Plist::encode(value, &out, nullptr, &binary));
        EXPECT_FALSE(binary);
        EXPECT_EQ(out.rfind("<?xml", 0), 0u);
        EXPECT_EQ(parsed(out), value);
    }
}

TEST(Plist, TheBinaryFormRoundTripsEveryKindOfValue) {
    PlistValue::Array many;
    // 300 different integers, from -150000000 to 149000897. The count does not fit in one byte,
    // and neither do the numbers of all the objects, so wider counts and references are written
    // and read back.
    for (int i = 0; i < 300; ++i) {
        many.emplace_back(PlistValue(i * 1000003LL - 150000000LL));
    }
    // "widths" holds values on both sides of the points where an integer needs more bytes, such as
    // 255 and 256. The 70000-character text needs a count of more than two bytes and pushes later
    // offsets past 65535. "old date" is the first second of the year 0, far before the 2001 from
    // which binary dates count.
    const PlistValue value(PlistValue::Dictionary{
        {"control \x01", PlistValue(" \f\t\v \x01")},
        {std::string("nul\0", 4), PlistValue(std::string("a\0b", 3))},
        {"unicode", PlistValue("ねこ\xf0\x9f\x90\xb1 caf\xc3\xa9 \xEF\xBF\xBE")},
        {"long", PlistValue(std::string(70000, 'x'))},
        {"int-min", PlistValue(std::numeric_limits<long long>::min())},
        {"int-max", PlistValue(std::numeric_limits<long long>::max())},
        {"widths", PlistValue(PlistValue::Array{PlistValue(0), PlistValue(255), PlistValue(256), PlistValue(65536),
                                                PlistValue(4294967295LL), PlistValue(4294967296LL), PlistValue(-1)})},
        {"real", PlistValue(0.1)},
        {"negative-zero", PlistValue(-0.0)},
        {"inf", PlistValue(HUGE_VAL)},
        {"bool", PlistValue(true)},
        {"false", PlistValue(false)},
        {"date", PlistValue(PlistValue::Date{-86400})},
        {"old date", PlistValue(PlistValue::Date{-62167219200LL})},
        {"data", PlistValue(PlistValue::Bytes{0, 0xFF, 0x10, 0x80, 0x7F})},
        {"empty", PlistValue(PlistValue::Bytes{})},
        {"many", PlistValue(many)},
        {"nested", PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{}), PlistValue(PlistValue::Array{})})},
    });
    std::string bytes;
    std::string error;
    ASSERT_TRUE(Plist::writeBinary(value, &bytes, &error)) << error;
    PlistValue back;
    ASSERT_TRUE(Plist::parse(bytes, &back, &error)) << error;
    EXPECT_EQ(back, value);
    EXPECT_TRUE(std::signbit(*back.asDictionary()->at("negative-zero").asReal()));

    // Bytes that are no UTF-8 cannot be held by the form; they read back as U+FFFD.
    ASSERT_TRUE(Plist::writeBinary(PlistValue("\x01\xff\xc3"), &bytes, &error)) << error;
    // FF can never occur in UTF-8, and C3 opens a two-byte sequence that the end of the text cuts
    // off. Each becomes one U+FFFD, while the control character 01 is kept.
    ASSERT_TRUE(Plist::parse(bytes, &back, &error)) << error;
    EXPECT_EQ(back, PlistValue("\x01\xEF\xBF\xBD\xEF\xBF\xBD"));

    // What the XML form cannot hold, the binary form cannot either.
    EXPECT_FALSE(Plist::writeBinary(PlistValue(PlistValue::Date{400000000000LL}), &bytes, &error));
    PlistValue deep("leaf");
    // The <= makes kMaxDepth + 1 arrays, one past the limit.
    for (int i = 0; i <= Plist::kMaxDepth; ++i) {
        deep = PlistValue(PlistValue::Array{deep});
    }
    EXPECT_FALSE(Plist::writeBinary(deep, &bytes, &error));
    EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
}

// A damaged dictionary used by every entry of another costs its reading once, not once per
// use: the entries it leaves out are counted once and only the first few are named.
TEST(Plist, ASharedDamagedContainerIsSalvagedOnce) {
    using Ref = kumo::test::BinaryPlistWriter::Ref;
    constexpr size_t kUses = 1000;
    constexpr size_t kBadEntries = 1000;
    struct Case {
        const char* name;
        Ref key;           // of the top dictionary's entries
        bool deeperUses;   // the top dictionary is used twice first, its uses then lie deeper
        // The damaged dictionary adds its 1000 bad entries once. With the text as key, 999 of the
        // 1000 uses are repeats, giving 1999. With the dictionary as key, none of the 1000 uses
        // has a text for a key, giving 2000.
        size_t dropped;
    };
    // Object 1 is a text, object 2 the damaged dictionary, object 9 does not exist; object
    // 3, when there, an array that uses the damaged dictionary twice and then object 0.
    // Entries of the top dictionary whose key is the text are all under one key: each but
    // the last is counted as repeated.
    const Case cases[] = {
        {"text keys", 1, false, kBadEntries + kUses - 1},
        {"keys that are the dictionary", 2, false, kBadEntries + kUses},
        {"uses at another depth", 1, true, kBadEntries + kUses - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The objects are numbered in the order of the calls below, and the references are written
        // as plain numbers before some of the objects exist. Changing the order of the calls would
        // make them point at other objects.
        kumo::test::BinaryPlistWriter w;
        w.dictionary(std::vector<std::pair<Ref, Ref>>(kUses, {c.key, 2}));
        w.ascii("k");
        w.dictionary(std::vector<std::pair<Ref, Ref>>(kBadEntries, {9, 9}));
        // The array's first two items read the damaged dictionary one level higher than its uses
        // inside object 0. A result remembered for one depth must still serve at the other without
        // being counted again.
        const Ref top = c.deeperUses ? w.array({2, 2, 0}) : 0;
        PlistValue value;
        std::string error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(w.finish(top), &value, &error, &salvage)) << error;
        // The list of descriptions is capped while droppedCount goes on, so the two differ here on
        // purpose.
        EXPECT_LE(salvage.dropped.size(), Plist::Salvage::kNamedDrops);
        EXPECT_EQ(salvage.droppedCount, c.dropped);
        // With a text key all the uses fall under "k", which holds the damaged dictionary with its
        // entries gone. With the dictionary as key no entry is left at all.
        const PlistValue read = c.key == 2 ? PlistValue(PlistValue::Dictionary{})
                                           : PlistValue(PlistValue::Dictionary{{"k", PlistValue(PlistValue::Dictionary{})}});
        if (c.deeperUses) {
            EXPECT_EQ(value, PlistValue(PlistValue::Array{PlistValue(PlistValue::Dictionary{}),
                                                          PlistValue(PlistValue::Dictionary{}), read}));
        } else {
            EXPECT_EQ(value, read);
        }
    }
}

// Text is paid for by the bytes it makes, within four times the file's size: a small file
// using one long text thousands of times is refused, not read as tens of megabytes.
TEST(Plist, OneTextUsedThousandsOfTimesStaysWithinTheBudget) {
    using Ref = kumo::test::BinaryPlistWriter::Ref;
    struct Case {
        const char* name;
        size_t length;
        size_t uses;
        bool latin;     // eight-bit text, which doubles in UTF-8
        bool viaArray;  // each use is of an array holding the text twice
    };
    // The first case would make 64,000,000 bytes of text and the third twice that. The second is
    // close to the line: its file is a little over 2000 bytes, so the budget is a little over
    // 8000. Four uses counted as 8000 stored bytes would fit, but the 16000 bytes they make in
    // UTF-8 do not.
    const Case cases[] = {
        {"a long text", 8000, 8000, false, false},
        {"eight-bit text", 2000, 4, true, false},
        {"a shared array of it", 8000, 8000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kumo::test::BinaryPlistWriter w;
        // Object 1 is the text and object 2 the array that holds it twice; both are written after
        // the top array, object 0.
        const Ref top = w.array(std::vector<Ref>(c.uses, c.viaArray ? 2 : 1));
        w.ascii(std::string(c.length, c.latin ? '\xe9' : 'x'));
        w.array({1, 1});
        const std::string bytes = w.finish(top);
        PlistValue value;
        std::string error;
        // The test does not insist on a refusal. If the read succeeds, what it made has to lie
        // within the budget; if it fails, the reason has to be the repeated use.
        if (Plist::parse(bytes, &value, &error)) {
            size_t made = 0;
            for (const PlistValue& item : *value.asArray()) {
                // An item that is no string is the array of two texts, so it counts as twice the
                // length.
                made += item.asString() != nullptr ? item.asString()->size() : 2 * c.length;
            }
            EXPECT_LE(made, 4 * bytes.size());
        } else {
            EXPECT_NE(error.find("too often"), std::string::npos) << error;
        }
    }
}

// Both forms hold the same depths, written and read: at the limit a value reads back
// whole from either, one level past it no writer writes and no reader reads.
TEST(Plist, BothFormsReadAndWriteTheSameDepths) {
    for (int containers : {Plist::kMaxDepth - 1, Plist::kMaxDepth, Plist::kMaxDepth + 1}) {
        for (bool dictionaries : {false, true}) {
            for (bool withLeaf : {true, false}) {
                SCOPED_TRACE(testing::Message() << containers << (dictionaries ? " dictionaries" : " arrays")
                                                << (withLeaf ? " around a text" : ""));
                // The text in the middle is not a level. A value with a leaf and one whose
                // innermost container is empty have to meet the same limit.
                const bool fits = containers <= Plist::kMaxDepth;
                const PlistValue value = hosttest::nestedValue(
                    containers, dictionaries, withLeaf ? std::optional<PlistValue>(PlistValue("leaf")) : std::nullopt);
                // Input made without the library's writers. They refuse a value past the limit, so
                // their output could never show whether the readers refuse it too.
                const std::string xmlByHand =
                    wrap(hosttest::nestedXml(containers, dictionaries, withLeaf ? "<string>leaf</string>" : ""));
                const std::string binaryByHand = hosttest::nestedBinary(containers, dictionaries, withLeaf);
                for (bool binary : {false, true}) {
                    SCOPED_TRACE(binary ? "binary" : "XML");
                    std::string bytes;
                    std::string error;
                    const bool written =
                        binary ? Plist::writeBinary(value, &bytes, &error) : Plist::write(value, &bytes, &error);
                    EXPECT_EQ(written, fits) << error;
                    PlistValue back;
                    if (written) {
                        ASSERT_TRUE(Plist::parse(bytes, &back, &error)) << error;
                        EXPECT_EQ(back, value);
                    } else {
                        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
                    }
                    PlistValue read("untouched");
                    EXPECT_EQ(Plist::parse(binary ? binaryByHand : xmlByHand, &read, &error), fits) << error;
                    // The read gives the whole value or leaves the old one alone; a tree cut off
                    // at the limit would fail here.
                    EXPECT_EQ(read, fits ? value : PlistValue("untouched"));
                    if (!fits) {
                        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
                    }
                }
            }
        }
    }
}

// A dictionary the binary form uses twice, where one use lies so deep that an entry of it
// lies too deep: that entry is left out there and counted, whichever use is read first,
// so the plain read that refuses the file and the salvaging read that keeps the rest agree.
TEST(Plist, AnEntryASharedDictionaryLeavesOutWhereItLiesDeeperIsCounted) {
    for (bool deepUseFirst : {false, true}) {
        SCOPED_TRACE(deepUseFirst ? "the deep use first" : "the shallow use first");
        const std::string bytes = hosttest::sharedDictionaryUsedTooDeep(deepUseFirst);
        PlistValue value;
        std::string error;
        // The plain read has to refuse the file in both orders, including the one where the
        // shallow use comes first and reads without trouble.
        EXPECT_FALSE(Plist::parse(bytes, &value, &error));
        EXPECT_NE(error.find("nested too deeply"), std::string::npos) << error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(bytes, &value, &error, &salvage)) << error;
        // One expected value serves both orders: what is kept may not depend on which use the
        // reader meets first.
        EXPECT_EQ(value, hosttest::sharedDictionaryUsedTooDeepAsRead());
        EXPECT_EQ(salvage.droppedCount, 1u);
        ASSERT_EQ(salvage.dropped.size(), 1u);
        EXPECT_NE(salvage.dropped[0].find("key \"x\": nested too deeply"), std::string::npos) << salvage.dropped[0];
    }
}

// A text that is not UTF-8 is written, in either form, with each byte that is no part of a
// UTF-8 sequence as U+FFFD: the XML document stays one that strict readers accept, and both
// forms read back the same text.
TEST(Plist, TextsThatAreNotUtf8ReadBackAlikeFromBothForms) {
    const std::string kFffd = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string text;
        std::string readBack;
    };
    // The replacement goes byte by byte, not once per broken sequence: E3 81 cut short gives two
    // U+FFFD and the encoded surrogate ED A0 80 gives three. C0 AF is an overlong "/", and F4 90
    // 80 80 would be U+110000, one past the last code point. The last case holds a real U+FFFD,
    // which must pass through unchanged.
    const Case cases[] = {
        {"Latin-1", "caf\xe9", "caf" + kFffd},
        {"a stray continuation byte", "\x80x", kFffd + "x"},
        {"a sequence cut short", "\xe3\x81x", kFffd + kFffd + "x"},
        {"a surrogate", "\xed\xa0\x80", kFffd + kFffd + kFffd},
        {"an overlong form", "\xc0\xaf", kFffd + kFffd},
        {"past U+10FFFF", "\xf4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        {"a bad byte among good text", "ねこ\xff <&>", "ねこ" + kFffd + " <&>"},
        {"good text only", "ねこ\xf0\x9f\x90\xb1 " + kFffd, "ねこ\xf0\x9f\x90\xb1 " + kFffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is used in the key as well as in the value, so both have to be repaired in the
        // same way.
        const PlistValue value(PlistValue::Dictionary{{"k" + c.text, PlistValue(c.text)}});
        const PlistValue expected(PlistValue::Dictionary{{"k" + c.readBack, PlistValue(c.readBack)}});
        std::string xml;
        bool binary = true;
        std::string error;
        ASSERT_TRUE(Plist::encode(value, &xml, &error, &binary)) << error;
        // Bytes that are no UTF-8 are no reason to switch to the binary form; unlike control
        // characters they are replaced, and the file stays XML.
        EXPECT_FALSE(binary);
        EXPECT_TRUE(hosttest::isWellFormedUtf8(xml)) << xml;
        EXPECT_EQ(parsed(xml), expected);
        std::string bytes;
        ASSERT_TRUE(Plist::writeBinary(value, &bytes, &error)) << error;
        PlistValue back;
        ASSERT_TRUE(Plist::parse(bytes, &back, &error)) << error;
        EXPECT_EQ(back, expected);
    }
}

// A named pipe, a device or a directory where a property list belongs is refused with a
// log line, at once (opening a pipe the usual way waits for a writer for ever).
TEST(Plist, ReadFileRefusesWhatIsNotARegularFileWithoutWaiting) {
    ScratchDirectory dir;
    ASSERT_EQ(mkfifo((dir / "pipe.plist").c_str(), 0600), 0);
    // The link leads to a device that gives zero bytes without end, so reading it up to its end
    // would never finish.
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero.plist").c_str()), 0);
    std::filesystem::create_directory(dir / "directory.plist");
    for (const char* name : {"pipe.plist", "zero.plist", "directory.plist"}) {
        SCOPED_TRACE(name);
        const std::string path = dir / name;
        // Output is captured before the child starts, so that the child inherits the redirected
        // stream and its log line can be checked here.
        testing::internal::CaptureStdout();
        // The read runs in a child process, and its result comes back as an exit status. A failed
        // EXPECT inside the child would not reach this process, so the three conditions are folded
        // into 0 for success and 1 for failure.
        const int status = hosttest::exitStatusInChild([&] {
            PlistValue value("untouched");
            std::string error;
            return !Plist::readFile(path, &value, &error) && value == PlistValue("untouched") &&
                           error.find("not a regular file") != std::string::npos
                       ? 0
                       : 1;
        });
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0);
        EXPECT_NE(log.find("host: " + path + " is not read: it is not a regular file"), std::string::npos) << log;
    }
}

}  // namespace
