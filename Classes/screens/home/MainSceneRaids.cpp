/*
 * Runs the raids and the boss fight on the square, both as a gauge that taps bring down to zero.
 * addItem sets up a raid's box and starts the timer for loseRaid; emptying the gauge first leads
 * through repelRaid and itemBoxOpen to awardItem. Whether lost or repelled, a raid arms the next
 * addItem, so the chain keeps itself going while the scene lives. raidBoxGauge and bossGauge point
 * into the node tree and hold only as long as the box or the boss is there, while the course of
 * the raids is kept in the saved state.
 */
#include "Classes/screens/home/MainScene.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/story/Ending.h"
#include "Classes/services/AdConfig.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/FadeIn.h"
#include "kumo/scene/actions/FadeOut.h"
#include "kumo/scene/actions/MoveBy.h"
#include "kumo/scene/actions/MoveTo.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/actions/Spawn.h"
#include "kumo/scene/draw/ProgressTimer.h"
#include "kumo/scene/nodes/TransitionFade.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureAnimation.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace {

constexpr int kRaidAlarm = 31;
constexpr int kBoxSound = 26;
constexpr int kOpenSound = 32;
constexpr int kBossTapSound = 20;
constexpr int kBossBeatenSound = 27;
constexpr int kBossMusic = 2;
constexpr float kBoxStep = 20;
constexpr float kBossStep = 10;
// The same step as for the cats in MainSceneClassLines.cpp, so that the boss is scaled like a cat
// at its depth; the two values must be changed together.
constexpr float kSquareScaleStep = 0.0007142857f;
// Out of 100 draws, those above this one bring the defenders' item.
constexpr int kDefenderDraw = 69;
// Where a raid's box may stand in the square (its middle), before its size narrows it.
constexpr float kBoxLeft = 40;
constexpr float kBoxRight = 619;
constexpr float kBoxBottom = 50;
constexpr float kBoxTop = 329;

// The cast drops the class from the pointer's type, so the result may only be scheduled on an
// object that really is a MainScene.
kumo::SEL_SCHEDULE selector(void (MainScene::*member)(float)) { return static_cast<kumo::SEL_SCHEDULE>(member); }

kumo::SEL_SCHEDULE commonSelector(void (Common::*member)(float)) { return static_cast<kumo::SEL_SCHEDULE>(member); }

/// A bar gauge over "lifegauge.png" that shrinks towards the left, full, in the middle of
/// its frame "lifegauge_waku.png"; the frame is returned, the gauge through `gauge`.
kumo::Sprite* createGauge(kumo::ProgressTimer** gauge) {
    *gauge = nullptr;
    // When the bar's picture is not there the frame comes back alone and `gauge` stays null; the
    // touch handlers take a null gauge as nothing to hit.
    kumo::Sprite* frame = kumo::Sprite::createWithSpriteFrameName("lifegauge_waku.png");
    kumo::Sprite* bar = kumo::Sprite::createWithSpriteFrameName("lifegauge.png");
    if (frame == nullptr || bar == nullptr) {
        return frame;
    }
    kumo::ProgressTimer* timer = kumo::ProgressTimer::create(bar);
    timer->setType(kumo::ProgressTimer::Type::BAR);
    // Only the width follows the percentage, and with the midpoint at x 0 the left end stays
    // fixed.
    timer->setBarChangeRate(kumo::Vec2(1, 0));
    timer->setMidpoint(kumo::Vec2(0, 0));
    timer->setPercentage(100);
    timer->setAnchorPoint(kumo::Vec2(0.5f, 0.5f));
    const kumo::Size size = frame->getContentSize();
    timer->setPosition(size.width * 0.5f, size.height * 0.5f);
    frame->addChild(timer);
    *gauge = timer;
    return frame;
}

/// A button that cannot be seen, covering `size` from the origin of its parent.
kumo::ui::Button* createHiddenButton(const std::string& image, kumo::ui::Widget::TextureResType type,
                                     const kumo::Size& size) {
    kumo::ui::Button* button = kumo::ui::Button::create(image, image, image, type);
    if (button == nullptr) {
        return nullptr;
    }
    const kumo::Size own = button->getContentSize();
    // An image of 100 by 100 over a box of 150 by 120 is stretched by 1.5 and 1.2. An image
    // without size would mean a division by zero and is left unscaled.
    if (own.width > 0 && own.height > 0) {
        button->setScale(size.width / own.width, size.height / own.height);
    }
    // Full transparency hides the button but leaves it open to taps; setVisible(false) would shut
    // those off too.
    button->setOpacity(0);
    button->setAnchorPoint(kumo::Vec2(0, 0));
    button->setPosition(kumo::Vec2(0, 0));
    return button;
}

/// A whole number drawn from `low` to `high`, both included; `low` when the range is empty.
/// One number is drawn either way.
float drawBetween(float low, float high) {
    // From 52.5 to 60.9 the bounds become 53 and 60, and one of 8 numbers is drawn. From 70 to 50
    // the upper bound is raised to 70 and the only outcome is 70.
    const float from = std::ceil(low);
    const float to = std::max(from, std::floor(high));
    return from + static_cast<float>(GameRandom::below(static_cast<std::uint32_t>(to - from) + 1));
}

/// Where a raid's box of size `box`, with its gauge of size `gauge` standing on its top,
/// stands in the square of size `place` whose top `covered` units lie under the header:
/// drawn at random in the range narrowed so that the box and its gauge lie whole on the
/// screen, the gauge below the header, while the square is at the top of its page (taps
/// that lower the gauge must show it going down).
kumo::Vec2 drawBoxPlace(const kumo::Size& place, float covered, const kumo::Size& box, const kumo::Size& gauge) {
    // For a square of 640 by 500 with 90 covered, a box of 120 by 100 and a gauge of 140 by 20:
    // half is 70, so x runs from 70 to 570. Upwards the box needs 50 + 20, which leaves 500 - 90 -
    // 70 = 340, so kBoxTop decides and y runs from 50 to 329.
    const float half = std::max(box.width, gauge.width) / 2;
    const float below = box.height / 2;
    const float above = box.height / 2 + gauge.height;
    const float x = drawBetween(std::max(kBoxLeft, half), std::min(kBoxRight, place.width - half));
    const float y = drawBetween(std::max(kBoxBottom, below), std::min(kBoxTop, place.height - covered - above));
    return {x, y};
}

}  // namespace

// Shows a raid on the square, either a new one or one already under way. With raid_now set, only
// the alarm, the box and the timer are put up again and the raid is not begun a second time.
void MainScene::addItem(float /*dt*/) {
    Sound::playSeLoop(kRaidAlarm, true);
    if (!userDefault->getBoolForKey("raid_now", false)) {
        setTabBadge(kTabHome);
        Raids::begin();
        // The badge shows now, but a later footer does not bring it back.
        userDefault->setBoolForKey("tab_batch_home", false);
        userDefault->flush();
    }
    if (square == nullptr) {
        return;
    }
    // One box at a time.
    square->removeChildByTag(kTreasureBoxTag, true);
    kumo::Sprite* box = kumo::Sprite::createWithSpriteFrameName("hako.png");
    if (box == nullptr) {
        return;
    }
    const kumo::Size size = box->getContentSize();
    // The lid has order 2 and the gauge 3, which leaves 1 for the prize: it rises in front of the
    // box but behind the lid.
    if (kumo::Sprite* lid = kumo::Sprite::createWithSpriteFrameName("hako_huta.png")) {
        lid->setAnchorPoint(kumo::Vec2(0, 0));
        box->addChild(lid, 2, kBoxLidTag);
    }
    kumo::ProgressTimer* gauge = nullptr;
    kumo::Size gaugeSize;
    if (kumo::Sprite* frame = createGauge(&gauge)) {
        frame->setAnchorPoint(kumo::Vec2(0.5f, 0));
        frame->setPosition(size.width * 0.5f, size.height);
        box->addChild(frame, 3, kGaugeFrameTag);
        gaugeSize = frame->getContentSize();
    }
    // The box set up before, if there was one, has just been removed with its gauge, so the field
    // must take the new pointer, even when that is null.
    raidBoxGauge = gauge;
    if (kumo::ui::Button* button = createHiddenButton("studio/white.png", kumo::ui::Widget::TextureResType::LOCAL, size)) {
        // The gauge may be captured as a bare pointer because it and the button both belong to the
        // box and go with it.
        button->addTouchEventListener([this, gauge](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
            onBoxTouched(gauge, type);
        });
        box->addChild(button);
    }
    const bool tutorialEnd = userDefault->getBoolForKey("tutorial_end", false);
    const float covered = header != nullptr ? header->getContentSize().height : 0;
    // Before the end of the tutorial the box has a fixed place and nothing is drawn at random.
    const kumo::Vec2 at =
        tutorialEnd ? drawBoxPlace(square->getContentSize(), covered, size, gaugeSize) : kumo::Vec2(270, 120);
    box->setPosition(at);
    // With y at least 50 the order is 600 or more, in front of the cats (550 at most) and the help
    // button (560), yet below the yield labels at 1400.
    square->addChild(box, static_cast<int>(at.y + MainScene::kFrontCatOrder), kTreasureBoxTag);
    kumo::log("宝箱:%f,%f,%f", at.x, at.y, at.y + MainScene::kFrontCatOrder);
    // The tutorial's raid cannot be lost. A raid that began before this screen was
    // entered keeps its own 60 s.
    if (tutorialEnd) {
        scheduleOnce(selector(&MainScene::loseRaid), static_cast<float>(Raids::remainingOfRunning()));
    }
}

// Runs when the time is up before the gauge is empty. The unscheduling has to come after endRaid,
// so that it also catches a startRaid timer armed in there; the two timers together would bring
// two raids.
void MainScene::loseRaid(float dt) {
    endRaid(dt);
    // The next raid is to come with a box here, not only with the timers of the other
    // screens, so that it can be repelled.
    unschedule(commonSelector(&Common::startRaid));
    scheduleOnce(selector(&MainScene::addItem), Raids::kInterval);
}

// Every counted tap takes 20 off the 100, so the fifth one repels the raid. The box stays for
// about two seconds while it opens, and the test for a gauge at 0 keeps taps in that time from
// repelling the raid again.
void MainScene::onBoxTouched(kumo::ProgressTimer* gauge, kumo::ui::Widget::TouchEventType type) {
    if (type != kumo::ui::Widget::TouchEventType::ENDED || gauge == nullptr || gauge->getPercentage() <= 0) {
        return;
    }
    Sound::playSe(kBoxSound);
    // At step 4 of the tutorial a tap opens the next dialog and leaves the gauge as it is.
    if (!userDefault->getBoolForKey("tutorial_end", false) && tutorialStep == 4) {
        createTutorialDialog(5);
        return;
    }
    gauge->setPercentage(gauge->getPercentage() - kBoxStep);
    if (gauge->getPercentage() > 0) {
        return;
    }
    repelRaid();
}

// Closes the raid in the saved state first and only then opens the box, so the result is stored
// even if the scene ends during the animation.
void MainScene::repelRaid() {
    // This silences the looping alarm. It must come before itemBoxOpen, whose opening sound would
    // otherwise be cut off as well.
    Sound::stopAllSe();
    // Without this the timer set in addItem would still run out and record the repelled raid as
    // lost.
    unschedule(selector(&MainScene::loseRaid));
    scheduleOnce(selector(&MainScene::addItem), Raids::kInterval);
    userDefault->setIntegerForKey("beat_off_count", SaveData::nextCount(userDefault->getIntegerForKey("beat_off_count", 0)));
    userDefault->setBoolForKey("raid_now", false);
    clearTabBadge(kTabHome);
    Raids::scheduleAfterReturn();
    // The result is filed under the number of the current raid: raid 7 writes beat_off_pattern_07,
    // and itemBoxOpen later adds raid_class_item_07.
    const int raid = userDefault->getIntegerForKey("raid_count", 0);
    userDefault->setIntegerForKey(SaveData::numberedKey("beat_off_pattern_%02d", raid).c_str(), Raids::kRepelled);
    userDefault->flush();
    if (square != nullptr) {
        square->removeChildByTag(kArrowTag, true);
    }
    itemBoxOpen();
}

// Chooses the prize, files it and plays the opening, at whose end awardItem hands it over. The
// draw gives 0 to 99, so 70 to 99, or 30 in 100, bring item 0, the defenders' one; the rest bring
// the item of an owned class. During the tutorial it is item 1.
void MainScene::itemBoxOpen() {
    int item = 1;
    if (userDefault->getBoolForKey("tutorial_end", false)) {
        // With no class to draw from, the box holds the defenders' item.
        item = static_cast<int>(GameRandom::below(100)) > kDefenderDraw ? 0 : Economy::drawOwnedClass();
        if (item == 0) {
            userDefault->setIntegerForKey("defense_count", SaveData::nextCount(userDefault->getIntegerForKey("defense_count", 0)));
            userDefault->flush();
        }
    }
    const int raid = userDefault->getIntegerForKey("raid_count", 0);
    userDefault->setIntegerForKey(SaveData::numberedKey("raid_class_item_%02d", raid).c_str(), item);
    userDefault->flush();

    // With no box to open, the prize is handed over at once instead of at the end of an animation.
    kumo::Node* box = square != nullptr ? square->getChildByTag(kTreasureBoxTag) : nullptr;
    if (box == nullptr) {
        awardItem(item);
        return;
    }
    if (kumo::Node* frame = box->getChildByTag(kGaugeFrameTag)) {
        frame->runAction(kumo::FadeOut::create(0.2f));
    }
    if (kumo::Sprite* prize = kumo::Sprite::createWithSpriteFrameName(SaveData::numberedKey("item_%02d.png", item))) {
        prize->setAnchorPoint(kumo::Vec2(0.5f, 0));
        prize->setPosition(box->getContentSize().width * 0.5f, 20);
        prize->setOpacity(0);
        box->addChild(prize, 1);
        prize->runAction(kumo::Spawn::createWithTwoActions(kumo::MoveBy::create(1.8f, kumo::Vec2(0, 20)),
                                                           kumo::FadeIn::create(1.7f)));
    }
    // The last 0.2 s run on the layer and not on the lid: awardItem removes the box and the lid
    // with it, which should not happen from inside the lid's own action.
    auto award = kumo::CallFunc::create([this, item] {
        runAction(kumo::Sequence::create(kumo::DelayTime::create(0.2f),
                                         kumo::CallFunc::create([this, item] { awardItem(item); }), nullptr));
    });
    kumo::Node* lid = box->getChildByTag(kBoxLidTag);
    // The lid takes 1.8 s to rise, and without a lid the layer waits just as long. Either way the
    // award comes 2.0 s after the start.
    if (lid != nullptr) {
        lid->runAction(kumo::Spawn::createWithTwoActions(
            kumo::Sequence::create(kumo::MoveTo::create(1.8f, kumo::Vec2(0, 70)), award, nullptr),
            kumo::FadeOut::create(1.7f)));
    } else {
        runAction(kumo::Sequence::create(kumo::DelayTime::create(1.8f), award, nullptr));
    }
    Sound::playSe(kOpenSound);
}

// Takes the box away and hands over the item. A class item of 1 or above also starts the boost of
// its class, while item 0 only shows its dialog. Until the tutorial is over a class item leads to
// tutorial dialog 6, and no interstitial is tried.
void MainScene::awardItem(int item) {
    if (square != nullptr) {
        square->removeChildByTag(kTreasureBoxTag, true);
    }
    // The gauge was a child of the box just removed, so the pointer must not outlive it.
    raidBoxGauge = nullptr;
    const bool tutorialEnd = userDefault->getBoolForKey("tutorial_end", false);
    const std::string itemName = GameTables::text(settings, {"item", "class", std::to_string(item), "name"});
    if (item >= 1) {
        if (tutorialEnd) {
            createNormalDialog(
                GameTables::formatted(settings, {"dialog", "get_item"}, {itemName}),
                GameTables::formatted(settings, {"dialog", "get_item2"},
                                      {GameTables::text(settings, {"classes", std::to_string(item), "name"})}));
            startItemBoost(item);
            maybeShowInterstitial(3, 28);
        } else {
            createTutorialDialog(6);
            startItemBoost(item);
        }
    } else {
        createNormalDialog(GameTables::formatted(settings, {"dialog", "get_item"}, {itemName}),
                           GameTables::text(settings, {"dialog", "get_item3"}));
        if (tutorialEnd) {
            maybeShowInterstitial(3, 28);
        }
    }
    // The mark is set for item 0 too, under class00_item.
    userDefault->setBoolForKey(SaveData::numberedKey("class%02d_item", item).c_str(), true);
    userDefault->flush();
}

// Shows an interstitial by chance. With a frequency of 28 and 5 released classes the threshold is
// 33, so the draws 0 to 32 pass, 33 in 100. After a reincarnation 12 is added whatever the number
// of released classes. A configured 0 counts as not set and gives way to the fallback.
void MainScene::maybeShowInterstitial(int entry, int fallbackFrequency) {
    const int draw = static_cast<int>(GameRandom::below(100));
    int frequency = AdConfig::getFrequency("3", entry);
    if (frequency == 0) {
        frequency = fallbackFrequency;
    }
    // Without ad settings the frequency is -99 and the test never passes.
    const int threshold =
        frequency + (userDefault->getIntegerForKey("reincarnation", 0) >= 1 ? 12 : countReleasedClasses());
    if (draw < threshold) {
        showInterstitial(entry);
    }
}

// Puts the boss and its gauge in the middle of the square. When the boss music is already noted as
// playing, neither the music nor the cut-in is started again, so coming back to the screen during
// the fight goes straight to the boss.
void MainScene::showBossChara() {
    if (square == nullptr) {
        return;
    }
    if (userDefault->getIntegerForKey("play_bgm_id", 0) != kBossMusic) {
        Sound::playBgm(kBossMusic, true);
        playCutin();
    }
    kumo::Sprite* boss = kumo::Sprite::createWithSpriteFrameName("boss.png");
    if (boss == nullptr) {
        return;
    }
    const kumo::Size place = square->getContentSize();
    // In a square 400 high the boss stands at y 120 and is scaled by 160 * 0.0007142857 + 1, about
    // 1.11.
    const float y = place.height * 0.5f - 80;
    boss->setAnchorPoint(kumo::Vec2(0.5f, 0));
    boss->setPosition(place.width * 0.5f, y);
    boss->setScale((280 - y) * kSquareScaleStep + 1);
    const kumo::Size size = boss->getContentSize();
    kumo::ProgressTimer* gauge = nullptr;
    if (kumo::Sprite* frame = createGauge(&gauge)) {
        frame->setAnchorPoint(kumo::Vec2(0.5f, 0));
        frame->setPosition(size.width * 0.5f, size.height + 10);
        boss->addChild(frame);
    }
    // Null when a gauge picture is not there; onBossTouched then ignores the taps.
    bossGauge = gauge;
    if (kumo::ui::Button* button = createHiddenButton("boss.png", kumo::ui::Widget::TextureResType::PLIST, size)) {
        button->addTouchEventListener([this, button](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
            onBossTouched(button, type);
        });
        boss->addChild(button);
    }
    // In front of every cat of the square, whatever their depth: the boss is what is tapped.
    square->addChild(boss, MainScene::kFrontCatOrder + 1, kBossTag);
}

void MainScene::playCutin() {
    const kumo::Size window = kumo::Director::getInstance()->getWinSize();
    kumo::ui::Layout* overlay = kumo::ui::Layout::create();
    // The overlay takes the touches, so nothing beneath it can be tapped while the cut-in plays.
    // It has to be removed on every way out of the cut-in.
    overlay->setTouchEnabled(true);
    overlay->setBackGroundColorType(kumo::ui::Layout::BackGroundColorType::SOLID);
    overlay->setBackGroundColor(kumo::Color3B::BLACK);
    overlay->setBackGroundColorOpacity(130);
    overlay->setContentSize(window);
    overlay->setAnchorPoint(kumo::Vec2(0, 0));
    overlay->setPosition(kumo::Vec2(0, 0));
    addChild(overlay, 20, kCutinOverlayTag);

    kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("studio/animation/Cutin/Cutin0.plist");
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo("studio/animation/Cutin/Cutin.ArmatureJson");
    studio::Armature* cutin = studio::Armature::create("Cutin");
    if (cutin == nullptr) {
        // Without the cut-in nothing would ever lift the overlay.
        removeChildByTag(kCutinOverlayTag, true);
        return;
    }
    cutin->getAnimation()->playWithIndex(0, -1, -1);
    // The kind of event is not looked at: whichever arrives takes away the overlay and the cut-in
    // together.
    cutin->getAnimation()->setMovementEventCallFunc(
        [this](studio::Armature* armature, studio::MovementEventType, const std::string&) {
            // The armature is in its own update: it lives on to the end of the frame.
            armature->retain();
            armature->autorelease();
            removeChildByTag(kCutinOverlayTag, true);
            removeChildByTag(kCutinTag, true);
        });
    cutin->setAnchorPoint(kumo::Vec2(0, 0));
    cutin->setPosition(-window.width, window.height * 0.5f);
    addChild(cutin, 21, kCutinTag);
}

// Ten taps of 10 each empty the gauge. After that it stays at 0 and further taps return at the
// first test, so the ending is started once.
void MainScene::onBossTouched(kumo::ui::Button* button, kumo::ui::Widget::TouchEventType type) {
    if (type != kumo::ui::Widget::TouchEventType::ENDED || bossGauge == nullptr || bossGauge->getPercentage() <= 0) {
        return;
    }
    Sound::playSe(kBossTapSound);
    bossGauge->setPercentage(bossGauge->getPercentage() - kBossStep);
    if (bossGauge->getPercentage() > 0) {
        return;
    }
    Sound::playSe(kBossBeatenSound);
    button->setEnabled(false);
    // The boss is hidden and not removed, because the button whose listener is running right now
    // is its child.
    if (kumo::Node* boss = square->getChildByTag(kBossTag)) {
        boss->setVisible(false);
    }
    // The tab is set before the ending is created, so code that reads it while the new scene is
    // being built already finds the story tab.
    GameState::getInstance()->currentTab = kTabStory;
    kumo::Scene* ending = Ending::createScene();
    if (kumo::Scene* fade = ending != nullptr ? kumo::TransitionFade::create(1.5f, ending, kumo::Color3B::WHITE) : nullptr) {
        kumo::Director::getInstance()->replaceScene(fade);
    }
}
