/*
 * Opens the game's dialogs on a DialogLayer, drives them with taps and clock frames, and checks
 * the nodes, flags and sounds that result. Two kinds of dialog are followed: panel dialogs held in
 * dialogRoot and dialogImage, and tap-to-close messages held in tapDialogRoot, and both count in
 * dialogsOnLayer. Time moves only through tick and wait, so each test opens a dialog, lets frames
 * pass, acts, and lets frames pass again before it reads the outcome. A node that is read after
 * its dialog closes is retained first and released at the end.
 */
#include "game/DialogTestSupport.h"

#include "Classes/DialogLabel.h"
#include "Classes/DialogShake.h"
#include "Classes/GameTables.h"

#include "kumo/scene/text/Label.h"

namespace gametest {
namespace {

bool sameColour(const kumo::Color3B& a, const kumo::Color3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

using DialogFramework = DialogTest;

// With an empty second text the first one is laid out as the message, not as a title: body colour,
// scale 28 / 70 = 0.4, and half the panel's height as its position.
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

// labelsOf keeps the order of adding, so the title must be added first. It is larger than a
// message (33 / 70 against 28 / 70) and sits 100 points higher.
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

// The first tap comes after 24 frames, 0.4 s, and must be ignored. One tick and 12 more frames
// bring the second to 37 frames, about 0.62 s, past the half second. The state is then read
// without another frame, so closing has to clear the root, the listener and the flag within the
// tap itself.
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
    // 0.6 s is past the half second in which taps are ignored, so only tapCloseBlocked can be what
    // keeps the message open.
    wait(0.6f);
    layer->tapCloseBlocked = true;
    tap(320, 100);
    EXPECT_EQ(dialogsOnLayer(), 1);
}

TEST_F(DialogFramework, TwoCloseTapsGiveOneSoundAndOneRemoval) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::ui::Widget* root = layer->dialogRoot;
    // Closing removes the root from the layer, and getParent is read after that, so the test holds
    // its own reference until the end.
    root->retain();
    listen();
    tapOn(layer->dialogCloseButton);
    tick();
    // One frame after the first tap the close button is still there to be hit, as the dialog
    // leaves only later. The second tap must start neither the sound nor the removal again.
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
    // Leaves time for anything the two calls might have scheduled to run before the layer is
    // counted again.
    wait(0.5f);
    EXPECT_EQ(dialogsOnLayer(), 0);
}

// The message must wait for the old dialog to go: it is absent one frame after hideDialog and
// present 12 frames later. The final count of 1 shows that the help dialog has left, and
// selectedChargeId must come through the change untouched.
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
    // Opening the review dialog drops the help dialog's nodes, and the button is still asked
    // whether it is running afterwards.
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

// A moment after the shake starts, the panel's expected distance from its starting x, and whether
// the shake is still on. The red flag stands for both the text colour and dialogOpen, which change
// back together.
struct ShakeMoment {
    float seconds;
    float offset;
    bool red;
};

class ShakeMoves : public DialogTest, public ::testing::WithParamInterface<ShakeMoment> {};

TEST_P(ShakeMoves, PanelMovesRightLeftAndBackWithItsTextRedMeanwhile) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::Node* panel = layer->dialogImage;
    auto* line = kumo::Label::create();
    panel->addChild(line, 2, 2011);
    const float start = panel->getPositionX();
    // Set by hand so that the test can see the shake clear it: still true at 0.24 s, false at 0.40
    // s.
    layer->dialogOpen = true;
    listen();
    layer->canNotReleased();
    // Checked before any frame runs, so the text must turn red in the call itself.
    EXPECT_TRUE(sameColour(line->getColor(), DialogLabel::kRefusalColour));
    wait(GetParam().seconds);
    const std::string log = heard();
    EXPECT_EQ(timesPlayed(log, 22), 1);
    // The tolerance of one point is needed because wait rounds up to whole frames: 0.08 s becomes
    // 5 frames, about 0.083 s.
    EXPECT_NEAR(panel->getPositionX() - start, GetParam().offset, 1.0f);
    EXPECT_TRUE(sameColour(line->getColor(), GetParam().red ? DialogLabel::kRefusalColour : DialogLabel::kBodyColour));
    EXPECT_EQ(layer->dialogOpen, GetParam().red);
}

INSTANTIATE_TEST_SUITE_P(Moments, ShakeMoves,
                         ::testing::Values(ShakeMoment{0.08f, 25.0f, true}, ShakeMoment{0.16f, 0.0f, true},
                                           ShakeMoment{0.24f, -25.0f, true}, ShakeMoment{0.40f, 0.0f, false}));

TEST_F(DialogFramework, ShakeWithoutADialogDoesNothing) {
    listen();
    layer->canNotReleased();
    EXPECT_EQ(timesPlayed(heard(), 22), 0);
}

TEST_F(DialogFramework, ShakeOfAPanelAlreadyGoneMovesNothing) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::Node* oldPanel = layer->dialogImage;
    // hideDialog lets go of the panel, but its position is compared at the end, after the shake
    // has been asked for on the other dialog.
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

// With the bitmap font the height hardly follows the size (20 gives 90, 33 gives 91); without it
// the height grows with the size (20 gives 26, 28 gives 36).
TEST_P(LineHeights, FollowTheFontKind) {
    GameState::getInstance()->useBitmapFont = GetParam().bitmapFont;
    EXPECT_EQ(layer->getLineHeight(GetParam().size), GetParam().height);
    // GameState outlives the test and the fixtures do not restore this field, so it is put back
    // here. EXPECT_EQ, unlike ASSERT_EQ, lets a failed case still reach this line.
    GameState::getInstance()->useBitmapFont = 1;
}

INSTANTIATE_TEST_SUITE_P(Sizes, LineHeights,
                         ::testing::Values(LineHeightCase{1, 28, 91}, LineHeightCase{1, 20, 90}, LineHeightCase{1, 33, 91},
                                           LineHeightCase{0, 28, 36}, LineHeightCase{0, 20, 26}));

TEST_F(DialogFramework, BoxButtonCarriesTheQuestionBadgeAtItsCentre) {
    kumo::ui::Button* box = Common::createBoxButton();
    ASSERT_NE(box, nullptr);
    kumo::Node* badge = box->getChildByTag(2014);
    ASSERT_NE(badge, nullptr);
    EXPECT_FLOAT_EQ(badge->getPositionX(), box->getContentSize().width / 2);
    EXPECT_FLOAT_EQ(badge->getPositionY(), box->getContentSize().height / 2);
}

TEST_F(DialogFramework, WidthIsThePanelsWhateverTheLabelsScale) {
    kumo::Label* label = Common::createLabel("テキスト", DialogLabel::kFont, 28);
    // A label of size 28 is drawn at scale 0.4, so 560 points on the panel need 560 / 0.4 = 1400
    // in the label's own units.
    DialogLabel::setWidth(label, 560);
    EXPECT_EQ(label->getWidth(), 1400u);
}

}  // namespace
}  // namespace gametest
