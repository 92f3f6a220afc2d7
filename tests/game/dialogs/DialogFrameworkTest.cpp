#include "game/DialogTestSupport.h"

#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogShake.h"
#include "Classes/rules/GameTables.h"

#include "kumo/scene/text/Label.h"

#include <algorithm>

namespace gametest {
namespace {

bool sameColour(const kumo::Color3B& a, const kumo::Color3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

using DialogFramework = DialogTest;

TEST_F(DialogFramework, MessageAloneIsOneBlackLineAtTheCentre) {
    layer->createNormalDialog("ひとこと", "");
    ASSERT_TRUE(layer->tapDialogRoot);
    kumo::Node* panel = layer->tapDialogRoot->getChildByName("imgDialog");
    const auto labels = labelsOf(panel);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getString(), "ひとこと");
    EXPECT_TRUE(sameColour(labels[0]->getColor(), DialogLabel::kBodyColour));
    EXPECT_FLOAT_EQ(labels[0]->getScaleX(), 28.0f / 70.0f);
    EXPECT_FLOAT_EQ(labels[0]->getPositionY(), panel->getContentSize().height / 2);
    EXPECT_FLOAT_EQ(labels[0]->getLineHeight(), 91.0f);
}

TEST_F(DialogFramework, TitleAndMessageStackTheTitleAbove) {
    layer->createNormalDialog("だい", "ほんぶん");
    kumo::Node* panel = layer->tapDialogRoot->getChildByName("imgDialog");
    const auto labels = labelsOf(panel);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_TRUE(sameColour(labels[0]->getColor(), DialogLabel::kTitleColour));
    EXPECT_FLOAT_EQ(labels[0]->getScaleX(), 33.0f / 70.0f);
    EXPECT_FLOAT_EQ(labels[0]->getPositionY() - labels[1]->getPositionY(), 100.0f);
    EXPECT_TRUE(sameColour(labels[1]->getColor(), DialogLabel::kBodyColour));
}

TEST_F(DialogFramework, TapWithinHalfASecondLeavesTheMessageOpen) {
    layer->createNormalDialog("まって", "");
    wait(0.4f);
    tap(320, 100);
    tick();
    EXPECT_EQ(dialogsOnLayer(), 1);
    EXPECT_TRUE(layer->tapDialogShown);
    wait(0.2f);
    tap(320, 100);
    // Closed at once, without a fade.
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_FALSE(layer->tapDialogShown);
    EXPECT_FALSE(layer->tapListener);
    EXPECT_FALSE(layer->tapDialogRoot);
}

TEST_F(DialogFramework, BlockedTapLeavesTheMessageOpen) {
    layer->createNormalDialog("まって", "");
    wait(0.6f);
    layer->tapCloseBlocked = true;
    tap(320, 100);
    EXPECT_EQ(dialogsOnLayer(), 1);
}

TEST_F(DialogFramework, TwoCloseTapsGiveOneSoundAndOneRemoval) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::ui::Widget* root = layer->dialogRoot;
    root->retain();
    listen();
    tapOn(layer->dialogCloseButton);
    tick();
    tapOn(layer->dialogCloseButton);
    wait(0.3f);
    const std::string log = heard();
    EXPECT_EQ(timesPlayed(log, 22), 1);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_FALSE(layer->dialogRoot);
    EXPECT_FALSE(layer->dialogImage);
    root->release();
}

TEST_F(DialogFramework, HidingAfterTheDialogIsGoneDoesNothing) {
    // A share that completes after its dialog was closed asks to hide it again.
    layer->createShareDialog();
    wait(0.2f);
    tapOn(layer->dialogCloseButton);
    wait(0.3f);
    ASSERT_EQ(dialogsOnLayer(), 0);
    layer->hideDialog();
    layer->canNotReleased();
    wait(0.5f);
    EXPECT_EQ(dialogsOnLayer(), 0);
}

TEST_F(DialogFramework, HidingWithAMessageShowsItAfterTheFade) {
    layer->createHelpDialog();
    wait(0.2f);
    layer->selectedChargeId = 3;
    layer->hideDialog(std::string("あとで"));
    tick();
    EXPECT_FALSE(layer->tapDialogRoot);
    wait(0.2f);
    ASSERT_TRUE(layer->tapDialogRoot);
    EXPECT_EQ(labelsOf(layer->tapDialogRoot->getChildByName("imgDialog"))[0]->getString(), "あとで");
    EXPECT_EQ(layer->selectedChargeId, 3);
    EXPECT_EQ(dialogsOnLayer(), 1);
}

TEST_F(DialogFramework, ADialogOpenedOverAnotherReplacesIt) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::ui::Button* oldClose = layer->dialogCloseButton;
    oldClose->retain();
    layer->createReviewDialog();
    wait(0.2f);
    EXPECT_EQ(dialogsOnLayer(), 1);
    kumo::ui::Widget* review = layer->dialogRoot;
    EXPECT_NE(review->getChildByName("imgDialog")->getChildByName("btnReview"), nullptr);
    // The replaced dialog's button cannot close the new one.
    EXPECT_FALSE(oldClose->isRunning());
    oldClose->release();

    layer->createNormalDialog("ひとつめ", "");
    layer->createNormalDialog("ふたつめ", "");
    EXPECT_EQ(dialogsOnLayer(), 2);  // the review and the newer message
    EXPECT_EQ(labelsOf(layer->tapDialogRoot->getChildByName("imgDialog"))[0]->getString(), "ふたつめ");
}

TEST_F(DialogFramework, ShakeMovesRightLeftAndBackWithTheTextRedMeanwhile) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::Node* panel = layer->dialogImage;
    auto* line = kumo::Label::create();
    panel->addChild(line, 2, 2011);
    const float start = panel->getPositionX();
    layer->dialogOpen = true;
    listen();
    layer->canNotReleased();
    float right = 0;
    float left = 0;
    int redFrames = 0;
    for (int frame = 0; frame < 30; ++frame) {  // half a second
        tick();
        right = std::max(right, panel->getPositionX() - start);
        left = std::min(left, panel->getPositionX() - start);
        redFrames += sameColour(line->getColor(), DialogLabel::kRefusalColour) ? 1 : 0;
    }
    EXPECT_EQ(timesPlayed(heard(), 22), 1);
    EXPECT_NEAR(right, 25.0f, 3.0f);  // sampled at 60 Hz, a frame moves it about 5
    EXPECT_NEAR(left, -25.0f, 3.0f);
    EXPECT_FLOAT_EQ(panel->getPositionX(), start);
    // Red for the 0.32 s of the shake (a frame either way), black after.
    EXPECT_NEAR(redFrames, 20, 2);
    EXPECT_TRUE(sameColour(line->getColor(), DialogLabel::kBodyColour));
    EXPECT_FALSE(layer->dialogOpen);
}

TEST_F(DialogFramework, ShakeWithoutADialogDoesNothing) {
    listen();
    layer->canNotReleased();
    EXPECT_EQ(timesPlayed(heard(), 22), 0);
}

TEST_F(DialogFramework, ShakeOfAPanelAlreadyGoneMovesNothing) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::Node* oldPanel = layer->dialogImage;
    oldPanel->retain();
    const float start = oldPanel->getPositionX();
    layer->hideDialog();
    wait(0.3f);
    layer->createFelkListDialog();  // a dialog of its own root: the layer has a dialog again
    wait(0.2f);
    layer->canNotReleased();
    wait(0.4f);
    EXPECT_FLOAT_EQ(oldPanel->getPositionX(), start);
    oldPanel->release();
}

struct LineHeightCase {
    int bitmapFont;
    float size;
    int height;
};

class LineHeights : public DialogTest, public ::testing::WithParamInterface<LineHeightCase> {};

TEST_P(LineHeights, FollowTheFontKind) {
    GameState::getInstance()->useBitmapFont = GetParam().bitmapFont;
    EXPECT_EQ(layer->getLineHeight(GetParam().size), GetParam().height);
    GameState::getInstance()->useBitmapFont = 1;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LineHeights,
                         ::testing::Values(LineHeightCase{1, 28, 91}, LineHeightCase{1, 20, 90}, LineHeightCase{1, 33, 90},
                                           LineHeightCase{0, 28, 36}, LineHeightCase{0, 20, 26}));

TEST_F(DialogFramework, BoxButtonCarriesTheQuestionBadgeAtItsCentre) {
    kumo::ui::Button* box = Common::createBoxButton();
    ASSERT_NE(box, nullptr);
    kumo::Node* badge = box->getChildByTag(2014);
    ASSERT_NE(badge, nullptr);
    EXPECT_FLOAT_EQ(badge->getPositionX(), box->getContentSize().width / 2);
    EXPECT_FLOAT_EQ(badge->getPositionY(), box->getContentSize().height / 2);
}

// A long text drawn small from the large bitmap font wraps within the panel's width as the
// panel shows it, not within that width in the font's own units.
TEST_F(DialogFramework, ALongTextWrapsWithinThePanelsWidthWhateverTheLabelsScale) {
    const std::string text = "ねこの かずと なかまは はじめからに なりますが、せいさんが ずっと 1わり ふえます。"
                             "アイテムと しごとばは そのまま です。";
    kumo::Label* label = Common::createLabel(text, DialogLabel::kFont, 27);
    ASSERT_NE(label, nullptr);
    DialogLabel::setWidth(label, 510);
    EXPECT_LE(label->getBoundingBox().size.width, 510.0f + 1.0f);
    EXPECT_GE(label->getStringNumLines(), 3);
}

}  // namespace
}  // namespace gametest
