// The reincarnation question of the record screen, the reward-video offer of the shop and
// the three-page how-to of the home screen.
#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogTags.h"
#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/rules/Economy.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/Common.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"

#include "kumo/foundation/UserDefault.h"

using namespace dialog_tags;

// Both texts are looked up before the layout loads, and a failed load ends the method with nothing
// shown. The answer handlers differ in one point: Yes goes on to reincarnate(), No merely closes.
void Common::createReincarnationDialog() {
    const std::string heading = GameTables::text(settings, {"dialog", "reincarnation_00"});
    const std::string body = GameTables::text(settings, {"dialog", "reincarnation_01"});
    // Passing false leaves btnClose unwired, so the question is left through Yes or No.
    kumo::ui::Widget* root = openButtonDialog("studio/DialogStill.json", false);
    if (root == nullptr) {
        return;
    }
    dialogYesButton = DialogWidgets::find<kumo::ui::Button>(dialogImage, "btnYes");
    dialogNoButton = DialogWidgets::find<kumo::ui::Button>(dialogImage, "btnNo");
    if (dialogImage) {
        const kumo::Size size = dialogImage->getContentSize();
        const float w = size.width;
        const float h = size.height;
        // The heading hangs down from 160 above the panel's middle and the body grows upward from
        // 10 above it, so extra lines in either eat into the gap between them. Both wrap 25 units
        // short of each side: a panel 600 wide gives lines of 550.
        DialogWidgets::add(dialogImage, DialogLabel::apply(createLabel(heading, DialogLabel::kFont, 45),
                                                           {w - 50, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour,
                                                            {0.5f, 1.0f}, {w / 2, h / 2 + 160}, false}));
        DialogWidgets::add(dialogImage, DialogLabel::apply(createLabel(body, DialogLabel::kFont, 27),
                                                           {w - 50, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour,
                                                            {0.5f, 0.0f}, {w / 2, h / 2 + 10}, false}));
    }
    // The handlers capture these copies and not the members, which may point at another dialog's
    // buttons by the time a tap arrives. A missing button is harmless, since onTap skips null and
    // the handler that would use it is never attached.
    kumo::ui::Button* yes = dialogYesButton;
    kumo::ui::Button* no = dialogNoButton;
    // The button is disabled before the dialog starts to close, so a second tap cannot run
    // reincarnate() again.
    DialogWidgets::onTap(yes, [this, yes] {
        Sound::playSe(kTapSound);
        yes->setEnabled(false);
        dialogOpen = false;
        hideDialog();
        reincarnate();
    });
    DialogWidgets::onTap(no, [this, no] {
        Sound::playSe(kCloseSound);
        no->setEnabled(false);
        dialogOpen = false;
        hideDialog();
    });
    presentButtonDialog();
}

// The reward scales with the stored production: a gift of 600 and a fecundity of 2.5 give 1500,
// which toCount then turns into a whole count.
long long Common::movieReward() const {
    const int gift = GameTables::integer(settings, {"dialog", "movie_gift"});
    return Economy::toCount(gift * SaveData::readDecimal("fecundity"));
}

// The float argument is ignored. The amount in the text is worked out once, when the offer opens;
// nothing is credited here.
void Common::createMovieDialog(float) {
    kumo::ui::Widget* root = openButtonDialog("studio/DialogMovie.json", true);
    if (root == nullptr) {
        return;
    }
    if (dialogImage) {
        const std::string text = GameTables::formatted(
            settings, {"dialog", "movie"}, {formatNumber(movieReward(), GameTables::text(settings, {"common", "unit"}))});
        const kumo::Size size = dialogImage->getContentSize();
        DialogWidgets::add(dialogImage, DialogLabel::apply(createLabel(text, DialogLabel::kFont, 28),
                                                           {size.width - 40, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour,
                                                            {0.5f, 1.0f}, {size.width / 2, size.height / 2 - 20}, true}));
    }
    auto* play = DialogWidgets::find<kumo::ui::Button>(dialogImage, "btnPlay");
    DialogWidgets::onTap(play, [this, play] {
        Sound::playSe(kCloseSound);
        // One video per offer: a second tap during the fade would start another and
        // save the silence as the music to restore.
        play->setEnabled(false);
        hideDialog();
        // Availability is asked at the tap and not when the offer opens, so an accepted offer can
        // still end in the "not_movie" message.
        if (canShowMovie()) {
            savedBgmId = kumo::UserDefault::getInstance()->getIntegerForKey("play_bgm_id", 0);
            Sound::stopBgm();
            showMovie();
        } else {
            createNormalDialog(GameTables::text(settings, {"dialog", "not_movie"}), "");
        }
    });
    presentButtonDialog();
}

// No page number is kept: the page that is visible is the state, and both handlers read it back.
// The layout must therefore open with img01 shown and the other two hidden, because nothing here
// sets that up.
void Common::createHelpDialog() {
    kumo::ui::Widget* root = openButtonDialog("studio/DialogHowTo.json", true);
    if (root == nullptr) {
        return;
    }
    kumo::Node* pages[] = {DialogWidgets::find(dialogImage, "img01"), DialogWidgets::find(dialogImage, "img02"),
                           DialogWidgets::find(dialogImage, "img03")};
    kumo::Node* next = DialogWidgets::find(dialogImage, "imgNext");
    kumo::Node* previous = DialogWidgets::find(dialogImage, "imgPrev");
    if (pages[0] == nullptr || pages[1] == nullptr || pages[2] == nullptr || next == nullptr || previous == nullptr) {
        presentButtonDialog();  // readable, just not turnable
        return;
    }
    // The array is copied into the handler, which outlives this method. From page 1, Next shows
    // page 2 and the way back; from page 2 it shows page 3 and hides itself. The "else" matters:
    // the first branch makes page 2 visible, and a separate second test would jump straight on to
    // page 3.
    DialogWidgets::onTap(DialogWidgets::find(next, "btnNext"), [pages, next, previous] {
        Sound::playSe(kCloseSound);
        if (pages[0]->isVisible()) {
            previous->setVisible(true);
            pages[1]->setVisible(true);
            pages[0]->setVisible(false);
        } else if (pages[1]->isVisible()) {
            next->setVisible(false);
            pages[2]->setVisible(true);
            pages[1]->setVisible(false);
        }
    });
    // The mirror of Next: going back to page 1 hides the way back, and leaving page 3 brings Next
    // into view again. On page 2 both are shown.
    DialogWidgets::onTap(DialogWidgets::find(previous, "btnPrev"), [pages, next, previous] {
        Sound::playSe(kCloseSound);
        if (pages[1]->isVisible()) {
            previous->setVisible(false);
            pages[0]->setVisible(true);
            pages[1]->setVisible(false);
        } else if (pages[2]->isVisible()) {
            next->setVisible(true);
            pages[1]->setVisible(true);
            pages[2]->setVisible(false);
        }
    });
    presentButtonDialog();
}
