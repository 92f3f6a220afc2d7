#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using apptest::ProgramResult;

const std::string kProgram = KUMO_CATS_PROGRAM;

constexpr long long kStart = 1715340615;  // 20:30:15 in Japan
const std::string kStartText = std::to_string(kStart);

// What the home screen shows on a first run: the tutorial's first dialog (its cream panel
// in the middle) over the dimmed field and footer, and the banner's black strip under the
// footer.
constexpr std::uint32_t kDialogPanel = 0xFFF6E2u;
constexpr std::uint32_t kBanner = 0x000000u;
constexpr std::uint32_t kDimmedFooter = 0x87714Fu;
// What the loading scene does not show.
constexpr std::uint32_t kPage = 0x000096u;

std::uint32_t rgb(const kumo::test::PngPicture& shot, int x, int y) { return shot.pixel(x, y) >> 8; }

void expectHomeScreen(const kumo::test::PngPicture& shot) {
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 1136);
    EXPECT_EQ(rgb(shot, 320, 750), kDialogPanel);
    EXPECT_EQ(rgb(shot, 100, 700), kDialogPanel);
    EXPECT_EQ(rgb(shot, 320, 1100), kBanner);
    EXPECT_EQ(rgb(shot, 320, 1000), kDimmedFooter);
    // Opaque as the screen is, the dimmed parts included: a kept alpha would make them
    // show lighter in any picture viewer.
    int translucent = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            translucent += (shot.pixel(x, y) & 0xFFu) != 0xFFu ? 1 : 0;
        }
    }
    EXPECT_EQ(translucent, 0);
}

class ProgramTest : public ::testing::Test {
protected:
    ProgramResult run(std::vector<std::string> args, std::vector<std::string> environment = apptest::environmentWithout({})) {
        args.insert(args.begin(), kProgram);
        return apptest::runProgram(args, environment, dir.path());
    }

    /// A headless run on the virtual clock from kStart, with seed 1, over `data`.
    ProgramResult runExactly(int frames, const std::string& data, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--headless", "--frames", std::to_string(frames), "--start-time", kStartText,
                                         "--seed", "1", "--data", data};
        args.insert(args.end(), more.begin(), more.end());
        return run(args);
    }

    std::string writeScript(const std::string& text) {
        const std::string path = dir / "script.txt";
        std::ofstream(path) << text;
        return path;
    }

    /// A data directory holding a saved state to start from.
    std::string dataWith(const std::string& name, const std::map<std::string, std::string>& values) {
        const std::string data = dir / name;
        std::filesystem::create_directories(data);
        apptest::writeSavedState(data + "/Defaults.plist", values);
        return data;
    }

    static std::map<std::string, std::string> savedState(const std::string& data) {
        return apptest::readSavedState(data + "/Defaults.plist");
    }

    apptest::ScratchDirectory dir;
};

// A first run: the loading scene, the prologue (left by a tap), then the home screen with
// the tutorial's first dialog. A banner client is set up, so the banner's strip is kept.
TEST_F(ProgramTest, HeadlessTheGameShowsTheLoadingSceneThePrologueThenTheHomeScreen) {
    apptest::writeBannerClient(dir / "data");
    const ProgramResult result =
        run({"--headless", "--frames", "480", "--script", writeScript("60 capture\n270 down 1 320 600\n272 up 1 320 600\n"),
             "--capture", dir / "shots", "--data", dir / "data", "--seed", "1"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::size_t loading = result.out.find("kumo: ローディング画面読み込み");
    const std::size_t story = result.out.find("music_story.ogg", loading);
    const std::size_t home = result.out.find("kumo: 4tabbarPosY:100.000000", story);
    EXPECT_NE(loading, std::string::npos) << result.out;
    EXPECT_NE(story, std::string::npos) << "the prologue comes after the loading scene\n" << result.out;
    EXPECT_NE(home, std::string::npos) << "the home screen comes after the prologue\n" << result.out;

    const kumo::test::PngPicture loadingShot = kumo::test::readPng(dir / "shots/frame-000060.png");
    ASSERT_FALSE(loadingShot.empty());
    EXPECT_NE(rgb(loadingShot, 320, 600), kPage);
    expectHomeScreen(kumo::test::readPng(dir / "shots/frame-000480.png"));

    // A first run starts afresh; the home screen hands out the tutorial's 150 cats, which
    // the status tick keeps in the fixed form; ending, the run plans the absence that follows.
    const auto saved = savedState(dir / "data");
    EXPECT_EQ(saved.at("show_prologue"), "true");
    EXPECT_EQ(saved.at("current_count"), "150.000000");
    EXPECT_EQ(saved.at("total_count"), "150.000000");
    EXPECT_EQ(saved.at("did_finish_launching"), "true");
    EXPECT_EQ(saved.at("banner_height"), "100");
    EXPECT_EQ(saved.count("raid_notice_time_03"), 1u);
}

// With no banner client no banner can show: the footer lies on the bottom edge and no strip
// is kept for a banner.
TEST_F(ProgramTest, WithoutABannerClientTheScreensUseTheWholeHeight) {
    const std::string data = dataWith("nobanner", {{"tutorial_end", "true"}, {"show_prologue", "true"}});
    const ProgramResult result = runExactly(240, data, {"--capture", dir / "nobanner-shots"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("kumo: 1tabbarPosY:0.000000"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("tabbarPosY:100"), std::string::npos) << result.out;
    const kumo::test::PngPicture shot = kumo::test::readPng(dir / "nobanner-shots/frame-000240.png");
    ASSERT_EQ(shot.height, 1136);
    for (int y : {1100, 1130}) {
        EXPECT_NE(rgb(shot, 320, y), kBanner) << "the footer, not a black strip, at row " << y;
    }
    EXPECT_EQ(savedState(data).count("banner_height"), 0u);
}

// The run goes to the background during the loading scene (no ticks yet) and comes back
// 20,000 s later. With a rate of 10 a second, the time away pays 10 x 0.0299999993 x 20000
// cats once; the one defender repels the first planned raid (all three lie between 3600 and
// 12360 s after leaving) and the others are long over.
const std::map<std::string, std::string> kAfterTheTutorial = {
    {"tutorial_end", "true"},       {"show_prologue", "true"},    {"class01_count", "10"},
    {"fecundity", "\"10.000000\""}, {"current_count", "\"1000\""}, {"total_count", "\"5000\""},
    {"defense_count", "1"},         {"raid_count", "2"},          {"game_start_time", "1700000000"}};

constexpr const char* kAwayScript = "30 background\n40 foreground +20000\n";

TEST_F(ProgramTest, AScriptedTimeAwayLeavesTheSavedStateTheRulesPredict) {
    const std::string data = dataWith("data", kAfterTheTutorial);
    const ProgramResult result = run({"--headless", "--frames", "60", "--clock", "virtual", "--start-time", kStartText,
                                      "--seed", "11", "--script", writeScript(kAwayScript), "--data", data});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("kumo: 経過時間:20000.0"), std::string::npos) << result.out;

    const auto saved = savedState(data);
    EXPECT_EQ(saved.at("current_count"), "6999.999866");
    EXPECT_EQ(saved.at("total_count"), "10999.999866");
    EXPECT_EQ(saved.at("raid_count"), "3");
    EXPECT_EQ(saved.at("beat_off_pattern_03"), "2");
    EXPECT_EQ(saved.at("beat_off_item_count"), "1");
    const std::string item = saved.at("raid_class_item_03");
    EXPECT_TRUE(item == "0" || item == "1") << item;
    EXPECT_EQ(saved.count("beat_off_pattern_04"), 0u);
    EXPECT_EQ(saved.at("will_enter_foreground"), "true");
    // The program's end leaves through the background: a new absence starts then.
    EXPECT_GE(std::stoll(saved.at("background_time")), kStart + 20000);
    EXPECT_EQ(saved.at("raid_now"), "false");
}

TEST_F(ProgramTest, TheSameSeedAndStartTimeGiveTheSameRun) {
    std::vector<std::string> states;
    for (const char* name : {"first", "second"}) {
        const std::string data = dataWith(name, kAfterTheTutorial);
        const ProgramResult result = runExactly(60, data, {"--script", writeScript(kAwayScript)});
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        states.push_back(apptest::readFile(data + "/Defaults.plist"));
    }
    EXPECT_FALSE(states[0].empty());
    EXPECT_EQ(states[0], states[1]);
}

TEST_F(ProgramTest, BeforeTheTutorialEndsALaunchStartsAfreshAndPaysNoTimeAway) {
    const std::string data = dataWith("data", {{"current_count", "\"500\""},
                                               {"class01_count", "3"},
                                               {"background_time", std::to_string(kStart - 3600)}});
    const ProgramResult result = runExactly(30, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("経過時間"), std::string::npos) << result.out;
    const auto saved = savedState(data);
    EXPECT_EQ(saved.at("current_count"), "0");
    EXPECT_EQ(saved.at("class01_count"), "0");
}

TEST_F(ProgramTest, AfterTheTutorialALaunchPaysTheTimeSinceTheProgramLeft) {
    std::map<std::string, std::string> state = kAfterTheTutorial;
    state["background_time"] = std::to_string(kStart - 3600);
    const std::string data = dataWith("data", state);
    const ProgramResult result = runExactly(30, data);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("kumo: 経過時間:3600.0"), std::string::npos) << result.out;
    const auto saved = savedState(data);
    EXPECT_EQ(saved.at("current_count"), "2079.999976");
    EXPECT_EQ(saved.at("class01_count"), "10");
}

// A damaged save: counts below 0 and past 32 bits, counters kept as "nan", "inf" and
// "1e308", times at the far ends of 64 bits. The game plays on through its ticks and a time
// away to counters that are finite and not below 0, with its raids still coming, and the
// sanitizers find nothing on the way.
TEST_F(ProgramTest, ADamagedSavePlaysOnToFiniteCountsAndRaids) {
    const std::string data = dataWith(
        "data", {{"tutorial_end", "true"},           {"show_prologue", "true"},
                 {"class01_count", "-5"},            {"class02_count", "2147483648"},
                 {"class03_count", "2147483647"},
                 {"class_toso_count2", "-7"},        {"reincarnation", "-3"},
                 {"fecundity_level", "-2"},          {"fecundity", "\"1e308\""},
                 {"current_count", "\"nan\""},      {"total_count", "\"inf\""},
                 {"highest_count", "\"-1e308\""},
                 {"defense_count", "1"},             {"raid_count", "2147483647"},
                 {"is_boost", "99"},                 {"boost_time", "-2147483648"},
                 {"raid_schedule", "9223372036854775000"}, {"raid_schedule_time", "2147483647"},
                 {"background_time", "-9223372036854775808"}, {"game_start_time", "1700000000"}});
    const ProgramResult result = runExactly(400, data, {"--script", writeScript("300 background\n310 foreground +3600\n")});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err.find("runtime error"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("kumo: 経過時間:"), std::string::npos) << result.out;

    const auto saved = savedState(data);
    for (const char* key : {"current_count", "total_count", "highest_count", "fecundity"}) {
        ASSERT_EQ(saved.count(key), 1u) << key;
        const std::string& text = saved.at(key);
        const double value = std::strtod(text.c_str(), nullptr);
        EXPECT_TRUE(std::isfinite(value) && value >= 0 && text.find_first_of("ni") == std::string::npos)
            << key << " = " << text;
    }
    // The stored rate is put back to the classes' at launch (2^31 cats of class 2 at 6 a cat
    // and 2^31 - 1 of class 3 at 36, both doubled, and the share boost's 1.5), so the counts
    // grow by that and are not filled to the limit; the boost, with no time left, ends at
    // its first second.
    EXPECT_NE(result.out.find("kumo: fecundity \"1e308\" is not the classes' rate; it is now 270582939540.000000"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(saved.at("fecundity"), "180388626360.000000");
    EXPECT_LT(std::strtod(saved.at("current_count").c_str(), nullptr), 1e15);
    EXPECT_EQ(saved.at("total_count"), "9223372036854775808.000000") << "it was at the limit already";
    // The raid far in the future came back to the interval when the home screen took it up.
    EXPECT_NE(result.out.find("kumo: 敵襲撃まで:240秒"), std::string::npos) << result.out;
}

TEST_F(ProgramTest, ReturningCancelsTheNotificationsAlsoBeforeTheTutorialEnds) {
    const ProgramResult result =
        runExactly(60, dir / "data", {"--script", writeScript("30 background\n40 foreground +100\n")});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::string journal = apptest::readFile(dir / "data/notifications-journal.txt");
    const std::size_t planned = journal.find("schedule fireDate=" + std::to_string(kStart + 1785));
    ASSERT_NE(planned, std::string::npos) << journal;
    const std::size_t cancelled = journal.find("userInfo={ID=555} found=1", planned);
    EXPECT_NE(cancelled, std::string::npos) << journal;
    // Leaving again at the end plans the next absence.
    EXPECT_NE(journal.find("schedule", cancelled), std::string::npos) << journal;
}

TEST_F(ProgramTest, BackgroundAndForegroundReachTheApplicationInOrder) {
    const ProgramResult result =
        run({"--headless", "--frames", "20", "--script", writeScript("5 background\n10 foreground +3600\n"), "--data",
             dir / "data"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> lines = {
        "kumo: AppDelegate:applicationDidBecomeActive", "kumo: AppDelegate:applicationWillResignActive",
        "kumo: ローカル通知予約", "kumo: AppDelegate:applicationDidEnterBackground",
        "kumo: AppDelegate:applicationWillEnterForeground", "kumo: AppDelegate:applicationDidBecomeActive",
        "kumo: AppDelegate:applicationDidEnterBackground", "kumo: AppDelegate:applicationWillTerminate"};
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = result.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << result.out;
        at += line.size();
    }
}

// A URL opened into the game reaches the ranking client as it was given, at launch and
// later; one opened while the game is in the background brings it back first.
TEST_F(ProgramTest, OpenedURLsReachTheRankingClient) {
    const std::string data = dir / "data";
    std::filesystem::create_directories(data + "/Documents");
    std::ofstream(data + "/Documents/services.plist")
        << "<plist><dict><key>ranking_client_id</key><string>kumocats</string></dict></plist>";
    const std::string hostile = R"(kumocats://auth?next=../../x;$(touch%20pwned)&q="1")";
    const ProgramResult result =
        run({"--headless", "--frames", "30", "--data", data, "--open-url", "KumoCats://auth?code=1", "--script",
             writeScript("10 background\n15 open " + hostile + "\n20 open https://example.com/\n")});
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    const std::string journal = apptest::readFile(data + "/services-journal.txt");
    const std::size_t setUp = journal.find(R"(setUpRanking client="kumocats")");
    const std::size_t first = journal.find(R"(handleOpenURL url="KumoCats://auth?code=1" handled=1)", setUp);
    const std::size_t second =
        journal.find(R"(handleOpenURL url="kumocats://auth?next=../../x;$(touch%20pwned)&q=\"1\"" handled=1)", first);
    const std::size_t third = journal.find(R"(handleOpenURL url="https://example.com/" handled=0)", second);
    EXPECT_NE(setUp, std::string::npos) << journal;
    EXPECT_NE(first, std::string::npos) << journal;
    EXPECT_NE(second, std::string::npos) << journal;
    EXPECT_NE(third, std::string::npos) << journal;
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(data + "/pwned"));

    // At launch the URL comes before the game becomes active; from the background the game
    // comes back to the foreground first.
    const std::vector<std::string> lines = {
        "host: open URL KumoCats://auth?code=1: handled", "kumo: AppDelegate:applicationDidBecomeActive",
        "kumo: AppDelegate:applicationDidEnterBackground", "kumo: AppDelegate:applicationWillEnterForeground",
        "host: open URL kumocats://auth?next=", "kumo: AppDelegate:applicationDidBecomeActive",
        "host: open URL https://example.com/: not handled"};
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = result.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << result.out;
        at += line.size();
    }
}

TEST_F(ProgramTest, HelpListsTheOptionsAndTheScriptLines) {
    const ProgramResult result = run({"--help"});
    ASSERT_EQ(result.status, 0);
    for (const char* text : {"--headless", "--frames", "--script", "--capture", "--size", "--scale", "--resources",
                             "--data", "--clock", "--start-time", "--seed", "--lang", "--open-url", "background",
                             "foreground [+S]", "open URL", "resize W H"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
}

struct BadCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // in the error output, or in the log for a refused launch
};

class ProgramBadInputTest : public ProgramTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(ProgramBadInputTest, IsRefusedWithStatus2) {
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
        if (arg == "SCRIPT") {
            arg = writeScript("3 jump 1 2 3\n");
        }
    }
    args.insert(args.end(), {"--data", dir / "data"});
    const ProgramResult result = run(args);
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    EXPECT_NE((result.err + result.out).find(GetParam().message), std::string::npos) << result.err << result.out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ProgramBadInputTest,
    ::testing::Values(BadCase{"Frames", {"--headless", "--frames", "zero"}, "--frames wants"},
                      BadCase{"Script", {"--headless", "--script", "SCRIPT"}, ":1: unknown command \"jump\""},
                      BadCase{"Seed", {"--headless", "--frames", "5", "--seed", "-3"}, "--seed wants a number"},
                      BadCase{"StartTime", {"--headless", "--start-time", "noon"}, "--start-time wants"},
                      BadCase{"OpenURLWithASpace", {"--headless", "--open-url", "kumocats://a b"}, "--open-url wants a URL"},
                      BadCase{"StartTimeOnTheRealClock",
                              {"--headless", "--clock", "real", "--start-time", "1700000000"},
                              "--start-time sets the virtual clock"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A time away the virtual clock cannot make (it counts 64-bit nanoseconds, to the year
// 2262) would be none at all: the script is refused before the game starts, as a bad one.
TEST_F(ProgramTest, AScriptedTimeAwayPastTheVirtualClocksEndIsRefused) {
    const std::string data = dataWith("data", kAfterTheTutorial);
    const std::string before = apptest::readFile(data + "/Defaults.plist");
    const std::string script = writeScript("5 background\n10 foreground +1000000000\n");
    const ProgramResult result = run({"--headless", "--frames", "30", "--start-time", "8300000000", "--script", script,
                                      "--data", data});
    EXPECT_EQ(result.status, 2) << result.out << result.err;
    const std::string why = "script " + script + ":2: foreground +1e+09 goes past what the virtual clock can count";
    EXPECT_NE(result.err.find(why), std::string::npos) << result.err;
    EXPECT_NE(result.out.find("host: " + why), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("経過時間"), std::string::npos) << result.out;
    EXPECT_EQ(apptest::readFile(data + "/Defaults.plist"), before);
}

TEST_F(ProgramTest, WithoutADisplayAWindowedRunEndsWithAMessage) {
    const ProgramResult result =
        run({"--frames", "5", "--data", dir / "data"}, apptest::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"}));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("cannot open a window"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--headless"), std::string::npos);
}

TEST_F(ProgramTest, WithoutGLTheProgramEndsWithAMessageInsteadOfRunningFrames) {
    std::vector<std::string> environment = apptest::environmentWithout({"KUMO_EGL_PLATFORM"});
    environment.push_back("KUMO_EGL_PLATFORM=nowhere");
    const ProgramResult result = run({"--headless", "--frames", "5", "--data", dir / "data"}, environment);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("OpenGL ES 2.O is required."), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("host: the program ends: no OpenGL ES 2 view can be made"), std::string::npos);
    EXPECT_EQ(result.out.find("applicationDidBecomeActive"), std::string::npos);
}

TEST_F(ProgramTest, UnderXvfbTheWindowShowsTheHomeScreen) {
    if (!apptest::haveXvfb()) {
        GTEST_SKIP() << "Xvfb or xauth is not installed";
    }
    // The prologue was seen: the loading scene goes straight to the home screen.
    const std::string data = dataWith("data", {{"show_prologue", "true"}});
    apptest::writeBannerClient(data);
    const std::vector<std::string> args =
        apptest::onXvfb("-screen 0 1280x1280x24", {kProgram, "--frames", "420", "--size", "640x1136", "--clock",
                                                   "virtual", "--capture", dir / "shots", "--data", data});
    const ProgramResult result = apptest::runProgram(args, apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("host: window of 640x1136 points at scale 1, virtual clock"), std::string::npos)
        << result.out;
    expectHomeScreen(kumo::test::readPng(dir / "shots/frame-000420.png"));
}

struct PresentCase {
    const char* name;
    std::vector<std::string> environment;  // how the window gets its frames
    const char* windowGL;                   // what the program says it draws the window with
    bool drawnInPlace;
};

class ProgramPresentTest : public ProgramTest, public ::testing::WithParamInterface<PresentCase> {};

// However the window is given its frames (drawn into it, or copied in; through GLX or EGL),
// it shows what a headless run of the same frames keeps.
TEST_P(ProgramPresentTest, TheWindowShowsWhatAHeadlessRunDraws) {
    if (!apptest::haveXvfb()) {
        GTEST_SKIP() << "Xvfb or xauth is not installed";
    }
    const std::vector<std::string> exactly = {"--frames", "60", "--start-time", kStartText, "--seed", "1"};
    const ProgramResult reference = runExactly(60, dir / "headless-data", {"--capture", dir / "headless"});
    ASSERT_EQ(reference.status, 0) << reference.out << reference.err;

    std::vector<std::string> windowed =
        apptest::onXvfb("-screen 0 1280x1280x24", {kProgram, "--size", "640x1136", "--clock", "virtual", "--capture",
                                                   dir / "window", "--data", dir / "window-data"});
    windowed.insert(windowed.end(), exactly.begin(), exactly.end());
    std::vector<std::string> environment = apptest::environmentWithout({"KUMO_GL_WINDOW", "KUMO_WINDOW_BLIT"});
    environment.insert(environment.end(), GetParam().environment.begin(), GetParam().environment.end());
    const ProgramResult result = apptest::runProgram(windowed, environment, dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(std::string("host: the window draws through ") + GetParam().windowGL),
              std::string::npos)
        << result.out;
    EXPECT_EQ(result.out.find("cannot show frames"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("host: frames are drawn straight into the window") != std::string::npos,
              GetParam().drawnInPlace)
        << result.out;

    const kumo::test::PngPicture expected = kumo::test::readPng(dir / "headless/frame-000060.png");
    const kumo::test::PngPicture shown = kumo::test::readPng(dir / "window/frame-000060.png");
    ASSERT_EQ(shown.width, expected.width);
    ASSERT_EQ(shown.height, expected.height);
    // A frame with something drawn on it: a blank one would match whatever the path did.
    std::set<std::uint32_t> colours;
    for (int y = 0; y < shown.height; y += 7) {
        for (int x = 0; x < shown.width; x += 7) {
            colours.insert(shown.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 2u);
    // Copied frames are the headless frames to the bit. Frames drawn into the window are
    // blended into the window's own pixel format, whose rounding may differ by one step.
    const int tolerance = GetParam().drawnInPlace ? 1 : 0;
    int differing = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            const std::uint32_t a = shown.pixel(x, y);
            const std::uint32_t b = expected.pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                const int step = static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu);
                if (std::abs(step) > tolerance) {
                    ++differing;
                    break;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramPresentTest,
    ::testing::Values(PresentCase{"GlxDrawnInPlace", {}, "glx", true},
                      PresentCase{"GlxCopied", {"KUMO_WINDOW_BLIT=1"}, "glx", false},
                      PresentCase{"EglDrawnInPlace", {"KUMO_GL_WINDOW=egl"}, "x11", true},
                      PresentCase{"EglCopied", {"KUMO_GL_WINDOW=egl", "KUMO_WINDOW_BLIT=1"}, "x11", false}),
    [](const ::testing::TestParamInfo<PresentCase>& info) { return std::string(info.param.name); });

}  // namespace
