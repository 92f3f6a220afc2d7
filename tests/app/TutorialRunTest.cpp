// A first launch played through the whole tutorial by a touch script, as a new player
// would: every tap after the first panel goes where the tutorial's arrow points.
#include "ProgramRunner.h"
#include "SavedState.h"
#include "Classes/rules/SaveKeys.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr long long kStart = 1715340615;

// Screen points from the top left (the field is scrolled to its top, the square 516 high
// above the first class line). The run draws half a pixel a point, which is all the
// arrows need and a quarter of the drawing.
constexpr double kScale = 0.5;

struct Point {
    int x;
    int y;
};
constexpr Point kPanel{320, 568};        // anywhere: the panel takes the tap
constexpr Point kClassOneButton{566, 618};
constexpr Point kReleaseYes{320, 786};   // "btnYes" of the class dialog
constexpr Point kDoor{320, 366};
constexpr Point kBox{270, 396};          // the tutorial raid's box, (270, 120) in the square
constexpr Point kShopTab{400, 960};

/// Builds the script: a tap is a touch down and, two frames later, up.
class TouchScript {
public:
    void tap(int frame, Point at) {
        const double x = at.x * kScale;
        const double y = at.y * kScale;
        text_ << frame << " down 1 " << x << ' ' << y << '\n' << frame + 2 << " up 1 " << x << ' ' << y << '\n';
    }
    void taps(int frame, Point at, int count) {
        for (int i = 0; i < count; ++i) {
            tap(frame + i * 10, at);
        }
    }
    void capture(int frame) { text_ << frame << " capture\n"; }
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
};

// Frames of the run (60 a second of the virtual clock).
constexpr int kPrologueTap = 400;
constexpr int kFirstPanel = 720;       // step 1 has been up for over a second
constexpr int kArrowAtClassOne = 780;
constexpr int kArrowAtDoor = 1160;
constexpr int kEarlyTabTap = 1180;     // the tabs still wait for the tutorial
constexpr int kArrowAtBox = 1400;
constexpr int kAfterTheEnd = 1900;
constexpr int kLastFrame = 2100;

/// Red arrow pixels in the column just above `at` (the arrow points down at it). An arrow
/// gives some 300 to 550 at this scale; the raid box's red gauge alone some 80.
int arrowPixelsAbove(const kumo::test::PngPicture& shot, Point at) {
    int count = 0;
    const int tipX = static_cast<int>(at.x * kScale);
    const int tipY = static_cast<int>(at.y * kScale);
    for (int y = tipY - static_cast<int>(160 * kScale); y < tipY; ++y) {
        for (int x = tipX - static_cast<int>(20 * kScale); x <= tipX + static_cast<int>(20 * kScale); ++x) {
            const std::uint32_t rgba = shot.pixel(x, y);
            const int r = static_cast<int>(rgba >> 24);
            const int g = static_cast<int>((rgba >> 16) & 0xFF);
            const int b = static_cast<int>((rgba >> 8) & 0xFF);
            count += (r > 200 && g < 90 && b < 90) ? 1 : 0;
        }
    }
    return count;
}

double decimal(const std::map<std::string, std::string>& state, const std::string& key) {
    const auto found = state.find(key);
    return found == state.end() ? -1.0 : std::strtod(found->second.c_str(), nullptr);
}

std::string shotAt(const std::string& dir, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    return dir + name;
}

TEST(TutorialRun, AScriptedFirstLaunchEndsTheTutorialWithTheTabsEnabled) {
    apptest::ScratchDirectory dir;
    TouchScript script;
    script.tap(kPrologueTap, kPanel);                 // leaves the prologue
    script.tap(kFirstPanel, kPanel);                  // step 1 closes; the arrow shows class 1
    script.capture(kArrowAtClassOne);
    script.tap(800, kClassOneButton);                 // the class dialog
    script.tap(860, kReleaseYes);                     // class 1 released; step 2 after the animation
    script.tap(1080, kPanel);                         // step 3
    script.tap(1120, kPanel);                         // closed; the arrow shows the door
    script.capture(kArrowAtDoor);
    script.tap(kEarlyTabTap, kShopTab);
    script.taps(1200, kDoor, 10);                     // the tenth tap brings the raid and step 4
    script.tap(1370, kPanel);                         // closed; the arrow shows the box
    script.capture(kArrowAtBox);
    script.tap(1420, kBox);                           // step 5 explains the box
    script.tap(1500, kPanel);
    script.taps(1540, kBox, 5);                       // repelled; the box opens to step 6
    script.tap(1800, kPanel);                         // step 7
    script.tap(1830, kPanel);                         // the end
    script.capture(kAfterTheEnd);
    script.tap(1950, kShopTab);
    const std::string scriptPath = dir / "tutorial.txt";
    std::ofstream(scriptPath) << script.text();

    const std::string data = dir / "data";
    apptest::writeBannerClient(data);  // the taps above are placed for the banner's layout
    const std::string shots = dir / "shots";
    const apptest::ProgramResult result = apptest::runProgram(
        {kProgram, "--headless", "--frames", std::to_string(kLastFrame), "--scale", "0.5", "--seed", "1", "--start-time",
         std::to_string(kStart), "--data", data, "--script", scriptPath, "--capture", shots},
        apptest::environmentWithout({}), dir.path(), std::chrono::seconds(1500));
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    // Each arrow pointed at what the script then tapped.
    for (const auto& [frame, target] : {std::pair{kArrowAtClassOne, kClassOneButton}, std::pair{kArrowAtDoor, kDoor},
                                        std::pair{kArrowAtBox, kBox}}) {
        const kumo::test::PngPicture shot = kumo::test::readPng(shotAt(shots, frame));
        ASSERT_FALSE(shot.empty()) << frame;
        EXPECT_GT(arrowPixelsAbove(shot, target), 200) << "no arrow above (" << target.x << ", " << target.y
                                                        << ") at frame " << frame;
    }
    // The repelled raid took the last arrow away.
    const kumo::test::PngPicture end = kumo::test::readPng(shotAt(shots, kAfterTheEnd));
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(arrowPixelsAbove(end, kBox), 0);

    const auto state = apptest::readSavedState(data + "/Defaults.plist");
    EXPECT_EQ(state.at("tutorial_end"), "true");
    EXPECT_EQ(state.at("class01_count"), "1");
    EXPECT_EQ(state.at("tap_count"), "10");
    EXPECT_EQ(state.at("raid_count"), "1");
    EXPECT_EQ(state.at("beat_off_pattern_01"), "3");
    EXPECT_EQ(state.at("raid_class_item_01"), "1");
    EXPECT_EQ(state.at("raid_now"), "false");
    // Both counts gained the same (growth, door taps, the 100 of the end) but the release
    // of class 1, which cost its price of 100.
    EXPECT_NEAR(decimal(state, "total_count") - decimal(state, "current_count"), 100.0, 1e-6);
    EXPECT_GE(decimal(state, "total_count"), 150.0 + 100.0);
    // The game's list of its keys names every key it saved, so that none is left out for room.
    for (const auto& [key, value] : state) {
        EXPECT_TRUE(SaveKeys::isGameKey(key)) << key << " is saved but missing from the game's list of its keys";
    }

    // The tutorial ended once, and only then did the shop tab work: entering the shop arms
    // its raid timer.
    const std::string& log = result.out;
    const std::string ended = "sendEvent category=\"RESULT\" action=\"END\" label=\"チュートリアル\"";
    const std::size_t endAt = log.find(ended);
    ASSERT_NE(endAt, std::string::npos) << log;
    EXPECT_EQ(log.find(ended, endAt + 1), std::string::npos);
    const std::size_t shopAt = log.find("kumo: 敵襲撃まで:");
    ASSERT_NE(shopAt, std::string::npos) << log;
    EXPECT_GT(shopAt, endAt);
}

}  // namespace
