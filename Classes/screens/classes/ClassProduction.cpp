// The production upgrades of the class screen: the eight boxes, the dialog of an upgrade
// and the purchase of the second row with defender items.
#include "Classes/screens/classes/ClassScene.h"

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/ScreenParts.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/Button.h"

namespace {

constexpr int kTapSound = 21;
constexpr int kCloseSound = 22;
constexpr int kOwnedSound = 28;
constexpr int kNotOwnedSound = 29;
constexpr int kPictureTag = 2010;
constexpr int kMainTextTag = 2011;
constexpr int kNameTag = 2020;
// Upgrades up to this number depend on the tap count; those above it are bought in order, and
// their file names count from 1 again.
constexpr int kFirstRow = 4;
const kumo::Color3B kTitleColour(237, 60, 25);

// The highest upgrade owned: upgrade i is owned when the level is at least i. A save without the
// key counts as level 1, so the first upgrade is owned from the start.
int level() { return kumo::UserDefault::getInstance()->getIntegerForKey("fecundity_level", 1); }

// The icon of an upgrade on its box: first-row doors, or second-row ones ("_a").
std::string boxIcon(int i) {
    // Upgrade 3 gives "03upitem.png" and upgrade 6, the second of its row, "02upitem_a.png".
    return i > kFirstRow ? SaveData::numberedKey("%02dupitem_a.png", i - kFirstRow) : SaveData::numberedKey("%02dupitem.png", i);
}

}  // namespace

// Looks the box up by the name init gave it; null when the header panel did not load or has no
// such button.
kumo::ui::Button* ClassScene::productionBox(int i) const {
    return classHeader != nullptr
               ? dynamic_cast<kumo::ui::Button*>(classHeader->getChildByName(SaveData::numberedKey("btnProduction%02d", i)))
               : nullptr;
}

// Sets the look and the tap of each upgrade box from the save. The boxes must already hang under
// classHeader, so init calls this after adding them.
void ClassScene::setBtnEvent() {
    const long long taps = SaveData::readDecimalInteger("tap_count");
    const int owned = level();
    const bool tutorialDone = userDefault->getBoolForKey("tutorial_end", false);
    const bool reborn = userDefault->getIntegerForKey("reincarnation", 0) >= 1;
    for (int i = 1; i <= kProductionCount; ++i) {
        kumo::ui::Button* box = productionBox(i);
        if (box == nullptr) {
            continue;
        }
        const std::string number = std::to_string(i);
        // An upgrade without an "unlock" entry counts as 0 taps, so the tap count cannot hold it
        // back.
        const int unlock = GameTables::has(settings, {"production", number, "unlock"})
                               ? GameTables::integer(settings, {"production", number, "unlock"})
                               : 0;
        if (i > kFirstRow) {
            // Only the upgrade right after the owned ones can be next, and only after a
            // reincarnation. With level 5 and one reincarnation, box 5 shows its own icon, box 6
            // the "?" and box 7 the lock; with no reincarnation boxes 6 and 7 both show the lock.
            const bool next = reborn && owned >= i - 1;
            ScreenParts::setIcon(box, owned >= i ? boxIcon(i) : next ? "hatena.png" : "lock.png", true);
            ScreenParts::setBoxImage(box, owned >= i ? "box_on.png" : "box_off.png");
        } else if (i <= owned) {
            ScreenParts::setIcon(box, boxIcon(i), false);
            ScreenParts::setBoxImage(box, "box_on.png");
        } else if (taps < unlock) {
            ScreenParts::setIcon(box, "hatena.png", true);
        } else {
            // Enough taps but not owned yet: the upgrade's own icon appears while the box keeps
            // its normal image.
            ScreenParts::setIcon(box, boxIcon(i), false);
        }
        // Until the tutorial ends, first-row boxes not yet owned take no taps; the second row is
        // not affected.
        if (i <= kFirstRow && i > owned && !tutorialDone) {
            box->setEnabled(false);
        }
        // Only the number is captured. The dialog reads the level again when it opens, so a
        // purchase made since then shows without wiring the box anew.
        ScreenParts::onTap(box, [this, i] {
            Sound::playSe(kTapSound);
            createProductionDialog(i);
        });
    }
}

void ClassScene::createProductionDialog(int i) {
    const ScreenParts::Dialog dialog = ScreenParts::openDialog(this, "studio/Dialog.json");
    if (dialog.root == nullptr) {
        return;
    }
    // The members must be set before setLabelProductionDialog runs, since it writes into the panel
    // and name card and may hide the close button through them.
    dialogRoot = dialog.root;
    dialogImage = dialog.panel;
    dialogCloseButton = dialog.close;
    dialogLabelImage = dialog.nameCard;
    const int owned = level();
    setLabelProductionDialog(i);
    if (dialog.panel != nullptr) {
        const kumo::Size size = dialog.panel->getContentSize();
        const std::string name = i > kFirstRow ? SaveData::numberedKey("upitem%02d_a_on.png", i - kFirstRow)
                                               : SaveData::numberedKey("upitem%02d_on.png", i);
        // The picture stands on its lower edge, 50 below the panel's middle: in a panel 600 high
        // that edge is at 250.
        kumo::Sprite* picture = ScreenParts::frame(name, {0.5f, 0}, {size.width * 0.5f, size.height * 0.5f - 50});
        if (picture != nullptr && owned < i) {
            picture->setColor(kumo::Color3B::BLACK);  // a silhouette until it is owned
        }
        if (picture != nullptr) {
            dialog.panel->addChild(picture, 2, kPictureTag);
        }
    }
    // The card gets its text only for an owned upgrade, so otherwise it would show empty.
    if (owned < i && dialog.nameCard != nullptr) {
        dialog.nameCard->setVisible(false);
    }
    closeDialogOnTap(dialog.close);
    // The tag lets the next openDialog find this dialog and remove it first.
    addChild(dialog.root, kDialogOrder, kDialogTag);
    showDialog();
}

// Fills the open dialog by one of four cases, tested in this order: owned, first row not owned,
// second row with an earlier upgrade still missing, and second row next in line. Each of the first
// three returns early, so only the last one offers a purchase.
void ClassScene::setLabelProductionDialog(int i) {
    if (!dialogImage) {
        return;
    }
    const int owned = level();
    const kumo::Size size = dialogImage->getContentSize();
    const float w = size.width;
    const float h = size.height;
    const std::string number = std::to_string(i);
    if (owned >= i) {
        Sound::playSe(kOwnedSound);
        if (dialogLabelImage) {
            const kumo::Size card = dialogLabelImage->getContentSize();
            ScreenParts::addText(dialogLabelImage, GameTables::text(settings, {"production", number, "name"}),
                                 {32, card.width, {0.5f, 0.5f}, {card.width * 0.5f, card.height * 0.5f + 3}, kTitleColour},
                                 2, kNameTag);
        }
        ScreenParts::addText(dialogImage, GameTables::text(settings, {"production", number, "dialog_text"}),
                             {23, w, {0.5f, 1}, {w * 0.5f, h * 0.5f - 135}}, 2, kMainTextTag);
        return;
    }
    Sound::playSe(kNotOwnedSound);
    if (i <= kFirstRow) {
        const long long unlock = GameTables::integer(settings, {"production", number, "unlock"});
        ScreenParts::addText(dialogImage, GameTables::formatted(settings, {"production", "dialog_text1"}, {unlock}),
                             {28, w, {0.5f, 1}, {w * 0.5f, h * 0.5f - 105}}, 2, kMainTextTag);
        return;
    }
    if (owned < i - 1) {
        // Names the upgrade needed just before this one: for upgrade 7 at level 5 the text gets 6.
        ScreenParts::addText(dialogImage,
                             GameTables::formatted(settings, {"production", "dialog_text2"}, {static_cast<long long>(i - 1)}),
                             {28, w, {0.5f, 1}, {w * 0.5f, h * 0.5f - 105}}, 2, kMainTextTag);
        return;
    }
    // The next upgrade of the second row: the offer.
    if (dialogCloseButton) {
        dialogCloseButton->setVisible(false);
    }
    const int price = GameTables::integer(settings, {"production", number, "release"});
    ScreenParts::addText(dialogImage, GameTables::text(settings, {"production", "dialog_text3"}),
                         {28, w, {0.5f, 1}, {w * 0.5f, h * 0.5f - 45}}, 2, kNameTag);
    ScreenParts::addText(dialogImage, GameTables::formatted(settings, {"dialog", "release"}, {static_cast<long long>(price)}),
                         {28, w, {0.5f, 1}, {w * 0.5f, h * 0.5f - 80}}, 2, kMainTextTag);
    auto* yes = dynamic_cast<kumo::ui::Button*>(dialogImage->getChildByName("btnYes"));
    auto* no = dynamic_cast<kumo::ui::Button*>(dialogImage->getChildByName("btnNo"));
    if (yes == nullptr || no == nullptr) {
        return;
    }
    // Only the offer shows these two; they stand in for the close button hidden above.
    yes->setVisible(true);
    no->setVisible(true);
    ScreenParts::onTap(yes, [this, yes, i, price] {
        Sound::playSe(kTapSound);
        // A refused payment leaves here with the level unchanged and the button still enabled.
        if (!spendDefense(price)) {
            canNotReleased();
            return;
        }
        // Disabled as soon as the price is paid, so a second tap while the dialog closes cannot
        // pay again.
        yes->setEnabled(false);
        // The new level enters the rate at once, not at the next recomputation.
        setProductionLevel(i);
        dialogOpen = false;
        hideDialog();
        updateProductionIcon(i);
    });
    ScreenParts::onTap(no, [this, no] {
        Sound::playSe(kCloseSound);
        no->setEnabled(false);
        dialogOpen = false;
        hideDialog();
    });
}

// Brings the boxes in line with a purchase without going through them all: the bought one gets its
// icon and lit image, and the one after it the "?" in place of its lock. After buying 6, box 7
// changes; the last upgrade has no follower.
void ClassScene::updateProductionIcon(int i) {
    if (kumo::ui::Button* box = productionBox(i)) {
        ScreenParts::setBoxImage(box, "box_on.png");
        ScreenParts::setIcon(box, boxIcon(i), true);
    }
    if (i < kProductionCount) {
        // The box may be null here, as setIcon returns at once in that case.
        ScreenParts::setIcon(productionBox(i + 1), "hatena.png", true);
    }
}
