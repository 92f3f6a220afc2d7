// The shop's list of cat classes, the power-up of a class and the notice for a class not
// yet released.
#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogShake.h"
#include "Classes/dialogs/DialogTags.h"
#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/Common.h"
#include "Classes/screens/ScreenParts.h"
#include "Classes/services/Sound.h"

#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"

#include <string>

using namespace dialog_tags;

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

// The counts are kept per class under a numbered key, so class 3 is read from class_toso_count3; a
// class without an entry counts as 0.
int powerUps(int n) { return store()->getIntegerForKey(SaveData::numberedKey("class_toso_count%d", n).c_str(), 0); }

/// A counter text of the power-up dialog; it keeps the font's own colour.
kumo::Label* counterLabel(const std::string& text, float size, const kumo::Vec2& position) {
    kumo::Label* label = Common::createLabel(text, DialogLabel::kCounterFont, size);
    if (label != nullptr) {
        label->setAlignment(kumo::TextHAlignment::LEFT);
        // Anchored at the lower left corner, so the position is where the text starts and a longer
        // number grows to the right.
        label->setAnchorPoint(kumo::Vec2(0.0f, 0.0f));
        label->setPosition(position);
    }
    return label;
}

}  // namespace

// Loads a dialog that is not yet part of the layer: the caller fills it and then passes it to
// enterDialog. A failed load returns null and leaves *panel untouched, so callers set it to null
// beforehand. The root is not stored in dialogRoot either, which means replaceDialogRoot and
// hideDialog leave these dialogs alone.
kumo::ui::Widget* Common::openLocalDialog(const std::string& file, kumo::ui::Widget** panel) {
    kumo::ui::Widget* root = DialogWidgets::load(file);
    if (root == nullptr) {
        return nullptr;
    }
    alignTopLeft(root);
    *panel = DialogWidgets::find(root, "imgDialog");
    return root;
}

void Common::closeLocalDialogOnTap(kumo::ui::Widget* root, kumo::ui::Button* button, bool resetCharge) {
    DialogWidgets::onTap(button, [this, root, button, resetCharge] {
        Sound::playSe(kCloseSound);
        // Turned off at once, so a second tap during the fade does not play the sound again.
        // dialogOpen is cleared here too, without waiting for the fade to end.
        button->setEnabled(false);
        dialogOpen = false;
        if (resetCharge) {
            selectedChargeId = 0;
        }
        fadeOutAndRemove(root, nullptr);
    });
}

// Builds the grid of class boxes, where a box leads to the power-up dialog for a class the player
// has and to the notice for one the player lacks.
void Common::createFelkListDialog() {
    kumo::ui::Widget* panel = nullptr;
    kumo::ui::Widget* root = openLocalDialog("studio/DialogFelkList.json", &panel);
    if (root == nullptr) {
        return;
    }
    if (panel != nullptr) {
        const kumo::Size size = panel->getContentSize();
        DialogWidgets::add(panel,
              DialogLabel::apply(createLabel(GameTables::text(settings, {"dialog", "felklist"}), DialogLabel::kFont, 25),
                                 {size.width, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 0.5f},
                                  {size.width / 2, size.height - 120}, false}),
              2, kMainText);
        for (int i = 0; i < SaveData::kClassCount; ++i) {
            const int n = i + 1;
            kumo::ui::Button* box = createBoxButton();
            if (box == nullptr) {
                // A box that cannot be made leaves a gap; the others keep their places, since
                // these are worked out from i alone.
                continue;
            }
            box->setAnchorPoint(kumo::Vec2(0.5f, 1.0f));
            // Three boxes to a row, 130 apart both ways, with the integer division giving the row.
            // Class 5 has i = 4, so column 1 and row 1: x = 130 + 150 = 280 and y = height − 160 −
            // 130 = height − 290.
            box->setPosition(kumo::Vec2((i % 3) * 130 + 150, size.height - 160 - (i / 3) * 130));
            box->setName(SaveData::numberedKey("btnClass%02d", n));
            panel->addChild(box);
            if (getClassCount(n) > 0) {
                const kumo::Size boxSize = box->getContentSize();
                // The class icon goes in under kBoxBadge, the same tag that createBoxButton gives
                // its hatena.png badge, and the box then changes to its box_on.png picture.
                DialogWidgets::add(box, ScreenParts::frame(SaveData::numberedKey("%02d_on_icon.png", n), {0.5f, 0.5f},
                                       {boxSize.width / 2, boxSize.height / 2}),
                      1, kBoxBadge);
                box->loadTextureNormal("box_on.png", kumo::ui::Widget::TextureResType::PLIST);
            }
            DialogWidgets::onTap(box, [this, n] {
                // The count is read again at the tap and not taken from when the list was built,
                // so a class gained while the list is open leads to the right dialog. n is
                // captured by value because it ends with its turn of the loop.
                if (getClassCount(n) < 1) {
                    createNotReleaseDialog();
                } else {
                    createPowerUpDialog(n);
                }
            });
        }
    }
    closeLocalDialogOnTap(root, DialogWidgets::find<kumo::ui::Button>(panel, "btnNo"), false);
    enterDialog(root, kRoot);
}

// Shows one class with its number of power-ups and sells further ones. The price is read once and
// captured by the handler, so it stays the same for repeated purchases while the dialog is open.
void Common::createPowerUpDialog(int n) {
    kumo::ui::Widget* panel = nullptr;
    kumo::ui::Widget* root = openLocalDialog("studio/DialogPowerUp.json", &panel);
    if (root == nullptr) {
        return;
    }
    const std::string number = std::to_string(n);
    const int price = GameTables::integer(settings, {"classes", number, "powerup"});
    const std::string name = GameTables::text(settings, {"classes", number, "name"});
    auto* nameCard = DialogWidgets::find(panel, "imgLabel");
    auto* yes = DialogWidgets::find<kumo::ui::Button>(panel, "btnYes");
    if (panel != nullptr) {
        const kumo::Size size = panel->getContentSize();
        const float w = size.width;
        const float h = size.height;
        DialogWidgets::add(panel, ScreenParts::frame("sakura.png", {0.5f, 0.5f}, {w / 2, h / 2 - 10}), 1);
        DialogWidgets::add(panel, ScreenParts::frame(SaveData::numberedKey("%02d_on.png", n), {0.5f, 0.0f}, {w / 2, h / 2 - 30}), 2, kPicture);
        const float itemX = w / 2 + 100;
        DialogWidgets::add(panel, ScreenParts::frame("item_00.png", {0.0f, 0.0f}, {itemX, h / 2 - 30}), 1000);
        // The counter is laid out from left to right: in a panel 600 wide the item picture starts
        // at 400, the × at 427 and the number at 445.
        const float timesX = itemX + 27;
        DialogWidgets::add(panel, counterLabel("×", 30, {timesX, h / 2 - 30}), 1000);
        // Tagged kText22 so that the purchase handler can find this label again and write the new
        // count into it.
        DialogWidgets::add(panel, counterLabel(std::to_string(powerUps(n)), 50, {timesX + 18, h / 2 - 32}), 1000, kText22);
        DialogWidgets::add(panel,
              DialogLabel::apply(createLabel(GameTables::text(settings, {"classes", "powerup"}), DialogLabel::kFont, 28),
                                 {w, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 1.0f}, {w / 2, h / 2 - 120}, false}),
              2, kText20);
        // This price line carries kMainText, the tag by which the refusal below finds the text to
        // turn red.
        DialogWidgets::add(panel,
              DialogLabel::apply(createLabel(GameTables::formatted(settings, {"dialog", "release"}, {static_cast<long long>(price)}),
                                             DialogLabel::kFont, 28),
                                 {w, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 1.0f}, {w / 2, h / 2 - 155}, false}),
              2, kMainText);
    }
    if (nameCard != nullptr) {
        const kumo::Size size = nameCard->getContentSize();
        DialogWidgets::add(nameCard,
              DialogLabel::apply(createLabel(name, DialogLabel::kFont, 32),
                                 {size.width, kumo::TextHAlignment::CENTER, DialogLabel::kTitleColour, {0.5f, 0.5f},
                                  {size.width / 2, size.height / 2 + 3}, false}),
              2, kText20);
    }
    DialogWidgets::onTap(yes, [this, yes, panel, price, n, name] {
        // The purchase depends on the result of spendDefense alone; when that is false, no count
        // is changed and the handler goes on to the refusal.
        if (spendDefense(price)) {
            Sound::playSe(kTapSound);
            yes->setEnabled(false);
            // The count is read afresh, raised by one and flushed before the label, the
            // notification and updateFecundity have their turn, so whatever they read from the
            // store is already the new count. A stored 4 becomes 5, and the label then shows 5.
            const int count = powerUps(n) + 1;
            store()->setIntegerForKey(SaveData::numberedKey("class_toso_count%d", n).c_str(), count);
            store()->flush();
            if (auto* counter = dynamic_cast<kumo::Label*>(panel->getChildByTag(kText22))) {
                counter->setString(std::to_string(count));
            }
            kumo::__NotificationCenter::getInstance()->postNotification("updateDefenseCount");
            updateFecundity();
            // The message uses the tap dialog's slot, so it appears without closing this dialog.
            // With the button enabled again afterwards, the player can go on buying.
            createNormalDialog(GameTables::formatted(settings, {"dialog", "use_item"}, {name}), "");
            yes->setEnabled(true);
            return;
        }
        Sound::playSe(kCloseSound);
        // On a refusal the price line turns red while the panel shakes, and the callback given to
        // the shake puts it back to the body colour. The line is looked up again by its tag in
        // there, so no pointer to it has to outlast the shake.
        DialogShake::run(panel, [this](kumo::Node* shaken) {
            if (kumo::Node* line = shaken->getChildByTag(kMainText)) {
                line->setColor(DialogLabel::kBodyColour);
            }
            dialogOpen = false;
        });
        if (kumo::Node* line = panel->getChildByTag(kMainText)) {
            line->setColor(DialogLabel::kRefusalColour);
        }
    });
    closeLocalDialogOnTap(root, DialogWidgets::find<kumo::ui::Button>(panel, "btnNo"), false);
    enterDialog(root, kRoot);
}

void Common::createNotReleaseDialog() {
    kumo::ui::Widget* root = openTapDialog("studio/DialogStill.json");
    if (root == nullptr) {
        return;
    }
    auto* panel = DialogWidgets::find(root, "imgDialog");
    // The layout comes with two buttons, but this notice is closed by the tap listener that
    // presentTapDialog adds, so both are hidden.
    for (const char* name : {"btnYes", "btnNo"}) {
        if (auto* button = DialogWidgets::find(panel, name)) {
            button->setVisible(false);
        }
    }
    if (panel != nullptr) {
        const kumo::Size size = panel->getContentSize();
        DialogWidgets::add(panel,
              DialogLabel::apply(createLabel(GameTables::text(settings, {"classes", "dialog_text_hide01"}), DialogLabel::kFont, 33),
                                 {size.width, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 0.5f},
                                  {size.width / 2, size.height / 2 + 50}, false}),
              2, kMainText);
        DialogWidgets::add(panel,
              DialogLabel::apply(createLabel(GameTables::text(settings, {"classes", "dialog_text_hide02"}), DialogLabel::kFont, 28),
                                 {size.width, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 0.5f},
                                  {size.width / 2, size.height / 2 - 35}, false}),
              2, kText20);
    }
    // Entered under its own tag and not under kRoot, which is the one canNotReleased looks for
    // before it plays a refusal.
    presentTapDialog(kNotReleasedRoot);
}
