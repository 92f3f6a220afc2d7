// The tutorial of the scene base: the taps that walk the player through it, its panels and
// the pulsing arrow that shows what to tap next.
#include "Classes/dialogs/DialogArmature.h"
#include "Classes/dialogs/DialogLabel.h"
#include "Classes/dialogs/DialogTags.h"
#include "Classes/dialogs/DialogWidgets.h"
#include "Classes/dialogs/TutorialTexts.h"
#include "Classes/rules/Economy.h"
#include "Classes/rules/GameTables.h"
#include "Classes/screens/Common.h"
#include "Classes/services/OutsideServices.h"

#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureAnimation.h"

using namespace dialog_tags;

namespace {

constexpr int kArrowTag = 1500;
constexpr int kBoxTag = 7001;
constexpr float kArrowGap = 20.0f;  // between the arrow's tip and what it points at

}  // namespace

bool Common::onTouchBegan(kumo::Touch*, kumo::Event*) { return true; }

void Common::onTouchMoved(kumo::Touch*, kumo::Event*) {}

void Common::onTouchCancelled(kumo::Touch*, kumo::Event*) {}

void Common::onTouchEnded(kumo::Touch*, kumo::Event*) {
    if (!tapDialogShown) {
        return;
    }
    // A message shown over a tutorial panel is closed first, so the panel's own step is
    // never skipped by the tap that closes the message.
    if (holds(tapDialogRoot)) {
        closeTapDialog();
        return;
    }
    switch (tutorialStep) {
    case 1:
        closeTutorialDialog();
        // The player releases the first class next: the arrow points at its button.
        pointArrowAt(firstClassButton(), kumo::Vec2(588, -15));
        break;
    case 2:
        tutorialStep = 3;
        updateTutorialDialog();
        break;
    case 3:
    case 5:
    case 10:
        closeTutorialDialog();
        break;
    case 4:
        closeTutorialDialog();
        pointArrowAt(square != nullptr ? square->getChildByTag(kBoxTag) : nullptr, kumo::Vec2(270, 250));
        releasingClass = 0;
        break;
    case 6:
        tutorialStep = 7;
        updateTutorialDialog();
        break;
    case 7:
        tutorialStep = 0;
        closeTutorialDialog();
        endTutorial();
        break;
    default:
        closeTapDialog();
        break;
    }
}

void Common::closeTutorialDialog() {
    removeTapListener();
    hideDialog();
}

void Common::closeTapDialog() {
    if (tapCloseBlocked) {
        return;
    }
    if (holds(tapDialogRoot)) {
        removeDialog(tapDialogRoot);
    }
    tapDialogRoot = nullptr;
    if (holds(tutorialDialogRoot) && tutorialDialogRoot->getActionByTag(kFadeOut) == nullptr) {
        return;  // the tutorial panel beneath goes on taking the taps
    }
    removeTapListener();
    tapDialogShown = false;
}

void Common::endTutorial() {
    kumo::UserDefault* store = kumo::UserDefault::getInstance();
    Economy::addTutorialBonus();
    store->setBoolForKey("tutorial_end", true);
    store->flush();
    openTabs(true);
    trackEvent("RESULT", "END", "チュートリアル", 0);
}

kumo::Node* Common::firstClassButton() const {
    if (square == nullptr || square->getParent() == nullptr) {
        return nullptr;
    }
    kumo::Node* line = square->getParent()->getChildByName("imgClass01");
    kumo::Node* picture = line != nullptr ? line->getChildByName("imgClass") : nullptr;
    return picture != nullptr ? picture->getChildByName("btnLvUp") : nullptr;
}

void Common::pointArrowAt(kumo::Node* target, const kumo::Vec2& fallback) {
    if (square == nullptr) {
        return;
    }
    studio::Armature* arrow = getArrowAnimation(180);
    if (arrow == nullptr) {
        return;
    }
    kumo::Vec2 position = fallback;
    if (target != nullptr) {
        // Above the middle of the target's top edge, the tip pointing down at it.
        const kumo::Size size = target->getContentSize();
        position = square->convertToNodeSpace(target->convertToWorldSpace(kumo::Vec2(size.width / 2, size.height)));
        position.y += arrow->getContentSize().height / 2 + kArrowGap;
    }
    square->removeChildByTag(kArrowTag, true);  // one arrow at a time
    arrow->setPosition(position);
    square->addChild(arrow, kArrowTag, kArrowTag);
}

studio::Armature* Common::getArrowAnimation(float rotation) {
    studio::Armature* arrow =
        DialogArmature::create("ArrowAnimation", "studio/animation/ArrowAnimation/ArrowAnimation0.plist",
                               "studio/animation/ArrowAnimation/ArrowAnimation.ArmatureJson");
    if (arrow == nullptr) {
        return nullptr;
    }
    arrow->getAnimation()->setMovementEventCallFunc([](studio::Armature*, studio::MovementEventType, const std::string&) {});
    arrow->setRotation(rotation);
    return arrow;
}

void Common::addTutorialLines(kumo::Node* panel, int step) {
    if (panel == nullptr) {
        return;
    }
    const kumo::Size size = panel->getContentSize();
    for (const TutorialTexts::Line& line : TutorialTexts::of(step)) {
        kumo::Label* label = createLabel(GameTables::text(settings, {"tutorial", line.key}), DialogLabel::kFont, line.size);
        DialogLabel::apply(label, {size.width - 125, kumo::TextHAlignment::CENTER,
                                   line.title ? DialogLabel::kTitleColour : DialogLabel::kBodyColour, {0.5f, 0.5f},
                                   {size.width / 2, size.height / 2 + line.above}, true});
        if (line.tag != 0) {
            panel->addChild(label, 5, line.tag);
        } else {
            panel->addChild(label);
        }
    }
}

void Common::createTutorialDialog(int step) {
    tutorialStep = step;
    tapDialogShown = true;
    kumo::ui::Widget* root = DialogWidgets::load("studio/DialogTutorial.json");
    if (root == nullptr) {
        return;
    }
    // The new panel waits its own second before the tutorial sees a tap.
    removeTapListener();
    replaceDialogRoot(root);
    tutorialDialogRoot = root;
    alignTopLeft(root);
    dialogImage = DialogWidgets::find(root, "imgDialog");
    if (step != 7) {  // the seventh panel is only ever the sixth rewritten
        addTutorialLines(dialogImage, step);
    }
    addChild(root, kZOrder, kRoot);
    showDialog();
    runAction(kumo::Sequence::create(kumo::DelayTime::create(1.0f), kumo::CallFunc::create([this] { addTapListener(); }), nullptr));
}

void Common::updateTutorialDialog() {
    // The tutorial's own panel, even when a message shown over it was the last dialog.
    kumo::Node* panel = holds(tutorialDialogRoot) ? tutorialDialogRoot->getChildByName("imgDialog") : nullptr;
    if (panel == nullptr) {
        return;
    }
    if (tutorialStep != 7) {
        const char* key = TutorialTexts::plainKey(tutorialStep);
        auto* label = dynamic_cast<kumo::Label*>(panel->getChildByTag(kText20));
        if (key != nullptr && label != nullptr) {
            label->setString(GameTables::text(settings, {"tutorial", key}));
        }
        panel->removeChildByTag(kText21, true);
        return;
    }
    // Everything the panel held goes, the layout's own pictures too.
    panel->removeAllChildrenWithCleanup(true);
    addTutorialLines(panel, 7);
}
