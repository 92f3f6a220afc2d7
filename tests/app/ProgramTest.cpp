#include "ProgramRunner.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using apptest::ProgramResult;

const std::string kProgram = KUMO_CATS_PROGRAM;

// The sample scene's colours: the square that follows the finger, and the background.
constexpr std::uint32_t kFollower = 0xFFC828FFu;
constexpr std::uint32_t kBackground = 0x181C38FFu;

// Drags the follower from the middle of the screen to (400, 700) pixels.
constexpr const char* kDragScript =
    "# a finger drags the square\n"
    "5 down 1 100 200\n"
    "8 move 1 250 450\n"
    "10 move 1 400 700\n"
    "12 up 1 400 700\n";

class ProgramTest : public ::testing::Test {
protected:
    ProgramResult run(std::vector<std::string> args, std::vector<std::string> environment = apptest::environmentWithout({})) {
        args.insert(args.begin(), kProgram);
        return apptest::runProgram(args, environment, dir.path());
    }

    std::string writeScript(const std::string& text) {
        const std::string path = dir / "script.txt";
        std::ofstream(path) << text;
        return path;
    }

    apptest::ScratchDirectory dir;
};

// Where in a screenshot the follower sits: every pixel of a square around (x, y).
void expectFollowerAt(const kumo::test::PngPicture& shot, int x, int y) {
    for (int dy = -40; dy <= 40; dy += 20) {
        for (int dx = -40; dx <= 40; dx += 20) {
            EXPECT_EQ(shot.pixel(x + dx, y + dy), kFollower) << "at " << x + dx << ", " << y + dy;
        }
    }
}

struct ScreenCase {
    const char* name;
    std::vector<std::string> args;  // the screen's size and scale
};

class ProgramScreenTest : public ProgramTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ProgramScreenTest, HeadlessScriptedDragMovesTheSquareWhereTheFingerWent) {
    std::vector<std::string> args = {"--headless", "--frames", "40", "--script", writeScript(kDragScript),
                                     "--capture", dir / "shots", "--data", dir / "data"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ProgramResult result = run(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("host: running headless: 40 frames"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("kumo: AppDelegate:applicationDidBecomeActive"), std::string::npos);
    EXPECT_NE(result.out.find("kumo: AppDelegate:applicationWillTerminate"), std::string::npos);

    const kumo::test::PngPicture shot = kumo::test::readPng(dir / "shots/frame-000040.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 1136);
    expectFollowerAt(shot, 400, 700);
    EXPECT_EQ(shot.pixel(320, 568), kBackground) << "the square left the middle";
}

// 640 × 1136 pixels either way: points at scale 1, or half as many points at scale 2.
INSTANTIATE_TEST_SUITE_P(Screens, ProgramScreenTest,
                         ::testing::Values(ScreenCase{"Scale1", {}},
                                           ScreenCase{"Scale2", {"--size", "320x568", "--scale", "2"}}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, ChosenFramesAreCapturedAsWellAsTheLast) {
    const ProgramResult result = run({"--headless", "--frames", "9", "--capture-every", "4", "--capture", dir / "shots",
                                      "--script", writeScript("2 capture\n"), "--data", dir / "data"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    for (const char* name : {"frame-000002.png", "frame-000004.png", "frame-000008.png", "frame-000009.png"}) {
        EXPECT_FALSE(kumo::test::readPng(dir / "shots/" + name).empty()) << name;
    }
    EXPECT_TRUE(kumo::test::readPng(dir / "shots/frame-000003.png").empty());
}

TEST_F(ProgramTest, BackgroundAndForegroundReachTheApplicationInOrder) {
    const ProgramResult result =
        run({"--headless", "--frames", "20", "--script", writeScript("5 background\n10 foreground +3600\n"), "--data",
             dir / "data"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::vector<std::string> lines = {
        "kumo: AppDelegate:applicationDidBecomeActive", "kumo: AppDelegate:applicationWillResignActive",
        "kumo: AppDelegate:applicationDidEnterBackground", "kumo: AppDelegate:applicationWillEnterForeground",
        "kumo: AppDelegate:applicationDidBecomeActive", "kumo: AppDelegate:applicationWillTerminate"};
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = result.out.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << " missing or out of order in\n" << result.out;
        at += line.size();
    }
}

TEST_F(ProgramTest, HelpListsTheOptions) {
    const ProgramResult result = run({"--help"});
    ASSERT_EQ(result.status, 0);
    for (const char* option : {"--headless", "--frames", "--script", "--capture", "--size", "--scale", "--resources",
                               "--data", "--clock", "--lang", "--sprites"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
}

TEST_F(ProgramTest, ABadCommandLineOrScriptIsRefusedWithStatus2) {
    ProgramResult result = run({"--headless", "--frames", "zero"});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("--frames wants"), std::string::npos) << result.err;

    result = run({"--headless", "--script", writeScript("3 jump 1 2 3\n")});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(":1: unknown command \"jump\""), std::string::npos) << result.err;
}

TEST_F(ProgramTest, WithoutADisplayAWindowedRunEndsWithAMessage) {
    const ProgramResult result = run({"--frames", "5"}, apptest::environmentWithout({"DISPLAY", "WAYLAND_DISPLAY"}));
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

TEST_F(ProgramTest, AFailedLaunchEndsTheProgramWithAMessage) {
    const ProgramResult result = run({"--headless", "--frames", "5", "--sprites", "many", "--data", dir / "data"});
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("--sprites wants a count"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("host: the program ends: the application did not finish launching"),
              std::string::npos);
    EXPECT_EQ(result.out.find("applicationDidBecomeActive"), std::string::npos);
}

TEST_F(ProgramTest, UnderXvfbTheWindowOpensAndShowsTheScene) {
    if (!apptest::onPath("xvfb-run")) {
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x1280x24", kProgram,
                                     "--frames", "40", "--script", writeScript(kDragScript),
                                     "--capture", dir / "shots", "--data", dir / "data"};
    const ProgramResult result = apptest::runProgram(args, apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("host: window of 640x1136 points at scale 1, real clock"), std::string::npos)
        << result.out;
    // The screenshot of a window is what the window shows.
    const kumo::test::PngPicture shot = kumo::test::readPng(dir / "shots/frame-000040.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 1136);
    expectFollowerAt(shot, 400, 700);
    EXPECT_EQ(shot.pixel(320, 568), kBackground);
}

}  // namespace
