// The program's window on a desktop display (Xvfb): the size it opens at, the exact sizes
// the command line asks for, a resized screen that keeps the game's shape and puts touches
// where things are drawn, and the message box that stands over the window.
#include "ProgramRunner.h"
#include "SavedState.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using apptest::ProgramResult;

const std::string kProgram = KUMO_CATS_PROGRAM;
const std::string kFullHd = "-screen 0 1920x1080x24";

struct Placement {
    int width = 0, height = 0, x = 0, y = 0;
    int areaWidth = 0, areaHeight = 0, areaX = 0, areaY = 0;
};

// The window's last placement the program logged; false when it logged none.
bool lastPlacement(const std::string& log, Placement* out) {
    static const std::regex kLine(
        R"(host: the window is (\d+)x(\d+) at \((-?\d+), (-?\d+)\) in the display's usable area of (\d+)x(\d+) at \((-?\d+), (-?\d+)\))");
    bool found = false;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), kLine); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        *out = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]), std::stoi(m[8])};
        found = true;
    }
    return found;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!apptest::haveXvfb()) {
            GTEST_SKIP() << "Xvfb or xauth is not installed";
        }
    }

    /// The program in a window on a 1920x1080 Xvfb display, on the virtual clock.
    ProgramResult runInWindow(std::vector<std::string> args) {
        std::vector<std::string> argv = apptest::onXvfb(
            kFullHd, {kProgram, "--clock", "virtual", "--data", dir / "data", "--capture", dir / "shots"});
        argv.insert(argv.end(), args.begin(), args.end());
        return apptest::runProgram(argv, apptest::environmentWithout({}), dir.path());
    }

    apptest::ScratchDirectory dir;
};

// On the most common desktop screen the window is the largest of the game's 640:1136 shape
// the display has room for, all of it on the screen, and the game fills it.
TEST_F(WindowTest, OnA1080pDisplayTheWindowIsTheLargestOfTheGamesShapeThatFits) {
    const ProgramResult result = runInWindow({"--frames", "30"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    Placement window;
    ASSERT_TRUE(lastPlacement(result.out, &window)) << result.out;
    EXPECT_EQ(window.areaWidth, 1920);
    EXPECT_EQ(window.areaHeight, 1080);
    EXPECT_EQ(window.width * 1136, window.height * 640) << window.width << "x" << window.height;
    EXPECT_GT(window.height, window.areaHeight - 71) << "one more step of 40x71 would not fit";
    EXPECT_GE(window.x, window.areaX);
    EXPECT_GE(window.y, window.areaY);
    EXPECT_LE(window.x + window.width, window.areaX + window.areaWidth);
    EXPECT_LE(window.y + window.height, window.areaY + window.areaHeight);
    EXPECT_NE(result.out.find("host: window of " + std::to_string(window.width) + "x" +
                              std::to_string(window.height) + " points at scale 1"),
              std::string::npos)
        << result.out;
    // The frames are drawn at the window's own size: nothing scales them afterwards.
    const kumo::test::PngPicture shot = kumo::test::readPng(dir / "shots/frame-000030.png");
    EXPECT_EQ(shot.width, window.width);
    EXPECT_EQ(shot.height, window.height);
}

struct ExactCase {
    const char* name;
    std::vector<std::string> args;
    const char* logged;
    int width, height;  // the window's, in pixels
};

class WindowExactTest : public WindowTest, public ::testing::WithParamInterface<ExactCase> {};

// --size and --scale set the window exactly, whatever the display.
TEST_P(WindowExactTest, TheCommandLineSetsTheWindowExactly) {
    std::vector<std::string> args = {"--frames", "5"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ProgramResult result = runInWindow(args);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find(GetParam().logged), std::string::npos) << result.out;
    Placement window;
    ASSERT_TRUE(lastPlacement(result.out, &window)) << result.out;
    EXPECT_EQ(window.width, GetParam().width);
    EXPECT_EQ(window.height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Options, WindowExactTest,
    ::testing::Values(ExactCase{"Size", {"--size", "500x700"}, "host: window of 500x700 points at scale 1", 500, 700},
                      ExactCase{"SizeAndScale", {"--size", "320x568", "--scale", "2"},
                                "host: window of 320x568 points at scale 2", 320, 568}),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return std::string(info.param.name); });

// A screen resized to another shape: the game keeps its 640:1136 design whole, centred
// between bars, and a tap where the record tab is drawn now lands on the record tab.
struct ResizeCase {
    const char* name;
    bool window;  // in a window under Xvfb, else headless (the screen itself resized)
};

class ResizeTest : public ::testing::TestWithParam<ResizeCase> {
protected:
    apptest::ScratchDirectory dir;
};

TEST_P(ResizeTest, AResizedScreenKeepsTheGamesShapeAndItsTouches) {
    if (GetParam().window && !apptest::haveXvfb()) {
        GTEST_SKIP() << "Xvfb or xauth is not installed";
    }
    // Past the tutorial, on the home screen, the badges of the other tabs still on.
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    apptest::writeSavedState(data + "/Defaults.plist", {{"tutorial_end", "true"},
                                                        {"show_prologue", "true"},
                                                        {"enemy_delete", "true"},
                                                        {"tab_batch_class", "true"},
                                                        {"tab_batch_shop", "true"},
                                                        {"tab_batch_record", "true"}});
    // 900x1000 is wider than the game: its 640x1136 design shows at 1000/1136, centred.
    constexpr int kWidth = 900;
    constexpr int kHeight = 1000;
    const double scale = static_cast<double>(kHeight) / 1136;
    const double left = (kWidth - 640 * scale) / 2;
    // The record tab, drawn at (560, 1060) of the design: no banner can show here, so the
    // footer stands on the bottom edge.
    const int tapX = static_cast<int>(std::lround(left + 560 * scale));
    const int tapY = static_cast<int>(std::lround(1060 * scale));
    const std::string script = dir / "script.txt";
    std::ofstream(script) << "310 resize " << kWidth << ' ' << kHeight << "\n"
                          << "330 down 1 " << tapX << ' ' << tapY << "\n"
                          << "332 up 1 " << tapX << ' ' << tapY << "\n";
    std::vector<std::string> args = {kProgram,      "--frames", "420",         "--clock", "virtual", "--seed", "1",
                                     "--script",    script,     "--data",      data,      "--capture", dir / "shots",
                                     "--size",      "640x1136"};
    if (GetParam().window) {
        args = apptest::onXvfb(kFullHd, args);
    } else {
        args.push_back("--headless");
    }
    const ProgramResult result = apptest::runProgram(args, apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("host: the screen is now 900x1000 points"), std::string::npos) << result.out;

    // The tap opened the record screen (its badge is cleared) and no other.
    const auto state = apptest::readSavedState(data + "/Defaults.plist");
    EXPECT_EQ(state.at("tab_batch_record"), "false");
    EXPECT_EQ(state.at("tab_batch_shop"), "true");
    EXPECT_EQ(state.at("tab_batch_class"), "true");

    // The frame is the new size; the game fills a 640:1136 column in its middle and the
    // bars beside it are black.
    const kumo::test::PngPicture shot = kumo::test::readPng(dir / "shots/frame-000420.png");
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);
    const int gameLeft = static_cast<int>(std::ceil(left));
    const int gameRight = static_cast<int>(std::floor(left + 640 * scale)) - 1;
    int drawnLeftEdge = 0;
    int drawnRightEdge = 0;
    for (int y = 0; y < kHeight; y += 4) {
        for (int x = 0; x < gameLeft - 1; x += 3) {
            ASSERT_EQ(shot.pixel(x, y) >> 8, 0u) << "left bar at " << x << "," << y;
        }
        for (int x = gameRight + 2; x < kWidth; x += 3) {
            ASSERT_EQ(shot.pixel(x, y) >> 8, 0u) << "right bar at " << x << "," << y;
        }
        drawnLeftEdge += (shot.pixel(gameLeft, y) >> 8) != 0u;
        drawnRightEdge += (shot.pixel(gameRight, y) >> 8) != 0u;
    }
    // The game's own pictures reach its edges on most rows.
    EXPECT_GT(drawnLeftEdge, kHeight / 4 / 2);
    EXPECT_GT(drawnRightEdge, kHeight / 4 / 2);
}

// No entry of this save is whole before its XML breaks, so none of it can be read.
const std::string kUnreadableSave = "<?xml version=\"1.0\"?>\n<plist><dict><key>a</key><tru/></plist>";
const std::string kUnreadableNotice =
    "kumo-cats: the saved game could not be read (line 2: malformed XML: mismatched tag)";

// A rectangle of the X screen, in pixels.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The rectangle a script printed as "LABEL: X Y WIDTH HEIGHT"; false when it printed none.
bool printedRect(const std::string& out, const std::string& label, Rect* rect) {
    const std::regex line("(^|\n)" + label + R"(: (-?\d+) (-?\d+) (\d+) (\d+)\n)");
    std::smatch m;
    if (!std::regex_search(out, m, line)) {
        return false;
    }
    *rect = {std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
    return true;
}

struct BoxCase {
    const char* name;
    const char* screen;         // Xvfb's
    const char* windowManager;  // run on the display first, or none
};

class MessageBoxTest : public WindowTest, public ::testing::WithParamInterface<BoxCase> {};

// A saved game that cannot be read is told to the player in a box over the window, as well as
// on standard error: the game waits until the box is closed, then plays on, a new game. The
// box is centred across the game's window and lies wholly on the screen, whatever the screen's
// size: with no window manager to place it, and with one (which places it by its own rules).
TEST_P(MessageBoxTest, ASaveThatCannotBeReadIsToldInABoxOverTheWindow) {
    if (!apptest::onPath("xdotool") || !apptest::onPath("xwininfo") || !apptest::onPath("xprop")) {
        GTEST_SKIP() << "xdotool, xwininfo or xprop is not installed";
    }
    const std::string manager = GetParam().windowManager != nullptr ? GetParam().windowManager : "";
    if (!manager.empty() && !apptest::onPath(manager)) {
        GTEST_SKIP() << manager << " is not installed";
    }
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    apptest::writeFile(data + "/Defaults.plist", kUnreadableSave);
    // Starts the window manager, if any, and waits until it manages the screen. Waits for the
    // box (a second window of the program's name) and for the program to say where it stands,
    // says whether the program still waits on it a second later, prints the rectangles of the
    // screen, the box and the window the box is transient for, closes the box with Return and
    // waits for the program.
    const std::string script = R"sh(
        if [ -n "$3" ]; then
            "$3" > manager.txt 2>&1 & manager=$!
            for i in $(seq 300); do
                xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
                sleep 0.1
            done
            kill -0 $manager 2>/dev/null && echo "the window manager runs"
        fi
        timeout 300 "$1" --clock virtual --frames 30 --data "$2" > program.txt & program=$!
        ids=
        for i in $(seq 600); do
            ids=$(xwininfo -root -tree 2>/dev/null | awk '/ "kumo-cats": / {print $1}')
            [ "$(echo $ids | wc -w)" -ge 2 ] && break
            kill -0 $program 2>/dev/null || break
            sleep 0.1
        done
        echo "windows: $(echo $ids | wc -w)"
        for i in $(seq 600); do
            grep -q "^host: the message box " program.txt && break
            kill -0 $program 2>/dev/null || break
            sleep 0.1
        done
        sleep 1
        kill -0 $program 2>/dev/null && echo "the program waits on the box"
        echo "screen: $(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print 0, 0, w, h}')"
        rect() {
            xwininfo -id $1 | awk '/Absolute upper-left X:/ {x = $4} /Absolute upper-left Y:/ {y = $4}
                                   /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
        }
        for box in $ids; do
            over=$(xprop -id $box WM_TRANSIENT_FOR | awk '/window id/ {print $NF}')
            for window in $ids; do
                if [ "$window" = "$over" ]; then
                    echo "box: $(rect $box)"
                    echo "window: $(rect $window)"
                fi
            done
        done
        for id in $ids; do xdotool key --window $id Return 2>/dev/null; done
        wait $program
        echo "status: $?"
        [ -n "$3" ] && kill $manager
        cat program.txt
    )sh";
    const ProgramResult result = apptest::runProgram(
        apptest::onXvfb(GetParam().screen, {"sh", "-c", script, "sh", kProgram, data, manager}),
        apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("windows: 2"), std::string::npos) << result.out << result.err;
    EXPECT_NE(result.out.find("the program waits on the box"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("status: 0"), std::string::npos) << result.out;
    EXPECT_EQ(result.out.find("no message box can be shown"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(kUnreadableNotice), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::exists(data + "/Defaults.plist")) << "the new game saved";
    if (!manager.empty()) {
        EXPECT_NE(result.out.find("the window manager runs"), std::string::npos) << result.out;
        // Where the manager put the box on the screen, it is left.
        EXPECT_NE(result.out.find("host: the message box stays where the window manager put it"), std::string::npos)
            << result.out;
    }

    Rect screen;
    Rect box;
    Rect window;
    ASSERT_TRUE(printedRect(result.out, "screen", &screen)) << result.out;
    ASSERT_TRUE(printedRect(result.out, "box", &box)) << result.out;
    ASSERT_TRUE(printedRect(result.out, "window", &window)) << result.out;
    const std::string where = "the box " + std::to_string(box.width) + "x" + std::to_string(box.height) + " at (" +
                              std::to_string(box.x) + ", " + std::to_string(box.y) + "), the window " +
                              std::to_string(window.width) + "x" + std::to_string(window.height) + " at (" +
                              std::to_string(window.x) + ", " + std::to_string(window.y) + ")";
    EXPECT_GE(box.x, 0) << where;
    EXPECT_GE(box.y, 0) << where;
    EXPECT_LE(box.x + box.width, screen.width) << where;
    EXPECT_LE(box.y + box.height, screen.height) << where;
    EXPECT_NEAR(box.x + box.width / 2.0, window.x + window.width / 2.0, 3) << where;
    EXPECT_TRUE(box.x < window.x + window.width && window.x < box.x + box.width && box.y < window.y + window.height &&
                window.y < box.y + box.height)
        << "the box overlaps the window: " << where;
}

INSTANTIATE_TEST_SUITE_P(Screens, MessageBoxTest,
                         ::testing::Values(BoxCase{"FullHd", "-screen 0 1920x1080x24", nullptr},
                                           BoxCase{"Laptop1366x768", "-screen 0 1366x768x24", nullptr},
                                           BoxCase{"Sxga1280x1024", "-screen 0 1280x1024x24", nullptr},
                                           BoxCase{"Laptop1366x768Openbox", "-screen 0 1366x768x24", "openbox"}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

// A headless run never shows the box, though a display is at hand: nobody would see it, and the
// run would wait on it for ever. It tells of the unreadable save on standard error alone.
TEST_F(WindowTest, AHeadlessRunShowsNoBoxWhereADisplayIsAtHand) {
    if (!apptest::onPath("xwininfo")) {
        GTEST_SKIP() << "xwininfo is not installed";
    }
    const std::string data = dir / "data";
    std::filesystem::create_directories(data);
    apptest::writeFile(data + "/Defaults.plist", kUnreadableSave);
    // Looks for a window of the program's name for as long as the program runs. A run that
    // waits on a box is ended after two minutes (killed 10 s later: it waits through a TERM).
    const std::string script = R"sh(
        echo "display: ${DISPLAY:-none}"
        timeout -k 10 120 "$1" --headless --frames 30 --data "$2" & program=$!
        seen=0
        while kill -0 $program 2>/dev/null; do
            xwininfo -root -tree 2>/dev/null | grep -q ' "kumo-cats": ' && seen=1
            sleep 0.1
        done
        wait $program
        echo "run status: $?"
        echo "windows seen: $seen"
    )sh";
    const ProgramResult result =
        apptest::runProgram(apptest::onXvfb(kFullHd, {"sh", "-c", script, "sh", kProgram, data}),
                            apptest::environmentWithout({}), dir.path());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out.find("display: none"), std::string::npos) << result.out;
    const std::string status = apptest::loggedAfter(result.out, "run status: ");
    EXPECT_NE(status, "124") << "the run did not end by itself\n" << result.out;
    EXPECT_NE(status, "137") << "the run did not end by itself, nor at a TERM\n" << result.out;
    EXPECT_EQ(status, "0") << result.out << result.err;
    EXPECT_NE(result.out.find("windows seen: 0"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find(kUnreadableNotice), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Screens, ResizeTest,
                         ::testing::Values(ResizeCase{"Headless", false}, ResizeCase{"Window", true}),
                         [](const ::testing::TestParamInfo<ResizeCase>& info) { return std::string(info.param.name); });

}  // namespace
