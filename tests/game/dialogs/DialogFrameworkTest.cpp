#include "game/DialogTestSupport.h"

#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogShake.h"
#include "Classes/rules/GameTables.h"

#include "kumo/scene/nodes/LayerColor.h"
#include "kumo/scene/text/Label.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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


// The whole window as 0xRRGGBB values, rows from the bottom.
std::vector<std::uint32_t> windowPixels(int width, int height) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = (std::uint32_t{rgba[4 * i]} << 16) | (std::uint32_t{rgba[4 * i + 1]} << 8) | rgba[4 * i + 2];
    }
    return rgb;
}

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// The largest difference of one channel between two pixels.
int difference(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
        most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
    }
    return most;
}

struct FadingDialog {
    const char* name;
    std::function<void(DialogLayer*)> open;
};

class DialogFadeOut : public DialogTest, public ::testing::WithParamInterface<FadingDialog> {};

// Halfway through its fade-out every part of a dialog is halfway between the dialog and what
// lies behind it: its panel, its pictures, its buttons and the texts on them alike. A text
// that kept its full colour (the glyphs losing the cascaded opacity) would show here.
TEST_P(DialogFadeOut, HalfwayNoPixelIsDrawnAtFullOpacity) {
    // The window at full size, over a coloured backdrop so that black and white texts both
    // stand out from what lies behind the dialog.
    target.reset();
    target = std::make_unique<kumo::test::StencilTarget>(static_cast<int>(kWidth), static_cast<int>(kHeight));
    layer->addChild(kumo::LayerColor::create(kumo::Color4B(70, 130, 190, 255)), -1);
    tick();
    const std::vector<std::uint32_t> behind = windowPixels(static_cast<int>(kWidth), static_cast<int>(kHeight));

    layer->dialogOpen = true;
    GetParam().open(layer);
    ASSERT_TRUE(layer->dialogRoot);
    wait(0.3f);
    const std::vector<std::uint32_t> shown = windowPixels(static_cast<int>(kWidth), static_cast<int>(kHeight));

    layer->hideDialog();
    // The fade takes 0.1 s, six frames: three frames in, the dialog is at about half.
    for (int frame = 0; frame < 3; ++frame) {
        tick();
    }
    ASSERT_EQ(dialogsOnLayer(), 1) << "the dialog is still fading";
    const std::vector<std::uint32_t> halfway = windowPixels(static_cast<int>(kWidth), static_cast<int>(kHeight));

    int checked = 0;
    int full = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int contrast = difference(shown[i], behind[i]);
        if (contrast < 64) {
            continue;  // too close to what lies behind to tell
        }
        ++checked;
        // At opacity o the pixel lies o of the way from what is behind to the dialog.
        if (difference(halfway[i], shown[i]) * 5 < contrast) {
            if (full < 5) {
                ADD_FAILURE() << "pixel (" << i % static_cast<std::size_t>(kWidth) << ", "
                              << i / static_cast<std::size_t>(kWidth) << ") halfway 0x" << std::hex << halfway[i]
                              << ", shown 0x" << shown[i] << ", behind 0x" << behind[i];
            }
            ++full;
        }
    }
    EXPECT_GT(checked, 10000) << "the dialog covers much of the window";
    EXPECT_EQ(full, 0) << "of " << checked << " pixels of the dialog";
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogFadeOut,
    ::testing::Values(FadingDialog{"Reincarnation", [](DialogLayer* layer) { layer->createReincarnationDialog(); }},
                      FadingDialog{"HowTo", [](DialogLayer* layer) { layer->createHelpDialog(); }},
                      FadingDialog{"Share", [](DialogLayer* layer) { layer->createShareDialog(); }},
                      FadingDialog{"Review", [](DialogLayer* layer) { layer->createReviewDialog(); }}),
    [](const ::testing::TestParamInfo<FadingDialog>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gametest
