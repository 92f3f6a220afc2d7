// What a player must be able to see, read off the screens' nodes: each tab's word and
// picture inside its button, the picture whole; every raid box the game can place lies on
// the screen with its gauge below the header; the record's four big fractions stand apart
// inside their card; the tutorial's arrow over the door stays hidden behind the panels it
// comes with.
#include "game/HomeTestSupport.h"
#include "game/PlacementTestSupport.h"
#include "game/ScreensTestSupport.h"

#include "Classes/rules/GameRandom.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/shop/ShopScene.h"
#include "kumo/platform/Image.h"
#include "kumo/scene/sprites/SpriteFrame.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/ui/ImageView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using gametest::ScreenBox;
using gametest::screenBox;

// A tab's panel: its outline, and the shade under it, take the outer 12 units.
constexpr float kTabEdge = 12;

struct TabCase {
    int tab;
    const char* picture;
    const char* word;
    const char* frame;
};

const TabCase kTabs[] = {{Common::kTabHome, "imgHome", "txtHome", "tab_icon_home.png"},
                         {Common::kTabClass, "imgChara", "txtChara", "tab_icon_class.png"},
                         {Common::kTabShop, "imgShop", "txtShop", "tab_icon_shop.png"},
                         {Common::kTabRecord, "imgRecord", "txtRecord", "tab_icon_record.png"}};

// The sheet of the footer's pictures.
constexpr const char* kTabSheet = "studio/common/head_foot.png";

/// Whether the frame's picture is whole: nothing of it drawn on the frame's outer rows and
/// columns, as a picture cut off at its frame's edge would be. Read from the sheet's image.
::testing::AssertionResult wholeInItsFrame(const char* name, const char* sheetFile) {
    kumo::SpriteFrame* frame = kumo::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) {
        return ::testing::AssertionFailure() << "no frame " << name;
    }
    kumo::Image sheet;
    if (!sheet.initWithImageFile(sheetFile) || sheet.getDataLen() != sheet.getWidth() * sheet.getHeight() * 4) {
        return ::testing::AssertionFailure() << "cannot read the RGBA pixels of " << sheetFile;
    }
    const kumo::Rect rect = frame->getRectInPixels();
    const int left = static_cast<int>(rect.origin.x);
    const int top = static_cast<int>(rect.origin.y);
    const int right = left + static_cast<int>(rect.size.width) - 1;
    const int bottom = top + static_cast<int>(rect.size.height) - 1;
    int drawn = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            if (x != left && x != right && y != top && y != bottom) {
                continue;
            }
            drawn += sheet.getData()[(static_cast<std::size_t>(y) * sheet.getWidth() + x) * 4 + 3] > 8 ? 1 : 0;
        }
    }
    if (drawn > 0) {
        return ::testing::AssertionFailure() << name << " is cut at its edge: " << drawn << " pixels drawn there";
    }
    return ::testing::AssertionSuccess();
}

class InSight : public gametest::ScreensTest {};

// On every tab screen each tab's word and picture lie inside the tab's panel, clear of its
// outline and of each other, and the picture is whole.
TEST_F(InSight, EachTabsWordAndPictureLieInsideItsButton) {
    for (int tab = Common::kTabHome; tab <= Common::kTabRecord; ++tab) {
        Common* screen = nullptr;
        switch (tab) {
            case Common::kTabHome: screen = enter<MainScene>(tab); break;
            case Common::kTabClass: screen = enter<ClassScene>(tab); break;
            case Common::kTabShop: screen = enter<ShopScene>(tab); break;
            default: screen = enter<RecordScene>(tab); break;
        }
        ASSERT_NE(screen, nullptr) << tab;
        for (const TabCase& c : kTabs) {
            kumo::ui::Button* button = screen->getTabButton(c.tab);
            ASSERT_NE(button, nullptr) << c.tab;
            const ScreenBox panel = screenBox(button).inset(kTabEdge);
            kumo::Node* word = button->getChildByName(c.word);
            ASSERT_NE(word, nullptr) << c.word;
            const ScreenBox wordBox = gametest::drawnBox(gametest::labelOf(word));
            EXPECT_FALSE(wordBox.empty()) << c.word;
            EXPECT_TRUE(wordBox.inside(panel)) << "screen " << tab << ": " << c.word << " draws at " << wordBox
                                               << ", its tab's panel is " << panel;
            kumo::Node* picture = button->getChildByName(c.picture);
            ASSERT_NE(picture, nullptr) << c.picture;
            const ScreenBox pictureBox = screenBox(picture);
            EXPECT_TRUE(pictureBox.inside(panel)) << "screen " << tab << ": " << c.picture << " at " << pictureBox
                                                  << ", its tab's panel is " << panel;
            EXPECT_FALSE(wordBox.overlaps(pictureBox)) << c.word << " " << wordBox << " on " << c.picture << " "
                                                       << pictureBox;
            auto* image = dynamic_cast<kumo::ui::ImageView*>(picture);
            ASSERT_NE(image, nullptr) << c.picture;
            EXPECT_TRUE(shows(image->getVirtualRenderer(), c.frame)) << c.picture << " shows " << c.frame;
        }
    }
    for (const TabCase& c : kTabs) {
        EXPECT_TRUE(wholeInItsFrame(c.frame, kTabSheet));
    }
}

// The record's completion card with the widest figures a game can reach: each fraction
// (the big count and its small "/limit") keeps clear of the next one and of the card's edge.
TEST_F(InSight, TheRecordsFourFractionsStandApartInsideTheirCard) {
    for (int n = 1; n <= SaveData::kClassCount; ++n) {
        store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 1);
        store()->setBoolForKey(SaveData::numberedKey("class%02d_item", n).c_str(), true);
    }
    for (int n = 1; n <= 6; ++n) {
        store()->setBoolForKey(SaveData::numberedKey("still_release%02d", n).c_str(), true);
    }
    store()->setIntegerForKey("fecundity_level", 8);
    RecordScene* record = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(record, nullptr);
    kumo::Node* panel = record->getCompletePanel();
    ASSERT_NE(panel, nullptr);
    // Each column adds its title, its count and its limit, in that order.
    std::vector<kumo::Label*> labels;
    for (kumo::Node* child : panel->getChildren()) {
        if (child->getTag() == RecordScene::kTitleTag) {
            labels.push_back(gametest::labelOf(child));
        }
    }
    ASSERT_EQ(labels.size(), 12u);
    std::vector<ScreenBox> fractions;
    std::vector<std::string> texts;
    for (std::size_t column = 0; column < 4; ++column) {
        ScreenBox fraction = gametest::drawnBox(labels[column * 3 + 1]);
        fraction.add(gametest::drawnBox(labels[column * 3 + 2]));
        fractions.push_back(fraction);
        texts.push_back(labels[column * 3 + 1]->getString() + labels[column * 3 + 2]->getString());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"12/12", "8/8", "12/12", "6/6"}));
    // Clear of the card's outline and shade (10 units) by as much again: a figure against
    // the outline reads as touching it.
    const ScreenBox card = screenBox(gametest::ScreensTest::child(panel, "imgBack")).inset(15);
    // More than a space of the big figures apart, so that each reads as a figure of its own.
    constexpr float kApart = 24;
    for (std::size_t i = 0; i < fractions.size(); ++i) {
        EXPECT_TRUE(fractions[i].inside(card)) << texts[i] << " at " << fractions[i] << ", the card within " << card;
        if (i + 1 < fractions.size()) {
            EXPECT_GE(fractions[i + 1].left - fractions[i].right, kApart)
                << texts[i] << " at " << fractions[i] << " runs into " << texts[i + 1] << " at " << fractions[i + 1];
        }
    }
}

std::string bannerName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Banner" : "NoBanner"; }

class RaidBoxInSight : public gametest::HomeTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("studio/stage/stage.plist");
        gametest::setBanner(store(), GetParam());
        finishTutorial();
        store()->setBoolForKey("enemy_delete", true);  // the test starts the raids itself
        setClassCount(1, 2);
    }
    void TearDown() override {
        GameRandom::setSource({});
        HomeTest::TearDown();
    }
};

// Every place the game can draw for a box, its extremes included: the box and its gauge
// lie whole on the screen between the header and the footer, with the page at its top.
TEST_P(RaidBoxInSight, EveryBoxLiesOnTheScreenWithItsGaugeBelowTheHeader) {
    gametest::TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    home->getScreenList()->jumpToTop();
    const ScreenBox free = gametest::uncoveredBox(home);
    // The draws: every number a range as wide as the widest the box may be given (580
    // across, 280 up) can yield, for both coordinates, and the largest numbers there are.
    std::vector<std::uint32_t> draws;
    for (std::uint32_t i = 0; i < 580; ++i) {
        draws.push_back(i);
        draws.push_back(i % 280);
    }
    draws.push_back(0xFFFFFFFFu);
    draws.push_back(0xFFFFFFFFu);
    std::size_t next = 0;
    GameRandom::setSource([&] { return draws[next++ % draws.size()]; });
    int boxes = 0;
    while (next < draws.size()) {
        const std::size_t before = next;
        home->addItem(0);
        ASSERT_GT(next, before) << "the box's place is drawn";
        kumo::Node* shown = box(home);
        ASSERT_NE(shown, nullptr);
        kumo::Node* gauge = shown->getChildByTag(MainScene::kGaugeFrameTag);
        ASSERT_NE(gauge, nullptr);
        ++boxes;
        const ScreenBox boxOnScreen = screenBox(shown);
        const ScreenBox gaugeOnScreen = screenBox(gauge);
        EXPECT_TRUE(boxOnScreen.inside(free))
            << "box at " << shown->getPosition().x << "," << shown->getPosition().y << " shows at " << boxOnScreen;
        EXPECT_TRUE(gaugeOnScreen.inside(free)) << "box at " << shown->getPosition().x << "," << shown->getPosition().y
                                                << ": its gauge at " << gaugeOnScreen << ", the free strip " << free;
        if (HasFailure()) {
            break;  // one place is enough to show it
        }
    }
    EXPECT_GE(boxes, 580);
}

INSTANTIATE_TEST_SUITE_P(Ads, RaidBoxInSight, ::testing::Bool(), bannerName);

class TutorialArrowInSight : public gametest::HomeTest {};

/// The arrow's drawn box on the screen, as the armature's current frame has it.
ScreenBox arrowBox(kumo::Node* square, kumo::Node* arrow) {
    const kumo::Rect r = arrow->getBoundingBox();  // in the square
    return gametest::screenBoxOf(square, r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// From the first class's release the arrow waits over the door for the door's step, while
// the panels of steps 2 and 3 show: through its pulse it stays behind the panel, inside its
// outline, rather than poking out over the panel's top edge.
TEST_F(TutorialArrowInSight, TheArrowOverTheDoorStaysBehindThePanelsOfStepsTwoAndThree) {
    gametest::TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    home->releasingClass = 1;
    home->releaseAnimation();
    pass(1.7);
    frames(10);
    ASSERT_EQ(home->tutorialStep, 2);
    kumo::Node* square = home->getSquare();
    ASSERT_NE(square->getChildByTag(MainScene::kArrowTag), nullptr);
    for (int step : {2, 3}) {
        if (step == 3) {
            pass(1.0);  // the panel takes taps after its first second
            tap(320, 600);
            frames(2);
            ASSERT_EQ(home->tutorialStep, 3);
        }
        kumo::Node* panel = home->dialogRoot ? home->dialogRoot->getChildByName("imgDialog") : nullptr;
        ASSERT_NE(panel, nullptr) << step;
        // Inside the panel's outline (5 units).
        const ScreenBox hidden = screenBox(panel).inset(5);
        for (int frame = 0; frame < 45; ++frame) {  // a whole pulse and more
            frames(1);
            kumo::Node* arrow = square->getChildByTag(MainScene::kArrowTag);
            ASSERT_NE(arrow, nullptr);
            const ScreenBox shown = arrowBox(square, arrow);
            ASSERT_FALSE(shown.empty());
            ASSERT_TRUE(shown.inside(hidden)) << "step " << step << ", frame " << frame << ": the arrow at " << shown
                                              << " pokes out of the panel within " << hidden;
        }
    }
}

}  // namespace
