/*
 * Opens the record screen on a prepared store and checks what it draws and where its buttons lead.
 * The store is filled before the screen is entered, because the panels are built from it; a later
 * change is followed by a notification that refreshes a status row. Drawn content is found by node
 * name or tag, while calls to the ranking service are looked up in the journal file of the host
 * services. The story tests go on to check which layer is running after the fade.
 */
#include "game/ScreensTestSupport.h"

#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/story/Ending.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/platform/host/Services.h"
#include "kumo/ui/ScrollView.h"

#include <fstream>
#include <sstream>

namespace {

class RecordScreenTest : public gametest::ScreensTest {
protected:
    RecordScene* enterRecord() { return enter<RecordScene>(Common::kTabRecord); }

    // Writes the four keys that describe raid r, numbered with two digits as in raid_datetime_03.
    // Item 0 stands for no item, and the lost count is stored as text, unlike the item and the
    // pattern. It leaves raid_count alone, so the caller sets that too.
    void storeRaid(int r, const std::string& date, int item, const std::string& lost, int pattern) {
        store()->setStringForKey(SaveData::numberedKey("raid_datetime_%02d", r).c_str(), date);
        store()->setIntegerForKey(SaveData::numberedKey("raid_class_item_%02d", r).c_str(), item);
        store()->setStringForKey(SaveData::numberedKey("raid_lost_count_%02d", r).c_str(), lost);
        store()->setIntegerForKey(SaveData::numberedKey("beat_off_pattern_%02d", r).c_str(), pattern);
    }

    // Collects the boxes in slot order and skips slots that have none, so the size of the result
    // is the number of raids on show and index 0 is slot 1.
    static std::vector<kumo::Node*> raidBoxes(RecordScene* screen) {
        std::vector<kumo::Node*> boxes;
        for (int slot = 1; slot <= RecordScene::kRaidSlots; ++slot) {
            if (kumo::Node* box = child(screen->getSharePanel(), SaveData::numberedKey("imgRaid%02d", slot))) {
                boxes.push_back(box);
            }
        }
        return boxes;
    }
    // Takes the labels that are direct children of the panel; text nested deeper, such as inside a
    // box, is left out.
    static std::vector<std::string> panelTexts(kumo::Node* panel) {
        std::vector<std::string> out;
        for (kumo::Node* node : panel->getChildren()) {
            if (auto* label = dynamic_cast<kumo::Label*>(node)) {
                out.push_back(label->getString());
            }
        }
        return out;
    }
    // Reads the whole file afresh on each call, so a result holds earlier entries as well as new
    // ones. If the file can't be opened the result is empty.
    std::string journal() {
        std::ifstream in(host::Services::shared().journalPath());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
};

// One history: how many raids are stored, and the raid numbers expected in the slots from left to
// right.
struct HistoryCase {
    const char* name;
    int raids;
    std::vector<int> shown;  // newest first
};

class RaidHistory : public RecordScreenTest, public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(RaidHistory, ShowsTheLastFourRaidsNewestFirst) {
    store()->setIntegerForKey("raid_count", GetParam().raids);
    for (int r = 1; r <= GetParam().raids; ++r) {
        // The item differs between neighbouring raids, so an icon tells which raid a box belongs
        // to: raid 9 gets 9 % 12 + 1 = 10, hence 10item.png.
        storeRaid(r, SaveData::numberedKey("05/%02d 12:00", r), r % 12 + 1, "20000", 1);
    }
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    const std::vector<kumo::Node*> boxes = raidBoxes(screen);
    // The sizes have to match before the loop, which uses the slot as an index into the expected
    // list.
    ASSERT_EQ(boxes.size(), GetParam().shown.size());
    const std::vector<std::string> all = panelTexts(screen->getSharePanel());
    for (std::size_t slot = 0; slot < boxes.size(); ++slot) {
        const int raid = GetParam().shown[slot];
        // Slots run to the right in steps of 130: 126, 256, 386 and 516 for four raids.
        EXPECT_FLOAT_EQ(boxes[slot]->getPositionX(), 126.0f + 130.0f * slot);
        EXPECT_FLOAT_EQ(boxes[slot]->getPositionY(), -15);
        EXPECT_FALSE(dynamic_cast<kumo::ui::Widget*>(boxes[slot])->isEnabled());
        EXPECT_TRUE(boxImageIs(boxes[slot], "box_on.png"));
        EXPECT_TRUE(iconIs(boxes[slot], SaveData::numberedKey("%02ditem.png", raid % 12 + 1))) << raid;
        EXPECT_NE(std::find(all.begin(), all.end(), SaveData::numberedKey("05/%02d 12:00", raid)), all.end()) << raid;
    }
    // The stored 20000 is shown in units of 10,000, as 2万. The label appears once per box, and not
    // at all when there were no raids.
    EXPECT_EQ(std::count(all.begin(), all.end(), "-2万匹"), static_cast<long>(boxes.size()));
}

// The cases cover an empty history, one that leaves slots free, and one longer than the four
// slots, where raids 5 to 1 drop out.
INSTANTIATE_TEST_SUITE_P(Raids, RaidHistory,
                         ::testing::Values(HistoryCase{"None", 0, {}}, HistoryCase{"Two", 2, {2, 1}},
                                           HistoryCase{"Nine", 9, {9, 8, 7, 6}}),
                         [](const ::testing::TestParamInfo<HistoryCase>& info) { return std::string(info.param.name); });

// Newest first puts raid 3 in boxes[0], raid 2 in boxes[1] and raid 1, for which nothing is
// stored, in boxes[2].
TEST_F(RecordScreenTest, ARaidWithoutItemShowsTheClosedBoxAndOneThatFledTheHalfSizeCrow) {
    store()->setIntegerForKey("raid_count", 3);
    storeRaid(3, "05/03 10:00", 0, "0", 2);  // repelled by a defender while away
    // Raid 2 stored no item at all.
    store()->setStringForKey("raid_datetime_02", "05/02 10:00");
    store()->setIntegerForKey("beat_off_pattern_02", 1);
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    const std::vector<kumo::Node*> boxes = raidBoxes(screen);
    ASSERT_EQ(boxes.size(), 3u);
    // The picture in a box has the same tag whether it is the crow or the chest, so the image is
    // what tells them apart.
    kumo::Node* fled = boxes[0]->getChildByTag(2014);
    EXPECT_TRUE(shows(fled, "tousou.png"));
    EXPECT_FLOAT_EQ(fled->getScale(), 0.5f);
    EXPECT_TRUE(shows(boxes[0]->getChildByTag(RecordScene::kBadgeTag), "attack_batch.png"));
    kumo::Node* chest = boxes[1]->getChildByTag(2014);
    EXPECT_TRUE(shows(chest, "hako.png"));
    EXPECT_TRUE(shows(chest->getChildByTag(RecordScene::kLidTag), "hako_huta.png"));
    const std::vector<std::string> all = panelTexts(screen->getSharePanel());
    // The raid that was repelled shows this text in place of a lost count, which is why its stored
    // 0 is missing from the count below.
    EXPECT_EQ(std::count(all.begin(), all.end(), "武器使用"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "-0匹"), 2);  // raids 2 and 1
}

// Classes are counted once each if their own count is above zero: 5, 1 and 2 give 3 of 12, not 8.
// The door figure is the stored level itself, while items and stills count the flags that are set.
TEST_F(RecordScreenTest, TheCompletionCountsClassesLevelItemsAndStills) {
    store()->setIntegerForKey("class01_count", 5);
    store()->setIntegerForKey("class02_count", 1);
    store()->setIntegerForKey("class03_count", 2);
    store()->setBoolForKey("class04_item", true);
    store()->setBoolForKey("still_release01", true);
    store()->setBoolForKey("still_release06", true);
    store()->setIntegerForKey("fecundity_level", 4);
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(texts(screen->getCompletePanel(), RecordScene::kTitleTag),
              (std::vector<std::string>{"ねこ", "3", "/12", "ドア", "4", "/8", "アイテム", "1", "/12", "アルバム", "2", "/6"}));
}

TEST_F(RecordScreenTest, EachStatusHasItsOwnRowAndTheRaidRefreshesTouchOnlyTheirs) {
    // The fraction is there to show that it is cut off, not rounded up: 1234567.5 becomes
    // 1,234,567.
    store()->setStringForKey("total_count", "1234567.5");
    store()->setStringForKey("highest_count", "999");
    store()->setStringForKey("tap_fecundity_count", "1000");
    store()->setStringForKey("tap_count", "42");
    store()->setIntegerForKey("reincarnation", 3);
    store()->setIntegerForKey("raid_count", 5);
    store()->setStringForKey("raid_lost_total_count", "2500");
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    kumo::Node* status = screen->getStatusLayout();
    // Listed in row order. The sixth value has no key of its own: it follows from the
    // reincarnations, 3 of them giving 1.3.
    const std::vector<std::string> values = {"1,234,567 匹", "999匹", "1,000 匹", "42回", "3回", "1.3倍", "5回", "2,500 匹"};
    for (int row = 1; row <= 8; ++row) {
        // Value labels are tagged downwards from 9998 for row 1 to 9991 for row 8.
        EXPECT_EQ(text(status, 9999 - row), values[row - 1]) << row;
    }
    EXPECT_EQ(texts(status, RecordScene::kTitleTag).size(), 8u);
    // Row 1 sits 110 above its base in the bitmap font; each row 34 below the last.
    EXPECT_FLOAT_EQ(status->getChildByTag(9998)->getPositionY(), 403);
    // Tag 9993 is row 6, five rows below the first: 403 - 5 * 34 = 233.
    EXPECT_FLOAT_EQ(status->getChildByTag(9993)->getPositionY(), 233);

    // The new value is stored before the notification goes out, since the refresh reads it from
    // the store. Row 5, next to the raid rows, must keep its text.
    store()->setIntegerForKey("raid_count", 6);
    kumo::__NotificationCenter::getInstance()->postNotification("updateAttackStatus");
    store()->setStringForKey("raid_lost_total_count", "3000");
    kumo::__NotificationCenter::getInstance()->postNotification("updateLostStatus");
    EXPECT_EQ(text(status, 9994), "3回");
    EXPECT_EQ(text(status, 9992), "6回");
    EXPECT_EQ(text(status, 9991), "3,000 匹");
    store()->setStringForKey("highest_count", "5000");
    kumo::__NotificationCenter::getInstance()->postNotification("updateHighestStatus");
    EXPECT_EQ(text(status, 9997), "5,000 匹");
}

// The parameter is the value of ad_delete: true means the banner is gone, false that it is shown.
class RecordBanner : public RecordScreenTest, public ::testing::WithParamInterface<bool> {};

// Whether or not the banner takes its height from the page, the page's top shows the new-game
// and ranking buttons below the header, and its bottom the story buttons above the footer.
TEST_P(RecordBanner, ThePagesButtonsShowBetweenHeaderAndFooter) {
    store()->setBoolForKey("ad_delete", GetParam());
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    // The two pairs of buttons sit at opposite ends of the page, so each is checked after a jump
    // to its own end.
    screen->getScreenList()->jumpToTop();
    expectUncovered(screen, screen->getNewGameButton());
    expectUncovered(screen, screen->getRankingButton());
    screen->getScreenList()->jumpToDestination(kumo::Vec2(0, 0));
    expectUncovered(screen, screen->getPrologueButton());
    expectUncovered(screen, screen->getEndingButton());
}

INSTANTIATE_TEST_SUITE_P(Ads, RecordBanner, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Off" : "Shown"; });

// With no reincarnation stored the count falls back to 0, and the factor must still be 1.0, not 0.
TEST_F(RecordScreenTest, BeforeAnyReincarnationTheBonusIsOne) {
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text(screen->getStatusLayout(), 9993), "1.0倍");
}

// Without a reincarnation no score is sent on entry, and a tap on the ranking button opens a
// notice instead of the board.
TEST_F(RecordScreenTest, ANewPlayerSeesTheRankingNoticeAndAGreyEnding) {
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(journal().find("reportScore"), std::string::npos);
    EXPECT_FALSE(screen->getEndingButton()->isEnabled());
    EXPECT_EQ(screen->getEndingButton()->getColor().g, 166);
    // The new-game button is darkened too but stays enabled, so its colour alone doesn't tell
    // whether it takes taps.
    EXPECT_EQ(screen->getNewGameButton()->getColor().g, 100);
    EXPECT_TRUE(screen->getNewGameButton()->isEnabled());
    tapOn(screen->getRankingButton());
    kumo::Node* notice = screen->getChildByTag(Common::kDialogTag);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(panelTexts(child(notice, "imgDialog")), std::vector<std::string>{table({"dialog", "ranking"})});
    EXPECT_EQ(journal().find("presentRanking"), std::string::npos);
}

TEST_F(RecordScreenTest, AReincarnatedPlayerSendsScoresAndOpensTheBoard) {
    store()->setIntegerForKey("reincarnation", 1);
    store()->setIntegerForKey("class01_count", 1);
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    // Read before any tap, so the score report found in it was made by entering the screen.
    const std::string sent = journal();
    EXPECT_NE(sent.find(R"(reportScore ranking="reincarnation")"), std::string::npos);
    tapOn(screen->getRankingButton());
    EXPECT_NE(journal().find("presentRanking"), std::string::npos);
    EXPECT_EQ(screen->getChildByTag(Common::kDialogTag), nullptr);
}

TEST_F(RecordScreenTest, ThePrologueReplaysAndReturnsHere) {
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    screen->getScreenList()->jumpToDestination(kumo::Vec2(0, 0));  // the bottom of the page
    tapOn(screen->getPrologueButton());
    // The tap sets both tabs at once, before the fade: 4 is the tab to come back to once the story
    // is over.
    EXPECT_EQ(GameState::getInstance()->storyReturnTab, 4);
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabStory);
    frames(100);
    EXPECT_EQ(runningLayer<RecordScene>(), nullptr);
}

// The button is enabled here because show_ending is set. A replay must leave the flags of the
// current run as they were, so both are checked again after the return.
TEST_F(RecordScreenTest, TheEndingReplaysAndATapReturnsHereWithoutEndingTheRunAgain) {
    store()->setBoolForKey("show_ending", true);
    store()->setBoolForKey("reincarnation_possible", false);  // a new run after the ending
    RecordScene* screen = enterRecord();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->getEndingButton()->isEnabled());
    screen->getScreenList()->jumpToDestination(kumo::Vec2(0, 0));  // the bottom of the page
    tapOn(screen->getEndingButton());
    EXPECT_EQ(GameState::getInstance()->storyReturnTab, 4);
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabStory);
    frames(100);  // past the 1.5 s fade
    // The ending has to be the running layer before the tap, as that tap is what sends the player
    // back.
    ASSERT_NE(runningLayer<Ending>(), nullptr);
    tap(100, 100);
    frames(150);  // past the 2 s fade back
    EXPECT_NE(runningLayer<RecordScene>(), nullptr);
    EXPECT_FALSE(store()->getBoolForKey("reincarnation_possible", false));
    EXPECT_TRUE(store()->getBoolForKey("show_ending", false));
}

}  // namespace
