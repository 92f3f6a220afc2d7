#include "game/ScreenTestSupport.h"

#include "Classes/rules/SaveData.h"
#include "Classes/screens/LoadingScene.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/home/MainScene.h"
#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/shop/ShopScene.h"
#include "kumo/scene/nodes/TransitionScene.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

class TabBarTest : public gametest::ScreenTest {};

TEST_F(TabBarTest, BeforeTheTutorialEndsTheTabsAreOff) {
    Common* home = enter<MainScene>(Common::kTabHome);
    ASSERT_NE(home, nullptr);
    for (int tab = Common::kTabHome; tab <= Common::kTabRecord; ++tab) {
        ASSERT_NE(home->getTabButton(tab), nullptr) << tab;
        EXPECT_FALSE(home->getTabButton(tab)->isEnabled()) << tab;
    }
    tapTab(home, Common::kTabShop);
    frames(2);
    EXPECT_EQ(runningLayer<MainScene>(), home);
}

// Pixels of a strongly coloured hue (their channels more than 60 apart) on a tab's button,
// inside its rounded edge (the footer's own warm colour shows at the corners), as drawn in
// the last frame.
int colouredPixels(Common* screen, int tab) {
    kumo::ui::Button* button = screen->getTabButton(tab);
    if (button == nullptr) {
        ADD_FAILURE() << "no tab " << tab;
        return -1;
    }
    constexpr float kInset = 24;
    const kumo::Vec2 corner = button->convertToWorldSpace(kumo::Vec2(kInset, kInset));
    const kumo::Size size = button->getContentSize();
    const int w = static_cast<int>(size.width - 2 * kInset);
    const int h = static_cast<int>(size.height - 2 * kInset);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    glReadPixels(static_cast<int>(corner.x), static_cast<int>(corner.y), w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    int count = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        const int high = std::max({rgba[i], rgba[i + 1], rgba[i + 2]});
        const int low = std::min({rgba[i], rgba[i + 1], rgba[i + 2]});
        count += high - low > 60 ? 1 : 0;
    }
    return count;
}

// Tabs that wait for the tutorial show their greyed picture, not the coloured one they
// show once it is over.
TEST_F(TabBarTest, TabsThatWaitForTheTutorialLookGreyed) {
    Common* waiting = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(waiting, nullptr);
    frames(1);
    std::vector<int> off;
    for (int tab = Common::kTabHome; tab <= Common::kTabRecord; ++tab) {
        EXPECT_FALSE(waiting->getTabButton(tab)->isBright()) << tab;
        off.push_back(colouredPixels(waiting, tab));
    }
    finishTutorial();
    Common* open = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(open, nullptr);
    frames(1);
    for (int tab = Common::kTabHome; tab <= Common::kTabRecord; ++tab) {
        EXPECT_TRUE(open->getTabButton(tab)->isBright()) << tab;
        EXPECT_GT(colouredPixels(open, tab), 300) << "tab " << tab << " in its colours";
        EXPECT_LT(off[static_cast<std::size_t>(tab - Common::kTabHome)], 10) << "tab " << tab << " greyed";
    }
}

TEST_F(TabBarTest, ATabBuildsItsScreenAndHomeGoesThroughTheLoadingScene) {
    finishTutorial();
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
    page->setInnerContainerSize(kumo::Size(kWidth, 3000));
    page->jumpToDestination(kumo::Vec2(0, 0));
    const float top = page->getContentSize().height - 3000;
    ASSERT_NE(page->getInnerContainer()->getPositionY(), top);
    tapTab(screen, Common::kTabClass);
    EXPECT_EQ(runningLayer<ClassScene>(), screen);
    EXPECT_FLOAT_EQ(page->getInnerContainer()->getPositionY(), top);
}

TEST_F(TabBarTest, WhileAClassIsReleasedTheOtherTabsWait) {
    finishTutorial();
    Common* home = enter<MainScene>(Common::kTabHome);
    ASSERT_NE(home, nullptr);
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
    EXPECT_FALSE(store()->getBoolForKey("tab_batch_shop", true));
    EXPECT_EQ(shop->getTabButton(Common::kTabShop)->getChildByTag(2030), nullptr);
    EXPECT_NE(shop->getTabButton(Common::kTabRecord)->getChildByTag(2030), nullptr);
}

struct BannerCase {
    const char* name;
    bool adsOff;
    bool bannerClient;  // a banner client is set up, so a banner can show
    float footerY;
    float pageHeight;
};

class BannerSpace : public gametest::ScreenTest, public ::testing::WithParamInterface<BannerCase> {};

// The banner's 100 units under the footer are kept free exactly when the banner shows:
// with ads removed, or with no banner client to show one, the screen has its whole height.
TEST_P(BannerSpace, IsKeptFreeOnlyForABanner) {
    if (!GetParam().bannerClient) {
        std::remove((writable() + ServiceSettings::kFileName).c_str());
    }
    store()->setBoolForKey("ad_delete", GetParam().adsOff);
    store()->setIntegerForKey("banner_height", 100);
    Common* screen = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->getChildByTag(Common::kFooterTag)->getPositionY(), GetParam().footerY);
    kumo::ui::ScrollView* page = screen->getScreenList();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(screen->getChildByTag(Common::kPageTag), page);
    EXPECT_FLOAT_EQ(page->getContentSize().height, GetParam().pageHeight);
    EXPECT_FLOAT_EQ(page->getPositionY(), kHeight);
}

INSTANTIATE_TEST_SUITE_P(Ads, BannerSpace,
                         ::testing::Values(BannerCase{"Shown", false, true, 100, 1036},
                                           BannerCase{"Off", true, true, 0, 1136},
                                           BannerCase{"NoBannerClient", false, false, 0, 1136}),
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
    gametest::reopenStoreFromDisk();
    EXPECT_EQ(store()->getIntegerForKey("reincarnation", 0), 1);
    EXPECT_EQ(store()->getIntegerForKey("class01_count", -1), 1);
    EXPECT_EQ(store()->getIntegerForKey("class02_count", -1), 0);
    EXPECT_EQ(store()->getStringForKey("current_count"), "0");
    EXPECT_EQ(store()->getStringForKey("fecundity"), "1.100000");
    EXPECT_FALSE(store()->getBoolForKey("reincarnation_possible", true));
}

}  // namespace
