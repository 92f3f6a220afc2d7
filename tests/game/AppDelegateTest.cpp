#include "game/GameFixture.h"

#include "Classes/AppDelegate.h"
#include "Classes/rules/SaveData.h"
#include "kumo/platform/host/Clock.h"

namespace {

constexpr std::int64_t kNow = 1715340615;

// What the launch saves reaches the disk before the first frame: a launch cut short keeps it.
class AppDelegateLaunch : public gametest::GameFixture {
protected:
    host::VirtualClockScope clock{kNow * 1000000000LL};
    AppDelegate application;
};

TEST_F(AppDelegateLaunch, TheFirstLaunchsDefaultsAreOnDisk) {
    store()->setStringForKey("current_count", "777");
    store()->flush();
    application.initFirstLaunchData();
    gametest::reopenStoreFromDisk();
    EXPECT_EQ(SaveData::readTime("game_start_time"), kNow);
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", -1), 0);
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    EXPECT_EQ(store()->getStringForKey("fecundity"), "0.000000");
    EXPECT_EQ(store()->getIntegerForKey("class01_count", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("defense_max", -1), 1);
}

TEST_F(AppDelegateLaunch, TheTimeAwayPaidAtLaunchIsOnDisk) {
    store()->setBoolForKey("tutorial_end", true);
    SaveData::writeTime("background_time", kNow - 3600);
    SaveData::writeDecimal("fecundity", 10.0);
    store()->setStringForKey("current_count", "1000");
    store()->setStringForKey("total_count", "5000");
    store()->flush();
    application.applyOfflineProgress();
    const std::string paid = store()->getStringForKey("current_count");
    EXPECT_GT(SaveData::readDecimal("current_count"), 1000.0);
    gametest::reopenStoreFromDisk();
    EXPECT_EQ(store()->getStringForKey("current_count"), paid);
    EXPECT_GT(SaveData::readDecimal("total_count"), 5000.0);
    EXPECT_EQ(SaveData::readTime("background_time", -1), 0) << "the absence is paid once";
}

}  // namespace
