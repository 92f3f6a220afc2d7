/*
 * Ties the platform's launch, background and return calls to the game's rules. What has to last
 * between those calls lies in UserDefault: going to the background writes background_time there,
 * and launch and return read tutorial_end to decide whether the time away is applied. The settings
 * tables are loaded into a local map wherever they are needed, so none is held between calls. The
 * last step of launch hands loadAdConfigCallBack to AdConfig, and the banner and interstitials
 * start from there.
 */
#include "Classes/AppDelegate.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/JapanTime.h"
#include "Classes/rules/LocalNotices.h"
#include "Classes/rules/SaveData.h"
#include "Classes/rules/TimeAway.h"
#include "Classes/screens/LoadingScene.h"
#include "Classes/services/AdConfig.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/GLView.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/timeline/ActionManagerEx.h"

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

// Wider screens than this are letter-boxed; narrower ones fit the design's width.
constexpr double kWidestFittedRatio = 0.74;

}  // namespace

AppDelegate::~AppDelegate() {
    studio::GUIReader::destroyInstance();
    studio::ActionManagerEx::destroyInstance();
}

// Returns false when neither an existing nor a new GL view is to be had, or when the loading scene
// cannot be built. In the second case the store has already been changed by the steps before it.
bool AppDelegate::applicationDidFinishLaunching() {
    kumo::Director* director = kumo::Director::getInstance();
    kumo::GLView* glview = director->getOpenGLView();
    if (glview == nullptr) {
        glview = kumo::GLView::create("My Game");
        if (glview == nullptr) {
            kumo::log("AppDelegate: no GL view can be made");
            return false;
        }
        director->setOpenGLView(glview);
    }
    const kumo::Size frame = glview->getFrameSize();
    kumo::log("倍率:%f", kDesignWidth / frame.width);
    // Comes ahead of the rate and the time away, so that both work on a store that already has its
    // first-launch data.
    initFirstLaunchData();
    {
        // The rate is derived from the classes; the time away and the ticks grow the counts
        // by it, so a stored one that went wrong is put right before either runs.
        kumo::ValueMap tables;
        loadSettings(tables);
        Economy::recomputeStoredRate(tables);
    }
    onScreenMetrics(kumo::Vec2(frame.width, frame.height), frame.height - 100, kDesignWidth / frame.width);
    // Notifications of an absence are cancelled on every return, during the tutorial too.
    cancelLocalNotifications();
    if (store()->getBoolForKey("tutorial_end", false)) {
        applyOfflineProgress();
    }
    // A 768 × 1024 frame gives 0.75, above the limit, and takes SHOW_ALL; a 640 × 1136 frame gives
    // about 0.56 and takes FIXED_WIDTH.
    const bool wide = static_cast<double>(frame.width / frame.height) > kWidestFittedRatio;
    glview->setDesignResolutionSize(kDesignWidth, kDesignHeight,
                                    wide ? kumo::ResolutionPolicy::SHOW_ALL : kumo::ResolutionPolicy::FIXED_WIDTH);
    // Read after the design resolution is set, since the window size follows from it; a window 640
    // wide gives a factor of 1.
    director->setContentScaleFactor(kDesignWidth / director->getWinSize().width);
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    GameState::getInstance()->currentTab = 0;
    kumo::Scene* loading = LoadingScene::createScene();
    if (loading == nullptr) {
        kumo::log("AppDelegate: the loading scene cannot be built");
        return false;
    }
    director->runWithScene(loading);
    trackView("プレイ中");
    store()->setBoolForKey("did_finish_launching", true);
    store()->flush();
    AdConfig::loadAdConfig(loadAdConfigCallBack);
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    kumo::Director::getInstance()->stopAnimation();
    // The time of leaving and the cleared raid entries are flushed before anything is planned,
    // because a process in the background can be ended without a further call. planBackground thus
    // starts with no raid scheduled or running.
    SaveData::writeTime("background_time", SaveData::now());
    SaveData::writeTime("raid_schedule", 0);
    store()->setBoolForKey("raid_now", false);
    store()->flush();
    kumo::log("ローカル通知予約");
    kumo::ValueMap tables;
    loadSettings(tables);
    LocalNotices::planBackground(tables);
}

void AppDelegate::applicationWillEnterForeground() {
    kumo::Director::getInstance()->startAnimation();
    cancelLocalNotifications();
    if (store()->getBoolForKey("tutorial_end", false)) {
        // Stored before the time away is applied, so that code run from there already finds the
        // flag set.
        store()->setBoolForKey("will_enter_foreground", true);
        store()->flush();
        applyOfflineProgress();
    }
}

// Sizes of zero or less are ignored, as is a change that comes before there is a view. A 640 ×
// 1136 design in a 1280 × 1136 frame keeps its scale of 1 and gets 320 of bar on either side.
void AppDelegate::applicationScreenSizeChanged(int newWidth, int newHeight) {
    kumo::GLView* glview = kumo::Director::getInstance()->getOpenGLView();
    if (glview == nullptr || newWidth <= 0 || newHeight <= 0) {
        return;
    }
    // The scenes are laid out in the design space chosen at launch: it stays as it is and
    // is shown whole in the new frame, with bars where the shapes differ.
    const kumo::Size design = glview->getDesignResolutionSize();
    glview->setFrameSize(static_cast<float>(newWidth), static_cast<float>(newHeight));
    glview->setDesignResolutionSize(design.width, design.height, kumo::ResolutionPolicy::SHOW_ALL);
}

bool AppDelegate::isLeapYear(int year) { return JapanTime::isLeapYear(year); }

std::string AppDelegate::formatDateTime(std::int64_t seconds) { return JapanTime::formatDateTime(seconds); }

int AppDelegate::getHourAfter(int seconds) { return JapanTime::hourAfter(SaveData::now(), seconds); }

int AppDelegate::getSecondsUntilHour(int hour) { return JapanTime::secondsUntilHour(SaveData::now(), hour); }

void AppDelegate::cancelLocalNotifications() {
    kumo::ValueMap tables;
    loadSettings(tables);
    LocalNotices::cancelAll(tables);
}

// Does not look at tutorial_end itself: launch and return both test it before calling, and a new
// caller has to do the same.
void AppDelegate::applyOfflineProgress() {
    kumo::ValueMap tables;
    loadSettings(tables);
    TimeAway::apply(tables, GameTables::loadBundled());
}

void AppDelegate::initFirstLaunchData() {
    SaveData::writeFirstLaunchData();
    Sound::clearSoundHandles();
}

void AppDelegate::onScreenMetrics(const kumo::Vec2& /*frameSize*/, float /*usableHeight*/, float /*ratio*/) {}

bool AppDelegate::openURL(const std::string& url) { return handleOpenURL(url); }

void AppDelegate::loadSettings(kumo::ValueMap& out) { GameTables::load(out); }

// The status is only logged; whatever it is, the release status held by AdConfig is stored. With
// ad_delete set the function ends after that, before the banner and the interstitials.
void loadAdConfigCallBack(int status) {
    kumo::log("loadAdConfigCallBack:%d", status);
    kumo::log("ReleaseStatus:%d", AdConfig::getReleaseStatus());
    store()->setIntegerForKey("status_flag", AdConfig::getReleaseStatus());
    store()->flush();
    const int flag = store()->getIntegerForKey("status_flag", 2);
    kumo::log("status_flag:%d", flag);
    if (store()->getBoolForKey("ad_delete", false)) {
        return;
    }
    const kumo::GLView* glview = kumo::Director::getInstance()->getOpenGLView();
    float height = glview != nullptr ? glview->getFrameSize().height : 0;
    if (flag != 1) {
        kumo::log("AppDelegate::initAds(広告初期化1)");
    }
    kumo::log("デバイスの高さ！:%f", height);
    // Only a height of exactly 1024 is doubled, which puts the banner at 2048 − 100 = 1948; a
    // height of 1136 stays and gives 1036.
    if (height == 1024) {
        height *= 2;
    }
    showBanner(kumo::Vec2(0, height - 100), flag == 1 ? 2 : 1);
    loadInterstitials();
}
