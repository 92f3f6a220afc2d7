/*
 * Feeds command lines to the parser and checks the options it fills in, the clock it settles on
 * and the messages it gives for mistakes. The tests go through parse, which puts the program name
 * in front and passes on the options a program declares for itself. Accepted lines are checked
 * field by field; refused ones come from a table that pairs the arguments with a part of the
 * expected message. The usage text is checked separately against the list of options.
 */
#include "kumo/platform/host/LaunchOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool parse(std::vector<const char*> args, host::LaunchOptions* out, std::string* error = nullptr,
           const std::vector<host::ProgramOption>& extra = {}) {
    // The parser expects argv[0] to be the program name, so the tests list only what follows it.
    // The vector is taken by value, which leaves the caller's arguments as they were.
    args.insert(args.begin(), "kumo-cats");
    return host::parseCommandLine(static_cast<int>(args.size()), args.data(), extra, out, error);
}

TEST(LaunchOptions, NoArgumentsMeanAWindowOnTheRealClock) {
    host::LaunchOptions options;
    ASSERT_TRUE(parse({}, &options));
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.frames.has_value());
    EXPECT_EQ(options.clockMode(), host::Clock::Mode::Real);
}

TEST(LaunchOptions, EveryOptionIsRead) {
    host::LaunchOptions options;
    std::string error;
    // Mixes the two spellings, a value as the next argument and a value after an equals sign. The
    // explicit real clock wins over the virtual one that --headless would bring, and --open-url
    // may be repeated, its values kept in order.
    ASSERT_TRUE(parse({"--headless", "--frames", "120", "--script", "s.txt", "--capture=shots", "--capture-every", "30",
                       "--size", "320x568", "--scale", "2", "--resources", "res", "--data", "data", "--clock",
                       "real", "--lang", "ja", "--frame-times", "t.txt", "--open-url", "kumocats://a?b=1",
                       "--open-url=https://example.com/x"},
                      &options, &error))
        << error;
    EXPECT_TRUE(options.headless);
    EXPECT_EQ(options.frames, 120u);
    EXPECT_EQ(options.scriptPath, "s.txt");
    EXPECT_EQ(options.captureDirectory, "shots");
    EXPECT_EQ(options.captureEvery, 30u);
    EXPECT_EQ(options.width, 320.0);
    EXPECT_EQ(options.height, 568.0);
    EXPECT_EQ(options.scale, 2.0);
    EXPECT_EQ(options.resourceDirectory, "res");
    EXPECT_EQ(options.dataDirectory, "data");
    EXPECT_EQ(options.clockMode(), host::Clock::Mode::Real);
    EXPECT_EQ(options.language, "ja");
    EXPECT_EQ(options.frameTimesPath, "t.txt");
    EXPECT_EQ(options.openURLs, (std::vector<std::string>{"kumocats://a?b=1", "https://example.com/x"}));
}

TEST(LaunchOptions, HeadlessRunsDefaultToTheVirtualClock) {
    host::LaunchOptions options;
    ASSERT_TRUE(parse({"--headless"}, &options));
    EXPECT_EQ(options.clockMode(), host::Clock::Mode::Virtual);
    ASSERT_TRUE(parse({"--clock", "virtual"}, &options));
    EXPECT_EQ(options.clockMode(), host::Clock::Mode::Virtual);
}

TEST(LaunchOptions, AStartTimeSetsWhereTheVirtualClockBegins) {
    host::LaunchOptions options;
    ASSERT_TRUE(parse({"--headless", "--start-time", "1715340615"}, &options));
    EXPECT_EQ(options.startTime, 1715340615);
    // The equals form carries a negative value too, and --clock virtual is enough to allow a start
    // time without --headless.
    ASSERT_TRUE(parse({"--clock", "virtual", "--start-time=-86400"}, &options));
    EXPECT_EQ(options.startTime, -86400);
}

TEST(LaunchOptions, ProgramOptionsAreKeptByName) {
    host::LaunchOptions options;
    // The declaration gives the option's name, the placeholder for its value and its description.
    // The value is kept as text, so reading "1000" as a number is left to the program.
    ASSERT_TRUE(parse({"--sprites", "1000"}, &options, nullptr, {{"--sprites", "N", "squares"}}));
    EXPECT_EQ(options.programValues.at("--sprites"), "1000");
    // Without the program declaring it, the same option is a mistake.
    EXPECT_FALSE(parse({"--sprites", "1000"}, &options));
}

struct BadCase {
    std::vector<const char*> args;
    const char* mentions;  // what the message names
};

class LaunchOptionsRefusalTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(LaunchOptionsRefusalTest, MalformedCommandLinesAreRefusedWithAReason) {
    host::LaunchOptions options;
    // A marker set beforehand: a refused command line must leave the caller's options alone, and
    // resetting them to defaults would lose this value.
    options.language = "unchanged";
    std::string error;
    EXPECT_FALSE(parse(GetParam().args, &options, &error));
    EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
    EXPECT_EQ(options.language, "unchanged");
}

// The numeric cases cover zero, a sign, trailing text ("12x"), a value too large for 64 bits, and
// sizes with one part missing, zero or not finite. The start time 99999999999 would fit in 64 bits
// and is still refused, so its range is narrower. A valid start time alone fails as well, because
// without --headless the clock is the real one.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, LaunchOptionsRefusalTest,
    ::testing::Values(BadCase{{"--fast"}, "unknown option --fast"}, BadCase{{"stray"}, "unexpected argument"},
                      BadCase{{"--frames"}, "needs a value"}, BadCase{{"--frames", "0"}, "--frames"},
                      BadCase{{"--frames", "-3"}, "--frames"}, BadCase{{"--frames", "12x"}, "--frames"},
                      BadCase{{"--frames", "99999999999999999999"}, "--frames"},
                      BadCase{{"--size", "640"}, "--size"}, BadCase{{"--size", "0x1136"}, "--size"},
                      BadCase{{"--size", "nanxinf"}, "--size"}, BadCase{{"--scale", "0"}, "--scale"},
                      BadCase{{"--scale", "inf"}, "--scale"}, BadCase{{"--clock", "fast"}, "real or virtual"},
                      BadCase{{"--script", ""}, "--script"}, BadCase{{"--headless=yes"}, "--headless"},
                      BadCase{{"--capture-every", "0"}, "--capture-every"},
                      BadCase{{"--headless", "--start-time", "noon"}, "--start-time"},
                      BadCase{{"--headless", "--start-time", "99999999999"}, "--start-time"},
                      BadCase{{"--start-time", "1715340615"}, "needs --clock virtual"},
                      BadCase{{"--open-url", ""}, "--open-url wants a URL"},
                      BadCase{{"--open-url", "a b"}, "--open-url wants a URL"},
                      BadCase{{"--open-url", "a\nb"}, "--open-url wants a URL"}));

TEST(LaunchOptions, UsageListsEveryOption) {
    const std::string usage = host::commandLineUsage("kumo-cats", {{"--sprites", "N", "squares"}});
    // The entry "--sprites N" also requires a declared option to be printed with its placeholder.
    for (const char* option : {"--headless", "--frames", "--script", "--capture", "--capture-every", "--size",
                               "--scale", "--resources", "--data", "--clock", "--start-time", "--lang", "--frame-times", "--open-url", "--help",
                               "--sprites N"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

}  // namespace
