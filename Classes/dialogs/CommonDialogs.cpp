// The dialog framework of the scene base: opening and closing dialogs, the message dialog,
// the tap listener, the refusal shake and the small helpers the dialogs share.
#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogShake.h"
#include "Classes/dialogs/DialogTags.h"
#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/rules/GameState.h"
#include "Classes/screens/Common.h"
#include "Classes/services/Sound.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/CallFuncN.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/FadeIn.h"
#include "kumo/scene/actions/FadeOut.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/Sprite.h"


using namespace dialog_tags;

// True only for a node that is in this layer's tree at the moment. A dialog that is loaded but not
// yet added, or already removed, counts as absent, just as null does.
bool Common::holds(kumo::Node* node) const { return node != nullptr && DialogWidgets::isInside(node, this); }

void Common::enterDialog(kumo::ui::Widget* root, int tag) {
    addChild(root, kZOrder, tag);
    // Set to transparent in the same step as it is added, so the dialog is not drawn at full
    // strength for a frame before the fade begins.
    root->setOpacity(0);
    root->runAction(kumo::FadeIn::create(kFadeTime));
}

// Takes a dialog out at once, without a fade. A stored panel or button pointer is cleared only
// when it lies inside this root, so another dialog that is open at the time keeps its own.
void Common::removeDialog(kumo::Node* root) {
    if (root == nullptr) {
        return;
    }
    root->removeFromParentAndCleanup(true);
    // What pointed into the removed dialog is let go of, so later calls find nothing.
    if (DialogWidgets::isInside(dialogImage, root)) {
        dialogImage = nullptr;
    }
    if (DialogWidgets::isInside(dialogLabelImage, root)) {
        dialogLabelImage = nullptr;
    }
    if (DialogWidgets::isInside(dialogCloseButton, root)) {
        dialogCloseButton = nullptr;
    }
    if (DialogWidgets::isInside(dialogYesButton, root)) {
        dialogYesButton = nullptr;
    }
    if (DialogWidgets::isInside(dialogNoButton, root)) {
        dialogNoButton = nullptr;
    }
    dialogRoot.forget(root);
    tapDialogRoot.forget(root);
    tutorialDialogRoot.forget(root);
}

// The kFadeOut tag on the running action marks a dialog as closing. A second call during the fade
// returns early and drops its follow-up, so a caller that needs the follow-up has to check for the
// fade itself, as hideDialog does with its message.
void Common::fadeOutAndRemove(kumo::Node* root, const std::function<void()>& then) {
    if (!holds(root) || root->getActionByTag(kFadeOut) != nullptr) {
        return;  // gone already, or closing
    }
    auto* fade = kumo::Sequence::create(kumo::FadeOut::create(kFadeTime), kumo::CallFuncN::create([this, then](kumo::Node* node) {
                                            // The dialog is removed before the follow-up runs, so
                                            // whatever that opens does not share the layer with
                                            // the old one.
                                            removeDialog(node);
                                            if (then) {
                                                then();
                                            }
                                        }),
                                        nullptr);
    fade->setTag(kFadeOut);
    root->runAction(fade);
}

// The older dialog goes without a fade, and passing the root already in place removes nothing. The
// new root is only remembered here; adding it to the layer is left to the caller.
void Common::replaceDialogRoot(kumo::ui::Widget* root) {
    // A dialog opened over another takes its place: the older one would otherwise stay on
    // screen with buttons that close the new one.
    if (dialogRoot && dialogRoot.get() != root && holds(dialogRoot)) {
        removeDialog(dialogRoot);
    }
    dialogRoot = root;
}

void Common::showDialog() {
    if (!holds(dialogRoot)) {
        return;
    }
    dialogRoot->setOpacity(0);
    dialogRoot->runAction(kumo::Sequence::create(kumo::FadeIn::create(kFadeTime), kumo::CallFuncN::create([](kumo::Node*) {}), nullptr));
}

void Common::hideDialog() {
    // Reset even when no dialog is open, since the check for that sits in fadeOutAndRemove.
    selectedChargeId = 0;
    fadeOutAndRemove(dialogRoot, nullptr);
}

// Shows the message at once when no dialog is open, and otherwise after the open one has faded.
// Unlike the version without a message, it leaves selectedChargeId as it is.
void Common::hideDialog(const std::string& message) {
    if (!holds(dialogRoot)) {
        createNormalDialog(message, "");
        return;
    }
    // Has to be asked before fadeOutAndRemove, which starts a fade of its own; asked afterwards,
    // the answer would be true for a dialog that was merely open, and its message would come
    // twice.
    const bool closing = dialogRoot->getActionByTag(kFadeOut) != nullptr;
    fadeOutAndRemove(dialogRoot, [this, message] { createNormalDialog(message, ""); });
    if (closing) {
        // Its fade is already under way: the message still follows it.
        runAction(kumo::Sequence::create(kumo::DelayTime::create(kFadeTime), kumo::CallFunc::create([this, message] {
                                             createNormalDialog(message, "");
                                         }),
                                         nullptr));
    }
}

// First half of opening a dialog that a tap closes: the caller fills the returned root and then
// calls presentTapDialog. When the file cannot be loaded, the dialog already showing and its
// listener stay as they are.
kumo::ui::Widget* Common::openTapDialog(const std::string& file) {
    kumo::ui::Widget* root = DialogWidgets::load(file);
    if (root == nullptr) {
        return nullptr;
    }
    if (holds(tapDialogRoot)) {
        removeDialog(tapDialogRoot);  // one at a time: the newer replaces the older
    }
    // The new dialog waits its guard time before a tap may close it.
    removeTapListener();
    tapDialogShown = true;
    tapDialogRoot = root;
    alignTopLeft(root);
    return root;
}

// Needs the root that openTapDialog has stored. The listener follows half a second later, so the
// tap that opened the dialog does not close it as well.
void Common::presentTapDialog(int tag) {
    enterDialog(tapDialogRoot, tag);
    runAction(kumo::Sequence::create(kumo::DelayTime::create(0.5f), kumo::CallFunc::create([this] { addTapListener(); }), nullptr));
}

void Common::createNormalDialog(const std::string& title, const std::string& message) {
    kumo::ui::Widget* root = openTapDialog("studio/DialogTutorial.json");
    if (root == nullptr) {
        return;
    }
    auto* panel = DialogWidgets::find(root, "imgDialog");
    // Remembered so that canNotReleased can shake this panel; removeDialog clears it together with
    // the dialog.
    dialogImage = panel;
    if (panel != nullptr) {
        const kumo::Size size = panel->getContentSize();
        const float w = size.width;
        const float h = size.height;
        // With a message, the title stands 100 above the centre at size 33 in the title colour.
        // Without one, the title is itself the text: centred, at size 28 and in the body colour.
        if (!message.empty()) {
            DialogWidgets::add(panel, DialogLabel::apply(createLabel(title, DialogLabel::kFont, 33),
                                               {w, kumo::TextHAlignment::CENTER, DialogLabel::kTitleColour, {0.5f, 0.5f},
                                                {w / 2, h / 2 + 100}, true}));
            DialogWidgets::add(panel, DialogLabel::apply(createLabel(message, DialogLabel::kFont, 28),
                                               {w, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 0.5f},
                                                {w / 2, h / 2}, true}));
        } else {
            DialogWidgets::add(panel, DialogLabel::apply(createLabel(title, DialogLabel::kFont, 28),
                                               {w, kumo::TextHAlignment::CENTER, DialogLabel::kBodyColour, {0.5f, 0.5f},
                                                {w / 2, h / 2}, true}));
        }
    }
    presentTapDialog(kRoot);
}

void Common::addTapListener() {
    // Never two: a listener left behind would go on calling this layer.
    removeTapListener();
    auto* listener = kumo::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](kumo::Touch* touch, kumo::Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](kumo::Touch* touch, kumo::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](kumo::Touch* touch, kumo::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](kumo::Touch* touch, kumo::Event* event) { onTouchCancelled(touch, event); };
    // A listener with a fixed priority belongs to no node, so it does not go away with the dialog
    // or the layer and has to be taken out through removeTapListener.
    kumo::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -100);
    tapListener = listener;
}

void Common::removeTapListener() {
    if (!tapListener) {
        return;
    }
    // Asks for the director only if there is one, so that removing the listener while the program
    // shuts down does not create it anew.
    if (kumo::Director* director = kumo::Director::getInstanceIfCreated()) {
        director->getEventDispatcher()->removeEventListener(tapListener);
    }
    tapListener = nullptr;
}

// Refuses an action on the open dialog with a sound, a shake and a red main line. It does nothing
// without a child under kRoot, and a panel that has no main line still shakes.
void Common::canNotReleased() {
    if (getChildByTag(kRoot) == nullptr) {
        return;
    }
    Sound::playSe(kCloseSound);
    if (!holds(dialogImage)) {
        return;  // the panel that would shake belongs to a dialog already gone
    }
    kumo::Node* line = dialogImage->getChildByTag(kMainText);
    DialogShake::run(dialogImage, [this](kumo::Node* panel) {
        if (kumo::Node* text = panel->getChildByTag(kMainText)) {
            text->setColor(DialogLabel::kBodyColour);
        }
        dialogOpen = false;
    });
    if (line != nullptr) {
        line->setColor(DialogLabel::kRefusalColour);
    }
}

// The fraction is cut off: size 28 gives 28 × 1.3 = 36.4 and so 36. With the bitmap font the size
// cancels out, as 28 × (70 / 28) × 1.3 is 70 × 1.3, or about 91 whatever the size.
int Common::getLineHeight(float fontSize) {
    // Single precision at every step, as the shop's labels were laid out with.
    const float k = GameState::getInstance()->useBitmapFont == 1 ? (70.0f / fontSize) * 1.3f : 1.3f;
    return static_cast<int>(fontSize * k);
}

// Gives null when the box itself cannot be made, which callers must test for. A badge that cannot
// be made is simply left out, and the button still works.
kumo::ui::Button* Common::createBoxButton() {
    auto* button = kumo::ui::Button::create("box_off.png", "", "", kumo::ui::Widget::TextureResType::PLIST);
    if (button == nullptr) {
        return nullptr;
    }
    if (auto* badge = kumo::Sprite::createWithSpriteFrameName("hatena.png")) {
        badge->setAnchorPoint(kumo::Vec2(0.5f, 0.5f));
        const kumo::Size size = button->getContentSize();
        badge->setPosition(size.width / 2, size.height / 2);
        button->addChild(badge, 1, kBoxBadge);
    }
    return button;
}
