// The milestones of buying cats (twenty of a class, the last class released), the class
// evolution of an item dialog, and the class queries behind prices and milestones.
#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogTags.h"
#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/Common.h"
#include "Classes/services/Sound.h"

#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFuncN.h"
#include "kumo/scene/actions/FadeIn.h"
#include "kumo/scene/actions/FadeOut.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/actions/TintTo.h"

#include <string>

using namespace dialog_tags;

// The common frame of the two milestone messages. Root and panel stay in locals, and this body
// assigns none of the dialog members, which the class dialog that led here also uses. Without a
// panel the root is still entered, just without its texts.
void Common::createMilestoneDialog(const std::string& title, float titleSize, const kumo::Color3B& titleColour,
                                   const std::string& message) {
    kumo::ui::Widget* panel = nullptr;
    kumo::ui::Widget* root = openLocalDialog("studio/Dialog.json", &panel);
    if (root == nullptr) {
        return;
    }
    if (panel != nullptr) {
        const kumo::Size size = panel->getContentSize();
        const float w = size.width;
        const float h = size.height;
        // The title is centred 100 above the middle while the message hangs down from the middle,
        // so a longer message grows away from the title. Both carry kMainText, so a lookup by that
        // tag cannot tell them apart.
        DialogWidgets::add(panel,
                           DialogLabel::apply(createLabel(title, DialogLabel::kFont, titleSize),
                                              {w, kumo::TextHAlignment::CENTER, titleColour, {0.5f, 0.5f}, {w / 2, h / 2 + 100}, false}),
                           2, kMainText);
        DialogWidgets::add(panel,
                           DialogLabel::apply(createLabel(message, DialogLabel::kFont, 28),
                                              {w, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 1.0f}, {w / 2, h / 2}, false}),
                           2, kMainText);
    }
    // The layout has a name card that a milestone does not fill, so it is hidden.
    if (auto* nameCard = DialogWidgets::find(panel, "imgLabel")) {
        nameCard->setVisible(false);
    }
    closeLocalDialogOnTap(root, DialogWidgets::find<kumo::ui::Button>(panel, "btnClose"), true);
    enterDialog(root, kRoot);
}

// The class number is used as a plain table key, so n = 3 reads classes/3/name, and that name is
// filled into the message.
void Common::createTwentyDialog(int n) {
    const std::string name = GameTables::text(settings, {"classes", std::to_string(n), "name"});
    createMilestoneDialog(GameTables::text(settings, {"dialog", "release20_00"}), 48, DialogLabel::kTitleColour,
                          GameTables::formatted(settings, {"dialog", "release20_01"}, {name}));
}

void Common::createLastReleaseDialog() {
    createMilestoneDialog(GameTables::text(settings, {"dialog", "last_release00"}), 40, DialogLabel::kBodyColour,
                          GameTables::text(settings, {"dialog", "last_release01"}));
}

// Two effects start together and do not wait for each other: the picture regains its colours, and
// the old name gives way to the new one. The label must come without a parent, since it is added
// to the name card here.
void Common::classEvolution(kumo::Label* newNameLabel) {
    Sound::playSe(23);
    if (holds(dialogImage)) {
        if (kumo::Node* picture = dialogImage->getChildByTag(kPicture)) {
            // Tinting to white shows the picture in its own colours. dialogOpen is cleared after
            // the full second, not when the effect starts.
            picture->runAction(kumo::Sequence::create(kumo::TintTo::create(1.0f, 255, 255, 255),
                                                      kumo::CallFuncN::create([this](kumo::Node*) { dialogOpen = false; }), nullptr));
        }
    }
    if (!holds(dialogLabelImage)) {
        return;  // the item dialog is gone: nothing to rename
    }
    // The old name fades for 0.5 s while the new one takes 0.8 s to appear, so they cross over.
    // Their tags differ so that the removal at the end of the fade takes the old label and leaves
    // the new one.
    if (kumo::Node* oldName = dialogLabelImage->getChildByTag(kText20)) {
        kumo::ui::Widget* card = dialogLabelImage;
        oldName->runAction(kumo::Sequence::create(kumo::FadeOut::create(0.5f), kumo::CallFuncN::create([card](kumo::Node*) {
                                                      card->removeChildByTag(kText20, true);
                                                  }),
                                                  nullptr));
    }
    if (newNameLabel != nullptr) {
        const kumo::Size size = dialogLabelImage->getContentSize();
        DialogLabel::apply(newNameLabel, {size.width, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 0.5f},
                                          {size.width / 2, size.height / 2}, false});
        // Made transparent before it is added, so that the fade starts from nothing.
        newNameLabel->setOpacity(0);
        dialogLabelImage->addChild(newNameLabel, 2, kText21);
        newNameLabel->runAction(kumo::FadeIn::create(0.8f));
    }
}

// The number is padded to two digits: n = 7 reads "class07_count". A class with no stored count
// reads as 0, which the class dialog treats as not yet released.
int Common::getClassCount(int n) {
    return kumo::UserDefault::getInstance()->getIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 0);
}

// Ten or more. releaseClass asks this of class n - 1 before it lets class n go.
bool Common::hasTenOfClass(int n) { return getClassCount(n) > 9; }

// Classes are numbered from 1, so the last one is included in the loop. A single class at 19 is
// enough for false; buyCat uses the answer to decide when the boss appears.
bool Common::allClassesHaveTwenty() {
    for (int n = 1; n <= SaveData::kClassCount; ++n) {
        if (getClassCount(n) < 20) {
            return false;
        }
    }
    return true;
}
