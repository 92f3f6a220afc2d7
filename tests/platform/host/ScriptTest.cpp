/*
 * Checks how a text script of touches, typing and app changes becomes a list of events ordered by
 * frame. Good input is parsed and its events compared one by one; bad input must fail with the
 * number of its line and leave the earlier script alone. Whether the times away fit the virtual
 * clock is a separate question, put to fitsVirtualClock after a parse that succeeds. Loading from
 * a file adds the path in front of the same messages.
 */
#include "kumo/platform/host/LaunchOptions.h"
#include "kumo/platform/host/Script.h"

#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Kind = host::ScriptEvent::Kind;

TEST(Script, ReadsEveryCommandInFrameOrder) {
    host::Script script;
    std::string error;
    // The input mixes what the parser must put up with: a comment, an empty line, a command for
    // frame 12 ahead of those for frame 5, a CRLF line end, leading spaces, and a last line
    // without a newline.
    ASSERT_TRUE(host::Script::parse("# a drag\n"
                                    "\n"
                                    "12 up 1 150.5 250\n"
                                    "5 down 1 100 200\n"
                                    "5 down 2 -3 7e2\r\n"
                                    "8 move 1 120 220\n"
                                    "  9 cancel 2 0 0\n"
                                    "20 text \"a \\\"b\\\"\\\\ \\n\"\n"
                                    "21 backspace\n"
                                    "30 background\n"
                                    "40 foreground +3600.5\n"
                                    "41 foreground\n"
                                    "45 open kumocats://auth?code=a%20b&x=\"1\"\n"
                                    "50 capture\n"
                                    "60 resize 900 1000",
                                    &script, &error))
        << error;
    // Stops here on a wrong count, since the checks below index up to e[12].
    ASSERT_EQ(script.events().size(), 13u);
    const auto& e = script.events();
    EXPECT_EQ(e[0].kind, Kind::Down);
    EXPECT_EQ(e[0].frame, 5u);
    EXPECT_EQ(e[0].touchId, 1);
    EXPECT_EQ(e[1].touchId, 2);  // same frame: the order written
    EXPECT_FLOAT_EQ(e[1].x, -3);
    EXPECT_FLOAT_EQ(e[1].y, 700);
    EXPECT_EQ(e[2].kind, Kind::Move);
    EXPECT_EQ(e[3].kind, Kind::Cancel);
    EXPECT_EQ(e[4].kind, Kind::Up);
    EXPECT_FLOAT_EQ(e[4].x, 150.5f);
    EXPECT_EQ(e[4].line, 3);
    EXPECT_EQ(e[5].kind, Kind::Text);
    EXPECT_EQ(e[5].text, "a \"b\"\\ \n");
    EXPECT_EQ(e[6].kind, Kind::Backspace);
    EXPECT_EQ(e[7].kind, Kind::Background);
    EXPECT_EQ(e[8].kind, Kind::Foreground);
    EXPECT_DOUBLE_EQ(e[8].secondsAway, 3600.5);
    // A foreground without +SECONDS means no time away.
    EXPECT_DOUBLE_EQ(e[9].secondsAway, 0);
    EXPECT_EQ(e[10].kind, Kind::OpenURL);
    // The URL is kept as written: %20 is not decoded, and quotes have no special meaning as they
    // do for text.
    EXPECT_EQ(e[10].text, "kumocats://auth?code=a%20b&x=\"1\"");
    EXPECT_EQ(e[11].kind, Kind::Capture);
    EXPECT_EQ(e[12].kind, Kind::Resize);
    EXPECT_EQ(e[12].width, 900);
    EXPECT_EQ(e[12].height, 1000);
    EXPECT_EQ(script.lastFrame(), 60u);
    EXPECT_EQ(script.eventsAt(5).size(), 2u);
    EXPECT_TRUE(script.eventsAt(6).empty());
}

// One line the parser must refuse, and a piece of the message it must give.
struct BadLine {
    const char* text;
    const char* mentions;
};

class ScriptRefusalTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptRefusalTest, AMalformedLineIsRefusedWithItsNumber) {
    host::Script script;
    // A good script comes first, so that the last check can tell whether the failed parse changed
    // it. It also shows that the error pointer may be null.
    ASSERT_TRUE(host::Script::parse("1 capture\n", &script, nullptr));
    std::string error;
    const std::string text = std::string("3 capture\n") + GetParam().text + "\n";
    EXPECT_FALSE(host::Script::parse(text, &script, &error));
    // rfind with position 0 matches only at the start of the message.
    EXPECT_EQ(error.rfind("2: ", 0), 0u) << error;
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
    EXPECT_EQ(script.lastFrame(), 1u) << "a failed parse leaves the script as it was";
}

// Several rows sit at a limit: frame 0 is refused, so frames count from 1; 1e30 is a number but
// lies off any screen; resize takes whole numbers above zero and refuses 40000. A control
// character makes the URL itself bad, while a space ends it and leaves unexpected text.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptRefusalTest,
    ::testing::Values(BadLine{"0 capture", "frame"}, BadLine{"x capture", "frame"}, BadLine{"-1 capture", "frame"},
                      BadLine{"4 jump", "unknown command"}, BadLine{"4", "unknown command"},
                      BadLine{"4 down 1 2", "ID X Y"}, BadLine{"4 down a 1 2", "ID X Y"},
                      BadLine{"4 move 1 nan 2", "ID X Y"}, BadLine{"4 up 1 1e30 2", "off any screen"},
                      BadLine{"4 text hello", "quoted"}, BadLine{"4 text \"open", "quoted"},
                      BadLine{"4 text \"bad \\q\"", "quoted"}, BadLine{"4 foreground 60", "+SECONDS"},
                      BadLine{"4 foreground +-1", "+SECONDS"}, BadLine{"4 backspace now", "unexpected text"},
                      BadLine{"4 resize 900", "WIDTH HEIGHT"}, BadLine{"4 resize 0 10", "WIDTH HEIGHT"},
                      BadLine{"4 resize 10.5 10", "WIDTH HEIGHT"}, BadLine{"4 resize 40000 10", "WIDTH HEIGHT"},
                      BadLine{"4 open", "open wants a URL"}, BadLine{"4 open a b", "unexpected text"},
                      BadLine{"4 open a\x01", "open wants a URL"}, BadLine{"4 open a\x7f", "open wants a URL"}));

TEST(Script, AnOpenedURLHasALimitedLength) {
    host::Script script;
    std::string error;
    // Exactly the limit is accepted, and one character more is refused.
    const std::string longest(host::kMaxURLLength, 'u');
    EXPECT_TRUE(host::Script::parse("1 open " + longest, &script, &error)) << error;
    EXPECT_FALSE(host::Script::parse("1 open " + longest + "u", &script, &error));
    EXPECT_NE(error.find("open wants a URL"), std::string::npos) << error;
}

// The virtual clock counts 64-bit nanoseconds: a time away past its end, alone or added to
// the ones before it and to the frames' steps, is refused with its line; up to the end fits.
struct ClockRangeCase {
    const char* name;
    // Multiplied by 1,000,000,000 in 64 bits below, so it must stay within about 9,223,372,036
    // either side of zero.
    std::int64_t startSeconds;
    const char* script;
    int refusedLine;  // 0: it fits
};

class ScriptClockRangeTest : public ::testing::TestWithParam<ClockRangeCase> {};

// Frame 1 falls at the start time and each later frame adds a sixtieth of a second. In
// TheFramesStepsCount, frame 61 is one second in: 8223372036 + 1 + 1000000000 = 9223372037 s, past
// the end, though without the steps it would fit. In CloseToTheEnd, frame 1 adds nothing, and
// 9223372036.85 s fits with under 5 ms to spare.
TEST_P(ScriptClockRangeTest, ATimeAwayPastTheVirtualClocksEndIsRefused) {
    host::Script script;
    std::string error;
    // Parsing accepts these times away, however large their sum; only the next call measures them
    // against the clock.
    ASSERT_TRUE(host::Script::parse(GetParam().script, &script, &error)) << error;
    const bool fits = script.fitsVirtualClock(GetParam().startSeconds * 1000000000LL, 60, &error);
    if (GetParam().refusedLine == 0) {
        EXPECT_TRUE(fits) << error;
    } else {
        ASSERT_FALSE(fits);
        EXPECT_EQ(error.rfind(std::to_string(GetParam().refusedLine) + ": foreground +", 0), 0u) << error;
        EXPECT_NE(error.find("virtual clock"), std::string::npos) << error;
    }
}

// The clock ends at 2^63 - 1 ns, 9223372036.854775807 s.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptClockRangeTest,
    ::testing::Values(
        ClockRangeCase{"FarFromTheEnd", 1715340615, "5 background\n9 foreground +1000000000\n", 0},
        ClockRangeCase{"OnePastTheEnd", 9000000000, "1 background\n1 foreground +1000000000\n", 2},
        ClockRangeCase{"CloseToTheEnd", 8223372037, "1 background\n1 foreground +999999999.85\n", 0},
        ClockRangeCase{"TheFramesStepsCount", 8223372036, "1 background\n61 foreground +1000000000\n", 2},
        ClockRangeCase{"TheSumOfSeveral", 1715340615,
                       "1 background\n2 foreground +1000000000\n3 background\n4 foreground +1000000000\n"
                       "5 background\n6 foreground +1000000000\n7 background\n8 foreground +1000000000\n"
                       "9 background\n10 foreground +1000000000\n11 background\n12 foreground +1000000000\n"
                       "13 background\n14 foreground +1000000000\n15 background\n16 foreground +1000000000\n",
                       16},
        ClockRangeCase{"BeforeTheEpoch", -9000000000, "1 background\n2 foreground +1000000000\n", 0}),
    [](const ::testing::TestParamInfo<ClockRangeCase>& info) { return std::string(info.param.name); });

// The path and a colon go before the parser's own "1: " prefix, giving path:line: message. A file
// that cannot be read has no line to name, so only the reason is checked.
TEST(Script, LoadNamesTheFileInItsErrors) {
    hosttest::ScratchDirectory dir;
    hosttest::writeText(dir / "bad.txt", "1 fly\n");
    host::Script script;
    std::string error;
    EXPECT_FALSE(host::Script::load(dir / "bad.txt", &script, &error));
    EXPECT_EQ(error, (dir / "bad.txt") + ":1: unknown command \"fly\"");
    EXPECT_FALSE(host::Script::load(dir / "missing.txt", &script, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

}  // namespace
