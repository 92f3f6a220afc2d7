/*
 * Sets up what the screens share and gives them one place to call the game's rules. The
 * constructor loads the tables into settings first, as later calls read from them, then goes by
 * the current tab and the saved flags to decide on header, boost timers, raid, advertisement and
 * music. The number, price and spending methods pass on to Economy. The movie_show notification
 * leads to movieCallBack, which pays the gift and has showMovieReward show the amount a moment
 * later.
 */
#include "Classes/screens/Common.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "Classes/services/AdConfig.h"
#include "Classes/services/GameFont.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"
#include "kumo/extension/EditBox.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/text/Label.h"

Common::Common() {
    loadSettings(settings);
    userDefault = kumo::UserDefault::getInstance();
    animationCache = kumo::AnimationCache::getInstance();
    // The notification centre keeps this registration apart from the scene, so the destructor has
    // to remove it, or a later movie_show would call a destroyed object.
    kumo::__NotificationCenter::getInstance()->addObserver(
        this, static_cast<kumo::SEL_CallFuncO>(&Common::movieCallBack), "movie_show", nullptr);

    const int tab = GameState::getInstance()->currentTab;
    if (tab != kTabLoading && tab != kTabStory) {
        createHeader();
        // Each of the two timers is started only if its boost is running while the screen is
        // built; a boost begun later is not picked up here.
        if (userDefault->getIntegerForKey("is_boost", 0) != 0) {
            schedule(static_cast<kumo::SEL_SCHEDULE>(&Common::updateBoostTime), 1.0f);
        }
        if (isItemBoosting()) {
            schedule(static_cast<kumo::SEL_SCHEDULE>(&Common::updateItemBoostTime), 1.0f);
        }
        createWalkAnimations();
    }
    // The range test relies on the order of the tab constants: only tabs from kTabClass to
    // kTabRecord arm a raid. An unfinished tutorial or a set enemy_delete keeps it off.
    if (userDefault->getBoolForKey("tutorial_end", false) && !userDefault->getBoolForKey("enemy_delete", false) &&
        tab >= kTabClass && tab <= kTabRecord) {
        armRaid();
    }
    // Called for each tab, since showEntryInterstitial turns away the loading and story tabs
    // itself and startMusic leaves the right track playing.
    showEntryInterstitial();
    startMusic();
}

Common::~Common() {
    kumo::__NotificationCenter::getInstance()->removeAllObservers(this);
    // The tap listener is the dispatcher's, not the scene's: it must not outlive the layer.
    removeTapListener();
}

void Common::loadSettings(kumo::ValueMap& out) { GameTables::load(out); }

kumo::Label* Common::createLabel(const std::string& text, const std::string& fontFile, float size) {
    if (GameState::getInstance()->useBitmapFont != 1) {
        return kumo::Label::createWithTTF(text, fontFile, size);
    }
    kumo::Label* label = kumo::Label::createWithBMFont(GameFont::bitmapFontFile(fontFile), text,
                                                       kumo::TextHAlignment::LEFT, 0, kumo::Vec2::ZERO);
    if (label != nullptr) {
        // A bitmap font comes at a fixed size, so the wanted size becomes a scale: twice
        // kFontBaseSize gives 2. In this mode a caller that sets the label's scale afterwards also
        // changes its text size.
        label->setScale(size / kFontBaseSize);
    }
    return label;
}

void Common::alignTopLeft(kumo::Node* node) {
    // Anchor (0, 1) is the node's top left corner, and y grows upwards, so the window height is
    // the top edge. Positions count from the parent's origin, which must therefore be the bottom
    // left of the screen.
    node->setAnchorPoint(kumo::Vec2(0, 1));
    node->setPosition(0, kumo::Director::getInstance()->getWinSize().height);
}

std::string Common::formatNumber(long long n, const std::string& unit) { return Economy::formatNumber(n, unit); }

std::string Common::formatDecimal(double x, const std::string& unit) { return Economy::formatDecimal(x, unit); }

std::string Common::formatMyriad(long long n, const std::string& unit) { return Economy::formatMyriad(n, unit); }

std::string Common::getDateTimeText() { return Raids::dateTimeText(); }

void Common::updateFecundity() { Economy::updateFecundity(settings); }

void Common::setProductionLevel(int level) { Economy::setProductionLevel(level, settings); }

bool Common::spendCount(long long amount) { return Economy::spendCount(amount); }

bool Common::spendDefense(int n) { return Economy::spendDefense(n); }

long long Common::getReleasePrice(int n) {
    // The tables name a class by its bare number while the saved state pads it: for 3 the base
    // price is under "3" and the count under "class03_count".
    const std::string number = std::to_string(n);
    const int count = userDefault->getIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 0);
    return Economy::releasePrice(GameTables::decimal(settings, {"classes", number, "release"}), count);
}

bool Common::isItemBoosting() { return Economy::isItemBoosting(); }

int Common::countReleasedClasses() { return Economy::countReleasedClasses(); }

void Common::reincarnate() {
    Economy::resetRun();
    goHome(2.0f);
    // Read after resetRun, so the tracked event carries the count as the reset leaves it.
    const int count = userDefault->getIntegerForKey("reincarnation", 0);
    trackEvent("RESULT", "転生", SaveData::numberedKey("%02d回", count).c_str(), 0);
    Sound::stopAllSe();
    // Has to follow the reset, so that the rate is worked out from the new run's state.
    updateFecundity();
}

void Common::showInterstitial(int entry) {
    // The two low bits give 0 to 3, so the delay is 0.3, 0.4, 0.5 or 0.6 s.
    const float delay = static_cast<float>((GameRandom::next() & 3) + 3) / 10.0f;
    // The callback captures only the entry number and so holds no pointer to the layer.
    runAction(kumo::Sequence::create(kumo::DelayTime::create(delay),
                                     kumo::CallFunc::create([entry] { showInterstitialAd(entry); }), nullptr));
}

void Common::showEntryInterstitial() {
    // Drawn before the checks, so the random sequence moves on even when the method returns early.
    const std::uint32_t r = GameRandom::next();
    const int tab = GameState::getInstance()->currentTab;
    if (!userDefault->getBoolForKey("tutorial_end", false) || tab == kTabLoading || tab == kTabStory) {
        return;
    }
    int frequency = AdConfig::getFrequency("3", 0);
    if (frequency == 0) {
        frequency = 10;
    }
    // Without ad settings the frequency is -99 and no interstitial comes.
    const int threshold = frequency + (userDefault->getIntegerForKey("reincarnation", 0) >= 1 ? 12 : countReleasedClasses());
    // With a frequency of 10 and 3 released classes the threshold is 13, so remainders 0 to 12
    // show an advertisement, 13 in 100. After a reincarnation the same frequency gives 22.
    if (static_cast<int>(r % 100) < threshold) {
        showInterstitial(0);
        kumo::log("遷移時インタースティシャル:%d", static_cast<int>(r % 100) + 1);
    }
}

void Common::startMusic() {
    const bool boss = userDefault->getBoolForKey("boss_battle", false);
    // Comparing the stored track number lets the music run on from screen to screen; a track is
    // started only when the boss flag asks for another one or the number was reset to 0.
    const int playing = userDefault->getIntegerForKey("play_bgm_id", 0);
    if (!boss && playing != 1) {
        Sound::playBgm(1, true);
    } else if (boss && playing != 2) {
        Sound::playBgm(2, true);
    }
    if (userDefault->getBoolForKey("raid_now", false)) {
        // The stop must come first, or it would silence the loop started next. It also ends a loop
        // left by an earlier screen, so that two do not sound at once.
        Sound::stopAllSe();
        Sound::playSeLoop(31, true);
    }
}

void Common::movieCallBack(kumo::Ref* /*sender*/) {
    kumo::log("movie callBack");
    // Paid before the dialog is scheduled, so the gift does not depend on the dialog coming up.
    Economy::payMovieGift(settings);
    // 0 means that there is no track to bring back.
    if (savedBgmId != 0) {
        Sound::playBgm(savedBgmId, true);
    }
    scheduleOnce(static_cast<kumo::SEL_SCHEDULE>(&Common::showMovieReward), 0.1f);
}

void Common::showMovieReward(float /*dt*/) {
    const double gift = GameTables::integer(settings, {"dialog", "movie_gift"});
    // Worked out for display only, from the rate at this moment; nothing is added to the saved
    // counts here. A gift of 600 at a rate of 2.5 shows 1500.
    const long long paid = Economy::toCount(gift * SaveData::readDecimal("fecundity"));
    const std::string unit = GameTables::text(settings, {"common", "unit"});
    createNormalDialog(GameTables::formatted(settings, {"dialog", "movie_res"}, {formatNumber(paid, unit)}), "");
}

void Common::shareCallback() { notifyShareDone(); }

namespace {

// Gives an empty text in place of null, since neither %s nor a std::string takes a null pointer.
// The pointer may belong to the edit box, so callers use it at once and do not keep it.
const char* boxText(const kumo::extension::EditBox* editBox) {
    const char* text = editBox != nullptr ? editBox->getText() : nullptr;
    return text != nullptr ? text : "";
}

}  // namespace

void Common::editBoxEditingDidBegin(kumo::extension::EditBox* editBox) {
    kumo::log("editBoxEditingDidBegin:%s", boxText(editBox));
}

void Common::editBoxEditingDidEnd(kumo::extension::EditBox* editBox) {
    kumo::log("editBoxEditingDidEnd:%s", boxText(editBox));
}

void Common::editBoxTextChanged(kumo::extension::EditBox* editBox, const std::string& /*text*/) {
    kumo::log("editBoxTextChanged:%s", boxText(editBox));
}

void Common::editBoxReturn(kumo::extension::EditBox* editBox) {
    kumo::log("editBoxReturn:%s", boxText(editBox));
    // Of the edit box callbacks only this one keeps the text; the other three just log it, so
    // lastEditBoxText changes on return and not while typing.
    lastEditBoxText = boxText(editBox);
}
