/*
 * Tests conversion between UTF-8 and UTF-16 at two levels. The StringUtils functions take whole
 * strings and report success as a bool; the pointer-based unicode functions advance the caller's
 * source and target pointers and return a result code. Further tests cover character classes,
 * trimming, and counting or cutting UTF-8 by character. Tables spell much of the text as raw bytes
 * or code units, which lets them hold ill-formed sequences and NULs.
 */
#include "kumo/foundation/ConvertUTF.h"
#include "kumo/foundation/StringUtilsUnicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kumo {
namespace {

// Takes its length from the list, so a 0x00 byte is kept where a string built from a plain char
// pointer would end.
std::string bytes(std::initializer_list<unsigned char> list) {
    return std::string(list.begin(), list.end());
}

// Both texts are string objects rather than pointers, so that a row can carry a NUL in the middle
// without losing what follows.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(StringUtilsUnicode, UTF8ToUTF16ConvertsValidText) {
    // The surrogate pair row works out as follows: the bytes decode to U+1F600, and taking away
    // 0x10000 leaves 0xF600. Its upper ten bits, 0x3D, give 0xD800 + 0x3D = 0xD83D, and its lower
    // ten, 0x200, give 0xDC00 + 0x200 = 0xDE00.
    const Utf8Case cases[] = {
        {"ascii", "Cat", u"Cat"},
        {"two-byte", bytes({0xC3, 0xA9}), std::u16string(1, char16_t{0x00E9})},
        {"hiragana", bytes({0xE3, 0x81, 0x82}), std::u16string(1, char16_t{0x3042})},
        {"cat kanji", "\xE7\x8C\xAB", u"\u732B"},
        {"surrogate pair", bytes({0xF0, 0x9F, 0x98, 0x80}), std::u16string{char16_t{0xD83D}, char16_t{0xDE00}}},
        {"highest code point", bytes({0xF4, 0x8F, 0xBF, 0xBF}), std::u16string{char16_t{0xDBFF}, char16_t{0xDFFF}}},
        {"embedded NUL is kept with the rest", bytes({0x61, 0x62, 0x00, 0x63, 0x64}), std::u16string(u"ab\0cd", 5)},
        {"leading NUL", bytes({0x00, 0xE3, 0x81, 0x82}), std::u16string{char16_t{0}, char16_t{0x3042}}},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so a match also shows that the conversion replaces old content instead
        // of appending to it.
        std::u16string out = u"old";
        EXPECT_TRUE(StringUtils::UTF8ToUTF16(c.utf8, out)) << c.name;
        EXPECT_EQ(out, c.utf16) << c.name;
    }
}

TEST(StringUtilsUnicode, UTF8ToUTF16RejectsIllFormedInputAndKeepsOutput) {
    // Several rows have well-shaped lead and continuation bytes and fail only on the decoded
    // value. C0 AF and E0 80 AF both spell 0x2F, which has a one-byte form; ED A0 80 gives 0xD800,
    // a surrogate; F4 90 80 80 gives 0x110000, one past the last code point.
    const std::pair<const char*, std::string> cases[] = {
        {"lone lead byte at the end", bytes({0x41, 0xC3})},
        {"encoded surrogate", bytes({0xED, 0xA0, 0x80})},
        {"overlong slash", bytes({0xC0, 0xAF})},
        {"overlong three-byte", bytes({0xE0, 0x80, 0xAF})},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80})},
        {"lead byte F5", bytes({0xF5, 0x80, 0x80, 0x80})},
        {"stray continuation", bytes({0x80})},
        {"bad continuation", bytes({0xE3, 0x41, 0x82})},
        {"five-byte form", bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
    };
    for (const auto& [name, input] : cases) {
        // A failed conversion must leave the old value in place. The opposite direction differs:
        // UTF16ToUTF8 empties its output on failure.
        std::u16string out = u"keep";
        EXPECT_FALSE(StringUtils::UTF8ToUTF16(input, out)) << name;
        EXPECT_EQ(out, u"keep") << name;
    }
}

TEST(StringUtilsUnicode, EmptyInputsGiveEmptyOutputs) {
    std::u16string utf16 = u"x";
    EXPECT_TRUE(StringUtils::UTF8ToUTF16("", utf16));
    EXPECT_TRUE(utf16.empty());
    std::string utf8 = "x";
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(u"", utf8));
    EXPECT_TRUE(utf8.empty());
}

TEST(StringUtilsUnicode, UTF16ToUTF8HandlesByteOrderMarks) {
    std::string out;
    // A leading 0xFFFE is the byte order mark with its bytes swapped, so the units after it are
    // swapped too: 0x4100 is read as 0x0041, and 0x2B73 further down as 0x732B. The mark itself
    // does not reach the output in either order.
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(std::u16string{char16_t{0xFFFE}, char16_t{0x4100}}, out));
    EXPECT_EQ(out, "A");
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(std::u16string{char16_t{0xFEFF}, char16_t{0x0041}}, out));
    EXPECT_EQ(out, "A");
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(std::u16string{char16_t{0xFFFE}, char16_t{0x2B73}}, out));
    EXPECT_EQ(out, "\xE7\x8C\xAB");
}

TEST(StringUtilsUnicode, UTF16ToUTF8RejectsUnpairedSurrogatesAndEmptiesOutput) {
    // A low surrogate needs a high one before it, and a high one needs a low one directly after
    // it. Each row breaks that pairing in a different way.
    const std::pair<const char*, std::u16string> cases[] = {
        {"lone low", std::u16string{char16_t{0xDC00}}},
        {"high at the end", std::u16string{char16_t{0x41}, char16_t{0xD83D}}},
        {"high before a letter", std::u16string{char16_t{0xD83D}, char16_t{0x41}}},
    };
    for (const auto& [name, input] : cases) {
        std::string out = "keep";
        EXPECT_FALSE(StringUtils::UTF16ToUTF8(input, out)) << name;
        EXPECT_TRUE(out.empty()) << name;
    }
}

TEST(StringUtilsUnicode, RoundTripsEveryEncodingLength) {
    const std::string text = "a\xC3\xA9\xE7\x8C\xAB\xF0\x9F\x98\x80z";
    std::u16string utf16;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(text, utf16));
    // The characters of one, two and three bytes and the final letter take one unit each, the
    // four-byte one takes a pair: 1 + 1 + 1 + 2 + 1 = 6.
    EXPECT_EQ(utf16.size(), 6u);
    std::string back;
    ASSERT_TRUE(StringUtils::UTF16ToUTF8(utf16, back));
    EXPECT_EQ(back, text);
}

TEST(ConvertUTF, TargetExhaustionStopsBeforeTheSequence) {
    const std::string text = "a\xF0\x9F\x98\x80";
    const auto* source = reinterpret_cast<const unsigned char*>(text.data());
    char16_t out[2] = {};
    char16_t* target = out;
    // Room for the letter and half of the pair: the pair is not split.
    EXPECT_EQ(unicode::convertUTF8toUTF16(&source, source + text.size(), &target, out + 2,
                                          unicode::strictConversion),
              unicode::targetExhausted);
    // Both pointers stop just after the letter, so they agree on what was converted and a caller
    // could go on from there with more room.
    EXPECT_EQ(target - out, 1);
    EXPECT_EQ(reinterpret_cast<const char*>(source) - text.data(), 1);

    const char16_t wide[] = {0x732B};
    const char16_t* wideSource = wide;
    unsigned char narrow[2] = {};
    unsigned char* narrowTarget = narrow;
    EXPECT_EQ(unicode::convertUTF16toUTF8(&wideSource, wide + 1, &narrowTarget, narrow + 2,
                                          unicode::strictConversion),
              unicode::targetExhausted);
    // U+732B needs three bytes and only two fit. Nothing is consumed or written, so neither
    // pointer moves.
    EXPECT_EQ(wideSource, wide);
    EXPECT_EQ(narrowTarget, narrow);
}

TEST(ConvertUTF, LenientConversionReplacesWhatStrictRejects) {
    const std::string surrogate = bytes({0xED, 0xA0, 0x80});
    const auto* source = reinterpret_cast<const unsigned char*>(surrogate.data());
    char16_t out[2] = {};
    char16_t* target = out;
    EXPECT_EQ(unicode::convertUTF8toUTF16(&source, source + 3, &target, out + 2, unicode::lenientConversion),
              unicode::sourceIllegal);  // the sequence itself is not legal UTF-8

    // In this direction lenient mode encodes the unpaired surrogate like any other three-byte
    // value, and 0xDC00 in that form is ED B0 80. The check on the first byte tells this apart
    // from the replacement character U+FFFD, which would start with 0xEF.
    const char16_t unpaired[] = {0xDC00};
    const char16_t* wideSource = unpaired;
    unsigned char narrow[4] = {};
    unsigned char* narrowTarget = narrow;
    EXPECT_EQ(unicode::convertUTF16toUTF8(&wideSource, unpaired + 1, &narrowTarget, narrow + 4,
                                          unicode::lenientConversion),
              unicode::conversionOK);
    EXPECT_EQ(narrowTarget - narrow, 3);
    EXPECT_EQ(narrow[0], 0xED);
}

TEST(ConvertUTF, WideFormsOfOtherUnitSizes) {
    const std::string text = "\xE7\x8C\xAB\xF0\x9F\x98\x80";
    const auto* source = reinterpret_cast<const unsigned char*>(text.data());
    char32_t utf32[4] = {};
    std::size_t written = 0;
    // The first argument is the size of a target unit in bytes, while the capacity and the written
    // count are in units: seven bytes of text become two 32-bit units.
    EXPECT_EQ(unicode::convertUTF8ToWide(4, source, text.size(), utf32, 4, &written), unicode::conversionOK);
    ASSERT_EQ(written, 2u);
    EXPECT_EQ(utf32[0], U'\u732B');
    EXPECT_EQ(utf32[1], U'\U0001F600');

    char copy[8] = {};
    // With one-byte units the output is the same UTF-8 text. The input is still validated, as the
    // overlong C0 AF further down shows by being refused.
    EXPECT_EQ(unicode::convertUTF8ToWide(1, source, text.size(), copy, sizeof copy, &written),
              unicode::conversionOK);
    EXPECT_EQ(std::string(copy, written), text);
    const std::string bad = bytes({0x41, 0xC0, 0xAF});
    EXPECT_EQ(unicode::convertUTF8ToWide(1, reinterpret_cast<const unsigned char*>(bad.data()), bad.size(),
                                         copy, sizeof copy, &written),
              unicode::sourceIllegal);
}

TEST(StringUtilsUnicode, CharacterClasses) {
    struct Case {
        char16_t ch;
        bool space;
        bool cjk;
    };
    // Many rows sit on either side of a range edge, so a bound that is off by one fails: 0x2E7F is
    // outside CJK and 0x2E80 inside, 0x2FDF inside and 0x2FE0 outside. The two classes overlap,
    // since 0x3000 belongs to both, and must not be treated as exclusive.
    const Case cases[] = {
        {0x0008, false, false}, {0x0009, true, false},  {0x000D, true, false},  {0x000E, false, false},
        {0x0020, true, false},  {0x0041, false, false}, {0x0085, true, false},  {0x00A0, true, false},
        {0x1680, true, false},  {0x2000, true, false},  {0x200A, true, false},  {0x200B, false, false},
        {0x2028, true, false},  {0x2029, true, false},  {0x202F, true, false},  {0x205F, true, false},
        {0x3000, true, true},   {0x2E7F, false, false}, {0x2E80, false, true},  {0x2FDF, false, true},
        {0x2FE0, false, false}, {0x2FF0, false, true},  {0x3042, false, true},  {0x30FF, false, true},
        {0x3100, false, true},  {0x31BF, false, true},  {0x31C0, false, true},  {0x4DFF, false, true},
        {0x4E00, false, true},  {0x732B, false, true},  {0x9FBF, false, true},  {0x9FC0, false, false},
        {0xABFF, false, false}, {0xAC00, false, true},  {0xD7AF, false, true},  {0xD7B0, false, false},
        {0xF8FF, false, false}, {0xF900, false, true},  {0xFAFF, false, true},  {0xFE2F, false, false},
        {0xFE30, false, true},  {0xFE4F, false, true},  {0xFE50, false, false}, {0xFF21, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtils::isUnicodeSpace(c.ch), c.space) << std::hex << static_cast<int>(c.ch);
        EXPECT_EQ(StringUtils::isCJKUnicode(c.ch), c.cjk) << std::hex << static_cast<int>(c.ch);
    }
}

TEST(StringUtilsUnicode, TrimAndLastNotChar) {
    struct Case {
        std::vector<char16_t> input;
        std::vector<char16_t> trimmed;
    };
    // Only the end is trimmed: the last row loses its line feed and 0x2028 but keeps the leading
    // space. Input made of spaces alone becomes empty.
    const Case cases[] = {
        {{0x41, 0x20, 0x3000}, {0x41}},
        {{0x20}, {}},
        {{0x41}, {0x41}},
        {{}, {}},
        {{0x20, 0x41, 0x0A, 0x2028}, {0x20, 0x41}},
    };
    for (const auto& c : cases) {
        auto value = c.input;
        StringUtils::trimUTF16Vector(value);
        EXPECT_EQ(value, c.trimmed);
    }
    // The result is a zero-based index, so 0 is a real match. -1 means that no other character was
    // found, both for empty input and for input holding just the given character.
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({0x41, 0x0A, 0x0A}, 0x0A), 0);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({0x0A, 0x41}, 0x0A), 1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({0x0A}, 0x0A), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({}, 0x0A), -1);
}

// The count is in characters, not bytes, and may exceed what the text holds; the expected prefix
// is then the whole text.
struct PrefixCase {
    std::string text;
    std::size_t characters;
    std::string prefix;
};

class UTF8PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

// Every cut lands before a lead byte: one-, two-, three- and four-byte characters.
TEST_P(UTF8PrefixTest, CutsAtCharacterBoundaries) {
    const PrefixCase& c = GetParam();
    const std::string prefix = StringUtils::getUTF8Prefix(c.text, c.characters);
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_TRUE(StringUtils::isLegalUTF8String(prefix));
    // A request past the end is clamped, hence the min: asking for 5 characters of "abc" yields 3.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(prefix), std::min(c.characters,
              StringUtils::getCharacterCountInUTF8String(c.text)));
}

// One literal is split before its b because b is a hex digit and would otherwise be read as part
// of the \xA9 escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, UTF8PrefixTest,
    ::testing::Values(PrefixCase{"abc", 2, "ab"}, PrefixCase{"abc", 5, "abc"}, PrefixCase{"abc", 0, ""},
                      PrefixCase{"a\xC3\xA9" "b", 2, "a\xC3\xA9"},
                      PrefixCase{"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC"},
                      PrefixCase{"x\xF0\x9F\x98\x80y", 1, "x"}, PrefixCase{"x\xF0\x9F\x98\x80y", 2, "x\xF0\x9F\x98\x80"},
                      PrefixCase{"", 3, ""}));

TEST(StringUtilsUnicode, CountsCharactersAndTellsLegalText) {
    // The text is 1 + 2 + 3 + 4 = 10 bytes long but counts as four characters.
    EXPECT_EQ(StringUtils::getCharacterCountInUTF8String("a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"), 4u);
    EXPECT_TRUE(StringUtils::isLegalUTF8String(""));
    EXPECT_TRUE(StringUtils::isLegalUTF8String("a\xC3\xA9"));
    EXPECT_FALSE(StringUtils::isLegalUTF8String("a\xC3"));
    EXPECT_FALSE(StringUtils::isLegalUTF8String("\xED\xA0\x80"));
}

}  // namespace
}  // namespace kumo
