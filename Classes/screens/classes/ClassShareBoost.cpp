// The share boost: a share sent from the class screen's share dialog multiplies the rate
// for a while; the header shows the time left and the share button waits meanwhile.
#include "Classes/screens/classes/ClassScene.h"

#include "Classes/rules/Boosts.h"
#include "Classes/rules/GameTables.h"
#include "Classes/screens/ScreenParts.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/ui/Button.h"

namespace {

constexpr unsigned int kRepeatUntilEnded = 0xFFFFFFFFu;

}  // namespace

void ClassScene::startShareBoost(kumo::Ref* /*sender*/) {
    kumo::log("boost start");
    // Only a share from the share dialog earns the boost, not one of a class or still.
    if (!sharePending) {
        return;
    }
    hideDialog();
    sharePending = false;
    if (shareButton != nullptr) {
        shareButton->setEnabled(false);
        shareButton->setBright(false);
    }
    Boosts::startShareBoost(settings);
    // Every second from a second on, until the timer ends the boost (a running timer only
    // takes the interval again).
    schedule(static_cast<kumo::SEL_SCHEDULE>(&Common::updateBoostTime), 1.0f, kRepeatUntilEnded, 1.0f);
}

void ClassScene::updateBoostLabel(kumo::Ref* /*sender*/) {
    if (userDefault->getIntegerForKey("is_boost", 0) == Boosts::kShareBoost) {
        const int seconds = userDefault->getIntegerForKey("boost_time", 0);
        ScreenParts::setText(classHeader, kBoostTimeTag,
                             GameTables::formatted(settings, {"item", "boost", "common_text"},
                                                   {static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60)}));
        return;
    }
    if (shareButton != nullptr) {
        shareButton->setEnabled(true);
        shareButton->setBright(true);
    }
    if (classHeader != nullptr) {
        classHeader->removeChildByTag(kBoostTimeTag, true);
    }
}
