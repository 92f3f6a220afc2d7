/*
 * Drives the game's dialogs with simulated taps and timed waits, then checks labels, sounds and
 * the values left in the save store. A typical test seeds the store, creates one dialog on the
 * layer, gives it time to show, finds its controls by name or tag and taps them. Requests to the
 * outside world are read back from the journals of shared host services, and random choices come
 * from scripted draws. Those services and sources are global, so tests that use them reset them
 * around their own work.
 */
#include "game/AdSettingsService.h"
#include "game/DialogTestSupport.h"

#include "Classes/dialogs/DialogArmature.h"
#include "Classes/dialogs/DialogLabel.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/services/AdConfig.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/SharePicture.h"

#include "kumo/platform/host/Outside.h"
#include "kumo/platform/host/Services.h"
#include "kumo/scene/sprites/Sprite.h"

#include <deque>

namespace gametest {
namespace {

using GameDialogs = DialogTest;

std::string journal(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each search restarts one character after the last hit, so overlapping matches count too: "aaa"
// holds "aa" twice.
int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Scripts a random source: the values come out in order, and 11 follows once they run out. The
// queue sits behind a shared pointer because std::function may copy the closure, and all copies
// must advance the same sequence.
std::function<std::uint32_t()> draws(std::deque<std::uint32_t> values) {
    auto queue = std::make_shared<std::deque<std::uint32_t>>(std::move(values));
    return [queue] {
        const std::uint32_t value = queue->empty() ? 11u : queue->front();  // 11 % 12 + 2 = 13
        if (!queue->empty()) {
            queue->pop_front();
        }
        return value;
    };
}

// Draws 0, 1, 5 and 10 stand for classes 2, 3, 7 and 12, none of which has a cat here. Draw 11
// gives 13, which lies past the twelve classes and means the game's own picture.
TEST(SharePictureChoice, WithoutReleasedClassesItIsTheGamesPicture) {
    EXPECT_EQ(SharePicture::choose(draws({0, 1, 5, 10, 11}), [](int) { return 0; }), SharePicture::kGamePicture);
}

// Draw 0 asks about class 2, which has no cats, so another draw follows; draw 3 asks about class
// 5, whose count of 2 is enough. The offset of 2 is what keeps class 1 out.
TEST(SharePictureChoice, AReleasedClassGivesItsPictureAndClassOneIsNeverDrawn) {
    std::vector<int> asked;
    const std::string picture = SharePicture::choose(draws({0, 3}), [&asked](int n) {
        asked.push_back(n);
        return n == 5 ? 2 : 0;
    });
    EXPECT_EQ(picture, "share/sharechara_05.jpg");
    EXPECT_EQ(asked, (std::vector<int>{2, 5}));
}

struct PriceCase {
    int count;
    long long price;
};

class ReleasePrices : public DialogTest, public ::testing::WithParamInterface<PriceCase> {};

// The price is 100 x 1.15^count cut to a whole number: ten cats give about 404.56, hence 404. With
// one cat the floating-point product lands just under 115, so 114 is expected.
TEST_P(ReleasePrices, GrowByFifteenPercentACat) {
    store()->setIntegerForKey("class01_count", GetParam().count);  // class 1's base is 100
    EXPECT_EQ(layer->getReleasePrice(1), GetParam().price);
}

INSTANTIATE_TEST_SUITE_P(Counts, ReleasePrices,
                         ::testing::Values(PriceCase{0, 100}, PriceCase{1, 114}, PriceCase{2, 132}, PriceCase{10, 404}));

// Checks both sides of each limit: 9 against 10 cats in one class, then class 7 at 19 while the
// other eleven have 20. One lagging class is enough for a false answer.
TEST_F(GameDialogs, ClassMilestoneQueries) {
    store()->setIntegerForKey("class02_count", 9);
    EXPECT_FALSE(layer->hasTenOfClass(2));
    store()->setIntegerForKey("class02_count", 10);
    EXPECT_TRUE(layer->hasTenOfClass(2));
    for (int n = 1; n <= 12; ++n) {
        store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), n == 7 ? 19 : 20);
    }
    EXPECT_FALSE(layer->allClassesHaveTwenty());
    store()->setIntegerForKey("class07_count", 20);
    EXPECT_TRUE(layer->allClassesHaveTwenty());
}

TEST_F(GameDialogs, TwentyDialogNamesTheClassAndClosesOnce) {
    layer->dialogOpen = true;
    // A nonzero id is planted so that the final check for 0 shows that closing cleared it.
    layer->selectedChargeId = 2;
    layer->createTwentyDialog(3);
    wait(0.2f);
    kumo::Node* root = layer->getChildByTag(Common::kDialogTag);
    ASSERT_NE(root, nullptr);
    kumo::Node* panel = root->getChildByName("imgDialog");
    const auto labels = labelsOf(panel);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->getString(), GameTables::text(layer->settings, {"dialog", "release20_00"}));
    EXPECT_EQ(labels[1]->getString(), "くろねこの せいさんが\n2ばいに なりました");
    EXPECT_FALSE(panel->getChildByName("imgLabel")->isVisible());
    listen();
    tapOn(panel->getChildByName("btnClose"));
    // One frame passes between the taps, so the second hits a dialog that is already closing. The
    // panel must still exist at that point, as its button is looked up again.
    tick();
    tapOn(panel->getChildByName("btnClose"));
    wait(0.3f);
    EXPECT_EQ(timesPlayed(heard(), 22), 1);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_FALSE(layer->dialogOpen);
    EXPECT_EQ(layer->selectedChargeId, 0);
}

TEST_F(GameDialogs, ClassListShowsReleasedClassesAndOpensTheirDialogs) {
    store()->setIntegerForKey("class01_count", 3);
    layer->createFelkListDialog();
    wait(0.2f);
    kumo::Node* panel = layer->getChildByTag(Common::kDialogTag)->getChildByName("imgDialog");
    auto* first = panel->getChildByName("btnClass01");
    auto* second = panel->getChildByName("btnClass02");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(dynamic_cast<kumo::Sprite*>(first->getChildByTag(2014)), nullptr);
    EXPECT_EQ(first->getChildrenCount(), 2);   // the "?" and the icon above it
    EXPECT_EQ(second->getChildrenCount(), 1);  // the "?" only
    EXPECT_FLOAT_EQ(panel->getChildByName("btnClass05")->getPositionX(), 280);
    tapOn(second);
    tick();
    EXPECT_EQ(dialogsOnLayer(25), 1);
    // The message gets 0.6 s before the tap that dismisses it; the list's buttons are used again
    // once it is gone.
    wait(0.6f);
    tap(320, 100);
    EXPECT_EQ(dialogsOnLayer(25), 0);
    tapOn(first);
    tick();
    EXPECT_EQ(dialogsOnLayer(), 2);  // the list stays under the power-up
}

// Takes the boundary where stock equals cost: 2 - 2 leaves 0 items, and the power-up counter goes
// from 0 to 1. The same panel then serves the refused second attempt.
TEST_F(GameDialogs, PowerUpWithExactlyThePriceSucceeds) {
    store()->setIntegerForKey("class04_count", 1);
    store()->setIntegerForKey("defense_count", 2);  // class 4's power-up costs 2
    layer->createPowerUpDialog(4);
    wait(0.2f);
    kumo::Node* panel = nullptr;
    // Keeps the last child with the dialog tag, so with several dialogs on the layer the later one
    // in child order would be picked.
    for (kumo::Node* child : layer->getChildren()) {
        if (child->getTag() == Common::kDialogTag) {
            panel = child->getChildByName("imgDialog");
        }
    }
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(dynamic_cast<kumo::Label*>(panel->getChildByTag(2011))->getString(), "にくきゅうグローブ 2こ つかいます");
    listen();
    tapOn(panel->getChildByName("btnYes"));
    EXPECT_EQ(timesPlayed(heard(), 21), 1);
    // The default of -1 tells a missing key from a stored 0.
    EXPECT_EQ(store()->getIntegerForKey("defense_count", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("class_toso_count4", 0), 1);
    EXPECT_EQ(dynamic_cast<kumo::Label*>(panel->getChildByTag(2022))->getString(), "1");
    ASSERT_TRUE(layer->tapDialogRoot);
    EXPECT_EQ(labelsOf(layer->tapDialogRoot->getChildByName("imgDialog"))[0]->getString(),
              "しろねこが 1わり よく\nはたらく ように なりました");

    // One item short: the panel shakes, the price line turns red, nothing changes.
    wait(0.6f);
    tap(320, 100);
    listen();
    tapOn(panel->getChildByName("btnYes"));
    EXPECT_EQ(timesPlayed(heard(), 22), 1);
    EXPECT_EQ(panel->getChildByTag(2011)->getColor().r, 255);
    EXPECT_EQ(store()->getIntegerForKey("class_toso_count4", 0), 1);
    wait(0.4f);
    EXPECT_EQ(panel->getChildByTag(2011)->getColor().r, 0);
}

// classEvolution works on nodes the layer already holds: a picture under tag 2010 in dialogImage
// and a name label under tag 2020 in dialogLabelImage. The help dialog merely lends its panel, and
// the test hangs these nodes on it by hand.
TEST_F(GameDialogs, ClassEvolutionColoursThePictureAndRenames) {
    layer->createHelpDialog();
    wait(0.2f);
    auto* picture = kumo::Sprite::createWithSpriteFrameName("01_on.png");
    ASSERT_NE(picture, nullptr);
    picture->setColor(kumo::Color3B::BLACK);
    layer->dialogImage->addChild(picture, 2, 2010);
    auto* card = kumo::ui::Widget::create();
    card->setContentSize(kumo::Size(300, 60));
    layer->dialogImage->addChild(card);
    layer->dialogLabelImage = card;
    card->addChild(Common::createLabel("？？？", DialogLabel::kFont, 32), 2, 2020);
    layer->dialogOpen = true;
    layer->classEvolution(Common::createLabel("のらねこ", DialogLabel::kFont, 32));
    // The change runs in stages: by 0.6 s the old label is gone, and 0.5 s later the picture has
    // its full colour, the new label is opaque and dialogOpen is cleared.
    wait(0.6f);
    EXPECT_EQ(card->getChildByTag(2020), nullptr);
    wait(0.5f);
    EXPECT_EQ(picture->getColor().r, 255);
    EXPECT_FALSE(layer->dialogOpen);
    auto* renamed = dynamic_cast<kumo::Label*>(card->getChildByTag(2021));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->getString(), "のらねこ");
    EXPECT_EQ(renamed->getOpacity(), 255);
}

TEST_F(GameDialogs, HowToPagesTurnAndStopAtTheirEnds) {
    layer->createHelpDialog();
    wait(0.2f);
    kumo::Node* panel = layer->dialogImage;
    kumo::Node* pages[] = {panel->getChildByName("img01"), panel->getChildByName("img02"), panel->getChildByName("img03")};
    kumo::Node* next = panel->getChildByName("imgNext")->getChildByName("btnNext");
    kumo::Node* previous = panel->getChildByName("imgPrev")->getChildByName("btnPrev");
    // Gives the first visible page, or 0 when none is, so a blank panel fails the comparisons.
    const auto page = [&] {
        return pages[0]->isVisible() ? 1 : pages[1]->isVisible() ? 2 : pages[2]->isVisible() ? 3 : 0;
    };
    EXPECT_EQ(page(), 1);
    tapOn(next);
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(panel->getChildByName("imgPrev")->isVisible());
    tapOn(next);
    EXPECT_EQ(page(), 3);
    EXPECT_FALSE(panel->getChildByName("imgNext")->isVisible());
    tapOn(previous);
    tapOn(previous);
    EXPECT_EQ(page(), 1);
    EXPECT_FALSE(panel->getChildByName("imgPrev")->isVisible());
    listen();
    tapOn(next);
    EXPECT_EQ(timesPlayed(heard(), 22), 1);
}

TEST_F(GameDialogs, ReincarnationNoClosesOnceWithTheCloseSound) {
    layer->dialogOpen = true;
    layer->createReincarnationDialog();
    wait(0.2f);
    ASSERT_TRUE(layer->dialogNoButton);
    kumo::ui::Button* no = layer->dialogNoButton;
    listen();
    // Both taps are sent without a wait, so the second meets a dialog that has begun to close and
    // must not play the sound again.
    tapOn(no);
    tapOn(no);
    wait(0.3f);
    EXPECT_EQ(timesPlayed(heard(), 22), 1);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_FALSE(layer->dialogOpen);
    EXPECT_EQ(store()->getIntegerForKey("reincarnation", 0), 0);
}

TEST_F(GameDialogs, ReincarnationYesRestartsTheRunOnceWithTheTapSound) {
    // Seeds a run in progress to make the restart visible: class 4 falls from 20 to 0, the 5000
    // cats in hand become 0, and class 1 begins again with one cat.
    store()->setIntegerForKey("class04_count", 20);
    SaveData::writeDecimalInteger("current_count", 5000);
    layer->dialogOpen = true;
    layer->createReincarnationDialog();
    wait(0.2f);
    ASSERT_TRUE(layer->dialogYesButton);
    kumo::ui::Button* yes = layer->dialogYesButton;
    listen();
    tapOn(yes);
    tapOn(yes);  // the first tap disabled it
    wait(0.3f);
    const std::string sounds = heard();
    EXPECT_EQ(timesPlayed(sounds, 21), 1);
    EXPECT_EQ(timesPlayed(sounds, 22), 0);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_FALSE(layer->dialogOpen);
    EXPECT_EQ(store()->getIntegerForKey("reincarnation", 0), 1);
    EXPECT_EQ(store()->getIntegerForKey("class01_count", 0), 1);
    EXPECT_EQ(store()->getIntegerForKey("class04_count", -1), 0);
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), 0);
}

// Fixes the income at 12.5 cats a second and both counters at 1000, so a payout is easy to tell.
// The shared services are reset before the video client starts and again afterwards, or their
// state would carry over.
class MovieOffer : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        host::Services::shared().reset();
        startRewardVideoClient();
        store()->setStringForKey("fecundity", "12.500000");
        SaveData::writeDecimalInteger("current_count", 1000);
        SaveData::writeDecimalInteger("total_count", 1000);
    }
    void TearDown() override {
        host::Services::shared().reset();
        DialogTest::TearDown();
    }
};

// 12.5 x 600 = 7500, shown with a thousands separator.
TEST_F(MovieOffer, NamesTheRewardOfSixHundredSeconds) {
    layer->createMovieDialog(0);
    const auto labels = labelsOf(layer->dialogImage);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->getString(), "どうがを みると\n7,500 匹\nもらえます");
}

TEST_F(MovieOffer, WithoutAVideoItSaysSoAndPaysNothing) {
    host::Services::shared().setRewardVideoAvailable(false);
    layer->createMovieDialog(0);
    wait(0.2f);
    tapOn(layer->dialogImage->getChildByName("btnPlay"));
    wait(0.3f);
    ASSERT_TRUE(layer->tapDialogRoot);
    EXPECT_EQ(labelsOf(layer->tapDialogRoot->getChildByName("imgDialog"))[0]->getString(),
              GameTables::text(layer->settings, {"dialog", "not_movie"}));
    EXPECT_EQ(dialogsOnLayer(), 1);
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), 1000);
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", 0), 1);
}

// While the video plays, the music id 1 is kept in savedBgmId and the stored id is 0; after the
// end is reported the stored id is 1 again. Both counters then read 1000 + 7500 = 8500.
TEST_F(MovieOffer, AVideoStopsTheMusicAndPaysOnceWhenItEnds) {
    host::Services::shared().setRewardVideoAvailable(true);
    layer->createMovieDialog(0);
    wait(0.2f);
    kumo::Node* play = layer->dialogImage->getChildByName("btnPlay");
    tapOn(play);
    tapOn(play);  // a second tap during the fade starts nothing more
    EXPECT_EQ(layer->savedBgmId, 1);
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", -1), 0);
    EXPECT_TRUE(host::Services::shared().isRewardVideoPlaying());
    // The client reports the video's end, skipped: it pays all the same.
    rewardVideoFinished("defaultZone", true);
    wait(0.3f);
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), 1000 + 7500);
    EXPECT_EQ(SaveData::readDecimalInteger("total_count"), 1000 + 7500);
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", 0), 1);
    // The journal shows that the second tap requested no second video, which the playing flag
    // alone could not tell.
    EXPECT_EQ(occurrences(journal(host::Services::shared().journalPath()), "showRewardVideo"), 1);
}

TEST_F(GameDialogs, ShareButtonsShareEachTimeAndTheDialogStays) {
    host::Outside::shared().reset();
    // An unfinished tutorial keeps interstitials out of this test, as the BeforeTheTutorialEnds
    // case below shows.
    store()->setBoolForKey("tutorial_end", false);
    layer->createShareDialog();
    wait(0.2f);
    kumo::Node* panel = layer->dialogImage;
    tapOn(panel->getChildByName("btnTwitter"));
    tapOn(panel->getChildByName("btnLine"));
    wait(0.3f);
    EXPECT_TRUE(layer->sharePending);
    EXPECT_EQ(dialogsOnLayer(), 1);
    const std::string shares = journal(host::Outside::shared().journalPath());
    EXPECT_NE(shares.find("share/650x317.jpg"), std::string::npos) << shares;
    host::Outside::shared().reset();
}

struct ShareAdCase {
    const char* name;
    const char* frequency;  // of entry 2 of placement "3"; null: no ad settings at all
    bool adDelete;
    bool tutorialEnd;
    int reincarnation;
    int releasedClasses;
    std::uint32_t draw;
    bool shown;
};

// The random source and the ad settings are global. TearDown clears both even after a failed
// assertion, so the next test does not use up this one's draws.
class ShareInterstitial : public DialogTest, public ::testing::WithParamInterface<ShareAdCase> {
protected:
    void TearDown() override {
        GameRandom::setSource(nullptr);
        AdConfig::reset();
        DialogTest::TearDown();
    }
};

TEST_P(ShareInterstitial, FollowsTheOddsOfTheAdSettings) {
    const ShareAdCase& c = GetParam();
    AdConfig::reset();
    // Declared outside the branch so that the service lives on while the dialog is created.
    std::unique_ptr<AdSettingsService> service;
    if (c.frequency != nullptr) {
        service = std::make_unique<AdSettingsService>();
        service->configure();
        // The frequency under test goes into the third entry, index 2. The first two carry 10, so
        // reading one of them by mistake would show: with three classes the limit would be 13
        // instead of 5 + 3 = 8, and a draw of 8 would pass.
        ASSERT_EQ(service->load(std::string(R"({"status": 201, "3": [{"ad_network_id": "2", "frequency": "10"},)") +
                                R"( {"ad_network_id": "2", "frequency": "10"}, {"ad_network_id": "2", "frequency": ")" +
                                c.frequency + R"("}]})"),
                  201);
    }
    store()->setBoolForKey("ad_delete", c.adDelete);
    store()->setBoolForKey("tutorial_end", c.tutorialEnd);
    store()->setIntegerForKey("reincarnation", c.reincarnation);
    for (int n = 1; n <= c.releasedClasses; ++n) {
        store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 1);
    }
    // The picture's draw (11 gives the game's picture), the odds' draw, then the delay's.
    GameRandom::setSource(draws({11, c.draw, 0}));
    // The layer may already be running actions, so the difference counts, not the total. Creating
    // the dialog uses the draws in order; a first draw that picked an unreleased class would cost
    // another one and shift the odds.
    const std::ptrdiff_t before = layer->getNumberOfRunningActions();
    layer->createShareDialog();
    // An interstitial on its way is a delay running on the layer.
    EXPECT_EQ(layer->getNumberOfRunningActions() - before, c.shown ? 1 : 0);
}

// An interstitial comes when the draw, modulo 100, is below a limit. A frequency of 0 counts as
// 20, so 19 shows and 20 does not. Each released class adds 1: with 5 + 3 = 8, a draw of 107
// counts as 7 and shows, while 8 does not. After a reincarnation a flat 12 takes the place of the
// class count, so the limit is 17. Removed ads or an unfinished tutorial block it even at a draw
// of 0.
INSTANTIATE_TEST_SUITE_P(
    Odds, ShareInterstitial,
    ::testing::Values(ShareAdCase{"NoAdSettings", nullptr, false, true, 0, 0, 0, false},
                      ShareAdCase{"FrequencyZeroMeansTwenty", "0", false, true, 0, 0, 19, true},
                      ShareAdCase{"FrequencyZeroAtTwenty", "0", false, true, 0, 0, 20, false},
                      ShareAdCase{"ReleasedClassesAddUp", "5", false, true, 0, 3, 107, true},
                      ShareAdCase{"ReleasedClassesStopAtTheSum", "5", false, true, 0, 3, 8, false},
                      ShareAdCase{"ReincarnatedAddsTwelve", "5", false, true, 1, 3, 16, true},
                      ShareAdCase{"ReincarnatedStopsAtSeventeen", "5", false, true, 1, 3, 17, false},
                      ShareAdCase{"AdsRemoved", "50", true, true, 0, 0, 0, false},
                      ShareAdCase{"BeforeTheTutorialEnds", "50", false, false, 0, 0, 0, false}),
    [](const ::testing::TestParamInfo<ShareAdCase>& info) { return std::string(info.param.name); });

// The opened page is read from the journal. After 0.3 s this dialog must still be there, whereas
// the reincarnation dialog is gone after the same wait.
TEST_F(GameDialogs, ReviewOpensTheStorePageAndStaysOpen) {
    host::Outside::shared().reset();
    layer->createReviewDialog();
    wait(0.2f);
    ASSERT_NE(layer->dialogImage->getChildByName("imgLabel"), nullptr);
    EXPECT_EQ(labelsOf(layer->dialogImage->getChildByName("imgLabel")).size(), 1u);
    tapOn(layer->dialogImage->getChildByName("btnReview"));
    wait(0.3f);
    EXPECT_EQ(dialogsOnLayer(), 1);
    EXPECT_NE(journal(host::Outside::shared().journalPath()).find("/jp/app/id987654321"), std::string::npos);
    host::Outside::shared().reset();
}

// The failure shows in two ways: a null pointer for the caller, and a line of output that listen()
// and heard() capture.
TEST_F(GameDialogs, AnArmatureThatCannotBeMadeIsLeftOut) {
    listen();
    EXPECT_EQ(DialogArmature::create("NoSuchArmature", "", "studio/animation/NoSuch/NoSuch.ArmatureJson"), nullptr);
    EXPECT_NE(heard().find("NoSuchArmature could not be made"), std::string::npos);
}

}  // namespace
}  // namespace gametest
