// The stills of the class screen: the six boxes of the album, the dialog of a still (its
// picture with the share buttons once bought, else the offer) and the purchase with cats.
#include "Classes/screens/classes/ClassScene.h"

#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/ScreenParts.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/FadeIn.h"
#include "kumo/scene/actions/FadeOut.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/Button.h"

namespace {

constexpr int kTapSound = 21;
constexpr int kCloseSound = 22;
constexpr int kBoughtSound = 28;
constexpr int kOfferSound = 29;
// Both the offer's "_off" picture and the bought one carry this tag, so a lookup by it has to come
// before the second is added.
constexpr int kPictureTag = 2010;
// Marks the line with the price, and after a refused purchase the text that takes its place.
constexpr int kOfferTag = 2020;
constexpr int kSecondLineTag = 2021;
// Shared by the fades out of the offer and the fade in of the picture, so the two cross over in
// the same half second.
constexpr float kTurnTime = 0.5f;
constexpr float kFadeTime = 0.1f;

// One saved flag per still: n = 3 gives "still_release03".
std::string boughtKey(int n) { return SaveData::numberedKey("still_release%02d", n); }

// A still with no flag saved yet counts as not bought.
bool bought(int n) { return kumo::UserDefault::getInstance()->getBoolForKey(boughtKey(n).c_str(), false); }

// The sprite comes back without a parent; the caller adds it to the panel. A panel of 600 by 800
// puts it at (300, 400).
kumo::Sprite* centred(kumo::Node* panel, const std::string& frame) {
    const kumo::Size size = panel->getContentSize();
    return ScreenParts::frame(frame, {0.5f, 0.5f}, {size.width * 0.5f, size.height * 0.5f});
}

// `dy` shifts the text from the panel's middle, upwards when positive: in a panel 800 high, 140
// gives y = 540. The panel's full width is passed as the text's width.
ScreenParts::Text whiteText(kumo::Node* panel, float size, float dy) {
    const kumo::Size panelSize = panel->getContentSize();
    return {size, panelSize.width, {0.5f, 0.5f}, {panelSize.width * 0.5f, panelSize.height * 0.5f + dy}, kumo::Color3B::WHITE};
}

// Accepts null, so results of a failed lookup or cast can be passed in unchecked.
void show(kumo::Node* node, bool visible) {
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

}  // namespace

// Null when the panel is not there, has no child of that name, or the child is not a button.
kumo::ui::Button* ClassScene::stillBox(int n) const {
    return stillPanel != nullptr
               ? dynamic_cast<kumo::ui::Button*>(stillPanel->getChildByName(SaveData::numberedKey("btnStill%02d", n)))
               : nullptr;
}

// Only a bought still changes its box here; otherwise the box keeps the look it has. The tap
// handler is the same for both, since createStillDialog reads the flag afresh at each opening, so
// a purchase needs no new handler.
void ClassScene::setStillBtnEvent(int n) {
    kumo::ui::Button* box = stillBox(n);
    if (box == nullptr) {
        return;
    }
    if (bought(n)) {
        ScreenParts::setIcon(box, SaveData::numberedKey("img%02d_on.png", n), false);
        ScreenParts::setBoxImage(box, "box_on.png");
    }
    ScreenParts::onTap(box, [this, n] {
        Sound::playSe(kTapSound);
        createStillDialog(n);
    });
}

// Builds the dialog in one of two states. A bought still gets its picture, the share row and the
// tap listener at once; an unbought one gets the offer, and the listener follows only after a
// purchase. A layout that fails to load returns before the open dialog is touched.
void ClassScene::createStillDialog(int n) {
    kumo::ui::Widget* root = DialogWidgets::load("studio/DialogStill.json");
    if (root == nullptr) {
        return;
    }
    alignTopLeft(root);
    if (tapDialogRoot) {
        tapDialogRoot->removeFromParentAndCleanup(true);  // one still at a time
    }
    removeTapListener();  // a tap may close this one only once it says so
    tapDialogShown = true;
    tapCloseBlocked = false;
    tapDialogRoot = root;
    auto* panel = dynamic_cast<kumo::ui::Widget*>(root->getChildByName("imgDialog"));
    dialogImage = panel;
    auto* yes = panel != nullptr ? dynamic_cast<kumo::ui::Button*>(panel->getChildByName("btnYes")) : nullptr;
    auto* no = panel != nullptr ? dynamic_cast<kumo::ui::Button*>(panel->getChildByName("btnNo")) : nullptr;
    auto* close = panel != nullptr ? dynamic_cast<kumo::ui::Button*>(panel->getChildByName("btnClose")) : nullptr;
    auto* shareRow = dynamic_cast<kumo::ui::Widget*>(root->getChildByName("layoutShare"));
    openEntry = GameTables::map(settings, {"still", std::to_string(n)});

    if (bought(n)) {
        Sound::playSe(kBoughtSound);
        show(yes, false);
        show(no, false);
        if (panel != nullptr) {
            panel->addChild(centred(panel, SaveData::numberedKey("img_%02d.png", n)), 2, kPictureTag);
        }
        addTapListener();
        show(shareRow, true);
    } else if (panel != nullptr) {
        Sound::playSe(kOfferSound);
        panel->addChild(centred(panel, SaveData::numberedKey("img_%02d_off.png", n)), 2, kPictureTag);
        const long long price = GameTables::decimal(settings, {"still", std::to_string(n), "release"});
        const std::string priceText = formatNumber(price, GameTables::text(settings, {"common", "unit"}));
        ScreenParts::addText(panel, GameTables::formatted(settings, {"still", "dialog_text1"}, {priceText}),
                             whiteText(panel, 33, 140), 2, kOfferTag);
        ScreenParts::addText(panel, GameTables::text(settings, {"still", "dialog_text2"}), whiteText(panel, 28, 0), 2,
                             kSecondLineTag);
        // The handler keeps plain pointers to the dialog's widgets, so it must not outlive the
        // dialog.
        ScreenParts::onTap(yes, [this, n, price, root, panel, yes, no, close] {
            Sound::playSe(kTapSound);
            // Both buttons go off before the cats are spent, so a second tap cannot pay twice or
            // close the dialog halfway through the purchase.
            yes->setEnabled(false);
            no->setEnabled(false);
            // The price was read when the dialog opened, so the amount spent is the one shown in
            // the offer.
            if (spendCount(price)) {
                showBoughtStill(n, root, panel);
                return;
            }
            // Refused: the offer's texts make way for a single message, and the close button
            // replaces yes and no.
            panel->removeChildByTag(kOfferTag, true);
            panel->removeChildByTag(kSecondLineTag, true);
            ScreenParts::addText(panel, GameTables::text(settings, {"still", "dialog_text3"}), whiteText(panel, 33, 40), 2,
                                 kOfferTag);
            show(close, true);
            show(yes, false);
            show(no, false);
        });
        // Declining the offer and leaving after a refusal end the same way; each handler passes on
        // its own button to be switched off.
        for (kumo::ui::Button* button : {no, close}) {
            ScreenParts::onTap(button, [this, button] { closeStillDialog(button); });
        }
    }
    const std::string image = SaveData::numberedKey("share/shareimg_%02d.jpg", n);
    const std::string phrase = GameTables::text(settings, {"share", SaveData::numberedKey("still%d", n)});
    attachShareButtons(shareRow, GameTables::formatted(settings, {"share", "base_ios"}, {phrase}), image, true);

    addChild(root, kDialogOrder + 10, kStillDialogTag);
    root->setOpacity(0);
    root->runAction(kumo::Sequence::create(kumo::FadeIn::create(kFadeTime), kumo::CallFunc::create([] {}), nullptr));
}

// Runs once the cats are spent. The dialog stays open and changes in place from offer to picture,
// and the album's box behind it follows.
void ClassScene::showBoughtStill(int n, kumo::ui::Widget* root, kumo::ui::Widget* panel) {
    // Saved and flushed before any animation starts, so the still stays bought even if the dialog
    // never finishes its fades.
    userDefault->setBoolForKey(boughtKey(n).c_str(), true);
    userDefault->flush();
    panel->removeChildByTag(kOfferTag, true);
    panel->removeChildByTag(kSecondLineTag, true);
    for (const char* name : {"btnYes", "btnNo"}) {
        if (kumo::Node* button = panel->getChildByName(name)) {
            button->runAction(kumo::FadeOut::create(kTurnTime));
        }
    }
    // Looked up before the new picture joins under the same tag; afterwards the tag would no
    // longer tell the two apart.
    if (kumo::Node* offer = panel->getChildByTag(kPictureTag)) {
        offer->runAction(kumo::FadeOut::create(kTurnTime));
    }
    if (kumo::Sprite* picture = centred(panel, SaveData::numberedKey("img_%02d.png", n))) {
        picture->setOpacity(0);
        panel->addChild(picture, 2, kPictureTag);
        // The tap listener waits for the end of the fade in, so a tap during the change does not
        // reach it.
        picture->runAction(kumo::Sequence::create(kumo::FadeIn::create(kTurnTime), kumo::CallFunc::create([this] {
                                                      addTapListener();
                                                  }),
                                                  nullptr));
    }
    // The same icon and frame as setStillBtnEvent gives a bought still, so the album is right
    // without being rebuilt.
    if (kumo::ui::Button* box = stillBox(n)) {
        ScreenParts::setIcon(box, SaveData::numberedKey("img%02d_on.png", n), false);
        ScreenParts::setBoxImage(box, "box_on.png");
    }
    show(root->getChildByName("layoutShare"), true);
}

// The open flags are cleared at once, while the root itself stays until its fade of a tenth of a
// second has ended.
void ClassScene::closeStillDialog(kumo::ui::Button* pressed) {
    Sound::playSe(kCloseSound);
    pressed->setEnabled(false);
    dialogOpen = false;
    tapDialogShown = false;
    if (!tapDialogRoot) {
        return;
    }
    // The callback holds on to the root being closed instead of reading the member again when the
    // fade ends.
    kumo::ui::Widget* root = tapDialogRoot;
    root->runAction(kumo::Sequence::create(kumo::FadeOut::create(kFadeTime), kumo::CallFunc::create([this, root] {
                                               root->retain();  // until the end of the frame that runs this
                                               root->autorelease();
                                               tapDialogRoot.forget(root);
                                               root->removeFromParentAndCleanup(true);
                                           }),
                                           nullptr));
}
