/*
 * Drives the shop screen through its item boxes, its dialogs and the notifications that change it
 * while it is open. Each test writes the save data first and then enters the shop, which builds
 * its boxes, count and page height from it. Later changes reach the open page by a posted
 * notification, after which the tests look at the widgets, the store or both. Sounds are counted
 * from a log that is started just before the action under test.
 */
#include "game/ScreensTestSupport.h"

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/shop/ShopScene.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/ui/ScrollView.h"

namespace {

class ShopScreenTest : public gametest::ScreensTest {
protected:
    ShopScene* enterShop() { return enter<ShopScene>(Common::kTabShop); }
    // Boxes count from 1 and are named with two digits, so box 5 is "btnItem05".
    kumo::Node* box(ShopScene* shop, int i) { return child(shop->getItemPanel(), SaveData::numberedKey("btnItem%02d", i)); }
};

TEST_F(ShopScreenTest, WithoutItemsEveryBoxIsAQuestionMarkInFourColumnsOfThree) {
    ShopScene* shop = enterShop();
    ASSERT_NE(shop, nullptr);
    for (int i = 1; i <= 12; ++i) {
        EXPECT_TRUE(boxImageIs(box(shop, i), "box_off.png")) << i;
        EXPECT_TRUE(iconIs(box(shop, i), "hatena.png")) << i;
    }
    // The boxes fill row by row, four to a row: box 6 is second in the second row, box 12 last in
    // the third. Two columns apart makes 516 - 256 = 260, or 130 a column, and one row down makes
    // 135.
    EXPECT_FLOAT_EQ(box(shop, 6)->getPositionX(), 256);
    EXPECT_FLOAT_EQ(box(shop, 6)->getPositionY(), -145);
    EXPECT_FLOAT_EQ(box(shop, 12)->getPositionX(), 516);
    EXPECT_FLOAT_EQ(box(shop, 12)->getPositionY(), -280);
    // The anchor is at the top, so the y values above are those of the upper edges.
    EXPECT_FLOAT_EQ(box(shop, 1)->getAnchorPoint().y, 1);
}

TEST_F(ShopScreenTest, AFoundItemShowsOnItsBoxAndItsDialogNamesAndDescribesIt) {
    store()->setBoolForKey("class05_item", true);
    ShopScene* shop = enterShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_TRUE(boxImageIs(box(shop, 5), "box_on.png"));
    EXPECT_TRUE(iconIs(box(shop, 5), "05item.png"));
    EXPECT_EQ(box(shop, 5)->getChildrenCount(), 1u);  // the "?" went
    // Box 4 has no stored item and keeps its question mark, which shows that the item was matched
    // to its own box.
    EXPECT_TRUE(iconIs(box(shop, 4), "hatena.png"));

    listen();
    shop->createItemDialog(5);
    const std::string log = heard();
    // A found item plays 28 twice and 29 not at all, while an item not found plays each of them
    // once.
    EXPECT_EQ(played(log, 28), 2);
    EXPECT_EQ(played(log, 29), 0);
    kumo::Node* panel = panelOf(shop);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(child(panel, "imgLabel"), 2020), table({"item", "class", "5", "name"}));
    EXPECT_TRUE(child(panel, "imgLabel")->isVisible());
    EXPECT_EQ(texts(panel, 2011), std::vector<std::string>{table({"item", "class", "5", "text"})});
    EXPECT_TRUE(shows(panel->getChildByTag(2010), "05_item_on.png"));
}

TEST_F(ShopScreenTest, AnItemNotFoundHasTheTwoHintsAndNoNameOrPicture) {
    ShopScene* shop = enterShop();
    ASSERT_NE(shop, nullptr);
    listen();
    shop->createItemDialog(3);
    const std::string log = heard();
    EXPECT_EQ(played(log, 28), 1);
    EXPECT_EQ(played(log, 29), 1);
    kumo::Node* panel = panelOf(shop);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(child(panel, "imgLabel")->isVisible());
    // The picture node is missing altogether here, whereas the name label is still in the panel
    // and merely hidden.
    EXPECT_EQ(panel->getChildByTag(2010), nullptr);
    EXPECT_EQ(texts(panel, 2011), (std::vector<std::string>{table({"item", "class", "dialog_text1"}),
                                                            table({"item", "class", "dialog_text2"})}));
}

TEST_F(ShopScreenTest, ABoxTapOpensItsDialogAndCloseFadesItOutOnce) {
    ShopScene* shop = enterShop();
    ASSERT_NE(shop, nullptr);
    tapOn(box(shop, 1));
    ASSERT_NE(dialogOf(shop), nullptr);
    // A second dialog replaces the first.
    shop->createItemDialog(2);
    // Counted by hand, because a lookup by tag gives a single node and would not reveal a first
    // dialog left behind.
    int dialogs = 0;
    for (kumo::Node* node : shop->getChildren()) {
        dialogs += node->getTag() == Common::kDialogTag ? 1 : 0;
    }
    EXPECT_EQ(dialogs, 1);
    frames(10);
    // Looked up after the replacement, so the button belongs to the dialog for item 2.
    kumo::Node* close = child(panelOf(shop), "btnClose");
    listen();
    tapOn(close);
    // The second tap lands while the dialog is still fading out. It must not start another close,
    // which the single sound 22 confirms.
    tapOn(close);
    EXPECT_EQ(played(heard(), 22), 1);
    frames(12);
    EXPECT_EQ(dialogOf(shop), nullptr);
}

TEST_F(ShopScreenTest, TheDefenderCountFollowsThePowerUpDialog) {
    store()->setIntegerForKey("defense_count", 4);
    ShopScene* shop = enterShop();
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(text(shop->getShopHead(), ShopScene::kDefenseCountTag), "4");
    // Writing the store does not touch the label by itself. The notification makes the open page
    // read the count again, so the write has to come first.
    store()->setIntegerForKey("defense_count", 3);
    kumo::__NotificationCenter::getInstance()->postNotification("updateDefenseCount");
    EXPECT_EQ(text(shop->getShopHead(), ShopScene::kDefenseCountTag), "3");
}

struct ShopBanner {
    const char* name;
    bool adsOff;
    // Height of the scroll view's inner container, not of the visible page.
    float inner;
};

class ShopBannerSpace : public gametest::ScreensTest, public ::testing::WithParamInterface<ShopBanner> {};

// The page leaves the banner's height free only while a banner shows.
TEST_P(ShopBannerSpace, ShortensThePageOnlyUnderABanner) {
    store()->setBoolForKey("ad_delete", GetParam().adsOff);
    // The height is stored in both cases, so with ads off the page has to ignore it: 1386 stays
    // 1386, and with a banner it becomes 1386 - 100 = 1286.
    store()->setIntegerForKey("banner_height", 100);
    ShopScene* shop = enter<ShopScene>(Common::kTabShop);
    ASSERT_NE(shop, nullptr);
    EXPECT_FLOAT_EQ(shop->getScreenList()->getInnerContainerSize().height, GetParam().inner);
}

INSTANTIATE_TEST_SUITE_P(Ads, ShopBannerSpace,
                         ::testing::Values(ShopBanner{"Shown", false, 1286}, ShopBanner{"Off", true, 1386}),
                         [](const ::testing::TestParamInfo<ShopBanner>& info) { return std::string(info.param.name); });

TEST_F(ShopScreenTest, AnItemHandedOverMarksItsBoxAndRaisesTheRate) {
    store()->setIntegerForKey("class05_count", 3);
    ShopScene* shop = enterShop();
    ASSERT_NE(shop, nullptr);
    // The notification carries no item number. The dialog opened beforehand is what tells the shop
    // that item 5 is meant.
    shop->createItemDialog(5);
    kumo::__NotificationCenter::getInstance()->postNotification("getItem");
    EXPECT_TRUE(store()->getBoolForKey("class05_item", false));
    EXPECT_TRUE(iconIs(box(shop, 5), "05item.png"));
    // Posts without an offer on the page change nothing and touch no widget.
    for (const char* name : {"point_update", "updateChargesLabel", "updateChargesDialog", "getBoost", "defenseHeart", "useCharges"}) {
        kumo::__NotificationCenter::getInstance()->postNotification(name);
    }
    pass(0.2);
    EXPECT_EQ(store()->getIntegerForKey("defense_count", 0), 0);
}

TEST_F(ShopScreenTest, AnItemHandedOverMarksItsClassInAnOpenClassList) {
    store()->setIntegerForKey("class05_count", 3);
    store()->setIntegerForKey("class06_count", 1);
    ShopScene* shop = enterShop();
    ASSERT_NE(shop, nullptr);
    shop->createItemDialog(5);
    // The class list is opened before the item is handed over, so its mark has to be added to a
    // list that is already built.
    shop->createFelkListDialog();
    kumo::__NotificationCenter::getInstance()->postNotification("getItem");
    kumo::Node* list = nullptr;
    for (kumo::Node* root : shop->getChildren()) {
        // The list is recognised by its button for class 5, as the item dialog may be among the
        // shop's children too.
        list = child(child(root, "imgDialog"), "btnClass05") != nullptr ? root : list;
    }
    ASSERT_NE(list, nullptr);
    auto marks = [&](int n) {
        int count = 0;
        for (kumo::Node* node : child(child(list, "imgDialog"), SaveData::numberedKey("btnClass%02d", n))->getChildren()) {
            count += shows(node, "ok_batch.png") ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(marks(5), 1);
    // Class 6 has a cat but no item, so it must stay without a mark.
    EXPECT_EQ(marks(6), 0);
    kumo::__NotificationCenter::getInstance()->postNotification("getItem");  // handed over twice: one mark
    EXPECT_EQ(marks(5), 1);
}

}  // namespace
