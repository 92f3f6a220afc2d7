#include "game/HomeTestSupport.h"

#include "Classes/rules/Raids.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"

#include <climits>
#include <set>
#include <vector>

namespace gametest {
namespace {

// The home screen after the tutorial: the field, the door and its levels.
class HomeScreen : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        finishTutorial();
        // No raid comes while these tests run.
        store()->setBoolForKey("enemy_delete", true);
        setClassCount(1, 1);
    }

    std::string counter(const char* key) { return store()->getStringForKey(key); }
};

struct BannerCase {
    const char* name;
    bool adsOff;
    float fieldHeight;
    float innerHeight;
};

class HomeBanner : public HomeTest, public ::testing::WithParamInterface<BannerCase> {
protected:
    /// The home screen after the tutorial, with the ads as the case has them and no raid.
    MainScene* enterHomeWithAds() {
        finishTutorial();
        store()->setBoolForKey("enemy_delete", true);
        store()->setBoolForKey("ad_delete", GetParam().adsOff);
        return enterHome();
    }
};

// The banner's height is kept free exactly when the banner shows (ads on).
TEST_P(HomeBanner, KeepsTheBannerFreeOnlyWhileItShows) {
    MainScene* home = enterHomeWithAds();
    ASSERT_NE(home, nullptr);
    kumo::ui::ScrollView* field = home->getScreenList();
    ASSERT_EQ(home->getChildByTag(Common::kPageTag), field);
    EXPECT_FLOAT_EQ(field->getContentSize().height, GetParam().fieldHeight);
    EXPECT_FLOAT_EQ(field->getInnerContainerSize().height, GetParam().innerHeight);
    // The square's top meets the container's top, and the first line the square's foot.
    const float top = GetParam().innerHeight;
    EXPECT_FLOAT_EQ(home->getSquare()->getPositionY(), top);
    EXPECT_FLOAT_EQ(field->getChildByName("imgClass01")->getPositionY(), top - home->getSquare()->getContentSize().height);
    EXPECT_FLOAT_EQ(field->getChildByName("imgClass12")->getPositionY() - field->getChildByName("imgClass11")->getPositionY(),
                    -field->getChildByName("imgClass01")->getContentSize().height);
}

INSTANTIATE_TEST_SUITE_P(Ads, HomeBanner,
                         ::testing::Values(BannerCase{"Shown", false, 1036, 3206}, BannerCase{"Off", true, 1136, 3306}),
                         [](const ::testing::TestParamInfo<BannerCase>& info) { return std::string(info.param.name); });

// The header covers the field's top and the footer its foot: at the top the help button
// shows below the header, and at the bottom the last line's level-up button above the
// footer, with the banner and without.
TEST_P(HomeBanner, TheHelpAndTheLastLevelUpButtonsShowBetweenHeaderAndFooter) {
    MainScene* home = enterHomeWithAds();
    ASSERT_NE(home, nullptr);
    const Extent free = uncovered(home);
    kumo::ui::ScrollView* field = home->getScreenList();

    field->jumpToTop();
    const Extent help = screenExtent(home->getHelpButton());
    EXPECT_LE(help.top, free.top);
    EXPECT_GE(help.bottom, free.bottom);

    field->jumpToDestination(kumo::Vec2(0, 0));
    const Extent levelUp = screenExtent(field->getChildByName("imgClass12")->getChildByName("imgClass")->getChildByName("btnLvUp"));
    EXPECT_LE(levelUp.top, free.top);
    EXPECT_GE(levelUp.bottom, free.bottom);
}

TEST_F(HomeScreen, ADoorTapYieldsTheLevelsCatsAndACatEntersTheSquare) {
    store()->setIntegerForKey("fecundity_level", 2);
    store()->setStringForKey("current_count", "1000.500000");
    store()->setStringForKey("total_count", "5000");
    store()->setStringForKey("tap_count", "7");
    MainScene* home = enterHome();
    ASSERT_NE(home, nullptr);
    const int before = squareCats(home);
    tapNode(home->getDoorButton());
    // Level 2 yields 5 cats; the counters gain them on their integer parts.
    EXPECT_DOUBLE_EQ(SaveData::readDecimal("current_count"), 1005);
    EXPECT_DOUBLE_EQ(SaveData::readDecimal("total_count"), 5005);
    EXPECT_EQ(counter("tap_fecundity_count"), "5");
    EXPECT_EQ(counter("tap_count"), "8");
    EXPECT_EQ(squareCats(home), before + 1);
    EXPECT_EQ(GameState::getInstance()->squareCount, before + 2);
    auto* label = dynamic_cast<kumo::Label*>(home->getSquare()->getChildByTag(MainScene::kYieldLabelTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "+5");
    pass(3.1);
    EXPECT_EQ(home->getSquare()->getChildByTag(MainScene::kYieldLabelTag), nullptr);
}

TEST_F(HomeScreen, AnyTouchOnTheDoorBringsTheSquareBackIntoView) {
    MainScene* home = enterHome();
    ASSERT_NE(home, nullptr);
    kumo::ui::ScrollView* field = home->getScreenList();
    kumo::Node* inner = field->getInnerContainer();
    const float top = inner->getPositionY();
    // Scrolled up, with the door's middle still below the header (which takes the touches
    // on it).
    inner->setPositionY(top + 150);
    const kumo::Size size = home->getDoorButton()->getContentSize();
    const kumo::Vec2 door = home->getDoorButton()->convertToWorldSpace(kumo::Vec2(size.width / 2, size.height / 2));
    // A finger that only goes down on the door.
    intptr_t ids[] = {1};
    float xs[] = {door.x};
    float ys[] = {static_cast<float>(kHeight) - door.y};
    view->handleTouchesBegin(1, ids, xs, ys);
    EXPECT_FLOAT_EQ(inner->getPositionY(), top);
    view->handleTouchesCancel(1, ids, xs, ys);
    EXPECT_EQ(SaveData::readDecimalInteger("tap_count"), 0) << "only a finished tap yields";
}

TEST_F(HomeScreen, FloatingYieldsLeaveInTheOrderTheyCame) {
    MainScene* home = enterHome();
    ASSERT_NE(home, nullptr);
    tapNode(home->getDoorButton());
    pass(1.0);
    tapNode(home->getDoorButton());
    kumo::Node* square = home->getSquare();
    // The floating labels, oldest first.
    auto labels = [square] {
        std::vector<kumo::Node*> found;
        for (kumo::Node* child : square->getChildren()) {
            if (child->getTag() == MainScene::kYieldLabelTag) {
                found.push_back(child);
            }
        }
        return found;
    };
    ASSERT_EQ(labels().size(), 2u);
    kumo::Node* second = labels().back();
    const float secondY = second->getPositionY();
    pass(2.1);
    ASSERT_EQ(labels().size(), 1u);
    EXPECT_EQ(labels().front(), second) << "the first label leaves first";
    EXPECT_GT(second->getPositionY(), secondY);
    pass(1.0);
    EXPECT_TRUE(labels().empty());
}

struct LevelCase {
    const char* name;
    int taps;       // "tap_count" before the tap
    int level;      // "fecundity_level" before the tap (0: absent)
    int expected;   // the level after the tap
    const char* door;
};

class DoorLevel : public HomeScreen, public ::testing::WithParamInterface<LevelCase> {};

// The unlocks of the bundle: level 2 at 50 taps, 3 at 200, 4 at 600.
TEST_P(DoorLevel, RisesAtTheUnlocksUpToFour) {
    const LevelCase& c = GetParam();
    if (c.level > 0) {
        store()->setIntegerForKey("fecundity_level", c.level);
    }
    store()->setStringForKey("tap_count", std::to_string(c.taps));
    MainScene* home = enterHome();
    ASSERT_NE(home, nullptr);
    tapNode(home->getDoorButton());
    EXPECT_EQ(intKey("fecundity_level", 0), c.expected);
    auto* picture = dynamic_cast<kumo::Sprite*>(home->getDoorButton()->getNormalRenderer());
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isFrameDisplayed(kumo::SpriteFrameCache::getInstance()->getSpriteFrameByName(c.door)));
}

INSTANTIATE_TEST_SUITE_P(
    Unlocks, DoorLevel,
    ::testing::Values(LevelCase{"Level2At50", 49, 1, 2, "mein_upitem02.png"},
                      LevelCase{"Level2FromNoLevel", 49, 0, 2, "mein_upitem02.png"},
                      LevelCase{"NotBefore", 48, 1, 1, "mein_upitem01.png"},
                      LevelCase{"Level3At200", 199, 2, 3, "mein_upitem03.png"},
                      LevelCase{"Level4At600", 599, 3, 4, "mein_upitem04.png"},
                      LevelCase{"NotPastFour", 599, 4, 4, "mein_upitem04.png"},
                      LevelCase{"BoughtLevelsStay", 49, 6, 6, "mein_upitem02_a.png"}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

// Before the tutorial's end the door works from step 3 on; its 10th tap brings the
// tutorial's raid, the 11th does not.
class TutorialDoor : public HomeTest, public ::testing::WithParamInterface<int> {};

TEST_P(TutorialDoor, TheTenthTapStartsTheTutorialRaid) {
    const int taps = GetParam();
    setClassCount(1, 1);
    store()->setStringForKey("tap_count", std::to_string(taps));
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    EXPECT_DOUBLE_EQ(SaveData::readDecimal("current_count"), 150);
    // The tutorial's panel is put away, as the tutorial does before the door's step.
    home->removeTapListener();
    home->removeChildByTag(Common::kDialogTag, true);
    home->tutorialStep = 2;
    tapNode(home->getDoorButton());
    EXPECT_EQ(store()->getStringForKey("tap_count"), std::to_string(taps)) << "before step 3 the door does nothing";
    home->tutorialStep = 3;
    tapNode(home->getDoorButton());
    EXPECT_EQ(store()->getStringForKey("tap_count"), std::to_string(taps + 1));
    EXPECT_DOUBLE_EQ(SaveData::readDecimal("current_count"), 151);
    const bool raid = taps + 1 == 10;
    EXPECT_EQ(store()->getBoolForKey("raid_now", false), raid);
    ASSERT_EQ(box(home) != nullptr, raid);
    if (raid) {
        EXPECT_EQ(home->tutorialStep, 4);
        EXPECT_FLOAT_EQ(box(home)->getPositionX(), 270);
        EXPECT_FLOAT_EQ(box(home)->getPositionY(), 120);
        EXPECT_EQ(box(home)->getLocalZOrder(), 670);
        EXPECT_EQ(intKey("raid_count"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, TutorialDoor, ::testing::Values(9, 10));

TEST_F(HomeScreen, HelpOpensTheHowToOnlyAfterTheTutorial) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    kumo::Node* help = home->getHelpButton();
    tapNode(help);
    pass(0.5);
    EXPECT_NE(home->getChildByTag(Common::kDialogTag), nullptr);
}

// ---- Class lines and walking cats ----

struct LineCase {
    int n;
    int count;
    int walkers;
    bool lock;  // "imgLock": no cats, and the class before has fewer than ten
    const char* left;  // the status texts ("" when the class has no cats)
    const char* right;
};

// Class 1 doubles at 30 cats, class 4 has 9 (class 5 stays locked), class 6 doubles at 20
// (class 7 may be released), class 11 has none (class 12 stays locked).
const LineCase kLines[] = {
    {1, 30, 8, false, "のらねこ 30匹", "60匹/秒"},
    {2, 10, 8, false, "みけねこ 10匹", "60匹/秒"},
    {3, 0, 0, false, "", ""},
    {4, 9, 8, false, "しろねこ 9匹", "1,944 匹/秒"},
    {5, 0, 0, true, "", ""},
    {6, 20, 8, false, "はちわれ 20匹", "312,000 匹/秒"},
    {7, 0, 0, false, "", ""},
    {8, 3, 3, false, "シャムねこ 3匹", "840,000 匹/秒"},
    {12, 0, 0, true, "", ""},
};

TEST_F(HomeScreen, ClassLinesShowTheirCatsLocksAndStatus) {
    for (const LineCase& line : kLines) {
        setClassCount(line.n, line.count);
    }
    MainScene* home = enterHome();
    ASSERT_NE(home, nullptr);
    for (const LineCase& line : kLines) {
        SCOPED_TRACE("class " + std::to_string(line.n));
        kumo::ui::Widget* row = home->getClassLine(line.n);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(lineCats(home, line.n), line.walkers);
        EXPECT_EQ(intKey(SaveData::numberedKey("class%02d_line_count", line.n)), line.walkers);
        EXPECT_EQ(row->getChildByName("imgLock")->isVisible(), line.lock);
        EXPECT_EQ(row->getChildByName("imgLockLeft")->isVisible(), line.count == 0);
        EXPECT_EQ(row->getChildByName("imgLockRight")->isVisible(), line.count == 0);
        kumo::Node* status = row->getChildByName("imgStatus");
        auto* left = dynamic_cast<kumo::Label*>(status->getChildByTag(MainScene::kLeftStatusTag));
        auto* right = dynamic_cast<kumo::Label*>(status->getChildByTag(MainScene::kRightStatusTag));
        if (line.count == 0) {
            EXPECT_EQ(left, nullptr);
            EXPECT_EQ(right, nullptr);
            continue;
        }
        ASSERT_NE(left, nullptr);
        ASSERT_NE(right, nullptr);
        EXPECT_EQ(left->getString(), line.left);
        EXPECT_EQ(right->getString(), line.right);
        EXPECT_FLOAT_EQ(left->getPositionX(), 20);
        EXPECT_FLOAT_EQ(right->getPositionX(), status->getContentSize().width - 10);
    }
}

TEST_F(HomeScreen, ANinthCatOnALineMakesOneLeaveAfterItsWalk) {
    setClassCount(1, 30);
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    ASSERT_EQ(lineCats(home, 1), 8);
    home->addClassChara(1, MainScene::kFirstCatTag + 30);
    EXPECT_EQ(lineCats(home, 1), 9);
    EXPECT_EQ(intKey("class01_line_count"), 9);
    // A walk lasts at most 7.9 s and a pause 4.9 s; the leaver needs another 7.9 s.
    pass(25, 0.1f);
    EXPECT_EQ(lineCats(home, 1), 8);
    EXPECT_EQ(intKey("class01_line_count"), 8);
    pass(30, 0.1f);
    EXPECT_EQ(lineCats(home, 1), 8) << "eight cats keep walking";
}

TEST_F(HomeScreen, TheSquareHoldsTwoCatsPerReleasedClassAndFive) {
    setClassCount(2, 3);
    setClassCount(3, 1);
    MainScene* home = enterHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(squareCats(home), 11);
    EXPECT_EQ(GameState::getInstance()->squareCount, 12);
    for (int i = 0; i < 3; ++i) {
        tapNode(home->getDoorButton());
    }
    EXPECT_EQ(squareCats(home), 14);
    // Over the limit, cats leave at the end of their walks until 11 remain.
    pass(40, 0.1f);
    EXPECT_EQ(squareCats(home), 11);
    EXPECT_EQ(GameState::getInstance()->squareCount, 12);
}

TEST_F(HomeScreen, DuringTheBossBattleTheSquareShowsEveryClassOnce) {
    store()->setBoolForKey("boss_battle", true);
    store()->setIntegerForKey("play_bgm_id", 2);
    for (int n = 1; n <= 12; ++n) {
        setClassCount(n, 20);
    }
    MainScene* home = enterHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(squareCats(home), 12);
    std::set<std::string> frames;
    for (kumo::Node* child : home->getSquare()->getChildren()) {
        if (auto* cat = dynamic_cast<kumo::Sprite*>(child); cat != nullptr && MainScene::isCatTag(child->getTag())) {
            frames.insert(std::to_string(reinterpret_cast<std::uintptr_t>(cat->getTexture())) + "/" +
                          std::to_string(cat->getTextureRect().origin.x) + "," +
                          std::to_string(cat->getTextureRect().origin.y));
        }
    }
    EXPECT_EQ(frames.size(), 12u);
    EXPECT_NE(home->getSquare()->getChildByTag(MainScene::kBossTag), nullptr);
    EXPECT_EQ(home->getChildByTag(MainScene::kCutinTag), nullptr) << "the boss music plays already: no cut-in";
}

// Before the tutorial's end the square starts empty and keeps at most four cats.
TEST_F(HomeTest, BeforeTheTutorialTheSquareStartsEmptyAndKeepsFour) {
    setClassCount(1, 1);
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(squareCats(home), 0);
    home->removeTapListener();
    home->removeChildByTag(Common::kDialogTag, true);
    home->tutorialStep = 3;
    for (int i = 0; i < 6; ++i) {
        tapNode(home->getDoorButton());
    }
    EXPECT_EQ(squareCats(home), 6);
    pass(40, 0.1f);
    EXPECT_EQ(squareCats(home), 4);
}

struct DepthCase {
    bool inSquare;
    float y;
    int z;
    float scale;
};

const DepthCase kDepths[] = {
    {true, 0, 550, 1.2f}, {true, 279, 271, 1.0007142857f}, {true, 140.7f, 410, 1.1f},
    {false, 0, 150, 1.0f}, {false, 49, 101, 0.804f},     {false, 25.9f, 125, 0.9f},
};

TEST_F(HomeScreen, CatsAreOrderedAndScaledByTheirHeight) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    kumo::Node* lineCat = home->getClassLine(1)->getChildByTag(MainScene::kFirstCatTag);
    kumo::Node* squareCat = nullptr;
    for (kumo::Node* child : home->getSquare()->getChildren()) {
        squareCat = MainScene::isCatTag(child->getTag()) ? child : squareCat;
    }
    ASSERT_NE(lineCat, nullptr);
    ASSERT_NE(squareCat, nullptr);
    for (const DepthCase& c : kDepths) {
        SCOPED_TRACE(std::string(c.inSquare ? "square y " : "line y ") + std::to_string(c.y));
        kumo::Node* cat = c.inSquare ? squareCat : lineCat;
        cat->stopAllActions();
        cat->setPositionY(c.y);
        home->updateCharaOrder(0.1f);
        EXPECT_EQ(cat->getLocalZOrder(), c.z);
        EXPECT_NEAR(cat->getScale(), c.scale, 1e-5);
    }
}

// Tags handed out by many door taps do not make the refresh walk them all.
TEST_F(HomeScreen, TheOrderRefreshWalksOnlyTheCatsThere) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    GameState::getInstance()->nextSquareTag = INT_MAX - 7000;
    tapNode(home->getDoorButton());
    kumo::Node* newest = home->getSquare()->getChildByTag(INT_MAX - 1000);
    ASSERT_NE(newest, nullptr);
    newest->stopAllActions();
    newest->setPositionY(0);
    home->updateCharaOrder(0.1f);
    EXPECT_EQ(newest->getLocalZOrder(), 550);
}

}  // namespace
}  // namespace gametest
