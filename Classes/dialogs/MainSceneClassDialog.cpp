/*
 * Runs the dialog of a single class, from opening it to releasing the class or buying one more of
 * its cats. The stored count decides what Yes does: at 0 it releases the class, from 1 on it buys.
 * Both paths pay first, then store and flush the new count, and only then refresh what is on
 * screen, since the refresh reads the count back. dialogOpen works as a lock that makes Yes ignore
 * taps while a purchase is under way. A release carries on in an animation on the class's line,
 * with releasingClass telling it which one.
 */
#include "Classes/screens/home/MainScene.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/ScreenParts.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/MoveBy.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Button.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kOpenSound = 28;
constexpr int kTapSound = 21;
constexpr int kCloseSound = 22;
constexpr int kReleaseSound = 25;
constexpr int kNotYetSound = 29;
constexpr float kTextSize = 28;
constexpr float kLockSlide = 380;
// Also the length of the plain delay that stands in for a missing left half, so the end comes at
// the same moment either way.
constexpr float kLockSlideTime = 1.5f;
constexpr int kArrowOrder = 1500;

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

int classCount(int n) { return store()->getIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 0); }

}  // namespace

// The previous class dialog is removed before the new layout is loaded, so there is at most one
// under kDialogTag, and none if the load fails. The members are filled before
// setLabelClassesDialog, which works on them.
void MainScene::createClassesDialog(int n) {
    Sound::playSe(kOpenSound);
    removeChildByTag(kDialogTag, true);
    kumo::ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile("studio/DialogClass.json");
    if (root == nullptr) {
        kumo::log("cannot load studio/DialogClass.json");
        return;
    }
    alignTopLeft(root);
    auto* panel = dynamic_cast<kumo::ui::Widget*>(root->getChildByName("imgDialog"));
    if (panel == nullptr) {
        return;
    }
    dialogRoot = root;
    dialogImage = panel;
    dialogLabelImage = dynamic_cast<kumo::ui::Widget*>(panel->getChildByName("imgLabel"));
    dialogCloseButton = dynamic_cast<kumo::ui::Button*>(panel->getChildByName("btnClose"));
    classDialogYesButton = dynamic_cast<kumo::ui::Button*>(panel->getChildByName("btnYes"));

    const int count = classCount(n);
    setLabelClassesDialog(n, count);

    const kumo::Size size = panel->getContentSize();
    const bool owned = count >= 1;
    if (owned) {
        // At order 1 the blossom lies behind the picture and the texts, which are added at 2.
        if (kumo::Sprite* blossom = ScreenParts::frame("dialog_sakura.png", kumo::Vec2(0.5f, 0.5f),
                                                kumo::Vec2(size.width * 0.5f, size.height * 0.5f))) {
            panel->addChild(blossom, 1);
        }
    }
    if (dialogLabelImage != nullptr) {
        const kumo::Size plate = dialogLabelImage->getContentSize();
        // An owned class 3 shows "dialog_name03.png"; a class not yet released gets the same
        // nameless plate whatever its number.
        const std::string name = owned ? SaveData::numberedKey("dialog_name%02d.png", n) : "dialog_name_not.png";
        if (kumo::Sprite* sprite =
                ScreenParts::frame(name, kumo::Vec2(0.5f, 0.5f), kumo::Vec2(plate.width * 0.5f, plate.height * 0.5f))) {
            dialogLabelImage->addChild(sprite);
        }
    }
    const std::string picture = SaveData::numberedKey(owned ? "%02d_on.png" : "%02d_off.png", n);
    // Anchored at its lower left corner, the picture extends right and up from the panel's centre
    // line, which leaves the left half to the count text.
    if (kumo::Sprite* sprite =
            ScreenParts::frame(picture, kumo::Vec2(0, 0), kumo::Vec2(size.width * 0.5f, size.height * 0.5f - 150))) {
        panel->addChild(sprite, 2, kDialogPictureTag);
    }

    if (dialogCloseButton != nullptr) {
        kumo::ui::Button* close = dialogCloseButton;
        close->addTouchEventListener([this, close](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
            if (type != kumo::ui::Widget::TouchEventType::ENDED) {
                return;
            }
            Sound::playSe(kCloseSound);
            close->setEnabled(false);
            // Closing also drops the lock, so the next dialog starts with a working Yes button.
            dialogOpen = false;
            hideDialog();
        });
    }
    addChild(root, kDialogOrder, kDialogTag);
    showDialog();

    // Interstitials are left out until the tutorial has ended, and for good once "ad_delete" is
    // set.
    if (!userDefault->getBoolForKey("ad_delete", false) && userDefault->getBoolForKey("tutorial_end", false)) {
        maybeShowInterstitial(1, 3);
    }
}

// The handler is chosen once, from the count at opening. Releasing may keep the price captured
// here, because a successful release hides the dialog; buying can be repeated in the same dialog,
// so buyCat asks for the price each time.
void MainScene::setLabelClassesDialog(int n, int count) {
    setClassDialogTexts(n, count, true);
    if (classDialogYesButton == nullptr) {
        return;
    }
    if (count >= 1) {
        classDialogYesButton->addTouchEventListener([this, n](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
            if (type == kumo::ui::Widget::TouchEventType::ENDED && !dialogOpen) {
                buyCat(n);
            }
        });
    } else {
        const long long price = getReleasePrice(n);
        classDialogYesButton->addTouchEventListener(
            [this, n, price](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
                if (type == kumo::ui::Widget::TouchEventType::ENDED && !dialogOpen) {
                    releaseClass(n, price);
                }
            });
    }
}

// One list of texts serves both to build the labels and to rewrite them. With create set, each
// label is made and tagged; without it, the label is found again by its tag and only its string
// changes.
void MainScene::setClassDialogTexts(int n, int count, bool create) {
    if (dialogImage == nullptr) {
        return;
    }
    kumo::Node* panel = dialogImage;
    const kumo::Size size = panel->getContentSize();
    const std::string number = std::to_string(n);
    const std::string unit = GameTables::text(settings, {"common", "unit"});
    const long long price =
        Economy::releasePrice(GameTables::decimal(settings, {"classes", number, "release"}), count);
    // From the twentieth cat on, each one counts double: a fecundity of 1.5 shows as 1.5 at 19
    // cats and as 3 at 20, before toCount.
    const double perCat = GameTables::real(settings, {"classes", number, "fecundity"}) * (count >= 20 ? 2 : 1);

    struct Text {
        int tag;
        std::string text;
        kumo::Vec2 anchor;
        kumo::Vec2 position;
    };
    std::vector<Text> texts = {
        {kDialogPriceTag, GameTables::formatted(settings, {"classes", "dialog_text1"}, {formatNumber(price, unit)}),
         kumo::Vec2(0.5f, 0), kumo::Vec2(size.width * 0.5f, 137)},
        {kDialogOutputTag,
         GameTables::formatted(settings, {"classes", "dialog_text5"}, {formatNumber(Economy::toCount(perCat), unit)}),
         kumo::Vec2(0.5f, 0), kumo::Vec2(size.width * 0.5f, 103)},
    };
    // A class not yet released has no count line. Updates can rely on the label, since buyCat is
    // wired only when the dialog opened with at least one cat.
    if (count >= 1) {
        texts.push_back({kDialogCountTag,
                         GameTables::formatted(settings, {"classes", "dialog_text2"}, {static_cast<long long>(count)}),
                         kumo::Vec2(0.5f, 0.5f), kumo::Vec2(size.width * 0.25f, size.height * 0.5f - 10)});
    }
    for (const Text& text : texts) {
        if (!create) {
            if (auto* label = dynamic_cast<kumo::Label*>(panel->getChildByTag(text.tag))) {
                label->setString(text.text);
            }
            continue;
        }
        kumo::Label* label = createLabel(text.text, kFont, kTextSize);
        if (label == nullptr) {
            continue;
        }
        label->setColor(kumo::Color3B::BLACK);
        label->setHorizontalAlignment(kumo::TextHAlignment::CENTER);
        label->setAnchorPoint(text.anchor);
        label->setPosition(text.position);
        if (text.tag == kDialogCountTag) {
            label->setDimensions(static_cast<unsigned>(size.width), 0);
        }
        panel->addChild(label, 2, text.tag);
    }
}

void MainScene::updateLabelClassesDialog(int n) {
    // The count is read from the store again, so the new value has to be written before this is
    // called.
    setClassDialogTexts(n, classCount(n), false);
    // After a purchase the line's texts stand a little further in.
    setStatusTexts(n, 30, 20);
}

void MainScene::releaseClass(int n, long long price) {
    // Class 1 has no predecessor and skips the test. Class 4 needs ten of class 3, so with nine
    // the dialog closes with a message naming class 3, and nothing is spent.
    if (n > 1 && !hasTenOfClass(n - 1)) {
        const std::string previous = GameTables::text(settings, {"classes", std::to_string(n - 1), "name"});
        Sound::playSe(kNotYetSound);
        hideDialog(GameTables::formatted(settings, {"dialog", "not_release"}, {previous}));
        return;
    }
    Sound::playSe(kTapSound);
    dialogOpen = true;
    if (!spendCount(price)) {
        // The shake's end lets the button work again.
        canNotReleased();
        return;
    }
    // Written only after the payment went through, and flushed before the animation, so closing
    // the game midway does not lose the paid release. The first cat comes with it, hence 1.
    store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 1);
    store()->flush();
    // Must be set before releaseAnimation, which finds the line to animate through it.
    releasingClass = n;
    releaseAnimation();
    // Hidden so that the lock opening on the class's line can be seen.
    if (dialogRoot != nullptr) {
        dialogRoot->setVisible(false);
    }
    updateClassStatus(n);
    updateFecundity();
    addClassChara(n, kFirstCatTag);
    dialogOpen = false;
    trackEvent("RESULT", SaveData::numberedKey("Class%01d", n).c_str(), "Lv1", 0);
    if (n == kClassCount) {
        createLastReleaseDialog();
    }
}

// The price is taken from the current count at each tap, not from the moment the dialog opened.
void MainScene::buyCat(int n) {
    dialogOpen = true;
    Sound::playSe(kTapSound);
    if (!spendCount(getReleasePrice(n))) {
        canNotReleased();
        dialogOpen = false;
        return;
    }
    // The milestones below test the count before the purchase: 19 means this was the twentieth
    // cat, 9 the tenth.
    const int before = classCount(n);
    store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), SaveData::nextCount(before));
    store()->flush();
    updateLabelClassesDialog(n);
    updateFecundity();
    // The released cat has kFirstCatTag itself, the second one (before = 1) the tag after it. The
    // cap keeps the sum within int for huge counts.
    addClassChara(n, kFirstCatTag + std::min(before, INT32_MAX - kFirstCatTag));
    // Tested ahead of the twentieth cat, because the purchase that completes the last class also
    // has before == 19: the boss then appears in place of that message. Storing "boss_battle"
    // keeps later purchases from calling the boss again.
    if (!userDefault->getBoolForKey("boss_battle", false) &&
        !userDefault->getBoolForKey("reincarnation_possible", false) && allClassesHaveTwenty()) {
        userDefault->setBoolForKey("boss_battle", true);
        userDefault->flush();
        showBossChara();
    } else if (before == 19) {
        createTwentyDialog(n);
    } else if (before == 9 && n < kClassCount) {
        // The next class can be released now.
        if (kumo::ui::Widget* next = getClassLine(n + 1)) {
            // Only the picture of the lock goes. Whether the class may be released is checked by
            // releaseClass at the tap.
            if (kumo::Node* lock = next->getChildByName("imgLock")) {
                lock->setVisible(false);
            }
        }
    }
    dialogOpen = false;
}

// Without a line there is nothing to animate and no end callback will come, so releasingClass is
// cleared on the spot.
void MainScene::releaseAnimation() {
    kumo::ui::Widget* line = getClassLine(releasingClass);
    if (line == nullptr) {
        releasingClass = 0;
        return;
    }
    Sound::playSe(kReleaseSound);
    if (kumo::Node* lock = line->getChildByName("imgLock")) {
        // The closed lock gives way to its two halves, which slide apart.
        lock->setVisible(false);
    }
    kumo::Node* left = line->getChildByName("imgLockLeft");
    kumo::Node* right = line->getChildByName("imgLockRight");
    if (right != nullptr) {
        right->runAction(kumo::MoveBy::create(kLockSlideTime, kumo::Vec2(kLockSlide, 0)));
    }
    auto slide = kumo::MoveBy::create(kLockSlideTime, kumo::Vec2(-kLockSlide, 0));
    // Attached to one action only, the left half's or the delay's, so the end is handled once; the
    // right half slides without a callback.
    auto done = kumo::CallFunc::create([this] { onReleaseAnimationEnd(); });
    if (left != nullptr) {
        left->runAction(kumo::Sequence::create(slide, done, nullptr));
    } else {
        // With no left half to carry the callback, the scene waits out the slide's time itself,
        // and the release still reaches its end.
        runAction(kumo::Sequence::create(kumo::DelayTime::create(kLockSlideTime), done, nullptr));
    }
}

void MainScene::onReleaseAnimationEnd() {
    Sound::stopSe(kReleaseSound);
    // After the tutorial the release is over here. During it releasingClass stays set, and the
    // second panel opens with an arrow of its own.
    if (userDefault->getBoolForKey("tutorial_end", false)) {
        releasingClass = 0;
        return;
    }
    // The tutorial goes on; its flow clears the releasing class.
    createTutorialDialog(2);
    if (square == nullptr) {
        return;
    }
    // The old arrow goes first, even if a new one cannot be made, so it never points at a step
    // already done.
    square->removeChildByTag(kArrowTag, true);
    if (studio::Armature* arrow = getArrowAnimation(180)) {
        arrow->setPosition(320, 300);
        square->addChild(arrow, kArrowOrder, kArrowTag);
    }
}
