/*
 * Checks that printf-like texts are filled in when their placeholders match the arguments in
 * number and kind, and otherwise come back unchanged. A table of cases goes through format, and
 * two plain tests cover the accepts check and long results.
 */
#include "Classes/rules/TextFormat.h"

#include <gtest/gtest.h>

namespace {

struct FormatCase {
    const char* name;
    std::string text;
    // The C++ type decides the kind: long long goes with %d, double with %f and std::string with
    // %s.
    std::vector<TextFormat::Argument> arguments;
    std::string expected;
};

class TextFormatCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TextFormatCases, FillsOnlyExactMatches) {
    const FormatCase& c = GetParam();
    // A mismatch is no error here: the expected text is then the input itself, placeholders
    // included.
    EXPECT_EQ(TextFormat::format("test", c.text, c.arguments), c.expected);
}

// Width and precision may be 64 at most. WidestField pads 7 with 63 spaces, while 65 leaves the
// text as it was, as does a width too big for an int.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextFormatCases,
    ::testing::Values(
        FormatCase{"Integer", "あと %d匹", {7LL}, "あと 7匹"},
        FormatCase{"TextAndReal", "%s %.1fばい", {std::string("ねこ"), 1.5}, "ねこ 1.5ばい"},
        FormatCase{"PaddedTime", "%d:%02d", {3LL, 5LL}, "3:05"},
        FormatCase{"Percent", "%d%%", {50LL}, "50%"},
        FormatCase{"NoPlaceholders", "ようこそ", {}, "ようこそ"},
        FormatCase{"TooFewArguments", "%s と %s", {std::string("a")}, "%s と %s"},
        FormatCase{"TooManyArguments", "%d", {1LL, 2LL}, "%d"},
        FormatCase{"WrongKind", "%s", {5LL}, "%s"},
        FormatCase{"WriteThrough", "%n", {1LL}, "%n"},
        FormatCase{"StarWidth", "%*d", {3LL, 4LL}, "%*d"},
        FormatCase{"LengthModifier", "%lld", {3LL}, "%lld"},
        FormatCase{"TrailingPercent", "100%", {}, "100%"},
        FormatCase{"WidestField", "[%64d]", {7LL}, "[" + std::string(63, ' ') + "7]"},
        FormatCase{"FieldTooWide", "%65d", {7LL}, "%65d"},
        FormatCase{"HugeField", "%10000000d", {7LL}, "%10000000d"},
        FormatCase{"FieldPastTheInt", "%99999999999999999999d", {7LL}, "%99999999999999999999d"},
        FormatCase{"PrecisionTooLong", "%.65f", {1.5}, "%.65f"},
        FormatCase{"HugeTextPrecision", "%.1000000000s", {std::string("ねこ")}, "%.1000000000s"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

TEST(TextFormat, TextsAskingForAWideFieldFailTheCheck) {
    // Exactly 64 is still accepted, for width and precision alike.
    EXPECT_TRUE(TextFormat::accepts("%64.64f", "f"));
    EXPECT_FALSE(TextFormat::accepts("%1000000000d", "d"));
    EXPECT_FALSE(TextFormat::accepts("%.65s", "s"));
}

TEST(TextFormat, LongTextsAreNotCut) {
    // The result has 5001 characters, so a small fixed buffer would show as a cut text.
    const std::string longText(5000, 'x');
    EXPECT_EQ(TextFormat::format("test", "%s!", {longText}), longText + "!");
}

}  // namespace
