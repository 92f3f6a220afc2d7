// The end of a run played through the program with scripted touches: the boss beaten on
// the home screen, the ending left by a tap, and a reincarnation chosen on the record
// screen. Each stage is one headless run that starts from the saved state the stage
// before it left.
#include "ProgramRunner.h"
#include "SavedState.h"
#include "Classes/rules/SaveKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

const std::string kProgram = KUMO_CATS_PROGRAM;
constexpr long long kStart = 1715340615;  // 20:30:15 in Japan

// Where things are on the 640x1136 screen, in pixels from the top left. No banner client is
// set up, so no banner shows and the footer lies on the bottom edge.
struct Point {
    int x;
    int y;
};
constexpr Point kBoss{320, 290};
constexpr Point kStoryText{320, 600};
constexpr Point kRecordTab{560, 1060};
// The new-game button of the record screen's top panel, just below the header.
constexpr Point kNewGame{170, 200};
constexpr Point kYes{190, 790};

// The loading scene is over and the home screen shown after this many frames.
constexpr int kHomeShown = 300;

/// A touch script built as the stages need it: taps two frames long.
class Script {
public:
    Script& tap(int frame, Point at) {
        lines << frame << " down 1 " << at.x << ' ' << at.y << '\n';
        lines << frame + 2 << " up 1 " << at.x << ' ' << at.y << '\n';
        return *this;
    }
    std::string text() const { return lines.str(); }

private:
    std::ostringstream lines;
};

class PlayThroughTest : public ::testing::Test {
protected:
    /// One stage: a headless run of `frames` on the virtual clock over the shared data
    /// directory, starting `offset` seconds after kStart.
    apptest::ProgramResult stage(const std::string& name, const Script& script, int frames, long long offset) {
        const std::string path = dir / (name + ".txt");
        std::ofstream(path) << script.text();
        return apptest::runProgram({kProgram, "--headless", "--frames", std::to_string(frames), "--clock", "virtual",
                                    "--start-time", std::to_string(kStart + offset), "--seed", "1", "--script", path,
                                    "--data", data()},
                                   apptest::environmentWithout({}), dir.path());
    }

    std::string data() const { return dir / "data"; }
    std::map<std::string, std::string> saved() const { return apptest::readSavedState(data() + "/Defaults.plist"); }
    static std::string at(const std::map<std::string, std::string>& state, const std::string& key) {
        const auto found = state.find(key);
        return found == state.end() ? "(none)" : found->second;
    }
    static std::string classKey(int n) {
        char key[32];
        std::snprintf(key, sizeof key, "class%02d_count", n);
        return key;
    }

    apptest::ScratchDirectory dir;
};

// Twenty cats of every class bring the boss; ten taps beat it, the ending follows and a tap
// leaves it for home, which ends the run. The record screen then offers a reincarnation,
// and taking it starts a new run with one stray cat and the bonus of one reincarnation.
TEST_F(PlayThroughTest, TheBossTheEndingAndAReincarnation) {
    std::filesystem::create_directories(data());
    std::map<std::string, std::string> start = {{"tutorial_end", "true"},
                                                {"show_prologue", "true"},
                                                {"enemy_delete", "true"},  // no raids in between
                                                {"boss_battle", "true"},
                                                {"current_count", "\"100000000\""},
                                                {"total_count", "\"100000000\""}};
    for (int n = 1; n <= 12; ++n) {
        start[classKey(n)] = "20";
    }
    apptest::writeSavedState(data() + "/Defaults.plist", start);

    // The boss: its cut-in takes the taps for 8 s after the home screen appears.
    Script boss;
    constexpr int kCutInOver = kHomeShown + 8 * 60 + 30;
    for (int i = 0; i < 10; ++i) {
        boss.tap(kCutInOver + 4 * i, kBoss);
    }
    // A white fade of 1.5 s into the ending, which a tap leaves.
    boss.tap(kCutInOver + 40 + 120, kStoryText);
    apptest::ProgramResult result = stage("boss", boss, kCutInOver + 40 + 120 + 150, 0);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const std::size_t beaten = result.out.find("se_boss_down.ogg");
    const std::size_t story = result.out.find("music_story.ogg", beaten);
    const std::size_t home = result.out.find("music_town.ogg", story);
    ASSERT_NE(beaten, std::string::npos) << "ten taps beat the boss\n" << result.out;
    EXPECT_NE(story, std::string::npos) << "the ending follows the boss\n" << result.out;
    EXPECT_NE(home, std::string::npos) << "a tap on the ending goes home\n" << result.out;
    auto state = saved();
    EXPECT_EQ(at(state, "boss_battle"), "false");
    EXPECT_EQ(at(state, "reincarnation_possible"), "true");
    EXPECT_EQ(at(state, "show_ending"), "true");
    EXPECT_EQ(at(state, classKey(12)), "20");

    // A later launch: the record screen's new-game button offers the reincarnation.
    Script again;
    again.tap(kHomeShown, kRecordTab).tap(kHomeShown + 60, kNewGame).tap(kHomeShown + 140, kYes);
    result = stage("reincarnation", again, kHomeShown + 140 + 160, 3600);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    state = saved();
    EXPECT_EQ(at(state, "reincarnation"), "1");
    EXPECT_EQ(at(state, "reincarnation_possible"), "false");
    EXPECT_EQ(at(state, "boss_battle"), "false");
    EXPECT_EQ(at(state, "show_ending"), "true");
    EXPECT_EQ(at(state, classKey(1)), "1");
    for (int n = 2; n <= 12; ++n) {
        EXPECT_EQ(at(state, classKey(n)), "0") << n;
    }
    // What was earned stays; the new run's one stray cat already produces, with the bonus.
    EXPECT_GT(std::stod(at(state, "total_count")), 100000000.0);
    EXPECT_LT(std::stod(at(state, "current_count")), 100.0);
    EXPECT_EQ(at(state, "fecundity"), "1.100000");
    // The game's list of its keys names every key it saved, so that none is left out for room.
    for (const auto& [key, value] : state) {
        EXPECT_TRUE(SaveKeys::isGameKey(key)) << key << " is saved but missing from the game's list of its keys";
    }
}

}  // namespace
