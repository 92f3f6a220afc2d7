/*
 * Checks raids on the home screen from the box's appearance, through taps, to a repel or a loss,
 * then the award draws, the tutorial's raid and the boss battle. The tests drive the screen with
 * taps and passing time, and judge the result both by the nodes on screen and by the keys in the
 * store. What belongs to one raid is kept under keys that end in its two-digit number, taken from
 * raid_count. The shared fixture leaves a raid due, so it starts in the first frames after the
 * screen is entered.
 */
#include "game/HomeTestSupport.h"

#include "Classes/rules/Raids.h"
#include "Classes/screens/story/Ending.h"
#include "kumo/scene/nodes/TransitionScene.h"

namespace gametest {
namespace {

// homeBadge() looks the badge up by this tag; a number that matched no child would let the checks
// for a missing badge pass unnoticed.
constexpr int kBadgeTag = 2030;

// Raids on the home screen after the tutorial; the next raid was due a minute ago.
class HomeRaid : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        finishTutorial();
        store()->setBoolForKey("ad_delete", true);
        setClassCount(1, 5);
        // The interval is 240 s, so a schedule written 300 s back is 60 s overdue. With raid_count
        // at 4, the raid that then starts is number 5 and writes the keys ending in 05.
        SaveData::writeTime("raid_schedule", kStart - 300);
        store()->setIntegerForKey("raid_schedule_time", Raids::kInterval);
        store()->setIntegerForKey("raid_count", 4);
    }

    /// The home screen with the raid's box showing.
    TestHome* enterRaid() {
        home = enterHome();
        if (home != nullptr) {
            // The box comes with a frame after entering, not with the screen itself. A null home
            // is passed on for the caller's ASSERT to report.
            pass(0.1);
        }
        return home;
    }

    void tapBox(int times) {
        for (int i = 0; i < times; ++i) {
            // The box is looked up again for each tap, so no pointer is kept to a box that a tap
            // may have ended.
            tapNode(box(home));
        }
    }

    bool raidRunning() { return store()->getBoolForKey("raid_now", false); }
    bool homeBadge() { return home->getTabButton(Common::kTabHome)->getChildByTag(kBadgeTag) != nullptr; }

    // Set by enterRaid() or by the test itself; tapBox() and homeBadge() need it non-null.
    TestHome* home = nullptr;
};

TEST_F(HomeRaid, ARaidDueShowsItsBoxAtTheNextFrame) {
    ASSERT_NE(enterRaid(), nullptr);
    kumo::Node* shown = box(home);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(raidRunning());
    EXPECT_EQ(intKey("raid_count"), 5);
    EXPECT_FALSE(store()->getStringForKey("raid_datetime_05").empty());
    EXPECT_TRUE(homeBadge());
    // The default is true, so this passes only if false was really stored; an absent key fails.
    EXPECT_FALSE(store()->getBoolForKey("tab_batch_home", true)) << "the badge is not brought back by a later footer";
    const kumo::Vec2 at = shown->getPosition();
    // The place is drawn at random, so only its range can be checked: y runs from 50 up to, but
    // not including, 330.
    EXPECT_GE(at.x, 40);
    EXPECT_LT(at.x, 620);
    EXPECT_GE(at.y, 50);
    EXPECT_LT(at.y, 330);
    // A box at y 120 gets order 670. Cats in the square have 550 at y 0 and less further up, so
    // the box stands in front of them.
    EXPECT_EQ(shown->getLocalZOrder(), static_cast<int>(at.y + 550));
    ASSERT_NE(home->raidBoxGauge, nullptr);
    EXPECT_FLOAT_EQ(home->raidBoxGauge->getPercentage(), 100);
}

TEST_F(HomeRaid, FiveTapsRepelTheRaidAndTheBoxOpensWithAnItem) {
    ASSERT_NE(enterRaid(), nullptr);
    tapBox(4);
    // Each tap takes 20 of the 100, so four leave 20 and the raid still runs; the fifth ends it.
    EXPECT_FLOAT_EQ(home->raidBoxGauge->getPercentage(), 20);
    EXPECT_TRUE(raidRunning());
    tapBox(1);
    EXPECT_FALSE(raidRunning());
    EXPECT_EQ(intKey("beat_off_pattern_05"), Raids::kRepelled);
    EXPECT_EQ(intKey("beat_off_count"), 1);
    EXPECT_EQ(SaveData::readTime("raid_schedule"), SaveData::now());
    EXPECT_EQ(intKey("raid_schedule_time"), Raids::kInterval);
    EXPECT_FALSE(homeBadge());

    pass(2.2);
    EXPECT_EQ(box(home), nullptr);
    // The default -1 tells an item that was never written from item 0, the defenders' item. Only
    // class 1 has cats here, so the draw is between 0 and 1.
    const int item = intKey("raid_class_item_05", -1);
    ASSERT_TRUE(item == 0 || item == 1) << item;
    EXPECT_TRUE(store()->getBoolForKey(SaveData::numberedKey("class%02d_item", item).c_str(), false));
    const std::string name = table({"item", "class", std::to_string(item).c_str(), "name"});
    // The item's name takes the place of the first two characters of the dialog's text.
    EXPECT_TRUE(sceneShows(table({"dialog", "get_item"}).replace(0, 2, name))) << name;
    if (item == 1) {
        EXPECT_TRUE(store()->getBoolForKey("is_item_boost1", false));
    } else {
        EXPECT_EQ(intKey("defense_count"), 1);
    }

    // The repelled raid is not lost later; the next one comes 240 s after the repel.
    pass(70, 0.5f);
    // A raid lasts 60 s, so a countdown still running after the repel would have put kLost here by
    // now.
    EXPECT_EQ(intKey("beat_off_pattern_05"), Raids::kRepelled);
    // 2.2 + 70 + 167 makes 239.2 s since the repel, just short of 240; the 3 s below carry it
    // past.
    pass(167, 0.5f);
    EXPECT_EQ(box(home), nullptr);
    pass(3, 0.5f);
    EXPECT_NE(box(home), nullptr);
    EXPECT_EQ(intKey("raid_count"), 6);
}

// The end of a raid reaches the disk at once, repelled or lost: a player who leaves right
// after it finds it so at the next launch.
TEST_F(HomeRaid, ARaidsEndIsOnDiskAtOnce) {
    ASSERT_NE(enterRaid(), nullptr);
    tapBox(5);
    // From here the checks read what was written out, not values still held in memory.
    reopenStoreFromDisk();
    EXPECT_FALSE(raidRunning());
    EXPECT_EQ(intKey("beat_off_pattern_05"), Raids::kRepelled);
    EXPECT_EQ(intKey("beat_off_count"), 1);
    EXPECT_EQ(SaveData::readTime("raid_schedule"), SaveData::now());
    EXPECT_EQ(intKey("raid_schedule_time"), Raids::kInterval);
    // No time has passed since the fifth tap, so the item is stored with the repel and does not
    // wait for the box to finish opening.
    const int item = intKey("raid_class_item_05", -1);
    EXPECT_TRUE(item == 0 || item == 1) << item;

    // Sets up a sixth raid by hand instead of waiting out the interval. Ending a raid leaves
    // raid_count alone, so it must still be 6 afterwards.
    store()->setIntegerForKey("raid_count", 6);
    store()->setBoolForKey("raid_now", true);
    home->endRaid(0);  // what the raid's minute ends with when it is not repelled
    reopenStoreFromDisk();
    EXPECT_FALSE(raidRunning());
    EXPECT_EQ(intKey("raid_count"), 6);
    EXPECT_EQ(intKey("beat_off_pattern_06"), Raids::kLost);
    EXPECT_EQ(intKey("raid_schedule_time"), Raids::kInterval);
}

// A raid lost on the home screen is recorded, and the next one comes with its box here,
// so that the player who stays can repel it.
TEST_F(HomeRaid, ARaidNotRepelledIn60SecondsIsLostAndTheNextShowsItsBox) {
    ASSERT_NE(enterRaid(), nullptr);
    tapBox(2);
    // With the 0.1 s from enterRaid() this is 59.1 s, still inside the minute; another 1.5 s makes
    // 60.6.
    pass(59, 0.5f);
    EXPECT_TRUE(raidRunning());
    pass(1.5, 0.5f);
    EXPECT_FALSE(raidRunning());
    EXPECT_EQ(box(home), nullptr);
    EXPECT_EQ(intKey("beat_off_pattern_05"), Raids::kLost);
    EXPECT_FALSE(homeBadge());
    // The wait counts from the loss, so after 241 s the next raid has begun and is still well
    // within its own minute.
    pass(241, 0.5f);
    EXPECT_TRUE(raidRunning());
    EXPECT_EQ(intKey("raid_count"), 6);
    ASSERT_NE(box(home), nullptr);
    // The two taps on the fifth raid do not carry over to the sixth.
    EXPECT_FLOAT_EQ(home->raidBoxGauge->getPercentage(), 100);
    tapBox(5);
    EXPECT_EQ(intKey("beat_off_pattern_06"), Raids::kRepelled);
}

TEST_F(HomeRaid, ComingBackDuringARaidShowsAFullBoxForTheSameRaid) {
    ASSERT_NE(enterRaid(), nullptr);
    tapBox(2);
    EXPECT_FLOAT_EQ(home->raidBoxGauge->getPercentage(), 60);
    // Enters a new home screen while raid_now is still set. The raid goes on under number 5, but
    // the damage from the two taps is not kept.
    ASSERT_NE(enterRaid(), nullptr);
    ASSERT_NE(box(home), nullptr);
    EXPECT_FLOAT_EQ(home->raidBoxGauge->getPercentage(), 100);
    EXPECT_EQ(intKey("raid_count"), 5);
    EXPECT_EQ(store()->getStringForKey("raid_datetime_06"), "");
}

// With no class to draw from, the box holds the defenders' item.
TEST_F(HomeRaid, TheAwardIsTheDefendersItemWhenNoClassHasCats) {
    setClassCount(1, 0);
    // Without the extra frames of enterRaid() no raid has begun, so raid_count is still 4 and
    // every award below goes to the key ending in 04.
    home = enterHome();
    ASSERT_NE(home, nullptr);
    for (int i = 0; i < 5; ++i) {
        home->itemBoxOpen();
        EXPECT_EQ(intKey("raid_class_item_04", -1), 0);
    }
    EXPECT_EQ(intKey("defense_count"), 5);
    EXPECT_TRUE(store()->getBoolForKey("class00_item", false));
}

TEST_F(HomeRaid, TheAwardDrawsOnlyClassesWithCats) {
    setClassCount(1, 0);
    setClassCount(7, 2);
    home = enterHome();
    ASSERT_NE(home, nullptr);
    int defenders = 0;
    for (int i = 0; i < 20; ++i) {
        home->itemBoxOpen();
        const int item = intKey("raid_class_item_04", -1);
        ASSERT_TRUE(item == 0 || item == 7) << item;
        // The draw is random, so the defenders' items are counted as they come and compared with
        // defense_count at the end.
        defenders += item == 0 ? 1 : 0;
    }
    EXPECT_EQ(intKey("defense_count"), defenders);
}

// The tutorial's raid: the box stands at (270, 120), its first tap explains, it is never
// lost, and it always holds item 1.
TEST_F(HomeTest, TheTutorialRaidIsExplainedNeverLostAndYieldsItemOne) {
    setClassCount(1, 1);
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    // Used twice: for the panel present on entering, and for the one that the first tap on the box
    // brings up.
    auto putAwayPanel = [home] {
        home->removeTapListener();
        home->removeChildByTag(Common::kDialogTag, true);
    };
    putAwayPanel();
    home->tutorialStep = 4;
    home->addItem(0);
    ASSERT_NE(box(home), nullptr);
    EXPECT_FLOAT_EQ(box(home)->getPositionX(), 270);
    EXPECT_FLOAT_EQ(box(home)->getPositionY(), 120);
    tapNode(box(home));
    EXPECT_EQ(home->tutorialStep, 5);
    // The explaining tap only moves the tutorial from step 4 to 5; it takes nothing off the gauge,
    // so five more taps are needed.
    EXPECT_FLOAT_EQ(home->raidBoxGauge->getPercentage(), 100);
    putAwayPanel();
    pass(70, 0.5f);
    EXPECT_NE(box(home), nullptr);
    EXPECT_TRUE(store()->getBoolForKey("raid_now", false));
    for (int i = 0; i < 5; ++i) {
        tapNode(box(home));
    }
    EXPECT_EQ(intKey("beat_off_pattern_01"), Raids::kRepelled);
    pass(2.2);
    // Class 1 has a cat, so an ordinary draw could also give item 0; the tutorial's raid must not.
    EXPECT_EQ(intKey("raid_class_item_01", -1), 1);
    EXPECT_EQ(home->tutorialStep, 6);
    EXPECT_TRUE(store()->getBoolForKey("is_item_boost1", false));
}

// The boss comes with its cut-in; ten taps beat it and the ending follows.
TEST_F(HomeRaid, TenBossTapsLeadToTheEnding) {
    // Keeps away the raid that the fixture left due.
    store()->setBoolForKey("enemy_delete", true);
    for (int n = 1; n <= 12; ++n) {
        setClassCount(n, 20);
    }
    home = enterHome();
    ASSERT_NE(home, nullptr);
    // Set only after entering, so that the boss comes through the call below, with its cut-in.
    store()->setBoolForKey("boss_battle", true);
    home->showBossChara();
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", 0), 2);
    ASSERT_NE(home->getChildByTag(MainScene::kCutinOverlayTag), nullptr);
    ASSERT_NE(home->getChildByTag(MainScene::kCutinTag), nullptr);
    kumo::Node* boss = home->getSquare()->getChildByTag(MainScene::kBossTag);
    ASSERT_NE(boss, nullptr);
    // The overlay takes the taps while the cut-in plays.
    tapNode(boss);
    EXPECT_FLOAT_EQ(home->bossGauge->getPercentage(), 100);
    pass(8, 0.1f);
    EXPECT_EQ(home->getChildByTag(MainScene::kCutinOverlayTag), nullptr);
    EXPECT_EQ(home->getChildByTag(MainScene::kCutinTag), nullptr);

    for (int i = 0; i < 9; ++i) {
        tapNode(boss);
    }
    // Nine taps at 10 each leave 10, compared with a tolerance for rounding; the home screen must
    // still be running.
    EXPECT_NEAR(home->bossGauge->getPercentage(), 10, 1e-3);
    EXPECT_EQ(runningLayer<TestHome>(), home);
    tapNode(boss);
    EXPECT_FALSE(boss->isVisible());
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabStory);
    EXPECT_NE(dynamic_cast<kumo::TransitionScene*>(director->getRunningScene()), nullptr);
    // The transition needs these frames before the ending is the running layer.
    frames(100);
    EXPECT_NE(runningLayer<Ending>(), nullptr);
    EXPECT_TRUE(store()->getBoolForKey("boss_battle", false)) << "the ending clears it";
}

}  // namespace
}  // namespace gametest
