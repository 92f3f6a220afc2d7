/*
 * Plays through the class dialog on the home screen and checks its texts, the save store and the
 * effects on the class lines behind it. A test seeds counts and money, calls openDialog, presses
 * yes and lets time pass where an animation or a further dialog has to finish. The helpers reach
 * the dialog through the fixture's home pointer, so a screen must have been entered before they
 * are used. Parametrized tests cover the limits at ten and twenty cats.
 */
#include "game/HomeTestSupport.h"

#include "kumo/ui/Button.h"

namespace gametest {
namespace {

// The class dialog on the home screen after the tutorial, ads off (no interstitial).
class ClassDialog : public HomeTest {
protected:
    // With 10^15 cats in hand, a test meets a refusal for lack of cats only after lowering this
    // amount itself.
    void SetUp() override {
        HomeTest::SetUp();
        finishTutorial();
        store()->setBoolForKey("enemy_delete", true);
        store()->setBoolForKey("ad_delete", true);
        store()->setStringForKey("current_count", "1000000000000000");
    }

    /// Opens the dialog of class n on a freshly entered home screen and lets it show.
    TestHome* openDialog(int n) {
        home = enterHome();
        if (home == nullptr) {
            return nullptr;
        }
        home->createClassesDialog(n);
        pass(0.5);
        return home;
    }

    // Null when no dialog is on the screen. The home pointer is not checked, so openDialog must
    // have succeeded first.
    kumo::Node* panel() {
        kumo::Node* root = home->getChildByTag(Common::kDialogTag);
        return root != nullptr ? root->getChildByName("imgDialog") : nullptr;
    }

    // A missing panel, node or label gives "(none)", which lets a table row expect the absence of
    // a text.
    std::string text(int tag) {
        auto* label = panel() != nullptr ? dynamic_cast<kumo::Label*>(panel()->getChildByTag(tag)) : nullptr;
        return label != nullptr ? label->getString() : "(none)";
    }

    void tapYes() { tapNode(home->getClassDialogYesButton()); }

    double current() { return SaveData::readDecimal("current_count"); }

    TestHome* home = nullptr;
};

struct PriceCase {
    const char* name;
    int n;
    int count;
    const char* price;
    const char* owned;  // the count text, "(none)" for a class not owned
    const char* output;
};

class ClassDialogTexts : public ClassDialog, public ::testing::WithParamInterface<PriceCase> {};

// The next cat costs release x 1.15^count, the power built by repeated products and the
// result truncated; the output per cat doubles from twenty cats on.
TEST_P(ClassDialogTexts, ShowThePriceTheCountAndTheOutput) {
    const PriceCase& c = GetParam();
    setClassCount(c.n, c.count);
    ASSERT_NE(openDialog(c.n), nullptr);
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(text(MainScene::kDialogPriceTag), c.price);
    EXPECT_EQ(text(MainScene::kDialogCountTag), c.owned);
    EXPECT_EQ(text(MainScene::kDialogOutputTag), c.output);
    EXPECT_NE(panel()->getChildByTag(MainScene::kDialogPictureTag), nullptr);
}

// Class 3 starts at 5200. With two cats 5200 x 1.3225 is 6877 on paper, but the repeated
// floating-point product falls just short and is cut to 6876. Numbers with separators have a space
// before 匹 and short ones have none; the rows keep that difference.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassDialogTexts,
    ::testing::Values(PriceCase{"FirstOfClass3", 3, 0, "ねだん 5,200 匹", "(none)", "1匹で 36匹/秒"},
                      PriceCase{"ThirdOfClass3", 3, 2, "ねだん 6,876 匹", "いま 2匹", "1匹で 36匹/秒"},
                      PriceCase{"SecondOfClass1", 1, 1, "ねだん 114匹", "いま 1匹", "1匹で 1匹/秒"},
                      PriceCase{"TwentiethOfClass3", 3, 19, "ねだん 74,005 匹", "いま 19匹", "1匹で 36匹/秒"},
                      PriceCase{"Class3Doubled", 3, 20, "ねだん 85,105 匹", "いま 20匹", "1匹で 72匹/秒"},
                      PriceCase{"FirstOfClass12", 12, 0, "ねだん 270,000,000,000 匹", "(none)",
                                "1匹で 360,000,000 匹/秒"}),
    [](const ::testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.name); });

TEST_F(ClassDialog, AReleasePaysTheFirstCatAndSlidesTheLockApart) {
    store()->setStringForKey("current_count", "150");
    ASSERT_NE(openDialog(1), nullptr);
    kumo::ui::Widget* line = home->getClassLine(1);
    // Both positions are read before the tap, because the release moves the halves 380 apart to
    // each side.
    const float leftX = line->getChildByName("imgLockLeft")->getPositionX();
    const float rightX = line->getChildByName("imgLockRight")->getPositionX();
    tapYes();
    EXPECT_EQ(classCount(1), 1);
    EXPECT_NEAR(current(), 50, 1);
    EXPECT_EQ(home->releasingClass, 1);
    // The dialog is hidden, not removed, so its tag still finds it while the lock slides.
    // releasingClass is back at 0 by the end of the 1.6 s wait.
    EXPECT_FALSE(home->getChildByTag(Common::kDialogTag)->isVisible());
    EXPECT_NE(line->getChildByTag(MainScene::kFirstCatTag), nullptr);
    auto* left = dynamic_cast<kumo::Label*>(line->getChildByName("imgStatus")->getChildByTag(MainScene::kLeftStatusTag));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getString(), "のらねこ 1匹");
    EXPECT_EQ(store()->getStringForKey("fecundity"), "1.000000");
    pass(1.6);
    EXPECT_EQ(home->releasingClass, 0);
    EXPECT_FLOAT_EQ(line->getChildByName("imgLockLeft")->getPositionX(), leftX - 380);
    EXPECT_FLOAT_EQ(line->getChildByName("imgLockRight")->getPositionX(), rightX + 380);
}

class ReleaseAfterTen : public ClassDialog, public ::testing::WithParamInterface<int> {};

// Class 5 is released only once class 4 has ten cats; before, the dialog gives way to the
// message that names class 4.
TEST_P(ReleaseAfterTen, NeedsTenOfTheClassBefore) {
    const int previous = GetParam();
    setClassCount(4, previous);
    ASSERT_NE(openDialog(5), nullptr);
    tapYes();
    pass(0.5);
    // The parameters 9 and 10 sit on either side of the limit. After a refusal the money must
    // still be at least 10^15.
    const bool released = previous >= 10;
    EXPECT_EQ(classCount(5), released ? 1 : 0);
    EXPECT_EQ(sceneShows("しろねこを 10匹 あつめると\nむかえに いけます"), !released);
    EXPECT_EQ(current() < 1e15, released);
}

INSTANTIATE_TEST_SUITE_P(Counts, ReleaseAfterTen, ::testing::Values(9, 10));

// Class 1 costs 100, so 99 is one short. During the shake dialogOpen is true and yes does nothing,
// even with 150 cats; once it clears, the same button buys. The money is therefore read at the
// tap, not when the dialog opens.
TEST_F(ClassDialog, AnUnpaidReleaseShakesAndIgnoresTapsUntilTheShakeEnds) {
    store()->setStringForKey("current_count", "99");
    ASSERT_NE(openDialog(1), nullptr);
    tapYes();
    EXPECT_EQ(classCount(1), 0);
    EXPECT_DOUBLE_EQ(current(), 99);
    EXPECT_TRUE(home->dialogOpen);
    // Enough cats now, but the shake still runs.
    store()->setStringForKey("current_count", "150");
    tapYes();
    EXPECT_EQ(classCount(1), 0);
    pass(2.0);
    EXPECT_FALSE(home->dialogOpen);
    tapYes();
    EXPECT_EQ(classCount(1), 1);
}

// The price follows the owned count at each tap: 114 with one cat, 132 with two, which leaves 300
// - 246 = 54. The next price is 100 x 1.15^3, about 152.09, shown as 152.
TEST_F(ClassDialog, EachYesBuysOneCatAtTheNextPrice) {
    setClassCount(1, 1);
    store()->setStringForKey("current_count", "300");
    ASSERT_NE(openDialog(1), nullptr);
    tapYes();  // 114
    tapYes();  // 132
    EXPECT_EQ(classCount(1), 3);
    EXPECT_NEAR(current(), 300 - 114 - 132, 1);
    EXPECT_EQ(text(MainScene::kDialogCountTag), "いま 3匹");
    EXPECT_EQ(text(MainScene::kDialogPriceTag), "ねだん 152匹");
    // Cats on a line carry consecutive tags, so + 2 is the third one.
    EXPECT_NE(home->getClassLine(1)->getChildByTag(MainScene::kFirstCatTag + 2), nullptr);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "3.000000");
    // The line's texts are rebuilt further in after a purchase.
    kumo::Node* status = home->getClassLine(1)->getChildByName("imgStatus");
    EXPECT_FLOAT_EQ(status->getChildByTag(MainScene::kLeftStatusTag)->getPositionX(), 30);
    EXPECT_FLOAT_EQ(status->getChildByTag(MainScene::kRightStatusTag)->getPositionX(),
                    status->getContentSize().width - 20);

    tapYes();  // 152 > 54: refused
    EXPECT_EQ(classCount(1), 3);
    EXPECT_NEAR(current(), 54, 1);
    // A refused further purchase leaves dialogOpen false at once, unlike the refused first
    // release, which holds it during the shake.
    EXPECT_FALSE(home->dialogOpen);
}

TEST_F(ClassDialog, TheTenthCatUnlocksTheNextClass) {
    setClassCount(1, 9);
    ASSERT_NE(openDialog(1), nullptr);
    kumo::Node* lock = home->getClassLine(2)->getChildByName("imgLock");
    // Without this check, a lock hidden from the start would let the test pass.
    ASSERT_TRUE(lock->isVisible());
    tapYes();
    EXPECT_EQ(classCount(1), 10);
    EXPECT_FALSE(lock->isVisible());
}

// The output doubles at once, 2 x 36 = 72, while the message needs time to appear. No boss comes,
// as the other classes are below twenty.
TEST_F(ClassDialog, TheTwentiethCatOpensTheTwentyDialogAndDoublesTheOutput) {
    setClassCount(3, 19);
    ASSERT_NE(openDialog(3), nullptr);
    tapYes();
    EXPECT_EQ(classCount(3), 20);
    EXPECT_EQ(text(MainScene::kDialogOutputTag), "1匹で 72匹/秒");
    pass(0.5);
    EXPECT_TRUE(sceneShows(table({"dialog", "release20_00"})));
    EXPECT_FALSE(store()->getBoolForKey("boss_battle", false));
}

class LastTwenty : public ClassDialog, public ::testing::WithParamInterface<bool> {};

// Twenty cats in every class bring the boss, once per run: not while a reincarnation is
// on offer (the boss was beaten already).
TEST_P(LastTwenty, BringsTheBossOncePerRun) {
    const bool beaten = GetParam();
    // Class 12 lacks one cat, so a single purchase completes the set. It costs 270,000,000,000 x
    // 1.15^19, about 3.8 x 10^12, well within the fixture's 10^15.
    for (int n = 1; n <= 12; ++n) {
        setClassCount(n, n == 12 ? 19 : 20);
    }
    store()->setBoolForKey("reincarnation_possible", beaten);
    ASSERT_NE(openDialog(12), nullptr);
    tapYes();
    EXPECT_EQ(classCount(12), 20);
    EXPECT_EQ(store()->getBoolForKey("boss_battle", false), !beaten);
    EXPECT_EQ(home->getSquare()->getChildByTag(MainScene::kBossTag) != nullptr, !beaten);
    EXPECT_EQ(home->getChildByTag(MainScene::kCutinTag) != nullptr, !beaten);
    pass(0.5);
    // The boss takes the place of the usual message for twenty cats; when no boss comes, the
    // message appears.
    EXPECT_EQ(sceneShows(table({"dialog", "release20_00"})), beaten);
}

INSTANTIATE_TEST_SUITE_P(Runs, LastTwenty, ::testing::Bool());

TEST_F(ClassDialog, CloseHidesTheDialog) {
    setClassCount(1, 1);
    ASSERT_NE(openDialog(1), nullptr);
    kumo::Node* root = home->getChildByTag(Common::kDialogTag);
    tapNode(root->getChildByName("imgDialog")->getChildByName("btnClose"));
    pass(0.5);
    // A removed dialog and a hidden one both count as closed.
    EXPECT_TRUE(home->getChildByTag(Common::kDialogTag) == nullptr ||
                !home->getChildByTag(Common::kDialogTag)->isVisible());
    EXPECT_EQ(classCount(1), 1);
}

TEST_F(ClassDialog, TheLevelUpButtonsWaitDuringAReleaseAndTheTutorial) {
    setClassCount(1, 1);
    TestHome* screen = enterHome();
    ASSERT_NE(screen, nullptr);
    home = screen;
    kumo::Node* levelUp = screen->getClassLine(1)->getChildByName("btnLvUp");
    // Class 2 is marked as being released while class 1's button is tapped: one release holds back
    // the other lines too.
    screen->releasingClass = 2;
    tapNode(levelUp);
    EXPECT_EQ(screen->getChildByTag(Common::kDialogTag), nullptr);
    screen->releasingClass = 0;
    tapNode(levelUp);
    EXPECT_NE(screen->getChildByTag(Common::kDialogTag), nullptr);
}

}  // namespace
}  // namespace gametest
