// The game's calls to its outside services reach the stand-ins' journals, a reward video
// pays once even when it ends during a scene change, shares and rankings carry the game's
// values.
#include "game/AdSettingsService.h"
#include "game/GameFixture.h"

#include "Classes/rules/GameTables.h"
#include "Classes/services/OutsideServices.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/Outside.h"
#include "kumo/platform/host/RunLoop.h"
#include "kumo/platform/host/Services.h"
#include "kumo/scene/nodes/Layer.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/nodes/TransitionFade.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using gametest::GameFixture;

using hosttest::readLines;

class OutsideServicesTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        purgeDirector();
        host::RunLoop::main().reset();
        host::Services::shared().reset();
        host::Outside::shared().reset();
        AdConfig::reset();
        gametest::writeServiceSettings({{ServiceSettings::kBannerApiKey, std::string(40, 'a')},
                                        {ServiceSettings::kBannerSpotId, "123456"},
                                        {ServiceSettings::kInterstitialApiKey, std::string(40, 'b')},
                                        {ServiceSettings::kInterstitialSpotId, "654321"},
                                        {ServiceSettings::kRewardVideoGameId, "12345"},
                                        {ServiceSettings::kAnalyticsTrackingId, "KC-12345678-1"},
                                        {ServiceSettings::kRankingClientId, "kumocats"},
                                        {ServiceSettings::kRankingAccountBase, "cats"}});
    }
    void TearDown() override {
        purgeDirector();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        host::RunLoop::main().reset();
        host::Services::shared().reset();
        host::Outside::shared().reset();
        AdConfig::reset();
        GameFixture::TearDown();
    }

    static void purgeDirector() {
        if (kumo::Director* director = kumo::Director::getInstanceIfCreated()) {
            director->end();
            director->mainLoop();
        }
    }

    /// One refresh of the display: the run loop's timers, then the director's frame.
    void tick() {
        host::RunLoop::main().refresh();
        kumo::Director::getInstance()->mainLoop();
    }

    host::VirtualClockScope clock{1'704'067'200'000'000'000};
};

struct JournalCase {
    const char* name;
    std::function<void()> call;
    bool outside;  // the entries are in the outside journal, else in the services journal
    std::vector<std::string> entries;
};

class ServiceCallTest : public OutsideServicesTest, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(ServiceCallTest, ReachesTheJournal) {
    const JournalCase& c = GetParam();
    startRewardVideoClient();
    const std::string journal =
        c.outside ? host::Outside::shared().journalPath() : host::Services::shared().journalPath();
    const std::size_t before = readLines(journal).size();
    c.call();
    tick();
    const std::vector<std::string> lines = readLines(journal);
    const std::vector<std::string> added(lines.begin() + static_cast<std::ptrdiff_t>(std::min(before, lines.size())),
                                         lines.end());
    EXPECT_EQ(added, c.entries);
}

const std::string kJpeg = "share/650x317.jpg";

INSTANTIATE_TEST_SUITE_P(
    Calls, ServiceCallTest,
    ::testing::Values(
        // Without ad settings the banner's network reads -99, which is not "none".
        JournalCase{"ShowBanner", [] { showBanner(kumo::Vec2(0, 1036), 1); }, false,
                    {R"(createBanner key=given spot="123456" adjustSize=1 layout=1 at=0,0)"}},
        JournalCase{"HideBanner", [] { hideBanner(); }, false, {"hideBanners shown=0"}},
        JournalCase{"CanShowRewardVideo", [] { EXPECT_TRUE(canShowRewardVideo()); }, false,
                    {R"(setRewardVideoZone zone="defaultZone")", "canShowRewardVideo answer=1"}},
        JournalCase{"CanShowMovie", [] { EXPECT_TRUE(canShowMovie()); }, false,
                    {R"(setRewardVideoZone zone="defaultZone")", "canShowRewardVideo answer=1"}},
        JournalCase{"ShowMovie", [] { canShowMovie(); showMovie(); }, false,
                    {R"(setRewardVideoZone zone="defaultZone")", "canShowRewardVideo answer=1",
                     "showRewardVideo shown=1"}},
        JournalCase{"TrackView", [] { trackView("プレイ中"); }, false,
                    {R"(setTrackerField screenName="プレイ中" tracker=0)", R"(sendAppView screen="プレイ中" tracker=0)"}},
        JournalCase{"TrackEvent", [] { trackEvent("RESULT", "END", "チュートリアル", 0); }, false,
                    {R"(sendEvent category="RESULT" action="END" label="チュートリアル" value=0 tracker=0)"}},
        JournalCase{"StartAnalytics", [] { startAnalytics(); }, false,
                    {"configureAnalytics trackUncaughtExceptions=1 dispatchInterval=20 logLevel=4",
                     R"(createTracker id="KC-12345678-1")", R"(setTrackerField useSecure="0" tracker=1)"}},
        JournalCase{"StartRanking", [] { startRanking(); }, false,
                    {R"(setUpRanking client="kumocats" account="cats")"}},
        JournalCase{"PresentRanking", [] { presentRanking(); }, false, {"presentRanking setUp=0"}},
        JournalCase{"HandleOpenURL", [] { startRanking(); EXPECT_TRUE(handleOpenURL("KumoCats://auth?x=1")); }, false,
                    {R"(setUpRanking client="kumocats" account="cats")",
                     R"(handleOpenURL url="KumoCats://auth?x=1" handled=1)"}},
        JournalCase{"SendReincarnationRanking", [] { sendReincarnationRanking(); }, false,
                    {R"(reportScore ranking="reincarnation" score=10 setUp=0)"}},
        JournalCase{"OpenURLString", [] { openURLString("https://example.com/レビュー?id=1 2"); }, true,
                    {R"(openURL url="https://example.com/%E3%83%AC%E3%83%93%E3%83%A5%E3%83%BC?id=1%202" opened=1)"}},
        JournalCase{"ShareToTwitter", [] { shareToService("ねこ", kShareTwitter, kJpeg.c_str()); }, true,
                    {R"(presentComposer service=twitter text="ねこ" image=")" + std::string(KUMO_BUNDLE_DIR) + "/" +
                         kJpeg + R"(" animated=1)",
                     "composerFinished service=twitter result=done"}},
        JournalCase{"ShareToFacebook", [] { host::Outside::shared().setNextComposeDone(false);
                                            shareToService("ねこ", kShareFacebook, kJpeg.c_str()); }, true,
                    {R"(presentComposer service=facebook text="ねこ" image=")" + std::string(KUMO_BUNDLE_DIR) + "/" +
                         kJpeg + R"(" animated=1)",
                     "composerFinished service=facebook result=cancelled"}}),
    [](const ::testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

TEST_F(OutsideServicesTest, InterstitialsFollowTheAdSettings) {
    gametest::AdSettingsService service;
    // The test's service keeps the other settings.
    gametest::writeServiceSettings({{ServiceSettings::kAdConfigBaseUrl, service.base()},
                                    {ServiceSettings::kAdConfigPassword, "pw"},
                                    {ServiceSettings::kInterstitialApiKey, "k"},
                                    {ServiceSettings::kInterstitialSpotId, "654321"}});
    ASSERT_EQ(service.load(R"({"status": 201, "1": [{"ad_network_id": "0", "frequency": "0"}],)"
                           R"( "3": [{"ad_network_id": "2", "frequency": "10"}, {"ad_network_id": "0", "frequency": "0"},)"
                           R"( {"ad_network_id": "4", "frequency": "50"}]})"),
              201);
    const std::string journal = host::Services::shared().journalPath();
    showBanner(kumo::Vec2(), 1);  // network 0: no banner
    loadInterstitials();
    showInterstitialAd(1);  // network 0: not shown
    showInterstitialAd(2);
    hideBanner();
    EXPECT_EQ(readLines(journal), (std::vector<std::string>{R"(loadInterstitial key=given spot="654321")",
                                                          R"(setInterstitialOrientation spot="654321" orientation=portrait)",
                                                          R"(loadInterstitial key=given spot="654321")",
                                                          R"(setInterstitialOrientation spot="654321" orientation=portrait)",
                                                          "showInterstitial shown=1"}));
}

TEST_F(OutsideServicesTest, RankingScoresCarryTheSavedState) {
    store()->setStringForKey("fecundity", "1234.567890");
    store()->setIntegerForKey("class01_count", 25);
    store()->setIntegerForKey("class_toso_count1", 3);
    store()->setIntegerForKey("class02_count", 7);
    store()->setIntegerForKey("class08_count", 19);
    store()->setIntegerForKey("reincarnation", 3);
    const kumo::ValueMap tables = GameTables::loadBundled();
    const long long rate2 = static_cast<long long>(GameTables::real(tables, {"classes", "2", "fecundity"}));
    const long long rate8 = static_cast<long long>(GameTables::real(tables, {"classes", "8", "fecundity"}));
    // 25 cats of rate 1, doubled from 20 on, three power-ups: 25 × 2 × 1.3.
    EXPECT_EQ(classRankingScore(1), 65);
    EXPECT_EQ(classRankingScore(2), 7 * rate2);
    EXPECT_EQ(classRankingScore(3), 0);

    std::vector<std::string> answers;
    ::testing::internal::CaptureStdout();
    sendRankingScores();
    sendClassRankingScores();
    sendReincarnationRanking();
    tick();
    const std::string log = ::testing::internal::GetCapturedStdout();
    const std::vector<std::string> lines = readLines(host::Services::shared().journalPath());
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], R"(reportScore ranking="fecundity" score=1234 setUp=0)");
    EXPECT_EQ(lines[1], R"(reportScore ranking="fecundity_class01" score=65 setUp=0)");
    EXPECT_EQ(lines[2], "reportScore ranking=\"fecundity_class02\" score=" + std::to_string(7 * rate2) + " setUp=0");
    EXPECT_EQ(lines[6], R"(reportScore ranking="fecundity_class06" score=0 setUp=0)");
    EXPECT_EQ(lines[8], "reportScore ranking=\"fecundity_class08\" score=" + std::to_string(19 * rate8) + " setUp=0");
    EXPECT_EQ(lines[12], R"(reportScore ranking="fecundity_class12" score=0 setUp=0)");
    // ((3 × 0.1f) + 1) × 10 = 13.0000000447...
    EXPECT_EQ(lines[13], R"(reportScore ranking="reincarnation" score=13 setUp=0)");
    // Every answer is logged, the reincarnation's after its own prefix.
    EXPECT_NE(log.find("転生{ranking_id = reincarnation, result = not set up, score = 13}"), std::string::npos) << log;
}

TEST_F(OutsideServicesTest, AShareThatWentOutStartsTheShareBoostAndACancelledOneDoesNot) {
    struct Observer : kumo::Ref {
        int boosts = 0;
        void onBoost(kumo::Ref*) { ++boosts; }
    };
    Observer observer;
    kumo::__NotificationCenter::getInstance()->addObserver(
        &observer, static_cast<kumo::SEL_CallFuncO>(&Observer::onBoost), "startShareBoost", nullptr);
    host::Outside::shared().setNextComposeDone(false);
    shareToService("ねこ", kShareTwitter, kJpeg.c_str());
    tick();
    EXPECT_EQ(observer.boosts, 0);
    shareToService("ねこ", kShareFacebook, kJpeg.c_str());
    tick();
    EXPECT_EQ(observer.boosts, 1);

    // LINE takes the picture from the pasteboard as PNG data.
    shareToService("ねこ", kShareLine, kJpeg.c_str());
    EXPECT_EQ(observer.boosts, 2);
    const auto png = host::Outside::shared().pasteboardData("public.png");
    ASSERT_TRUE(png.has_value());
    ASSERT_GT(png->size(), 8u);
    EXPECT_EQ(std::string(png->begin() + 1, png->begin() + 4), "PNG");
    EXPECT_EQ(readLines(host::Outside::shared().journalPath()).back(),
              R"(openURL url="line://msg/image/com.apple.UIKit.pboard.general" opened=1)");
    // Without LINE nothing opens and no boost starts.
    host::Outside::shared().setSchemeAvailable("line", false);
    shareToService("ねこ", kShareLine, kJpeg.c_str());
    EXPECT_EQ(observer.boosts, 2);
    kumo::__NotificationCenter::getInstance()->removeAllObservers(&observer);
}

TEST_F(OutsideServicesTest, BundleDescriptionComesFromTheBundle) {
    EXPECT_EQ(getBundleIdentifier(), "org.kumo.cats");
    EXPECT_EQ(getBundleShortVersion(), "1.0.0");
}

/// A layer that takes the reward of a video, as every screen of the game does.
class PayingLayer : public kumo::Layer {
public:
    static PayingLayer* create(const std::string& name, std::vector<std::string>* payments) {
        auto* layer = new PayingLayer(name, payments);
        layer->init();
        layer->autorelease();
        return layer;
    }
    ~PayingLayer() override { kumo::__NotificationCenter::getInstance()->removeAllObservers(this); }

private:
    PayingLayer(std::string name, std::vector<std::string>* payments) : _name(std::move(name)), _payments(payments) {
        kumo::__NotificationCenter::getInstance()->addObserver(
            this, static_cast<kumo::SEL_CallFuncO>(&PayingLayer::movieCallBack), "movie_show", nullptr);
    }
    void movieCallBack(kumo::Ref*) { _payments->push_back(_name); }

    std::string _name;
    std::vector<std::string>* _payments;
};

kumo::Scene* payingScene(const std::string& name, std::vector<std::string>* payments) {
    kumo::Scene* scene = kumo::Scene::create();
    scene->addChild(PayingLayer::create(name, payments));
    return scene;
}

class RewardVideoTest : public OutsideServicesTest {
protected:
    void SetUp() override {
        OutsideServicesTest::SetUp();
        director = kumo::Director::getInstance();
        kumo::Scene* home = payingScene("home", &payments);
        director->runWithScene(home);
        for (int frame = 0; frame < 5 && director->getRunningScene() != home; ++frame) {
            tick();
        }
        ASSERT_EQ(director->getRunningScene(), home);
        startRewardVideoClient();
        host::Services::shared().setRewardVideoDuration(std::chrono::milliseconds(200));
        ASSERT_TRUE(canShowRewardVideo());
    }

    /// Frames until the video ended and a few more; whether it ended.
    bool playToTheEnd() {
        for (int frame = 0; frame < 600 && host::Services::shared().isRewardVideoPlaying(); ++frame) {
            tick();
        }
        for (int frame = 0; frame < 10; ++frame) {
            tick();
        }
        return !host::Services::shared().isRewardVideoPlaying();
    }

    kumo::Director* director = nullptr;
    std::vector<std::string> payments;
};

TEST_F(RewardVideoTest, AFinishedVideoPaysTheRunningScene) {
    showRewardVideo();
    ASSERT_TRUE(playToTheEnd());
    EXPECT_EQ(payments, (std::vector<std::string>{"home"}));
}

TEST_F(RewardVideoTest, ASkippedVideoPaysToo) {
    host::Services::shared().setNextRewardVideoSkipped(true);
    showRewardVideo();
    ASSERT_TRUE(playToTheEnd());
    EXPECT_EQ(payments, (std::vector<std::string>{"home"}));
}

TEST_F(RewardVideoTest, AVideoThatEndsDuringAFadePaysOnceAndToTheNewScene) {
    showRewardVideo();
    kumo::Scene* shop = payingScene("shop", &payments);
    director->replaceScene(kumo::TransitionFade::create(1.5f, shop, kumo::Color3B(0, 0, 0)));
    bool endedDuringTheFade = false;
    for (int frame = 0; frame < 600 && host::Services::shared().isRewardVideoPlaying(); ++frame) {
        tick();
        endedDuringTheFade = dynamic_cast<kumo::TransitionScene*>(director->getRunningScene()) != nullptr;
    }
    ASSERT_TRUE(endedDuringTheFade);
    for (int frame = 0; frame < 200 && director->getRunningScene() != shop; ++frame) {
        tick();
    }
    ASSERT_EQ(director->getRunningScene(), shop);
    for (int frame = 0; frame < 10; ++frame) {
        tick();
    }
    EXPECT_EQ(payments, (std::vector<std::string>{"shop"}));
}

TEST_F(RewardVideoTest, AVideoThatEndsAsTheSceneIsReplacedPaysOnce) {
    showRewardVideo();
    // The video ends at a refresh whose frame finds a scene change pending.
    for (int frame = 0; frame < 600; ++frame) {
        host::RunLoop::main().refresh();
        if (!host::Services::shared().isRewardVideoPlaying()) {
            break;
        }
        director->mainLoop();
    }
    director->replaceScene(payingScene("record", &payments));
    for (int frame = 0; frame < 10; ++frame) {
        tick();
    }
    EXPECT_EQ(payments, (std::vector<std::string>{"record"}));
}

}  // namespace
