/*
 * Fills the twelve class lines and the square with walking cats and keeps both in step with the
 * saved counts. setClassBtnEvent and setSquareChara put up the first cats; after that every cat
 * runs its own loop, in which walk moves it to a random place, lets it pause and then chooses
 * between another walk and leave. The choice rests on two tallies, the saved line count of a class
 * and GameState's squareCount, which must go up and down with the sprites. Cats are found again by
 * tag at every step, and updateCharaOrder redraws their depth from their height ten times a
 * second.
 */
#include "Classes/screens/home/MainScene.h"

#include "Classes/rules/Boosts.h"
#include "Classes/rules/Economy.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/Animate.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/MoveTo.h"
#include "kumo/scene/actions/RepeatForever.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr float kDesignHeight = 1136;
constexpr int kTapSound = 21;
// A line cat is drawn at 150 less its height, so the frontmost one, at y 0, has 150. The locks,
// the status strip and the level-up button start at 151 and so stay in front of the cats.
constexpr int kLineCatOrder = 150;
constexpr int kLockOrder = 151;
constexpr int kShownLockOrder = 152;
constexpr int kLevelUpOrder = 153;
constexpr int kItemCounterOrder = 1000;
constexpr float kStatusSize = 20;
// A line's cats walk between x -60 and 519 and y 0 and 49; the square's between x -40
// and 539 and y 0 and 279; those leaving walk off to x -100 or 740.
constexpr int kLineSpan = 580;
constexpr int kLineStartX = -60;
constexpr int kLineDepth = 50;
constexpr int kSquareStartX = -40;
constexpr int kSquareDepth = 280;
constexpr float kSquareScaleStep = 0.0007142857f;
constexpr float kLineScaleStep = 0.004f;

kumo::SEL_SCHEDULE selector(void (MainScene::*member)(float)) { return static_cast<kumo::SEL_SCHEDULE>(member); }

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

int classInt(const char* pattern, int n) { return store()->getIntegerForKey(SaveData::numberedKey(pattern, n).c_str(), 0); }

// Adds `delta`, which may be negative, to a number kept per class and writes it out at once. The
// sum is formed in 64 bits before it is clamped, since adding two ints could overflow first.
void addToClassInt(const char* pattern, int n, int delta) {
    // Held within the int: a damaged count does not wrap.
    const long long sum = static_cast<long long>(classInt(pattern, n)) + delta;
    store()->setIntegerForKey(SaveData::numberedKey(pattern, n).c_str(),
                              static_cast<int>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX)));
    store()->flush();
}

// Tested before a class is drawn for the square, so the square stays empty as long as no class
// owns a cat.
bool anyCats() {
    for (int n = 1; n <= MainScene::kClassCount; ++n) {
        if (classInt("class%02d_count", n) >= 1) {
            return true;
        }
    }
    return false;
}

// Gives 0 to bound - 1. The bound must be positive: a negative one would turn into a huge unsigned
// number in the cast.
int randomBelow(int bound) { return static_cast<int>(GameRandom::below(static_cast<std::uint32_t>(bound))); }

// Seconds of a walk: 3.0 to 7.9.
float walkDuration() { return static_cast<float>(30 + randomBelow(50)) / 10.0f; }

float squareScale(int y) { return static_cast<float>(kSquareDepth - y) * kSquareScaleStep + 1; }

float lineScale(int y) { return static_cast<float>(y) * -kLineScaleStep + 1; }

// The height of 0 leaves the label free to grow downwards, so a text wider than `width` wraps
// instead of being cut.
kumo::Label* statusLabel(const std::string& text, float width) {
    kumo::Label* label = Common::createLabel(text, Common::kFont, kStatusSize);
    if (label != nullptr) {
        label->setColor(kumo::Color3B::BLACK);
        label->setDimensions(static_cast<unsigned>(width), 0);
    }
    return label;
}

}  // namespace

// Sets up the lines once per scene. A second call would shift the rows again, since the shift is
// relative, and would add another set of cats under tags already in use.
void MainScene::setClassBtnEvent() {
    const float window = kumo::Director::getInstance()->getWinSize().height;
    const float banner = bannerAllowance();
    for (int n = 1; n <= kClassCount; ++n) {
        kumo::Node* row = screenList->getChildByName(SaveData::numberedKey("imgClass%02d", n));
        kumo::ui::Widget* line = getClassLine(n);
        if (row == nullptr || line == nullptr) {
            continue;
        }
        // The layout is made for a height of 1136. In a window 960 high with a banner allowance of
        // 100, a row moves by 1136 - 960 - 100 = 76; at full height it only moves down by the
        // allowance.
        row->setPositionY(row->getPositionY() + (kDesignHeight - window) - banner);
        const int count = classInt("class%02d_count", n);
        const int previous = n > 1 ? classInt("class%02d_count", n - 1) : 0;
        // The number saved by an earlier visit no longer matches anything on screen, because the
        // sprites are made anew. It starts at 0 and is set below to the cats really wanted, so a
        // class without cats keeps 0.
        store()->setIntegerForKey(SaveData::numberedKey("class%02d_line_count", n).c_str(), 0);
        store()->flush();
        kumo::Node* lockLeft = line->getChildByName("imgLockLeft");
        kumo::Node* lockRight = line->getChildByName("imgLockRight");
        for (kumo::Node* half : {lockLeft, lockRight}) {
            if (half != nullptr) {
                half->setLocalZOrder(kLockOrder);
            }
        }
        if (count > 0) {
            if (kumo::Sprite* item = kumo::Sprite::createWithSpriteFrameName("item_00.png")) {
                item->setAnchorPoint(kumo::Vec2(0, 0));
                item->setPosition(20, 10);
                line->addChild(item, kItemCounterOrder);
            }
            const struct {
                std::string text;
                float size, x, y;
            } counter[] = {{"×", 30, 47, 10}, {std::to_string(classInt("class_toso_count%d", n)), 50, 65, 8}};
            for (const auto& part : counter) {
                if (kumo::Label* label = createLabel(part.text, "fonts/pawdle_toso.fnt", part.size)) {
                    label->setAnchorPoint(kumo::Vec2(0, 0));
                    label->setPosition(part.x, part.y);
                    label->setHorizontalAlignment(kumo::TextHAlignment::LEFT);
                    line->addChild(label, kItemCounterOrder);
                }
            }
            for (kumo::Node* half : {lockLeft, lockRight}) {
                if (half != nullptr) {
                    half->setVisible(false);
                }
            }
            setClassStatus(n);
            // A class with 3 cats shows 3 walkers, one with 40 shows 8. The number is saved before
            // the first walk starts, because the cats compare it with the limit after every pause.
            const int walkers = std::min(count, kLineWalkers);
            store()->setIntegerForKey(SaveData::numberedKey("class%02d_line_count", n).c_str(), walkers);
            store()->flush();
            for (int k = 0; k < walkers; ++k) {
                kumo::Sprite* cat = createCat(n);
                if (cat == nullptr) {
                    continue;
                }
                const int x = randomBelow(kLineSpan) + kLineStartX;
                const int y = randomBelow(kLineDepth);
                cat->setPosition(static_cast<float>(x), static_cast<float>(y));
                cat->setScale(1 - kLineScaleStep * static_cast<float>(y));
                line->addChild(cat, kLineCatOrder - y, kFirstCatTag + k);
                moveAnimation(n, kFirstCatTag + k);
            }
        }
        // The whole lock appears on a class without cats while the class before it has 9 or fewer;
        // with 10 there it is left as the layout has it. Class 1 has no class before it and is
        // excluded.
        if (count == 0 && n > 1 && previous <= 9) {
            if (kumo::Node* lock = line->getChildByName("imgLock")) {
                lock->setVisible(true);
                lock->setLocalZOrder(kShownLockOrder);
            }
        }
        if (auto* levelUp = dynamic_cast<kumo::ui::Button*>(line->getChildByName("btnLvUp"))) {
            levelUp->setLocalZOrder(kLevelUpOrder);
            // Taps are ignored while a class is being released, so the dialog cannot open during
            // the release.
            levelUp->addTouchEventListener([this, n](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
                if (type != kumo::ui::Widget::TouchEventType::ENDED || releasingClass != 0) {
                    return;
                }
                // Only class 1 takes part in the tutorial.
                if (n > 1 && !userDefault->getBoolForKey("tutorial_end", false)) {
                    return;
                }
                Sound::playSe(kTapSound);
                createClassesDialog(n);
            });
        }
    }
    // The first pass comes after 0.4 s, then one every 0.1 s. Cats change their height while they
    // walk, so the order and scale given at creation soon stop fitting.
    schedule(selector(&MainScene::updateCharaOrder), 0.1f, kumo::KM_REPEAT_FOREVER, 0.4f);
}

void MainScene::setClassStatus(int n) { setStatusTexts(n, 20, 10); }

void MainScene::updateClassStatus(int n) { setStatusTexts(n, 20, 10); }

// Reads the count, the boost flag and the output at the moment of the call. The texts do not
// follow later changes by themselves, so whoever alters one of these must call setClassStatus or
// updateClassStatus again.
void MainScene::setStatusTexts(int n, float leftInset, float rightInset) {
    kumo::ui::Widget* line = getClassLine(n);
    kumo::Node* status = line != nullptr ? line->getChildByName("imgStatus") : nullptr;
    if (status == nullptr) {
        return;
    }
    status->setLocalZOrder(kLockOrder);
    const int count = classInt("class%02d_count", n);
    const std::string number = std::to_string(n);
    const std::string left =
        GameTables::formatted(settings, {"classes", "head_left"},
                              {GameTables::text(settings, {"classes", number, "name"}), static_cast<long long>(count),
                               GameTables::text(settings, {"common", "class_unit"})});
    const bool boosted = userDefault->getBoolForKey(SaveData::numberedKey("is_item_boost%d", n).c_str(), false);
    const std::string output =
        formatNumber(Boosts::classOutput(settings, n, boosted), GameTables::text(settings, {"common", "unit_power"}));
    const std::string right = GameTables::formatted(settings, {"classes", "head_right"}, {output});

    const kumo::Size size = status->getContentSize();
    // The old labels go first, by their tags; without this each update would lay new text over the
    // old.
    status->removeChildByTag(kLeftStatusTag, true);
    status->removeChildByTag(kRightStatusTag, true);
    if (kumo::Label* label = statusLabel(left, size.width)) {
        label->setAnchorPoint(kumo::Vec2(0, 0.5f));
        label->setPosition(leftInset, size.height * 0.5f + 1);
        label->setHorizontalAlignment(kumo::TextHAlignment::LEFT);
        status->addChild(label, 1, kLeftStatusTag);
    }
    if (kumo::Label* label = statusLabel(right, size.width)) {
        label->setAnchorPoint(kumo::Vec2(1, 0.5f));
        label->setPosition(size.width - rightInset, size.height * 0.5f + 1);
        label->setHorizontalAlignment(kumo::TextHAlignment::RIGHT);
        status->addChild(label, 1, kRightStatusTag);
    }
}

// The anchor in the lower left corner makes a cat's position its foot line, which the depth order
// and the scale are worked out from. The result is null when the picture is not there, and callers
// must test for it.
kumo::Sprite* MainScene::createCat(int n) {
    kumo::Sprite* cat = kumo::Sprite::createWithSpriteFrameName(SaveData::numberedKey("%02dchara_a.png", n));
    if (cat != nullptr) {
        cat->setAnchorPoint(kumo::Vec2(0, 0));
    }
    return cat;
}

// The new cat enters at the left end, at y 0, where order 150 and scale 1 already fit. It is
// counted after its walk has started, which is in time: the count is first looked at on arrival,
// at least 3 seconds later. The caller picks a tag that is free on this line.
void MainScene::addClassChara(int n, int tag) {
    kumo::ui::Widget* line = getClassLine(n);
    kumo::Sprite* cat = line != nullptr ? createCat(n) : nullptr;
    if (cat == nullptr) {
        return;
    }
    cat->setPosition(static_cast<float>(kLineStartX), 0);
    line->addChild(cat, kLineCatOrder, tag);
    moveAnimation(n, tag);
    addToClassInt("class%02d_line_count", n, 1);
}

void MainScene::moveAnimation(int n, int tag) { walk(getClassLine(n), n, tag, false); }

void MainScene::moveOutAnimation(int n, int tag) { leave(getClassLine(n), n, tag, false); }

void MainScene::moveSquareAnimation(int n, int tag) { walk(square, n, tag, true); }

void MainScene::moveOutSquareAnimation(int n, int tag) { leave(square, n, tag, true); }

// The endless step animation carries a tag because the cat also runs its movement; on arrival only
// the steps are to be stopped. If the animation is not in the cache the cat still moves, but
// without steps.
void MainScene::startWalkAnimation(kumo::Sprite* cat, int n) {
    if (kumo::Animation* steps = animationCache->getAnimation(SaveData::numberedKey("class%02d_walk", n))) {
        kumo::Action* walking = kumo::RepeatForever::create(kumo::Animate::create(steps));
        walking->setTag(kWalkActionTag);
        cat->runAction(walking);
    }
}

// One round of a cat's loop: steps on, glide to a random place, steps off, pause, decide. When no
// sprite bears the tag the method returns and the loop of that cat ends, which is how removed cats
// drop out.
void MainScene::walk(kumo::Node* parent, int n, int tag, bool inSquare) {
    auto* cat = parent != nullptr ? dynamic_cast<kumo::Sprite*>(parent->getChildByTag(tag)) : nullptr;
    if (cat == nullptr) {
        return;
    }
    startWalkAnimation(cat, n);
    const int x = randomBelow(kLineSpan) + (inSquare ? kSquareStartX : kLineStartX);
    const int y = randomBelow(inSquare ? kSquareDepth : kLineDepth);
    // The frames face left.
    cat->setFlippedX(static_cast<float>(x) > cat->getPositionX());
    const float duration = walkDuration();
    // This runs as an action of the cat itself, so the captured pointer is still good here. It
    // must not be carried into the pause that follows.
    auto arrived = kumo::CallFunc::create([this, cat, n, tag, inSquare] {
        cat->stopActionByTag(kWalkActionTag);
        const float pause = static_cast<float>(randomBelow(50)) / 10.0f;
        // The pause of 0 to 4.9 seconds runs on the layer and captures only the class and the tag.
        // The cat may be gone when it ends, and the next step then looks it up afresh and finds
        // nothing.
        runAction(kumo::Sequence::create(kumo::DelayTime::create(pause), kumo::CallFunc::create([this, n, tag, inSquare] {
                                             if (!inSquare) {
                                                 // With 8 cats counted the walk goes on; at 9 the
                                                 // first cat whose pause ends walks out, and the
                                                 // count is back at 8 for the others.
                                                 if (classInt("class%02d_line_count", n) < kLineWalkers + 1) {
                                                     moveAnimation(n, tag);
                                                 } else {
                                                     moveOutAnimation(n, tag);
                                                 }
                                                 return;
                                             }
                                             const bool boss = userDefault->getBoolForKey("boss_battle", false);
                                             // The number of cats the square keeps: one per class
                                             // against the boss, otherwise 5 plus two per released
                                             // class, or 4 until the tutorial is over.
                                             const int limit = boss ? kClassCount
                                                               : userDefault->getBoolForKey("tutorial_end", false)
                                                                   ? 2 * countReleasedClasses() + 5
                                                                   : 4;
                                             // squareCount runs one ahead of the cats. With 3
                                             // released classes the limit is 11: for 11 cats it
                                             // stands at 12, and 11 < 11 fails, so they stay. A
                                             // cat from the door makes it 13, and 11 < 12 sends
                                             // the next one out.
                                             if (limit < GameState::getInstance()->squareCount - 1) {
                                                 moveOutSquareAnimation(n, tag);
                                             } else {
                                                 moveSquareAnimation(n, tag);
                                             }
                                         }),
                                         nullptr));
    });
    cat->runAction(kumo::Sequence::create(
        kumo::MoveTo::create(duration, kumo::Vec2(static_cast<float>(x), static_cast<float>(y))), arrived, nullptr));
}

// Walks a cat out past the left or right end, each with an even chance, and removes the sprite on
// arrival. No further round is started for it.
void MainScene::leave(kumo::Node* parent, int n, int tag, bool inSquare) {
    auto* cat = parent != nullptr ? dynamic_cast<kumo::Sprite*>(parent->getChildByTag(tag)) : nullptr;
    if (cat == nullptr) {
        return;
    }
    startWalkAnimation(cat, n);
    const int x = (GameRandom::next() & 1) != 0 ? 740 : -100;
    const int y = randomBelow(inSquare ? kSquareDepth : kLineDepth);
    cat->setFlippedX(static_cast<float>(x) > cat->getPositionX());
    // The tally goes down as the cat sets off, not when it is gone. Otherwise other cats finishing
    // their pause during the 3 to 7.9 seconds of its way out would see the old number and leave as
    // well.
    if (inSquare) {
        --GameState::getInstance()->squareCount;
    } else {
        addToClassInt("class%02d_line_count", n, -1);
    }
    cat->runAction(kumo::Sequence::create(
        kumo::MoveTo::create(walkDuration(), kumo::Vec2(static_cast<float>(x), static_cast<float>(y))),
        kumo::CallFunc::create([cat] { cat->removeFromParentAndCleanup(true); }), nullptr));
}

// Hands out a number once and never again within a filling of the square, so a delayed step of a
// cat that has left cannot take hold of a newer one.
int MainScene::takeSquareTag() {
    GameState* state = GameState::getInstance();
    // Square cats are numbered on from 6001; the treasure box's tag is passed over so
    // that a lookup of the box never finds a cat.
    if (6000 + state->nextSquareTag == kTreasureBoxTag) {
        ++state->nextSquareTag;
    }
    return 6000 + state->nextSquareTag++;
}

// Starts the tally and the tags afresh, so it expects a square without cats: earlier ones would no
// longer be counted and their tags would be given out a second time. squareCount begins at 1,
// which is why the limit test in walk subtracts 1.
void MainScene::setSquareChara() {
    GameState* state = GameState::getInstance();
    state->squareCount = 1;
    state->nextSquareTag = 1;
    if (square == nullptr || !anyCats()) {
        return;
    }
    const bool boss = userDefault->getBoolForKey("boss_battle", false);
    const int cats = boss ? kClassCount : 2 * countReleasedClasses() + 5;
    for (int u = 1; u <= cats; ++u) {
        // During the boss battle every class shows once.
        const int n = boss ? u : Economy::drawOwnedClass();
        kumo::Sprite* cat = createCat(n);
        if (cat == nullptr) {
            continue;
        }
        const int x = randomBelow(kLineSpan) + kSquareStartX;
        const int y = randomBelow(kSquareDepth);
        cat->setPosition(static_cast<float>(x), static_cast<float>(y));
        cat->setScale(squareScale(y));
        const int tag = takeSquareTag();
        square->addChild(cat, kFrontCatOrder - y, tag);
        moveSquareAnimation(n, tag);
        ++state->squareCount;
    }
}

// Lets one more cat come out of the door. The number of cats is not limited here; a surplus is
// walked off later by the test in walk.
void MainScene::addSquareChara() {
    if (square == nullptr || doorButton == nullptr || !anyCats()) {
        return;
    }
    const int n = Economy::drawOwnedClass();
    kumo::Sprite* cat = createCat(n);
    if (cat == nullptr) {
        return;
    }
    const kumo::Size size = cat->getContentSize();
    const kumo::Vec2 door = doorButton->getPosition();
    // Cats are anchored at their lower left corner, so half the picture is taken off to centre it
    // on the door's position. Its scale is set by the next updateCharaOrder.
    const int x = static_cast<int>(door.x - size.width * 0.5f);
    const int y = static_cast<int>(door.y - size.height * 0.5f);
    cat->setPosition(static_cast<float>(x), static_cast<float>(y));
    const int tag = takeSquareTag();
    square->addChild(cat, kFrontCatOrder - y, tag);
    kumo::log("add caharacter:%d", kFrontCatOrder - y);
    moveSquareAnimation(n, tag);
    ++GameState::getInstance()->squareCount;
}

// Lower cats count as nearer: they get a higher order and a larger scale. A square cat at y 100
// gets order 450 and scale 180 * 0.0007142857 + 1, about 1.13.
void MainScene::updateCharaOrder(float /*dt*/) {
    // Only the cats that are there are walked through, however many tags were handed out.
    for (int n = 1; n <= kClassCount; ++n) {
        const int count = classInt("class%02d_count", n);
        kumo::ui::Widget* line = count > 0 ? getClassLine(n) : nullptr;
        if (line == nullptr) {
            continue;
        }
        for (kumo::Node* child : line->getChildren()) {
            const int tag = child->getTag();
            // The line also holds locks, labels and the button, which must keep their own order
            // and scale; the tag range picks out the cats. The sum is taken in 64 bits so that a
            // very large count does not overflow.
            if (tag < kFirstCatTag || tag > 6000LL + count) {
                continue;
            }
            const int y = static_cast<int>(child->getPositionY());
            child->setLocalZOrder(kLineCatOrder - y);
            child->setScale(lineScale(y));
        }
    }
    if (square == nullptr) {
        return;
    }
    const int lastTag = 6000 + GameState::getInstance()->nextSquareTag;
    for (kumo::Node* child : square->getChildren()) {
        const int tag = child->getTag();
        // The treasure box lies in the tag range of the cats but keeps the order it was given in
        // addItem, so isCatTag leaves it out. The boss's tag is below the range.
        if (!isCatTag(tag) || tag > lastTag) {
            continue;
        }
        const int y = static_cast<int>(child->getPositionY());
        const int order = kFrontCatOrder - y;
        child->setLocalZOrder(order);
        if (order <= -1) {
            kumo::log("updateZ:%d", order);
        }
        child->setScale(squareScale(y));
    }
}
