/*
 * Builds the record screen and keeps its figures current. init lays four panels loaded from studio
 * layouts on one scrolling page and fills them from the saved state and the game tables, so a
 * panel that fails to load leaves its widgets null and its part unfilled. The constructor
 * subscribes to four notifications, and each handler rewrites one status value, found by the tag
 * that createStatusList gave it. Taps are wired only once the entering transition has finished.
 * Replaying a story sets the return tab in GameState and then replaces this scene.
 */
#include "Classes/screens/record/RecordScene.h"

#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/SceneFactory.h"
#include "Classes/screens/ScreenParts.h"
#include "Classes/screens/story/Ending.h"
#include "Classes/screens/story/Prologue.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/nodes/TransitionFade.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"

#include <cstdlib>

namespace {

// Height of the page before the banner's share is taken off; init hangs every panel from the
// reduced value.
constexpr float kPageHeight = 1411;
constexpr int kTapSound = 21;
constexpr int kCloseSound = 22;
constexpr float kStoryFade = 1.5f;
// Stored in GameState::storyReturnTab by replayStory; it is the number of the record tab.
constexpr int kStoryReturnRecord = 4;
// The raid was repelled by a defender while the game was away.
constexpr int kRepelledAway = 2;
// Tint for a button that still answers taps; kGrey below marks one that is disabled.
const kumo::Color3B kDimmed(100, 100, 100);
const kumo::Color3B kGrey(166, 166, 166);

// Lets the free functions here reach the saved values, since they have no scene and so no
// userDefault member.
kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

// Counts the saved flags that are true for numbers 1 to kClassCount. The pattern needs exactly one
// integer slot: "class%02d_item" with 3 reads "class03_item". A key never written counts as false.
int countTrue(const char* pattern) {
    int count = 0;
    for (int n = 1; n <= SaveData::kClassCount; ++n) {
        count += store()->getBoolForKey(SaveData::numberedKey(pattern, n).c_str(), false) ? 1 : 0;
    }
    return count;
}

}  // namespace

kumo::Scene* RecordScene::createScene() { return SceneFactory::createScene<RecordScene>(); }

RecordScene* RecordScene::create() { return SceneFactory::createLayer<RecordScene>(); }

RecordScene::RecordScene() {
    using Handler = void (RecordScene::*)(kumo::Ref*);
    // The names must match the posted ones exactly, as a misspelt one simply never fires. The
    // array type lets four RecordScene methods share one loop.
    const std::pair<const char*, Handler> observers[] = {{"updateStatus", &RecordScene::updateStatus},
                                                         {"updateHighestStatus", &RecordScene::updateHighestStatus},
                                                         {"updateLostStatus", &RecordScene::updateLostStatus},
                                                         {"updateAttackStatus", &RecordScene::updateAttackStatus}};
    for (const auto& [name, handler] : observers) {
        // The cast turns a RecordScene method pointer into one of a base class, which is valid
        // only because the target, this, really is a RecordScene. The null last argument names no
        // particular sender object.
        kumo::__NotificationCenter::getInstance()->addObserver(this, static_cast<kumo::SEL_CallFuncO>(handler), name,
                                                               nullptr);
    }
    // Runs while the object is being constructed, before init, so no panel or button exists yet at
    // this point.
    if (rankingsOpen()) {
        sendRankingScores();
    }
}

bool RecordScene::rankingsOpen() {
    // Twelve released classes are enough, and so is a single reincarnation whatever the class
    // count. The saved reincarnation number is read only when the class test fails.
    return countReleasedClasses() > 11 || userDefault->getIntegerForKey("reincarnation", 0) >= 1;
}

bool RecordScene::init() {
    if (!Layer::init()) {
        return false;
    }
    createTabBar(kTabRecord);
    const float width = kumo::Director::getInstance()->getWinSize().width;
    // The panels below are placed by their distance from top: 100, 500, 720 and 1020. If the
    // banner took 100, top would be 1311 and the panels would sit at 1211, 811, 591 and 291.
    kumo::ui::ScrollView* page = createPage();
    // The container loses the banner's height at its top; the panels hang from that top so
    // that the first one keeps clear of the header whether or not the banner shows.
    const float top = kPageHeight - bannerAllowance();
    page->addChild(ScreenParts::frame("back_img.jpg", {0, 1}, {0, top - 25}), 5);

    sharePanel = ScreenParts::loadPanel(page, "studio/RecordShare.json", top - 100);
    if (sharePanel != nullptr) {
        // The cast gives null when the child is absent or is not a button, so later uses of these
        // pointers have to allow for null.
        newGameButton = dynamic_cast<kumo::ui::Button*>(sharePanel->getChildByName("btnNewGame"));
        rankingButton = dynamic_cast<kumo::ui::Button*>(sharePanel->getChildByName("btnRanking"));
        createRaidHistory();
    }
    completePanel = ScreenParts::loadPanel(page, "studio/RecordComplete.json", top - 500);
    if (completePanel != nullptr) {
        createCompleteList();
    }
    statusPanel = ScreenParts::loadPanel(page, "studio/RecordStatus.json", top - 720);
    if (statusPanel != nullptr) {
        // The status texts go into this inner layout, not the panel itself; createStatusList
        // returns at once if it is null.
        statusLayout = dynamic_cast<kumo::ui::Widget*>(statusPanel->getChildByName("layoutStatus"));
        createStatusList();
    }
    memoryPanel = ScreenParts::loadPanel(page, "studio/RecordMemory.json", top - 1020);
    if (memoryPanel != nullptr) {
        prologueButton = dynamic_cast<kumo::ui::Button*>(memoryPanel->getChildByName("btnPrologue"));
        endingButton = dynamic_cast<kumo::ui::Button*>(memoryPanel->getChildByName("btnEnding"));
    }
    // The scrollable height equals top, so the content ends exactly where the panels start to
    // hang.
    page->setInnerContainerSize(kumo::Size(width, top));

    // Only the colour is decided here. The tap handler reads the same flag again, so its answer
    // follows the state at the moment of the tap.
    if (newGameButton != nullptr && !userDefault->getBoolForKey("reincarnation_possible", false)) {
        newGameButton->setColor(kDimmed);  // still enabled: it explains what a new game needs
    }
    if (rankingsOpen()) {
        sendReincarnationRanking();
    }
    return true;
}

// Shows the latest raids, newest on the left. Raids are numbered from 1 in the save, so slot 0
// shows raid number raid_count and each further slot goes one back.
void RecordScene::createRaidHistory() {
    const int raids = userDefault->getIntegerForKey("raid_count", 0);
    kumo::log("raidCount:%d", raids);
    const std::string unit = GameTables::text(settings, {"common", "unit"});
    // The second condition stops at raid 1: with 2 raids, slots 0 and 1 show raids 2 and 1 and the
    // rest are not filled; with 10 they show 10, 9, 8 and 7.
    for (int slot = 0; slot < kRaidSlots && raids - slot >= 1; ++slot) {
        const int raid = raids - slot;
        const std::string date = userDefault->getStringForKey(SaveData::numberedKey("raid_datetime_%02d", raid).c_str(), "00/00 00:00");
        // The default -1 differs from a stored 0, and the two choose different pictures below.
        const int item = userDefault->getIntegerForKey(SaveData::numberedKey("raid_class_item_%02d", raid).c_str(), -1);
        const std::string lost = userDefault->getStringForKey(SaveData::numberedKey("raid_lost_count_%02d", raid).c_str(), "0");
        const int pattern = userDefault->getIntegerForKey(SaveData::numberedKey("beat_off_pattern_%02d", raid).c_str(), 0);
        // Slots are 130 apart, giving 126, 256, 386 and 516; the box and both texts share this x.
        const float x = static_cast<float>(126 + 130 * slot);

        kumo::ui::Button* box = ScreenParts::addBox(sharePanel, SaveData::numberedKey("imgRaid%02d", slot + 1), {x, -15});
        if (box != nullptr) {
            // Empties the box first, so that the icon and badge do not lie over earlier children.
            box->removeAllChildrenWithCleanup(true);
            ScreenParts::setBoxImage(box, "box_on.png");
            box->setEnabled(false);
            // Three cases: -1 draws the chest with its lid, 0 draws tousou.png at half size, and
            // any other value is the number in the picture's name, so 5 gives "05item.png".
            if (item == -1) {
                if (kumo::Sprite* chest = ScreenParts::setIcon(box, "hako.png", false)) {
                    // The lid is a child of the chest, not of the box, so it follows the chest's
                    // position and scale.
                    chest->addChild(ScreenParts::frame("hako_huta.png", {0, 0}, {0, 0}), 2, kLidTag);
                }
            } else if (item == 0) {
                if (kumo::Sprite* fled = ScreenParts::setIcon(box, "tousou.png", false)) {
                    fled->setScale(0.5f);
                }
            } else {
                ScreenParts::setIcon(box, SaveData::numberedKey("%02ditem.png", item), false);
            }
            if (pattern == kRepelledAway) {
                // The defender's badge sits on the box's top right corner.
                const kumo::Size size = box->getContentSize();
                if (kumo::Sprite* badge = ScreenParts::frame("attack_batch.png", {0.5f, 0.5f}, {size.width - 12, size.height - 12})) {
                    box->addChild(badge, 3, kBadgeTag);
                }
            }
        }
        // A raid repelled by a defender shows a fixed text in place of a loss. Otherwise the saved
        // decimal string is parsed, and text that does not start with a number counts as 0.
        const std::string result = pattern == kRepelledAway
                                       ? "武器使用"
                                       : "-" + formatMyriad(std::strtoll(lost.c_str(), nullptr, 10), unit);
        // Both texts hang on the panel rather than the box, so they appear even when the box could
        // not be made.
        ScreenParts::addText(sharePanel, result, {pattern == kRepelledAway ? 24.0f : 18.0f, 0, {0.5f, 1}, {x, -170}});
        ScreenParts::addText(sharePanel, date, {18, 0, {0.5f, 1}, {x, -145}});
    }
}

void RecordScene::createCompleteList() {
    // A class counts as released once its saved count is above zero; the number owned does not
    // matter here.
    int released = 0;
    for (int n = 1; n <= SaveData::kClassCount; ++n) {
        released += userDefault->getIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 0) > 0 ? 1 : 0;
    }
    const int items = countTrue("class%02d_item");
    const int stills = countTrue("still_release%02d");
    const int level = userDefault->getIntegerForKey("fecundity_level", 1);
    const float w = completePanel->getContentSize().width;
    struct Column {
        const char* key;
        int value;
        float titleX, valueX, limitX;
    };
    // Each key names both the title under "complete" and the maximum under "limit" in the tables.
    // With a panel 600 wide, the door column has its title centred at 215, its value ending at 225
    // and its limit starting at 228.
    const Column columns[] = {{"list", released, 110, 127, 127},
                              {"door", level, w * 0.5f - 85, w * 0.5f - 75, w * 0.5f - 72},
                              {"item", items, w * 0.5f + 65, w * 0.5f + 75, w * 0.5f + 73},
                              {"still", stills, w - 120, w - 111, w - 110}};
    for (const Column& column : columns) {
        ScreenParts::addText(completePanel, GameTables::text(settings, {"record", "complete", column.key}),
                             {25, 0, {0.5f, 0.5f}, {column.titleX, -40}}, 2, kTitleTag);
        // Anchored at its right edge, so a longer number grows to the left and does not run into
        // the limit text beside it.
        ScreenParts::addText(completePanel, std::to_string(column.value),
                             {75, 0, {1, 1}, {column.valueX, -60}, kumo::Color3B::BLACK, ScreenParts::Text::Right}, 2,
                             kTitleTag);
        ScreenParts::addText(completePanel, "/" + GameTables::text(settings, {"record", "limit", column.key}),
                             {30, 0, {0, 0}, {column.limitX, -140}, kumo::Color3B::BLACK, ScreenParts::Text::Left}, 2,
                             kTitleTag);
    }
}

// Reads the save afresh on every call and serves both the first build and the observers, so a
// refreshed row keeps the same format. A row outside 1 to 8 gives an empty string.
std::string RecordScene::statusValue(int row) {
    const std::string unit = GameTables::text(settings, {"common", "unit"});
    const int reincarnation = userDefault->getIntegerForKey("reincarnation", 0);
    switch (row) {
        case 1: return formatNumber(SaveData::readDecimalInteger("total_count"), unit);
        case 2: return formatNumber(SaveData::readDecimalInteger("highest_count"), unit);
        case 3: return formatNumber(SaveData::readDecimalInteger("tap_fecundity_count"), unit);
        case 4: return formatNumber(SaveData::readDecimalInteger("tap_count"), "回");
        case 5: return formatNumber(reincarnation, "回");
        // Each reincarnation adds a tenth to the multiplier: 0 gives 1.0 and 3 gives about 1.3.
        case 6: return formatDecimal(1.0 + reincarnation * static_cast<double>(0.1f), "倍");
        case kRaidCountRow: return formatNumber(userDefault->getIntegerForKey("raid_count", 0), "回");
        case kRaidLostRow: return formatNumber(SaveData::readDecimalInteger("raid_lost_total_count"), unit);
        default: return "";
    }
}

void RecordScene::createStatusList() {
    if (statusLayout == nullptr) {
        return;
    }
    const float width = statusLayout->getContentSize().width;
    const float raise = GameState::getInstance()->useBitmapFont == 1 ? 110.0f : 0.0f;
    for (int row = 1; row <= kStatusRows; ++row) {
        // Rows go down in steps of 34: row 1 is at 293 and row 8 at 55, or 403 and 165 when the
        // bitmap font raises them by 110.
        const float y = 293.0f - 34.0f * static_cast<float>(row - 1) + raise;
        ScreenParts::addText(statusLayout, GameTables::text(settings, {"record", "status", std::to_string(row)}),
                             {20, 0, {0, 0}, {55, y}, kumo::Color3B::BLACK, ScreenParts::Text::Left, 60}, 2, kTitleTag);
        // The title tag is shared by all rows, but the value tag is unique: row 1 gets 9998 and
        // row 8 gets 9991. The observers find their label by it.
        ScreenParts::addText(statusLayout, statusValue(row),
                             {20, 0, {1, 0}, {width - 55, y}, kumo::Color3B::BLACK, ScreenParts::Text::Right, 60}, 2,
                             kFirstValueTag - row);
    }
}

// The row number appears twice, once in the tag and once in the value; both must change together
// or one figure lands in another row.
void RecordScene::updateStatus(kumo::Ref* /*sender*/) { ScreenParts::setText(statusLayout, kFirstValueTag - 1, statusValue(1)); }

void RecordScene::updateHighestStatus(kumo::Ref* /*sender*/) {
    ScreenParts::setText(statusLayout, kFirstValueTag - 2, statusValue(2));
}

void RecordScene::updateAttackStatus(kumo::Ref* /*sender*/) {
    // Row 7, tag 9992. The constant serves both the tag and the value lookup, so moving the row
    // also needs its case in statusValue to agree.
    ScreenParts::setText(statusLayout, kFirstValueTag - kRaidCountRow, statusValue(kRaidCountRow));
}

void RecordScene::updateLostStatus(kumo::Ref* /*sender*/) {
    ScreenParts::setText(statusLayout, kFirstValueTag - kRaidLostRow, statusValue(kRaidLostRow));
}

// Wires the buttons here and not in init, so a tap during the transition into the screen runs none
// of these actions.
void RecordScene::onEnterTransitionDidFinish() {
    Common::onEnterTransitionDidFinish();
    ScreenParts::onTap(newGameButton, [this] {
        // Three outcomes: the flag opens the reincarnation dialog, otherwise owning the last class
        // opens the last-release dialog, and with neither the tap does nothing and stays silent.
        if (userDefault->getBoolForKey("reincarnation_possible", false)) {
            Sound::playSe(kTapSound);
            createReincarnationDialog();
        } else if (getClassCount(SaveData::kClassCount) > 0) {
            Sound::playSe(kCloseSound);
            createLastReleaseDialog();
        }
    });
    ScreenParts::onTap(rankingButton, [this] {
        Sound::playSe(kTapSound);
        // Checked at the tap, so rankings that opened while the screen was up work at once.
        if (!rankingsOpen()) {
            createNormalDialog(GameTables::text(settings, {"dialog", "ranking"}), "");
            return;
        }
        // Scores are sent before the ranking is presented, so the request for the newest figures
        // goes out first.
        sendClassRankingScores();
        sendReincarnationRanking();
        presentRanking();
    });
    ScreenParts::onTap(prologueButton, [this] {
        Sound::playSe(kTapSound);
        // Passes the factory function, not a finished scene, because replayStory must change
        // GameState before the story is built.
        replayStory(&Prologue::createScene);
    });
    if (endingButton == nullptr) {
        return;
    }
    // Until the ending has been unlocked in the save, its button is grey, disabled and has no
    // handler. This block comes last, so the early returns skip nothing else.
    if (!userDefault->getBoolForKey("show_ending", false)) {
        endingButton->setEnabled(false);
        endingButton->setColor(kGrey);
        return;
    }
    ScreenParts::onTap(endingButton, [this] {
        Sound::playSe(kTapSound);
        replayStory(&Ending::createScene);
    });
}

void RecordScene::replayStory(kumo::Scene* (*createStory)()) {
    GameState* state = GameState::getInstance();
    state->storyReturnTab = kStoryReturnRecord;
    state->currentTab = kTabStory;  // before the story is built: a story scene has no header
    kumo::Scene* story = createStory();
    if (story == nullptr) {
        return;
    }
    if (kumo::Scene* fade = kumo::TransitionFade::create(kStoryFade, story, kumo::Color3B::BLACK)) {
        // Replacing does not keep this scene on the director's stack, so the way back depends on
        // storyReturnTab and not on a pop.
        kumo::Director::getInstance()->replaceScene(fade);
    }
}
