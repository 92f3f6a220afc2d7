/*
 * Runs the raids as a chain of one-shot timers: armRaid waits for the next raid or joins one under
 * way, startRaid schedules endRaid, and endRaid schedules startRaid again. The saved "raid_now"
 * flag decides where a newly entered screen joins the chain. The alarm sound and the home tab's
 * badge accompany each raid.
 */
#include "Classes/screens/Common.h"

#include "Classes/rules/GameState.h"
#include "Classes/rules/Raids.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/ui/Widget.h"

namespace {

kumo::SEL_SCHEDULE selector(void (Common::*member)(float)) { return static_cast<kumo::SEL_SCHEDULE>(member); }

constexpr int kRaidAlarm = 31;

}  // namespace

void Common::armRaid() {
    if (userDefault->getBoolForKey("raid_now", false)) {
        scheduleOnce(selector(&Common::resumeRaid), 0.5f);
        kumo::log("敵襲撃中");
        return;
    }
    const double remaining = Raids::armNext();
    scheduleOnce(selector(&Common::startRaid), static_cast<float>(remaining));
    kumo::log("敵襲撃まで:%d秒", static_cast<int>(remaining));
}

void Common::startRaid(float /*dt*/) {
    Sound::playSeLoop(kRaidAlarm, true);
    setTabBadge(kTabHome);
    Raids::begin();
    if (GameState::getInstance()->currentTab == kTabRecord) {
        kumo::__NotificationCenter::getInstance()->postNotification("updateAttackStatus");
    }
    scheduleOnce(selector(&Common::endRaid), Raids::kDuration);
}

void Common::resumeRaid(float /*dt*/) {
    // The raid began on another screen: it is neither counted nor timed again.
    Sound::playSeLoop(kRaidAlarm, true);
    // When the flag is already saved, drawTabBadges has put the badge up while the footer was
    // built; setting it again would add a second one.
    if (!userDefault->getBoolForKey("tab_batch_home", false)) {
        setTabBadge(kTabHome);
    }
    scheduleOnce(selector(&Common::endRaid), static_cast<float>(Raids::remainingOfRunning()));
}

// Also called directly by rearmAfterReturn, so it must not rely on the time passed in.
void Common::endRaid(float /*dt*/) {
    Sound::stopAllSe();
    const int tab = GameState::getInstance()->currentTab;
    if (tab == kTabRecord) {
        kumo::__NotificationCenter::getInstance()->postNotification("updateLostStatus");
    } else if (tab == kTabHome && square != nullptr) {
        square->removeChildByTag(kTreasureBoxTag, true);
    }
    scheduleOnce(selector(&Common::startRaid), Raids::kInterval);
    clearTabBadge(kTabHome);
    Raids::lose();
}
