/*
 * Follows the tab bar that the screens share: which taps it accepts, which screen they lead to and
 * what entering a tab does to its badge. It also checks the room kept free for a banner, and the
 * reincarnation that leads from the class screen to a new home screen. Most tests finish the
 * tutorial first, since the tabs are disabled until then. A tap is followed by a few frames before
 * the running layer is looked at, because the change of scene needs the director to run.
 */
#include "game/ScreenTestSupport.h"

#include "Classes/rules/SaveData.h"
#include "Classes/screens/LoadingScene.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/home/MainScene.h"
#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/shop/ShopScene.h"
#include "kumo/scene/nodes/TransitionScene.h"

namespace {

class TabBarTest : public gametest::ScreenTest {};

TEST_F(TabBarTest, BeforeTheTutorialEndsTheTabsAreOff) {
    Common* home = enter<MainScene>(Common::kTabHome);
    ASSERT_NE(home, nullptr);
    // The loop relies on the tab constants being consecutive from home to record.
    for (int tab = Common::kTabHome; tab <= Common::kTabRecord; ++tab) {
        ASSERT_NE(home->getTabButton(tab), nullptr) << tab;
        EXPECT_FALSE(home->getTabButton(tab)->isEnabled()) << tab;
    }
    tapTab(home, Common::kTabShop);
    frames(2);
    // The same layer is expected, so the tap neither changed the screen nor built the home screen
    // anew.
    EXPECT_EQ(runningLayer<MainScene>(), home);
}

TEST_F(TabBarTest, ATabBuildsItsScreenAndHomeGoesThroughTheLoadingScene) {
    finishTutorial();
    // Both settings are needed for the short way home. With the prologue unseen or a first loading
    // the scene would wait 2 s, longer than the 40 frames run below.
    store()->setBoolForKey("show_prologue", true);
    GameState::getInstance()->firstLoading = false;
    Common* home = enter<MainScene>(Common::kTabHome);
    ASSERT_NE(home, nullptr);
    tapTab(home, Common::kTabShop);
    frames(1);
    ShopScene* shop = runningLayer<ShopScene>();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabShop);

    tapTab(shop, Common::kTabRecord);
    frames(1);
    RecordScene* record = runningLayer<RecordScene>();
    ASSERT_NE(record, nullptr);

    tapTab(record, Common::kTabHome);
    frames(1);
    ASSERT_NE(runningLayer<LoadingScene>(), nullptr);
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabLoading);
    EXPECT_EQ(GameState::getInstance()->storyReturnTab, Common::kTabHome);
    // The wait takes 18 frames and the fade 6, so 24 of the 40 are needed.
    frames(40);  // 0.3 s, then a 0.1 s fade
    EXPECT_NE(runningLayer<MainScene>(), nullptr);
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabHome);
}

TEST_F(TabBarTest, TheCurrentTabScrollsItsPageToTheTop) {
    finishTutorial();
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    kumo::ui::ScrollView* page = screen->getScreenList();
    ASSERT_NE(page, nullptr);
    // The page is made taller than its view so that there is something to scroll.
    page->setInnerContainerSize(kumo::Size(kWidth, 3000));
    page->jumpToDestination(kumo::Vec2(0, 0));
    // The inner container's y is lowest when the page is at its top. In a view 1136 high that
    // would be 1136 - 3000 = -1864, and 0 is the bottom of the page.
    const float top = page->getContentSize().height - 3000;
    // Makes sure the page really is scrolled away, as the tap would otherwise have nothing to
    // prove.
    ASSERT_NE(page->getInnerContainer()->getPositionY(), top);
    tapTab(screen, Common::kTabClass);
    EXPECT_EQ(runningLayer<ClassScene>(), screen);
    EXPECT_FLOAT_EQ(page->getInnerContainer()->getPositionY(), top);
}

TEST_F(TabBarTest, WhileAClassIsReleasedTheOtherTabsWait) {
    finishTutorial();
    Common* home = enter<MainScene>(Common::kTabHome);
    ASSERT_NE(home, nullptr);
    // The tutorial is finished here, so the release in progress is what holds the tap back.
    home->setReleasingClass(3);
    tapTab(home, Common::kTabClass);
    frames(2);
    EXPECT_EQ(runningLayer<MainScene>(), home);
}

TEST_F(TabBarTest, EnteringATabClearsItsOwnBadge) {
    finishTutorial();
    store()->setBoolForKey("tab_batch_shop", true);
    store()->setBoolForKey("tab_batch_record", true);
    Common* shop = enter<ShopScene>(Common::kTabShop);
    ASSERT_NE(shop, nullptr);
    // Read with a default of true, so the flag must really be stored as false and not just be
    // absent.
    EXPECT_FALSE(store()->getBoolForKey("tab_batch_shop", true));
    EXPECT_EQ(shop->getTabButton(Common::kTabShop)->getChildByTag(2030), nullptr);
    // The record tab's badge was set as well and stays until that tab is entered.
    EXPECT_NE(shop->getTabButton(Common::kTabRecord)->getChildByTag(2030), nullptr);
}

struct BannerCase {
    const char* name;
    bool adsOff;
    float footerY;
    float pageHeight;
};

class BannerSpace : public gametest::ScreenTest, public ::testing::WithParamInterface<BannerCase> {};

// The banner's 100 units under the footer are kept free exactly when the banner shows.
TEST_P(BannerSpace, IsKeptFreeOnlyForABanner) {
    store()->setBoolForKey("ad_delete", GetParam().adsOff);
    // The stored height is the same in both cases, so ad_delete alone makes the difference: the
    // page is 1136 high without a banner and 1136 - 100 = 1036 with one.
    store()->setIntegerForKey("banner_height", 100);
    Common* screen = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->getChildByTag(Common::kFooterTag)->getPositionY(), GetParam().footerY);
    kumo::ui::ScrollView* page = screen->getScreenList();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(screen->getChildByTag(Common::kPageTag), page);
    EXPECT_FLOAT_EQ(page->getContentSize().height, GetParam().pageHeight);
    // The position is the same with and without a banner, so the banner's room is taken from the
    // lower end of the page.
    EXPECT_FLOAT_EQ(page->getPositionY(), kHeight);
}

INSTANTIATE_TEST_SUITE_P(Ads, BannerSpace,
                         ::testing::Values(BannerCase{"Shown", false, 100, 1036}, BannerCase{"Off", true, 0, 1136}),
                         [](const ::testing::TestParamInfo<BannerCase>& info) { return std::string(info.param.name); });

TEST_F(TabBarTest, AReincarnationFadesIntoANewHomeScreen) {
    finishTutorial();
    store()->setIntegerForKey("class01_count", 30);
    store()->setIntegerForKey("class02_count", 4);
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    screen->reincarnate();
    frames(1);
    EXPECT_NE(dynamic_cast<kumo::TransitionScene*>(director->getRunningScene()), nullptr);
    // The count goes up at once, while the fade is still running.
    EXPECT_EQ(store()->getIntegerForKey("reincarnation", 0), 1);
    // One cat of class 1 and the new 10 %: 1.1000000015.
    EXPECT_EQ(store()->getStringForKey("fecundity"), "1.100000");
    frames(130);
    EXPECT_NE(runningLayer<MainScene>(), nullptr);
}

// A reincarnation reaches the disk before the fade is over.
TEST_F(TabBarTest, AReincarnationIsOnDiskAtOnce) {
    finishTutorial();
    store()->setIntegerForKey("class01_count", 30);
    store()->setIntegerForKey("class02_count", 4);
    store()->setStringForKey("current_count", "123456.000000");
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    screen->reincarnate();
    // No frame runs between the reincarnation and this call, so reincarnate() itself has to write
    // the save data out.
    gametest::reopenStoreFromDisk();
    EXPECT_EQ(store()->getIntegerForKey("reincarnation", 0), 1);
    // Of the 30 cats of class 1 one is left, and class 2 drops from 4 to 0. The default of -1
    // keeps a missing key from passing for a count of 0.
    EXPECT_EQ(store()->getIntegerForKey("class01_count", -1), 1);
    EXPECT_EQ(store()->getIntegerForKey("class02_count", -1), 0);
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    EXPECT_EQ(store()->getStringForKey("fecundity"), "1.100000");
    EXPECT_FALSE(store()->getBoolForKey("reincarnation_possible", true));
}

}  // namespace
