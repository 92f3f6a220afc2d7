/*
 * Checks what the application's launch leaves in the saved data, and that it is on disk and not
 * only in memory. The tests put a state into the store, flush it, run a launch step, reopen the
 * store from disk and read the values back. One fixture fixes the clock and calls single launch
 * steps. The other runs the whole launch on a damaged save, then enters a screen and follows it to
 * the first income tick.
 */
#include "game/GameFixture.h"
#include "game/ScreenTestSupport.h"

#include "Classes/AppDelegate.h"
#include "Classes/rules/Economy.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/classes/ClassScene.h"
#include "kumo/platform/host/Clock.h"

namespace {

constexpr std::int64_t kNow = 1715340615;

// What the launch saves reaches the disk before the first frame: a launch cut short keeps it.
class AppDelegateLaunch : public gametest::GameFixture {
protected:
    // The clock counts in nanoseconds, hence the factor of 1000000000. It is declared before the
    // application so that the fixed time already holds when the application is constructed.
    host::VirtualClockScope clock{kNow * 1000000000LL};
    AppDelegate application;
};

TEST_F(AppDelegateLaunch, TheFirstLaunchsDefaultsAreOnDisk) {
    // An old value goes to disk first, so the "0" read after reopening proves that the launch
    // overwrote it there.
    store()->setStringForKey("current_count", "777");
    store()->flush();
    application.initFirstLaunchData();
    gametest::reopenStoreFromDisk();
    EXPECT_EQ(SaveData::readTime("game_start_time"), kNow);
    // The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", -1), 0);
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    EXPECT_EQ(store()->getStringForKey("fecundity"), "0.000000");
    EXPECT_EQ(store()->getIntegerForKey("class01_count", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("defense_max", -1), 1);
}

TEST_F(AppDelegateLaunch, TheTimeAwayPaidAtLaunchIsOnDisk) {
    store()->setBoolForKey("tutorial_end", true);
    // One hour before the fixed time. With a rate of 10 stored as well, the absence has something
    // to pay.
    SaveData::writeTime("background_time", kNow - 3600);
    SaveData::writeDecimal("fecundity", 10.0);
    store()->setStringForKey("current_count", "1000");
    store()->setStringForKey("total_count", "5000");
    store()->flush();
    application.applyOfflineProgress();
    // Taken before the store is reopened, so the comparison below shows that the amount on disk is
    // the one that was paid. How large it is remains open here; it only has to be more than the
    // 1000 at the start.
    const std::string paid = store()->getStringForKey("current_count");
    EXPECT_GT(SaveData::readDecimal("current_count"), 1000.0);
    gametest::reopenStoreFromDisk();
    EXPECT_EQ(store()->getStringForKey("current_count"), paid);
    EXPECT_GT(SaveData::readDecimal("total_count"), 5000.0);
    EXPECT_EQ(SaveData::readTime("background_time", -1), 0) << "the absence is paid once";
}

// A save whose stored rate went wrong ("nan" and "abc" read as 0, "-5" is held at 0, "1e308"
// at the limit): the launch puts back the rate the classes give, and a tick of the status
// then adds a twentieth of that rate, as the header shows it.
class LaunchWithADamagedRate : public gametest::ScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    AppDelegate application;
};

TEST_P(LaunchWithADamagedRate, TheRateIsTheClassesAgainAndATickAddsATwentiethOfIt) {
    finishTutorial();
    store()->setBoolForKey("show_prologue", true);
    store()->setIntegerForKey("class01_count", 10);
    store()->setIntegerForKey("class02_count", 3);
    store()->setIntegerForKey("fecundity_level", 2);
    // The damaged text is the test parameter. The class counts above stay valid, so the rate can
    // be worked out again from them.
    store()->setStringForKey("fecundity", GetParam());
    store()->setStringForKey("current_count", "1000");
    store()->setStringForKey("total_count", "5000");
    store()->flush();

    ASSERT_TRUE(application.applicationDidFinishLaunching());
    kumo::ValueMap tables;
    AppDelegate::loadSettings(tables);
    // Computed from the loaded tables and not written as a number, so the test still holds when
    // the game's balance changes.
    const double rate = Economy::computeFecundity(tables);
    // With a rate of 0 a tick would add nothing, and the checks further down would pass without
    // proving anything.
    ASSERT_GT(rate, 0);
    const std::string rateText = SaveData::fixedText(rate);
    EXPECT_EQ(store()->getStringForKey("fecundity"), rateText);
    gametest::reopenStoreFromDisk();
    EXPECT_EQ(store()->getStringForKey("fecundity"), rateText) << "the launch wrote it";

    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    // Read only now, because the launch and entering the screen come before the tick that is
    // measured.
    const double current = SaveData::readDecimal("current_count");
    const double total = SaveData::readDecimal("total_count");
    // Frame by frame up to the first tick.
    for (int i = 0; i < 10 && SaveData::readDecimal("current_count") == current; ++i) {
        frames(1);
    }
    EXPECT_EQ(store()->getStringForKey("current_count"), SaveData::fixedText(current + rate / 20.0));
    EXPECT_EQ(store()->getStringForKey("total_count"), SaveData::fixedText(total + rate / 20.0));
    EXPECT_EQ(store()->getStringForKey("fecundity"), rateText);
    EXPECT_EQ(headerText(screen, Common::kRateLabelTag),
              Economy::formatNumber(Economy::toCount(rate), GameTables::text(tables, {"common", "unit_power"})) + "/秒");
}

INSTANTIATE_TEST_SUITE_P(Rates, LaunchWithADamagedRate, ::testing::Values("nan", "-5", "1e308", "abc"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // Test names may not contain a minus sign, so "-5" needs another
                             // name. The std::string also makes == compare the text and not the
                             // pointers.
                             const std::string name = info.param;
                             return name == "-5" ? std::string("minus5") : name;
                         });

}  // namespace
