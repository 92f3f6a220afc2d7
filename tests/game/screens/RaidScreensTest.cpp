/*
 * Lets time pass on the class and shop screens and checks when a raid starts, ends and is next
 * due. That state lives in the store, so the tests steer a screen by writing keys before it is
 * entered or between frames, and read the outcome from the same store. The due time is
 * raid_schedule plus raid_schedule_time.
 */
#include "game/ScreenTestSupport.h"

#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/shop/ShopScene.h"

namespace {

// Raids on the class, shop and record screens, after the tutorial: the next raid is due
// 240 s after the game starts here.
class RaidScreensTest : public gametest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        finishTutorial();
        SaveData::writeTime("raid_schedule", kStart);
        store()->setIntegerForKey("raid_schedule_time", Raids::kInterval);
        // Four raids are already counted, so the first to start in a test is number 5 and its keys
        // end in _05.
        store()->setIntegerForKey("raid_count", 4);
    }

    bool raidRunning() { return store()->getBoolForKey("raid_now", false); }
    int raids() { return store()->getIntegerForKey("raid_count", 0); }
    bool homeBadgeShown(Common* screen) { return screen->getTabButton(Common::kTabHome)->getChildByTag(2030) != nullptr; }
};

// On a clock from kStart: quiet at 239 s, raid at 241 s, still on at 299 s, lost by 301 s. The end
// of a raid starts the next wait, so raid 6 comes near 300 + 240 = 540 s, between the checks at
// 539 s and 542 s.
TEST_F(RaidScreensTest, ARaidStartsAfter240SecondsAndIsLostAfter60) {
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    pass(239, 0.5f);
    EXPECT_FALSE(raidRunning());
    pass(2, 0.5f);
    ASSERT_TRUE(raidRunning());
    EXPECT_EQ(raids(), 5);
    EXPECT_TRUE(store()->getBoolForKey("tab_batch_home", false));
    EXPECT_TRUE(homeBadgeShown(screen));

    pass(58, 0.5f);
    EXPECT_TRUE(raidRunning());
    pass(2, 0.5f);
    EXPECT_FALSE(raidRunning());
    EXPECT_EQ(store()->getIntegerForKey("beat_off_pattern_05", 0), Raids::kLost);
    // The fallback is true, so a missing key would fail here: the end of the raid has to store
    // false.
    EXPECT_FALSE(store()->getBoolForKey("tab_batch_home", true));
    EXPECT_FALSE(homeBadgeShown(screen));
    EXPECT_NE(screen->getTabButton(Common::kTabHome)->getChildByName("txtHome"), nullptr)
        << "the badge goes, the button's own text stays";
    EXPECT_EQ(store()->getIntegerForKey("raid_schedule_time", 0), Raids::kInterval);

    pass(238, 0.5f);
    EXPECT_FALSE(raidRunning());
    pass(3, 0.5f);
    EXPECT_TRUE(raidRunning());
    EXPECT_EQ(raids(), 6);
}

// The screen changes about 261 s in, and the checks follow near 291 s and 303 s. A raid timed
// afresh from the change would last until 321 s and fail the later check.
TEST_F(RaidScreensTest, AnotherScreenEnteredDuringARaidCarriesOnWithTheSameRaid) {
    ASSERT_NE(enter<ClassScene>(Common::kTabClass), nullptr);
    pass(241, 0.5f);
    ASSERT_TRUE(raidRunning());
    const std::string began = store()->getStringForKey("raid_datetime_05");
    pass(20, 0.5f);

    Common* shop = enter<ShopScene>(Common::kTabShop);
    ASSERT_NE(shop, nullptr);
    pass(30, 0.5f);
    EXPECT_TRUE(raidRunning());
    EXPECT_EQ(raids(), 5) << "the raid is neither started nor counted again";
    EXPECT_EQ(store()->getStringForKey("raid_datetime_05"), began);
    EXPECT_TRUE(homeBadgeShown(shop));
    pass(12, 0.5f);
    EXPECT_FALSE(raidRunning()) << "the raid ends 60 s after it began, not after the screen change";
    EXPECT_EQ(store()->getIntegerForKey("beat_off_pattern_05", 0), Raids::kLost);
    EXPECT_EQ(raids(), 5);
}

TEST_F(RaidScreensTest, AScheduleAlreadyPastStartsTheRaidAtTheNextFrame) {
    // Replaces the base time from SetUp: the raid was due at kStart - 1000 + 240, 760 s ago.
    SaveData::writeTime("raid_schedule", kStart - 1000);
    ASSERT_NE(enter<ClassScene>(Common::kTabClass), nullptr);
    pass(0.1);
    EXPECT_TRUE(raidRunning());
}

TEST_F(RaidScreensTest, NoRaidsBeforeTheTutorialEndsOrWhenSwitchedOff) {
    store()->setBoolForKey("enemy_delete", true);
    ASSERT_NE(enter<ClassScene>(Common::kTabClass), nullptr);
    pass(400, 1.0f);
    EXPECT_FALSE(raidRunning());

    // Raids are switched on again, so that the unfinished tutorial alone has to hold them back.
    store()->setBoolForKey("enemy_delete", false);
    store()->setBoolForKey("tutorial_end", false);
    ASSERT_NE(enter<ShopScene>(Common::kTabShop), nullptr);
    pass(400, 1.0f);
    EXPECT_FALSE(raidRunning());
    EXPECT_EQ(raids(), 4);
}

TEST_F(RaidScreensTest, OnReturnFromTheBackgroundTheNextRaidComes240SecondsLater) {
    ASSERT_NE(enter<ClassScene>(Common::kTabClass), nullptr);
    pass(100, 0.5f);
    store()->setBoolForKey("will_enter_foreground", true);
    pass(0.1);
    EXPECT_FALSE(store()->getBoolForKey("will_enter_foreground", true));
    const std::int64_t returned = SaveData::now();
    EXPECT_EQ(SaveData::readTime("raid_schedule"), returned);
    EXPECT_EQ(store()->getIntegerForKey("raid_schedule_time", 0), Raids::kInterval);
    // The old due time lies 140 s after this return at 100 s, so these 239 s run well past it.
    pass(239, 0.5f);
    EXPECT_FALSE(raidRunning()) << "the raid armed on entering the screen does not come at its old time";
    pass(1.5, 0.5f);
    EXPECT_TRUE(raidRunning());
    EXPECT_EQ(raids(), 5);
}

TEST_F(RaidScreensTest, OnReturnDuringARaidTheRaidIsLost) {
    ASSERT_NE(enter<ClassScene>(Common::kTabClass), nullptr);
    pass(241, 0.5f);
    ASSERT_TRUE(raidRunning());
    store()->setBoolForKey("will_enter_foreground", true);
    pass(0.1);
    EXPECT_FALSE(raidRunning());
    EXPECT_EQ(store()->getIntegerForKey("beat_off_pattern_05", 0), Raids::kLost);
    const std::int64_t returned = SaveData::now();

    pass(100, 0.5f);
    // It is now about 341 s, past the 300 s where the raid would have run out; a second ending
    // would have moved the base time.
    EXPECT_EQ(SaveData::readTime("raid_schedule"), returned) << "the raid's own 60 s do not end it a second time";
    pass(140.5, 0.5f);
    EXPECT_TRUE(raidRunning());
    EXPECT_EQ(raids(), 6);
}

}  // namespace
