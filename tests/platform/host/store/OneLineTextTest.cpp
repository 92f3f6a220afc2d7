// Text from the data directory shown within one line of the log or of standard error: what
// would break the line or steer a terminal shows as an escape no text can forge, and any
// other text is shown as it is.
#include "kumo/platform/host/store/OneLineText.h"
#include "kumo/platform/host/store/PlistShared.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;
};

class OneLineTextTest : public testing::TestWithParam<ShownCase> {};

TEST_P(OneLineTextTest, ShowsTheTextWithinOneLine) {
    const std::string shown = host::oneLineText(GetParam().text);
    EXPECT_EQ(shown, GetParam().shown);
    for (const char c : shown) {
        EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F) << "a control character stays: " << shown;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineTextTest,
    testing::Values(
        ShownCase{"PlainAscii", "beat_off_count", "beat_off_count"},
        ShownCase{"Empty", "", ""},
        ShownCase{"OtherScriptsAsTheyAre", "ねこ\xC3\xA9 \xF0\x9F\x90\x88 \xEF\xBF\xBD",
                  "ねこ\xC3\xA9 \xF0\x9F\x90\x88 \xEF\xBF\xBD"},
        ShownCase{"LineFeed", "zz\nSECOND-LINE", "zz\\nSECOND-LINE"},
        ShownCase{"CarriageReturnAndTab", "a\r\nb\tc", "a\\r\\nb\\tc"},
        ShownCase{"EscapeAndOtherControls", std::string("\x1b[31mred\x00\x07\x7f", 11),
                  "\\x1b[31mred\\x00\\x07\\x7f"},
        // A backslash doubled: the text "a\n", backslash and all, cannot pass for a line feed.
        ShownCase{"BackslashCannotForgeAnEscape", "a\\nb\\", "a\\\\nb\\\\"},
        ShownCase{"ControlsPastAscii", "a\xC2\x85" "b\xC2\x9B" "c\xE2\x80\xA8" "d\xE2\x80\xA9",
                  "a\\u0085b\\u009bc\\u2028d\\u2029"},
        ShownCase{"NoBreakSpaceIsNoControl", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
        ShownCase{"BytesThatAreNoUtf8", "a\xFF" "b\xC3", "a\\xffb\\xc3"},
        ShownCase{"ASequenceCutShortStandsAlone", "\xE3\x81" "\n", "\\xe3\\x81\\n"}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    std::string text;
    bool more;
    std::string shown;
};

class ShownTextTest : public testing::TestWithParam<CutCase> {};

// What a message shows of a key or a text: cut at 40 bytes of the file's own text, then shown
// within one line, so that an escape neither takes room from the text nor is cut in two.
TEST_P(ShownTextTest, CutsTheTextThenShowsItWithinOneLine) {
    EXPECT_EQ(host::plist::shownText(GetParam().text, GetParam().more), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ShownTextTest,
    testing::Values(CutCase{"ShortAndPlain", "boost_time", false, "boost_time"},
                    CutCase{"ShortWithABreak", "zz\nSECOND-LINE", false, "zz\\nSECOND-LINE"},
                    CutCase{"FortyLineFeedsWhole", std::string(40, '\n'), false, [] {
                                std::string shown;
                                for (int i = 0; i < 40; ++i) {
                                    shown += "\\n";
                                }
                                return shown;
                            }()},
                    CutCase{"CutAfterFortyBytes", std::string(39, 'x') + "\t" + "tail", false,
                            std::string(39, 'x') + "\\t..."},
                    CutCase{"MoreToCome", "a\\b", true, "a\\\\b..."}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

}  // namespace
