/*
 * Tests the class screen as a player sees it: the boxes for cats, upgrades and stills, the dialogs
 * they open, purchases, sharing and the share boost. A test writes the save first and enters the
 * screen afterwards, because the boxes and buttons are expected to match the save as soon as the
 * screen is up. It then opens a dialog directly or sends touches, runs frames by hand, and
 * compares nodes, played sounds and stored keys. The save is the state that test and screen share,
 * so a purchase is checked both there and in the boxes redrawn on the same screen.
 */
#include "game/ScreensTestSupport.h"

#include "Classes/screens/classes/ClassScene.h"
#include "Classes/services/OutsideServices.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/ui/ScrollView.h"

namespace {

// Packs the channels into one int, red highest, so that EXPECT_EQ can compare and print a colour
// as a single number: (255, 0, 0) becomes 16711680.
int rgb(const kumo::Color3B& c) { return c.r << 16 | c.g << 8 | c.b; }

/// Sets the share dialog's mark on a screen, as its share buttons do.
struct SharePendingMark : Common {
    // Naming the member through the derived struct satisfies the access rule for a protected
    // member. The resulting pointer to member belongs to the base, so it can be applied to any
    // Common, not just to a SharePendingMark.
    static void set(Common* screen) { screen->*(&SharePendingMark::sharePending) = true; }
};

class ClassScreenTest : public gametest::ScreensTest {
protected:
    ClassScene* enterClasses() { return enter<ClassScene>(Common::kTabClass); }
    // Boxes are found by their node name with a two-digit number counted from 1, so n = 6 looks
    // for "btnClass06".
    static kumo::Node* classBox(ClassScene* screen, int n) {
        return child(screen->getClassLine(), SaveData::numberedKey("btnClass%02d", n));
    }
    // The upgrade boxes hang in the header panel, not in a panel of their own as the class and
    // still boxes do.
    static kumo::Node* productionBox(ClassScene* screen, int i) {
        return child(screen->getHeaderPanel(), SaveData::numberedKey("btnProduction%02d", i));
    }
    static kumo::Node* stillBox(ClassScene* screen, int n) {
        return child(screen->getStillPanel(), SaveData::numberedKey("btnStill%02d", n));
    }
    // A still's dialog is a direct child of the screen under its own tag. The result is null once
    // the dialog has closed, which the tests below rely on.
    static kumo::Node* stillDialog(ClassScene* screen) { return screen->getChildByTag(ClassScene::kStillDialogTag); }
};

TEST_F(ClassScreenTest, OwnedClassesShowTheirIconAndTheOthersAQuestionMark) {
    store()->setIntegerForKey("class01_count", 3);
    store()->setIntegerForKey("class07_count", 1);
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    for (int n = 1; n <= 12; ++n) {
        const bool owned = n == 1 || n == 7;
        EXPECT_TRUE(boxImageIs(classBox(screen, n), owned ? "box_on.png" : "box_off.png")) << n;
        EXPECT_TRUE(iconIs(classBox(screen, n), owned ? SaveData::numberedKey("%02d_on_icon.png", n) : "hatena.png")) << n;
        // The icon must be the box's one child, owned or not, so a question mark left beneath a
        // real icon would fail here.
        EXPECT_EQ(classBox(screen, n)->getChildrenCount(), 1u) << n;
    }
    EXPECT_FLOAT_EQ(classBox(screen, 6)->getPositionX(), 256);
    EXPECT_FLOAT_EQ(classBox(screen, 6)->getPositionY(), -135);
    EXPECT_FLOAT_EQ(stillBox(screen, 5)->getPositionX(), 320);
    EXPECT_FLOAT_EQ(stillBox(screen, 5)->getPositionY(), -135);
    EXPECT_FLOAT_EQ(productionBox(screen, 8)->getPositionY(), -130);
}

TEST_F(ClassScreenTest, AReleasedClassDialogHasItsPictureNameTextAndShareButtons) {
    store()->setIntegerForKey("class02_count", 1);
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    // Listening begins after the screen is entered, so the log covers the opening of the dialog:
    // sound 28 for a released class, 29 for one that is not.
    listen();
    screen->createClassListDialog(2);
    const std::string log = heard();
    EXPECT_EQ(played(log, 28), 1);
    EXPECT_EQ(played(log, 29), 0);
    kumo::Node* panel = panelOf(screen);
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(shows(panel->getChildByTag(2010), "02_on.png"));
    EXPECT_EQ(text(child(panel, "imgLabel"), 2020), table({"classes", "2", "name"}));
    // Tag 2020 is used under two parents: inside imgLabel it is the name, directly on the panel it
    // is the text. Comparing with a one-element list also proves that the text was added once.
    EXPECT_EQ(texts(panel, 2020), std::vector<std::string>{table({"classes", "2", "dialog_text"})});
    EXPECT_TRUE(child(dialogOf(screen), "layoutShare")->isVisible());
}

TEST_F(ClassScreenTest, AClassNotReleasedHasTheHintsOnlyAndASecondDialogReplacesTheFirst) {
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    screen->createClassListDialog(4);
    // The first dialog is already open here, so the single sound 29 counted below belongs to the
    // second.
    listen();
    screen->createClassListDialog(5);
    const std::string log = heard();
    EXPECT_EQ(played(log, 29), 1);
    EXPECT_EQ(played(log, 28), 0);
    int dialogs = 0;
    // Counts the dialogs among the screen's children, since a lookup by tag yields one node and
    // would not reveal a first dialog left under the second.
    for (kumo::Node* node : screen->getChildren()) {
        dialogs += node->getTag() == Common::kDialogTag ? 1 : 0;
    }
    EXPECT_EQ(dialogs, 1);
    kumo::Node* panel = panelOf(screen);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getChildByTag(2010), nullptr);
    EXPECT_FALSE(child(panel, "imgLabel")->isVisible());
    EXPECT_EQ(texts(panel, 2011), std::vector<std::string>{table({"classes", "dialog_text_hide01"})});
    EXPECT_EQ(texts(panel, 2020), std::vector<std::string>{table({"classes", "dialog_text_hide02"})});
    EXPECT_FALSE(child(dialogOf(screen), "layoutShare")->isVisible());
}

// One saved state and what the eight boxes must show for it. Box i is checked against index i - 1
// of each array.
struct ProductionCase {
    const char* name;
    int level;
    int taps;
    int reincarnation;
    // The one row with this false is also the one that expects boxes 2 to 4 to be disabled.
    bool tutorialEnd;
    // Per box: the icon and whether the box shows "box_on.png".
    const char* icons[8];
    bool on[8];
    bool enabled[8];
};

// Derives from ScreensTest directly, so ClassScreenTest's helpers are not available and the test
// looks up its boxes by name itself.
class ProductionBoxes : public gametest::ScreensTest, public ::testing::WithParamInterface<ProductionCase> {};

TEST_P(ProductionBoxes, FollowTheLevelTheTapsAndReincarnation) {
    const ProductionCase& c = GetParam();
    store()->setBoolForKey("tutorial_end", c.tutorialEnd);
    store()->setIntegerForKey("fecundity_level", c.level);
    // The tap count is stored as text, unlike the level and the reincarnation count, which are
    // integers.
    store()->setStringForKey("tap_count", std::to_string(c.taps));
    store()->setIntegerForKey("reincarnation", c.reincarnation);
    ClassScene* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    for (int i = 1; i <= 8; ++i) {
        kumo::Node* box = child(screen->getHeaderPanel(), SaveData::numberedKey("btnProduction%02d", i));
        EXPECT_TRUE(iconIs(box, c.icons[i - 1])) << i;
        EXPECT_TRUE(boxImageIs(box, c.on[i - 1] ? "box_on.png" : "box_off.png")) << i;
        EXPECT_EQ(dynamic_cast<kumo::ui::Widget*>(box)->isEnabled(), c.enabled[i - 1]) << i;
    }
}

// With no upgrade beyond the first, boxes 2 to 4 show a question mark and 5 to 8 a lock. The first
// row copies the entries one by one because an array member cannot be initialised from another
// array.
constexpr const char* kFresh[] = {"01upitem.png", "hatena.png", "hatena.png", "hatena.png",
                                  "lock.png", "lock.png", "lock.png", "lock.png"};

// The level is the highest upgrade owned. At level 4 after a reincarnation, boxes 1 to 4 are on,
// box 5 is next and shows the question mark, and 6 to 8 stay locked; at level 6 the question mark
// has moved to box 7.
INSTANTIATE_TEST_SUITE_P(
    Levels, ProductionBoxes,
    ::testing::Values(
        ProductionCase{"FirstLaunch", 1, 0, 0, false, {kFresh[0], kFresh[1], kFresh[2], kFresh[3], kFresh[4], kFresh[5], kFresh[6], kFresh[7]},
                       {true, false, false, false, false, false, false, false},
                       {true, false, false, false, true, true, true, true}},
        // 50 taps reach upgrade 2's unlock before the home screen raises the level.
        ProductionCase{"TapsAtTheUnlock", 1, 50, 0, true, {"01upitem.png", "02upitem.png", "hatena.png", "hatena.png", "lock.png", "lock.png", "lock.png", "lock.png"},
                       {true, false, false, false, false, false, false, false},
                       {true, true, true, true, true, true, true, true}},
        ProductionCase{"RebornAtLevel4", 4, 600, 1, true, {"01upitem.png", "02upitem.png", "03upitem.png", "04upitem.png", "hatena.png", "lock.png", "lock.png", "lock.png"},
                       {true, true, true, true, false, false, false, false},
                       {true, true, true, true, true, true, true, true}},
        ProductionCase{"Level6", 6, 600, 1, true, {"01upitem.png", "02upitem.png", "03upitem.png", "04upitem.png", "01upitem_a.png", "02upitem_a.png", "hatena.png", "lock.png"},
                       {true, true, true, true, true, true, false, false},
                       {true, true, true, true, true, true, true, true}}),
    [](const ::testing::TestParamInfo<ProductionCase>& info) { return std::string(info.param.name); });

// At level 5 the next upgrade is 6, so asking for 7 must name level 6 and leave only the close
// button, with no price label.
TEST_F(ClassScreenTest, AnUpgradeTwoAheadNamesTheOneBeforeItAndOffersNothing) {
    store()->setIntegerForKey("fecundity_level", 5);
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    screen->createProductionDialog(7);
    kumo::Node* panel = panelOf(screen);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(texts(panel, 2011), std::vector<std::string>{"さきに レベル6 を てにいれよう"});
    EXPECT_FALSE(child(panel, "btnYes")->isVisible());
    EXPECT_TRUE(child(panel, "btnClose")->isVisible());
    EXPECT_FALSE(child(panel, "imgLabel")->isVisible());
    EXPECT_EQ(rgb(panel->getChildByTag(2010)->getColor()), rgb(kumo::Color3B::BLACK));
}

struct PurchaseCase {
    const char* name;
    // The amount the player holds of whatever the test charges: defender items in
    // ProductionPurchase, cats in StillPurchase.
    int defenders;
    bool bought;
};

class ProductionPurchase : public ClassScreenTest, public ::testing::WithParamInterface<PurchaseCase> {};

// Upgrade 7 costs 8 defender items.
TEST_P(ProductionPurchase, TakesExactlyThePriceOrShakesAndKeepsTheOffer) {
    // Level 6 makes upgrade 7 the next one, so the dialog offers it instead of pointing to an
    // earlier level.
    store()->setIntegerForKey("fecundity_level", 6);
    store()->setIntegerForKey("class01_count", 10);
    store()->setIntegerForKey("defense_count", GetParam().defenders);
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    // Works out the rate for level 6 before it is read, so that the later comparison is between
    // two computed rates and not with a value left unset.
    screen->updateFecundity();
    const std::string rateBefore = store()->getStringForKey("fecundity");
    screen->createProductionDialog(7);
    kumo::Node* panel = panelOf(screen);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(panel, 2011), "にくきゅうグローブ 8こ つかいます");
    EXPECT_FALSE(child(panel, "btnClose")->isVisible());
    frames(10);
    tapOn(child(panel, "btnYes"));
    if (GetParam().bought) {
        EXPECT_EQ(store()->getIntegerForKey("fecundity_level", 0), 7);
        // The default of -1 tells a count spent down to 0 (8 - 8) from a key that is absent.
        EXPECT_EQ(store()->getIntegerForKey("defense_count", -1), 0);
        // The new level's factor counts at once: 10 cats × 1.9.
        EXPECT_EQ(store()->getStringForKey("fecundity"), "19.000000");
        EXPECT_NE(store()->getStringForKey("fecundity"), rateBefore);
        // The boxes change without entering the screen again: box 7 turns on and box 8, now the
        // next upgrade, gets the question mark.
        EXPECT_TRUE(iconIs(productionBox(screen, 7), "03upitem_a.png"));
        EXPECT_TRUE(boxImageIs(productionBox(screen, 7), "box_on.png"));
        EXPECT_TRUE(iconIs(productionBox(screen, 8), "hatena.png"));
        frames(12);
        EXPECT_EQ(dialogOf(screen), nullptr);
    } else {
        EXPECT_EQ(store()->getIntegerForKey("fecundity_level", 0), 6);
        EXPECT_EQ(store()->getIntegerForKey("defense_count", -1), GetParam().defenders);
        // The refusal turns the price text red for a while; thirty frames later it must be black
        // again.
        EXPECT_EQ(rgb(panel->getChildByTag(2011)->getColor()), rgb(kumo::Color3B(255, 0, 0)));
        frames(30);
        // The panel still hangs under the current dialog, so the offer was kept open and not
        // replaced.
        EXPECT_EQ(dialogOf(screen), panel->getParent());
        EXPECT_EQ(rgb(panel->getChildByTag(2011)->getColor()), rgb(kumo::Color3B::BLACK));
    }
}

// The two cases sit on either side of the price: holding exactly 8 must be enough, and 7 must not.
INSTANTIATE_TEST_SUITE_P(Defenders, ProductionPurchase,
                         ::testing::Values(PurchaseCase{"Exact", 8, true}, PurchaseCase{"OneShort", 7, false}),
                         [](const ::testing::TestParamInfo<PurchaseCase>& info) { return std::string(info.param.name); });

class StillPurchase : public ClassScreenTest, public ::testing::WithParamInterface<PurchaseCase> {};

// Still 1 costs 5000 cats.
TEST_P(StillPurchase, TakesExactlyThePriceOrSaysTheCatsAreShort) {
    store()->setStringForKey("current_count", std::to_string(GetParam().defenders));
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    // Growth during the frames below would spoil the exact checks for 0 and 4999, and could lift
    // the short case up to the price.
    screen->unschedule(static_cast<kumo::SEL_SCHEDULE>(&Common::tickStatus));  // the counts hold still
    listen();
    screen->createStillDialog(1);
    EXPECT_EQ(played(heard(), 29), 1);
    kumo::Node* root = stillDialog(screen);
    ASSERT_NE(root, nullptr);
    kumo::Node* panel = child(root, "imgDialog");
    EXPECT_EQ(text(panel, 2020), "5,000 匹で\nかいますか？");
    EXPECT_TRUE(shows(panel->getChildByTag(2010), "img_01_off.png"));
    frames(10);
    tapOn(child(panel, "btnYes"));
    frames(40);
    if (GetParam().bought) {
        EXPECT_TRUE(store()->getBoolForKey("still_release01", false));
        EXPECT_EQ(SaveData::readDecimal("current_count"), 0.0);
        EXPECT_TRUE(iconIs(stillBox(screen, 1), "img01_on.png"));
        EXPECT_TRUE(boxImageIs(stillBox(screen, 1), "box_on.png"));
        // This is the root found before the purchase: the open dialog changes in place, gaining
        // the share buttons and losing the price question.
        EXPECT_TRUE(child(root, "layoutShare")->isVisible());
        EXPECT_EQ(panel->getChildByTag(2020), nullptr);
        // Bought: a tap anywhere closes it.
        tap(20, 20);
        EXPECT_EQ(stillDialog(screen), nullptr);
        listen();
        // Opened again, the dialog follows the save: the bought picture and sound 28 instead of
        // the "off" picture and sound 29.
        screen->createStillDialog(1);
        EXPECT_EQ(played(heard(), 28), 1);
        EXPECT_TRUE(shows(child(stillDialog(screen), "imgDialog")->getChildByTag(2010), "img_01.png"));
    } else {
        EXPECT_FALSE(store()->getBoolForKey("still_release01", false));
        EXPECT_EQ(SaveData::readDecimal("current_count"), 4999.0);
        // The message takes the place of the price question under the same tag, hence exactly one
        // text.
        EXPECT_EQ(texts(panel, 2020), std::vector<std::string>{table({"still", "dialog_text3"})});
        // Unlike a refused upgrade, which keeps its offer, a refused still leaves only the close
        // button.
        EXPECT_FALSE(child(panel, "btnYes")->isVisible());
        EXPECT_TRUE(child(panel, "btnClose")->isVisible());
        tapOn(child(panel, "btnClose"));
        frames(12);
        EXPECT_EQ(stillDialog(screen), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cats, StillPurchase,
                         ::testing::Values(PurchaseCase{"Exact", 5000, true}, PurchaseCase{"OneShort", 4999, false}),
                         [](const ::testing::TestParamInfo<PurchaseCase>& info) { return std::string(info.param.name); });

TEST_F(ClassScreenTest, ABoughtStillSharesFromItsButtonAndAPressSlidingOffKeepsItOpen) {
    store()->setBoolForKey("still_release02", true);
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    screen->createStillDialog(2);
    frames(10);
    kumo::Node* share = child(child(stillDialog(screen), "layoutShare"), "btnTwitter");
    ASSERT_NE(share, nullptr);
    // Down on the button, up far away: cancelled, nothing closes.
    const kumo::Size size = share->getContentSize();
    // The button's centre in world coordinates, where the press has to land.
    const kumo::Vec2 at = share->convertToWorldSpace(kumo::Vec2(size.width / 2, size.height / 2));
    intptr_t ids[] = {1};
    float xs[] = {at.x};
    // World y runs up from the bottom while touch y runs down from the top, hence the flip. The
    // far y of 50 is therefore near the top of the view.
    float ys[] = {kHeight - at.y};
    view->handleTouchesBegin(1, ids, xs, ys);
    float farX[] = {at.x};
    float farY[] = {50};
    // The move comes before the release, under the same touch id, so the button sees the finger
    // leave it.
    view->handleTouchesMove(1, ids, farX, farY);
    view->handleTouchesEnd(1, ids, farX, farY);
    frames(1);
    // A plain tap away from the buttons closes a bought still's dialog, but a press that began on
    // the share button must not.
    EXPECT_NE(stillDialog(screen), nullptr);
    listen();
    tapOn(share);
    const std::string log = heard();
    EXPECT_EQ(played(log, 21), 1);
    EXPECT_EQ(stillDialog(screen), nullptr);
    // A still's share earns no boost.
    frames(3);
    EXPECT_EQ(store()->getIntegerForKey("is_boost", 0), 0);
}

TEST_F(ClassScreenTest, AShareFromTheShareDialogStartsTheBoostAndTheHeaderCountsItDown) {
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    // A share from a class dialog starts nothing.
    kumo::__NotificationCenter::getInstance()->postNotification("startShareBoost");
    // The notification alone is not enough: without the pending mark on the screen no boost
    // begins.
    EXPECT_EQ(store()->getIntegerForKey("is_boost", 0), 0);

    // The share dialog's buttons mark the share; its client then reports it done.
    SharePendingMark::set(screen);
    notifyShareDone();
    // The value 99 marks the share boost. Its time is kept in seconds: 1800 is 30 minutes, and
    // 1799 a second later reads 29:59 in the header.
    EXPECT_EQ(store()->getIntegerForKey("is_boost", 0), 99);
    EXPECT_EQ(store()->getIntegerForKey("boost_time", 0), 1800);
    EXPECT_FALSE(screen->getShareButton()->isEnabled());
    pass(1.1);
    EXPECT_EQ(store()->getIntegerForKey("boost_time", 0), 1799);
    EXPECT_EQ(text(screen->getHeaderPanel(), ClassScene::kBoostTimeTag), "ブースト のこり 29:59");

    // Rewriting the stored time skips the half hour, which works because the countdown goes on
    // from the saved value.
    store()->setIntegerForKey("boost_time", 1);
    pass(1.0);
    EXPECT_EQ(store()->getIntegerForKey("is_boost", -1), 0);
    EXPECT_TRUE(screen->getShareButton()->isEnabled());
    EXPECT_EQ(screen->getHeaderPanel()->getChildByTag(ClassScene::kBoostTimeTag), nullptr);
}

// The button's state must also come from the save on entering, not just from the moment a boost
// starts.
TEST_F(ClassScreenTest, EnteringDuringTheShareBoostKeepsTheShareButtonOff) {
    store()->setIntegerForKey("is_boost", 99);
    store()->setIntegerForKey("boost_time", 100);
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->getShareButton()->isEnabled());
}

TEST_F(ClassScreenTest, TheBannerShortensThePageOnlyWhileItShows) {
    store()->setIntegerForKey("banner_height", 100);
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->getScreenList()->getInnerContainerSize().height, 1611);
}

}  // namespace

// The parameter is stored as ad_delete, so true means no banner. The class stands outside the
// unnamed namespace but can still derive from the fixture in it, as those names stay visible in
// this source file.
class ClassBanner : public ClassScreenTest, public ::testing::WithParamInterface<bool> {};

// Whether or not the banner takes its height from the page, the page's top shows the share
// and review buttons below the header.
TEST_P(ClassBanner, TheShareAndReviewButtonsShowBelowTheHeader) {
    store()->setBoolForKey("ad_delete", GetParam());
    ClassScene* screen = enterClasses();
    ASSERT_NE(screen, nullptr);
    // The buttons are judged by where they lie on the screen, so the page must be at its top
    // first.
    screen->getScreenList()->jumpToTop();
    expectUncovered(screen, screen->getShareButton());
    expectUncovered(screen, screen->getReviewButton());
}

// The names read inverted because the parameter says that ads are removed: true gives "Off", false
// gives "Shown".
INSTANTIATE_TEST_SUITE_P(Ads, ClassBanner, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Off" : "Shown"; });
