/*
 * Shows the count and its growth rate in the header and keeps them, the boost effects and the raid
 * schedule up to date from one repeating tick. createHeader places the two labels and schedules
 * tickStatus every 0.05 s, which advances the economy and then prints the saved values. The same
 * tick polls the boost flags in the user defaults to start or stop the pulse timers, and ends by
 * checking for a return from the background. The time left on boosts is counted by separate
 * timers, whose work here is to tell the open screen what changed. Labels are looked up again at
 * each use, so a screen without them is simply passed over.
 */
#include "Classes/screens/Common.h"

#include "Classes/rules/Boosts.h"
#include "Classes/rules/Economy.h"
#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/ScaleTo.h"
#include "kumo/scene/sprites/Animation.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/scene/text/Label.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Widget.h"

#include <string>
#include <vector>

namespace {

const kumo::Color3B kBoostColour(237, 60, 25);
constexpr float kCountLabelSize = 28;
constexpr float kRateLabelSize = 24;
constexpr float kClassStatusSize = 20;
// Applies to the bitmap font; other fonts rest at scale 1 and swell to a flat 1.2.
constexpr float kPulse = 1.15f;

bool bitmapFont() { return GameState::getInstance()->useBitmapFont == 1; }

// The width of the dark panel of the header's picture that the counts are printed on,
// less a margin on each side.
constexpr float kHeaderTextWidth = 320;

// The scale a label of `size` rests at, and the one it swells to while it pulses.
float restingScale(float size) { return bitmapFont() ? size / Common::kFontBaseSize : 1.0f; }
// With the bitmap font, size 24 rests at 24 / 70 = 0.343 and swells to 0.394.
float swollenScale(float size) { return bitmapFont() ? size / Common::kFontBaseSize * kPulse : 1.2f; }

// The resting scale of a header count, smaller when its text would run past the panel:
// late-game counts run to twenty digits and more.
float fittedScale(kumo::Label* label, float size) {
    // The content width is that of the unscaled text, so the result does not depend on a pulse
    // under way. At size 28 the bitmap font rests at 0.4: a text 1000 wide would take 400, so it
    // gets 320 / 1000 = 0.32 instead. An empty text has width 0 and keeps the resting scale, so
    // nothing is divided by 0.
    const float rest = restingScale(size);
    const float width = label->getContentSize().width;
    return width * rest > kHeaderTextWidth ? kHeaderTextWidth / width : rest;
}

// Beats between the resting and the swollen scale.
void pulse(kumo::Label* label, float size) {
    // The label's present scale tells which half of the beat comes next, so no phase has to be
    // stored. Each move takes 0.4 s and fits inside the 0.5 s between beats.
    const float rest = restingScale(size);
    label->runAction(kumo::ScaleTo::create(0.4f, label->getScaleX() > rest ? rest : swollenScale(size)));
}

// The same for a header count, whose resting scale fits its text to the panel.
void pulseHeader(kumo::Label* label, float size) {
    // The swell is applied as a ratio, swollen over resting, so a label shrunk to fit grows in the
    // same proportion as a full-sized one: with the bitmap font 0.32 goes to 0.32 * 1.15 = 0.368.
    const float rest = fittedScale(label, size);
    label->runAction(kumo::ScaleTo::create(0.4f, label->getScaleX() > rest ? rest : rest * swollenScale(size) /
                                                                                        restingScale(size)));
}

// A new text for a header count, at the scale that fits it to the panel; a pulse under way
// takes the fitted scale up at its next beat.
void setHeaderText(kumo::Label* label, const std::string& text, float size) {
    // The text goes in first, because the fitted scale is measured from the new text's width.
    label->setString(text);
    // A running action is already driving the scale; setting it here on every tick would make the
    // pulse jerk.
    if (label->getNumberOfRunningActions() == 0) {
        label->setScale(fittedScale(label, size));
    }
}

// Converts a member of Common to the pointer type the scheduler takes. The result may only be
// called on a Common, which holds here because each use schedules on this layer.
kumo::SEL_SCHEDULE selector(void (Common::*member)(float)) { return static_cast<kumo::SEL_SCHEDULE>(member); }

}  // namespace

// Gives null when the header did not load or has no label under the tag, so callers test the
// result.
kumo::Label* Common::headerLabel(int tag) const {
    return headerLayout != nullptr ? dynamic_cast<kumo::Label*>(headerLayout->getChildByTag(tag)) : nullptr;
}

void Common::createHeader() {
    header = studio::GUIReader::getInstance()->widgetFromJsonFile("studio/Header.json");
    if (header != nullptr) {
        addChild(header, kHeaderOrder, kHeaderTag);
        // With the anchor at the top left, a y equal to the window height puts the header's upper
        // edge on the window's upper edge.
        header->setAnchorPoint(kumo::Vec2(0, 1));
        header->setPositionY(kumo::Director::getInstance()->getWinSize().height);
        headerLayout = dynamic_cast<kumo::ui::Widget*>(header->getChildByName("layoutHeader"));
    }
    // Without the layout the labels are left out, but the tick below is still scheduled, so the
    // economy goes on growing.
    if (headerLayout != nullptr) {
        const kumo::Size size = headerLayout->getContentSize();
        const std::string count = formatNumber(SaveData::readDecimalInteger("current_count"),
                                               GameTables::text(settings, {"common", "unit"}));
        const std::string rate = formatNumber(SaveData::readDecimalInteger("fecundity"),
                                              GameTables::text(settings, {"common", "unit_power"})) +
                                 "/秒";
        // dy is measured from the middle of the layout: the count sits 16 above it and the rate 15
        // below.
        const struct {
            std::string text;
            float size;
            float dy;
            int tag;
        } labels[] = {{count, kCountLabelSize, 16, kCountLabelTag}, {rate, kRateLabelSize, -15, kRateLabelTag}};
        for (const auto& spec : labels) {
            kumo::Label* label = createLabel(spec.text, kFont, spec.size);
            if (label == nullptr) {
                continue;
            }
            label->setAnchorPoint(kumo::Vec2(0.5f, 0.5f));
            label->setPosition(size.width * 0.5f, size.height * 0.5f + spec.dy);
            label->setColor(kumo::Color3B::WHITE);
            label->setHorizontalAlignment(kumo::TextHAlignment::CENTER);
            label->setScale(fittedScale(label, spec.size));
            headerLayout->addChild(label, 5, spec.tag);
        }
    }
    // The counts grow on every tab screen, shown or not.
    schedule(selector(&Common::tickStatus), 0.05f);
}

// Every step reads the current tab taken at the top, so one tick treats the screen the same way
// throughout.
void Common::tickStatus(float /*dt*/) {
    const int tab = GameState::getInstance()->currentTab;
    kumo::__NotificationCenter* notifications = kumo::__NotificationCenter::getInstance();
    // Economy::tick must stay on the left of the &&: on the right it would run on the record tab
    // alone, and the counts would stand still elsewhere.
    if (Economy::tick() && tab == kTabRecord) {
        notifications->postNotification("updateHighestStatus");
    }
    Economy::saveTickGrowth();
    kumo::Label* count = headerLabel(kCountLabelTag);
    kumo::Label* rate = headerLabel(kRateLabelTag);
    if (count != nullptr) {
        setHeaderText(count,
                      formatNumber(SaveData::readDecimalInteger("current_count"),
                                   GameTables::text(settings, {"common", "unit"})),
                      kCountLabelSize);
    }
    if (rate != nullptr) {
        setHeaderText(rate,
                      formatNumber(SaveData::readDecimalInteger("fecundity"),
                                   GameTables::text(settings, {"common", "unit_power"})) +
                          "/秒",
                      kRateLabelSize);
        if (userDefault->getIntegerForKey("is_boost", 0) != 0) {
            rate->setColor(kBoostColour);
            schedule(selector(&Common::pulseBoostLabel), 0.5f, kumo::KM_REPEAT_FOREVER, 0.5f);
        } else {
            // The check makes the settling move run once, on the first tick after the boost ends.
            // Without it each tick would start another ScaleTo, and setHeaderText would keep
            // finding an action running. The move is needed because the pulse may stop while the
            // label is swollen.
            if (isScheduled(selector(&Common::pulseBoostLabel))) {
                unschedule(selector(&Common::pulseBoostLabel));
                rate->runAction(kumo::ScaleTo::create(0.4f, fittedScale(rate, kRateLabelSize)));
            }
            rate->setColor(kumo::Color3B::WHITE);
        }
    }
    if (tab == kTabHome) {
        if (isItemBoosting()) {
            schedule(selector(&Common::pulseItemBoostLabels), 0.5f, kumo::KM_REPEAT_FOREVER, 0.5f);
        } else if (isScheduled(selector(&Common::pulseItemBoostLabels))) {
            // This stops the beat only; updateItemBoostTime puts back the text, size and colour of
            // each class as its boost ends.
            unschedule(selector(&Common::pulseItemBoostLabels));
        }
    }
    if (tab == kTabRecord) {
        notifications->postNotification("updateStatus");
    }
    // Checked on every tick, so a return is taken up at the next tick after the flag is set.
    rearmAfterReturn(tab);
}

void Common::pulseBoostLabel(float /*dt*/) {
    if (kumo::Label* rate = headerLabel(kRateLabelTag)) {
        pulseHeader(rate, kRateLabelSize);
    }
}

void Common::pulseItemBoostLabels(float /*dt*/) {
    for (int n = 1; n <= Economy::kClassCount; ++n) {
        // Each class has its own flag, such as "is_item_boost3", so boosted and plain lines can
        // stand side by side.
        if (!userDefault->getBoolForKey(SaveData::numberedKey("is_item_boost%d", n).c_str(), false)) {
            continue;
        }
        if (kumo::Label* status = classStatusLabel(n)) {
            status->setColor(kBoostColour);
            pulse(status, kClassStatusSize);
        }
    }
}

void Common::updateBoostTime(float /*dt*/) {
    // True here means the timer can stop, the reverse of tickItemBoosts below, where true keeps
    // the timer going.
    if (Boosts::tickBoost(settings)) {
        unschedule(selector(&Common::updateBoostTime));
    }
    // Posted after the tick, and on the last one too, so the class screen also hears of the
    // boost's end.
    if (GameState::getInstance()->currentTab == kTabClass) {
        kumo::__NotificationCenter::getInstance()->postNotification("updateBoostLabel");
    }
}

void Common::startItemBoost(int n) {
    Boosts::startItemBoost(n, settings);
    if (GameState::getInstance()->currentTab == kTabHome) {
        showClassOutput(n, true);
    }
    // One timer serves the item boosts of all classes. Starting a second boost leaves it as it is,
    // so the seconds of those already running are not disturbed.
    if (!isScheduled(selector(&Common::updateItemBoostTime))) {
        schedule(selector(&Common::updateItemBoostTime), 1.0f, kumo::KM_REPEAT_FOREVER, 1.0f);
    }
}

void Common::updateItemBoostTime(float /*dt*/) {
    std::vector<int> ended;
    // Fills the list with the classes whose boost ran out in this tick; their lines go back to
    // plain output below.
    const bool running = Boosts::tickItemBoosts(settings, &ended);
    if (GameState::getInstance()->currentTab == kTabHome) {
        for (int n : ended) {
            showClassOutput(n, false);
            if (kumo::Label* status = classStatusLabel(n)) {
                status->runAction(kumo::ScaleTo::create(0.4f, restingScale(kClassStatusSize)));
                status->setColor(kumo::Color3B::BLACK);
            }
        }
    }
    // The timer stops once no class is boosted, and startItemBoost schedules it again when needed.
    if (!running) {
        unschedule(selector(&Common::updateItemBoostTime));
    }
}

// Walks down by name and then by tag: for class 3, "imgClass03", "imgClass", "imgStatus", then the
// label. A missing step gives null, which is carried through the loop to the end.
kumo::Label* Common::classStatusLabel(int n) const {
    if (screenList == nullptr) {
        return nullptr;
    }
    kumo::Node* node = screenList->getChildByName(SaveData::numberedKey("imgClass%02d", n));
    for (const char* name : {"imgClass", "imgStatus"}) {
        node = node != nullptr ? node->getChildByName(name) : nullptr;
    }
    return node != nullptr ? dynamic_cast<kumo::Label*>(node->getChildByTag(kClassStatusTag)) : nullptr;
}

void Common::showClassOutput(int n, bool boosted) {
    if (kumo::Label* status = classStatusLabel(n)) {
        // The output is first made into text with its unit, then set into the "head_right" wording
        // from the settings.
        const std::string output =
            formatNumber(Boosts::classOutput(settings, n, boosted), GameTables::text(settings, {"common", "unit_power"}));
        status->setString(GameTables::formatted(settings, {"classes", "head_right"}, {output}));
    }
}

void Common::createWalkAnimations() {
    kumo::SpriteFrameCache* frames = kumo::SpriteFrameCache::getInstance();
    for (int n = 1; n <= Economy::kClassCount; ++n) {
        const std::string name = SaveData::numberedKey("class%02d_walk", n);
        // The animation cache is shared between screens, so names already registered are not built
        // again.
        if (animationCache->getAnimation(name) != nullptr) {
            continue;
        }
        kumo::Animation* walk = kumo::Animation::create();
        for (const char* pattern : {"%02dchara_a.png", "%02dchara_b.png"}) {
            // A frame that is not in the sprite frame cache is left out, so the character sheets
            // have to be loaded before this runs.
            if (kumo::SpriteFrame* frame = frames->getSpriteFrameByName(SaveData::numberedKey(pattern, n))) {
                walk->addSpriteFrame(frame);
            }
        }
        walk->setDelayPerUnit(0.5f);
        walk->setRestoreOriginalFrame(true);
        animationCache->addAnimation(walk, name);
    }
}

// Takes up the app's return to the foreground, marked by "will_enter_foreground". The class, shop
// and record screens restart their raid timers; the flag is then cleared so that this happens once
// per return.
void Common::rearmAfterReturn(int tab) {
    if (!userDefault->getBoolForKey("will_enter_foreground", false)) {
        return;
    }
    const bool raidsOn = !userDefault->getBoolForKey("enemy_delete", false);
    if (raidsOn && tab >= kTabClass && tab <= kTabRecord) {
        // The timers armed before the absence would otherwise still fire at their old
        // times: a second loss of the same raid, or a raid sooner than the new schedule.
        unschedule(selector(&Common::resumeRaid));
        unschedule(selector(&Common::endRaid));
        unschedule(selector(&Common::startRaid));
        // A raid that was running during the absence counts as over. Calling endRaid directly
        // records the loss and also schedules the next raid.
        if (userDefault->getBoolForKey("raid_now", false)) {
            endRaid(0);
            kumo::log("復帰！敵襲撃中!");
        } else {
            Raids::scheduleAfterReturn();
            scheduleOnce(selector(&Common::startRaid), Raids::kInterval);
            kumo::log("復帰！敵襲撃まで:%d秒", Raids::kInterval);
        }
    } else if (raidsOn && tab == kTabHome) {
        // Leaves the flag set, since clearing it here would hide the return from the home screen.
        return;  // the home screen takes the return up itself
    }
    // Also reached with raids switched off, where there is nothing to arm and the flag is just
    // used up.
    userDefault->setBoolForKey("will_enter_foreground", false);
    userDefault->flush();
}
