// Each tab's screen as a player sees it, with the banner and without: every button to tap
// can be brought whole between the header and the footer, every text of a panel draws
// inside the panel's card, and on the home square the cats, the raid box and the boss keep
// to the ground and stay in sight.
#include "game/HomeTestSupport.h"
#include "game/PlacementTestSupport.h"
#include "game/ScreensTestSupport.h"

#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/shop/ShopScene.h"
#include "kumo/scene/sprites/Sprite.h"

namespace {

using gametest::ScreenBox;
using gametest::screenBox;

std::string bannerName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Banner" : "NoBanner"; }

class TabScreens : public gametest::ScreensTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        gametest::setBanner(store(), GetParam());
        // Mid-game: some cats, items, stills and raids, so that every kind of row shows.
        for (int n = 1; n <= 5; ++n) {
            store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 3);
        }
        store()->setBoolForKey("class02_item", true);
        store()->setBoolForKey("still_release01", true);
        store()->setIntegerForKey("defense_count", 12);
        store()->setIntegerForKey("raid_count", 2);
    }
};

TEST_P(TabScreens, TheShopsButtonsShowAndItsDefenderPanelHoldsItsTexts) {
    ShopScene* shop = enter<ShopScene>(Common::kTabShop);
    ASSERT_NE(shop, nullptr);
    // The reward video, the class list and the twelve item boxes.
    const std::vector<kumo::ui::Button*> buttons = gametest::tappableButtons(shop->getScreenList());
    EXPECT_EQ(buttons.size(), 14u);
    gametest::expectButtonsReachable(shop, shop->getScreenList());

    kumo::Node* head = shop->getShopHead();
    kumo::Node* card = child(head, "imgBack");
    gametest::expectTextsInside(head, card);
    kumo::Node* glove = child(child(head, "layoutItem"), "btnItem01");
    ASSERT_NE(glove, nullptr);
    EXPECT_TRUE(screenBox(glove).inside(screenBox(card))) << screenBox(glove);
    EXPECT_FALSE(gametest::shownTexts(glove).empty()) << "the class list's button says what it opens";
    // The count stands under "もっている かず", clear of the button.
    kumo::Label* count = gametest::labelOf(head->getChildByTag(ShopScene::kDefenseCountTag));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->getString(), "12");
    kumo::Label* heading = nullptr;
    for (kumo::Node* text : gametest::shownTexts(head)) {
        heading = gametest::labelOf(text)->getString() == table({"shop", "head01"}) ? gametest::labelOf(text) : heading;
    }
    ASSERT_NE(heading, nullptr);
    const ScreenBox countBox = gametest::drawnBox(count);
    const ScreenBox headingBox = gametest::drawnBox(heading);
    EXPECT_LT(countBox.top, headingBox.bottom);
    EXPECT_GT(countBox.left, headingBox.left) << countBox << " under " << headingBox;
    EXPECT_LT(countBox.right, headingBox.right) << countBox << " under " << headingBox;
    EXPECT_FALSE(countBox.overlaps(screenBox(glove)));
}

TEST_P(TabScreens, TheRecordsButtonsShowAndItsCardsHoldTheirRows) {
    RecordScene* record = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(record, nullptr);
    gametest::expectButtonsReachable(record, record->getScreenList());
    kumo::Node* status = record->getStatusLayout();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(gametest::shownTexts(status).size(), 2u * RecordScene::kStatusRows);
    gametest::expectTextsInside(status, child(status->getParent(), "imgBack"));
    gametest::expectTextsInside(record->getCompletePanel(), child(record->getCompletePanel(), "imgBack"));
}

TEST_P(TabScreens, TheClassScreensButtonsShow) {
    ClassScene* classes = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(classes, nullptr);
    gametest::expectButtonsReachable(classes, classes->getScreenList());
}

// The share buttons belong to their dialog's panel: inside it, clear of the footer.
TEST_P(TabScreens, TheShareButtonsOfTheClassAndStillDialogsShowOnTheirPanel) {
    ClassScene* classes = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(classes, nullptr);
    classes->createClassListDialog(2);
    classes->createStillDialog(1);
    frames(30);
    for (kumo::Node* root : {dialogOf(classes), classes->getChildByTag(ClassScene::kStillDialogTag)}) {
        ASSERT_NE(root, nullptr);
        kumo::Node* row = child(root, "layoutShare");
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->isVisible());
        const ScreenBox panel = screenBox(child(root, "imgDialog"));
        const ScreenBox free = gametest::uncoveredBox(classes);
        for (const char* name : {"btnLine", "btnTwitter", "btnFacebook"}) {
            const ScreenBox button = screenBox(child(row, name));
            EXPECT_TRUE(button.inside(panel)) << name << " at " << button << ", panel " << panel;
            EXPECT_TRUE(button.inside(free)) << name << " at " << button << ", between header and footer " << free;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ads, TabScreens, ::testing::Bool(), bannerName);

class SquarePlacement : public gametest::HomeTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("studio/stage/stage.plist");
        gametest::setBanner(store(), GetParam());
        finishTutorial();
        store()->setBoolForKey("enemy_delete", true);
        for (int n = 1; n <= 6; ++n) {
            store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 2);
        }
    }

    static kumo::Node* ground(MainScene* home) {
        return home->getSquare()->getChildByName("imgSquare")->getChildByName("layoutGround");
    }

    /// The square's cats, the raid box and the boss, with where each one's feet are.
    struct Standing {
        kumo::Node* node;
        kumo::Vec2 feet;
    };
    static std::vector<Standing> standing(MainScene* home) {
        std::vector<Standing> out;
        for (kumo::Node* child : home->getSquare()->getChildren()) {
            const int tag = child->getTag();
            if (!MainScene::isCatTag(tag) && tag != Common::kTreasureBoxTag && tag != MainScene::kBossTag) {
                continue;
            }
            out.push_back({child, child->convertToWorldSpace(kumo::Vec2(child->getContentSize().width / 2, 0))});
        }
        return out;
    }
};

// Over half a minute of walking (cats coming from the door and leaving too), every cat's
// feet and the raid box's foot stay on the ground.
TEST_P(SquarePlacement, CatsAndTheRaidBoxKeepToTheGround) {
    gametest::TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(ground(home), nullptr);
    const ScreenBox earth = screenBox(ground(home));
    int seen = 0;
    for (int step = 0; step < 60; ++step) {
        if (step % 6 == 0) {
            home->addItem(0);  // a fresh box at a fresh place
            tapNode(home->getDoorButton());
        }
        pass(0.5);
        for (const Standing& one : standing(home)) {
            ++seen;
            EXPECT_GE(one.feet.y, earth.bottom - 0.5f) << one.node->getTag();
            EXPECT_LE(one.feet.y, earth.top) << "tag " << one.node->getTag() << " stands above the ground at "
                                              << one.feet.x << "," << one.feet.y;
        }
    }
    EXPECT_GT(seen, 600);
}

// The boss stands on the ground, in front of every cat, and its life gauge shows below the
// header; the door's yield rises over the cats that come out of the door.
TEST_P(SquarePlacement, TheBossAndItsGaugeAndTheDoorsYieldShowOverTheCats) {
    store()->setBoolForKey("boss_battle", true);
    store()->setIntegerForKey("play_bgm_id", 2);  // no cut-in
    gametest::TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    kumo::Node* boss = home->getSquare()->getChildByTag(MainScene::kBossTag);
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(home->bossGauge, nullptr);
    home->getScreenList()->jumpToTop();
    const ScreenBox free = gametest::uncoveredBox(home);
    EXPECT_TRUE(screenBox(home->bossGauge->getParent()).inside(free)) << screenBox(home->bossGauge->getParent());
    EXPECT_TRUE(screenBox(boss).inside(free)) << screenBox(boss);
    const float feet = boss->convertToWorldSpace(kumo::Vec2(0, 0)).y;
    EXPECT_LE(feet, screenBox(ground(home)).top);

    tapNode(home->getDoorButton());
    pass(0.5);
    kumo::Node* yield = home->getSquare()->getChildByTag(MainScene::kYieldLabelTag);
    ASSERT_NE(yield, nullptr);
    int cats = 0;
    for (const Standing& one : standing(home)) {
        if (one.node == boss) {
            continue;
        }
        ++cats;
        EXPECT_GT(boss->getLocalZOrder(), one.node->getLocalZOrder()) << one.node->getTag();
        EXPECT_GT(yield->getLocalZOrder(), one.node->getLocalZOrder()) << one.node->getTag();
    }
    EXPECT_GE(cats, 12);
}

// The door, the help button and each line's level-up button come into view.
TEST_P(SquarePlacement, TheHomeButtonsShow) {
    gametest::TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    gametest::expectButtonsReachable(home, home->getScreenList());
}

INSTANTIATE_TEST_SUITE_P(Ads, SquarePlacement, ::testing::Bool(), bannerName);

}  // namespace
