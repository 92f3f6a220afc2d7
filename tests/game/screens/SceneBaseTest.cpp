/*
 * Checks what screens do as they are entered or left. The loading scene runs frame by frame until
 * it fades into the home screen or the prologue, an edit box is passed through the screen's four
 * callbacks, and the shop is entered with a fixed random draw to see whether an interstitial is
 * logged. Stored settings, the game state, the random source and the ad settings are prepared
 * before a screen is entered, because entering is what uses them.
 */
#include "game/AdSettingsService.h"
#include "game/ScreenTestSupport.h"

#include "Classes/rules/SaveData.h"
#include "Classes/screens/LoadingScene.h"
#include "Classes/screens/home/MainScene.h"
#include "Classes/screens/shop/ShopScene.h"
#include "Classes/screens/story/Prologue.h"
#include "kumo/extension/EditBox.h"
#include "kumo/extension/EditBoxImpl.h"
#include "kumo/scene/nodes/TransitionScene.h"

#include <memory>
#include <string>

namespace {

struct RouteCase {
    const char* name;
    bool firstLoading;
    // Stored under "show_prologue", where true means the prologue has been seen and is not shown
    // again.
    bool prologueSeen;
    int waitFrames;  // at 60 a second
    bool toPrologue;
};

class LoadingRoutes : public gametest::ScreenTest, public ::testing::WithParamInterface<RouteCase> {
protected:
    /// The layer the fade is bringing in, when a fade runs.
    kumo::Node* fadingInLayer() {
        // Null stands for three cases: no transition is running, it has no incoming scene, or that
        // scene has no children. The caller asserts on null before it uses the layer.
        auto* fade = dynamic_cast<kumo::TransitionScene*>(director->getRunningScene());
        if (fade == nullptr || fade->getInScene() == nullptr || fade->getInScene()->getChildren().empty()) {
            return nullptr;
        }
        return fade->getInScene()->getChildren().front();
    }
};

// The first loading of a process waits 2 s, even once the prologue has been seen; later
// ones wait 0.3 s. The prologue comes until it has been seen, built as a story scene.
TEST_P(LoadingRoutes, WaitThenFadeIntoTheirScene) {
    const RouteCase& c = GetParam();
    store()->setBoolForKey("show_prologue", c.prologueSeen);
    GameState::getInstance()->firstLoading = c.firstLoading;
    ASSERT_NE(enter<LoadingScene>(Common::kTabLoading), nullptr);
    // Entering the loading scene uses the flag up, so the next loading in the same process counts
    // as a later one.
    EXPECT_FALSE(GameState::getInstance()->firstLoading);
    EXPECT_EQ(runningLayer<LoadingScene>()->getChildByTag(Common::kHeaderTag), nullptr);

    // The two checks bracket the start of the fade. For a wait of 18 frames they fall at frames 12
    // and 20, for 120 at frames 114 and 122, so a fade that starts too early fails as well as one
    // that starts too late.
    frames(c.waitFrames - 6);
    EXPECT_NE(runningLayer<LoadingScene>(), nullptr) << "still waiting";
    frames(8);
    kumo::Node* next = fadingInLayer();
    ASSERT_NE(next, nullptr) << "a fade has started";
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabHome);
    if (c.toPrologue) {
        ASSERT_NE(dynamic_cast<Prologue*>(next), nullptr);
        EXPECT_EQ(next->getChildByTag(Common::kHeaderTag), nullptr) << "a story scene has no header";
    } else {
        ASSERT_NE(dynamic_cast<MainScene*>(next), nullptr);
        EXPECT_NE(next->getChildByTag(Common::kHeaderTag), nullptr);
    }
    frames(100);  // the fade ends in the scene it brought in
    // The same pointer is expected, so the fade has to end in the layer it was bringing in and not
    // in a newly built one.
    EXPECT_EQ(runningLayer<Common>(), next);
}

// The last case has firstLoading off and still waits 120 frames: the short wait of 18 needs both a
// later loading and a prologue already seen.
INSTANTIATE_TEST_SUITE_P(Loading, LoadingRoutes,
                         ::testing::Values(RouteCase{"FirstToHome", true, true, 120, false},
                                           RouteCase{"LaterToHome", false, true, 18, false},
                                           RouteCase{"FirstToPrologue", true, false, 120, true},
                                           RouteCase{"PrologueUnseenWaitsLong", false, false, 120, true}),
                         [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// A box whose platform field holds a fixed text.
class FixedTextImpl : public kumo::extension::EditBoxImpl {
public:
    FixedTextImpl(kumo::extension::EditBox* box, std::string text) : EditBoxImpl(box), _text(std::move(text)) {}
    // The pointer leads into _text, so it stays valid only as long as this object lives.
    const char* getText() const override { return _text.c_str(); }

private:
    std::string _text;
};

class EditBoxDelegateTest : public gametest::ScreenTest {};

TEST_F(EditBoxDelegateTest, EachCallIsLoggedAndReturnKeepsTheText) {
    Common* screen = enter<MainScene>(Common::kTabHome);
    ASSERT_NE(screen, nullptr);
    kumo::extension::EditBox* box = kumo::extension::EditBox::create();
    // The box takes ownership of the field, which in turn was built with a plain pointer back to
    // the box.
    box->setImpl(std::make_unique<FixedTextImpl>(box, "ねこ"));

    testing::internal::CaptureStdout();
    screen->editBoxEditingDidBegin(box);
    screen->editBoxTextChanged(box, "ねこ");
    screen->editBoxEditingDidEnd(box);
    // Read before editBoxReturn, so that the later check can tell which of the four callbacks
    // stored the text.
    const std::string beforeReturn = screen->getLastEditBoxText();
    screen->editBoxReturn(box);
    // The whole captured output is compared, so an extra line, a missing one or a different order
    // fails.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "kumo: editBoxEditingDidBegin:ねこ\nkumo: editBoxTextChanged:ねこ\nkumo: editBoxEditingDidEnd:ねこ\n"
              "kumo: editBoxReturn:ねこ\n");
    EXPECT_EQ(beforeReturn, "") << "only the return keeps the text";
    EXPECT_EQ(screen->getLastEditBoxText(), "ねこ");
}

struct OddsCase {
    const char* name;
    const char* frequency;  // of placement "3", entry 0; null: no ad settings
    int released;           // classes with cats
    int reincarnations;
    std::uint32_t draw;
    // This is the threshold and not the draw: a draw of 311 with a threshold of 12 logs 12.
    int logged;  // the number the log shows, 0 for no interstitial
};

class EntryInterstitial : public gametest::ScreenTest, public ::testing::WithParamInterface<OddsCase> {
protected:
    void TearDown() override {
        // The random source and the ad settings are set through static calls and would outlast
        // this fixture, so they are put back before the base class tears down.
        GameRandom::setSource({});
        AdConfig::reset();
        ScreenTest::TearDown();
    }
};

// Entering a screen shows an interstitial when the draw modulo 100 is below the frequency
// (0 meaning 10) plus the released classes, or plus 12 once reincarnated.
TEST_P(EntryInterstitial, FollowsTheOdds) {
    const OddsCase& c = GetParam();
    finishTutorial();
    for (int n = 1; n <= c.released; ++n) {
        store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 1);
    }
    store()->setIntegerForKey("reincarnation", c.reincarnations);
    AdConfig::reset();
    std::unique_ptr<gametest::AdSettingsService> service;
    if (c.frequency != nullptr) {
        service = std::make_unique<gametest::AdSettingsService>();
        service->configure();
        ASSERT_EQ(service->load(std::string(R"({"status": 201, "3": [{"ad_network_id": "2", "frequency": ")") +
                                c.frequency + "\"}]}"),
                  201);
    }
    // The lambda keeps its own copy of the draw and returns it however often it is asked.
    const std::uint32_t draw = c.draw;
    GameRandom::setSource([draw] { return draw; });
    testing::internal::CaptureStdout();
    enter<ShopScene>(Common::kTabShop);
    const std::string log = testing::internal::GetCapturedStdout();
    const std::size_t at = log.find("遷移時インタースティシャル:");
    if (c.logged == 0) {
        EXPECT_EQ(at, std::string::npos) << log;
    } else {
        // The line break belongs to the search, since without it an expected 1 would also be found
        // in 12.
        EXPECT_NE(log.find("遷移時インタースティシャル:" + std::to_string(c.logged) + "\n"), std::string::npos) << log;
    }
}

// Frequency 10 and two classes give a threshold of 12: 311 modulo 100 is 11 and shows, 12 does
// not. After a reincarnation five classes still give 10 + 12 = 22 and not 27, so a draw of 22
// shows nothing. Without ad settings even a draw of 0 shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Odds, EntryInterstitial,
    ::testing::Values(OddsCase{"NoAdSettings", nullptr, 3, 0, 0, 0},
                      OddsCase{"BelowFrequencyAndClasses", "10", 2, 0, 311, 12},
                      OddsCase{"AtTheThreshold", "10", 2, 0, 12, 0},
                      OddsCase{"ZeroMeansTen", "0", 1, 0, 10, 11},
                      OddsCase{"ZeroMeansTenAndNoMore", "0", 1, 0, 11, 0},
                      OddsCase{"ReincarnatedAddsTwelve", "10", 2, 1, 21, 22},
                      OddsCase{"ReincarnatedNoMore", "10", 5, 1, 22, 0}),
    [](const ::testing::TestParamInfo<OddsCase>& info) { return std::string(info.param.name); });

}  // namespace
