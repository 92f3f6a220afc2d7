/*
 * Drives the tutorial's panels on a layer built from studio layouts. The fixture hangs the square
 * and one class line in a scroll view, hands them to the layer and stores a run of 150 cats. The
 * tests open a step with createTutorialDialog, let its first second pass, tap, and then read back
 * the labels, the arrow and the saved counters. Steps 3 and 7 can also be reached by a tap inside
 * the panel of the step before, so the order of taps and waits matters.
 */
#include "game/DialogTestSupport.h"

#include "Classes/dialogs/DialogLabel.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"

#include "kumo/scene/sprites/Sprite.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/ui/ScrollView.h"

#include <limits>
#include <string>

namespace gametest {
namespace {

// Must match the tag the layer gives its arrow. With another value arrow() would find nothing, and
// the checks for a missing arrow would pass for the wrong reason.
constexpr int kArrowTag = 1500;

/// The home screen as far as the tutorial reaches into it: the field with the square and
/// the first class line, the disabled tabs, and a fresh run of 150 cats.
class Tutorial : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // code below would go on with a half-built layer.
        if (HasFatalFailure()) {
            return;
        }
        store()->setBoolForKey("tutorial_end", false);
        SaveData::writeDecimalInteger("current_count", 150);
        SaveData::writeDecimalInteger("total_count", 150);
        auto* field = kumo::ui::ScrollView::create();
        field->setContentSize(kumo::Size(kWidth, kHeight));
        field->setInnerContainerSize(kumo::Size(kWidth, 3306));
        kumo::ui::Widget* square = studio::GUIReader::getInstance()->widgetFromJsonFile("studio/MainSquare.json");
        ASSERT_NE(square, nullptr);
        // Anchored at its top left corner, the square touches the top of the 3306 high container
        // when its y is 3306. The class line below uses the same anchor and starts where the
        // square ends.
        square->setAnchorPoint(kumo::Vec2(0, 1));
        square->setPositionY(3306);
        field->addChild(square, 10);
        kumo::ui::Widget* line = studio::GUIReader::getInstance()->widgetFromJsonFile("studio/MainClassLine.json");
        ASSERT_NE(line, nullptr);
        line->setAnchorPoint(kumo::Vec2(0, 1));
        line->setPositionY(3306 - square->getContentSize().height);
        line->setName("imgClass01");
        field->addChild(line);
        Common::alignTopLeft(field);
        layer->addChild(field, 5, 1001);
        layer->square = square;
        layer->screenList = field;
        // These are the addresses of the layer's own button members, so the loop fills the layer's
        // fields while it creates the tabs. They start disabled, which makes their release at the
        // tutorial's end visible.
        tabs = {&layer->homeButton, &layer->classButton, &layer->shopButton, &layer->recordButton};
        for (kumo::ui::Button** tab : tabs) {
            *tab = kumo::ui::Button::create("box_off.png", "", "", kumo::ui::Widget::TextureResType::PLIST);
            (*tab)->setEnabled(false);
            layer->addChild(*tab);
        }
        tick();
    }

    /// Opens the panel of a step and waits until it takes taps.
    void openStep(int step) {
        layer->createTutorialDialog(step);
        // Just over the second during which a fresh panel ignores taps.
        wait(1.05f);
        // An ASSERT in a helper returns from the helper only; a test that calls openStep still
        // runs on after a failure here.
        ASSERT_TRUE(layer->tapListener) << "step " << step;
    }

    kumo::Node* panel() { return layer->dialogRoot ? layer->dialogRoot->getChildByName("imgDialog") : nullptr; }
    std::string text(const char* key) { return GameTables::text(layer->settings, {"tutorial", key}); }
    // Returns null while the square has no arrow. It finds a single match, so leftover arrows show
    // up only when the children are counted.
    kumo::Node* arrow() { return layer->square->getChildByTag(kArrowTag); }

    /// Where a node's top middle is in the square.
    kumo::Vec2 topOf(kumo::Node* node) {
        // The arrow is a child of the square while its target may sit in a class line outside it.
        // Going through world space brings both into the square's coordinates, where they can be
        // compared.
        const kumo::Size size = node->getContentSize();
        return layer->square->convertToNodeSpace(node->convertToWorldSpace(kumo::Vec2(size.width / 2, size.height)));
    }

    std::vector<kumo::ui::Button**> tabs;
};

TEST_F(Tutorial, WalkedStepByStepFromAFirstLaunch) {
    // Step 1 greets; its first second does not count.
    layer->createTutorialDialog(1);
    ASSERT_EQ(labelsOf(panel()).size(), 1u);
    EXPECT_EQ(labelsOf(panel())[0]->getString(), text("dialog_text1"));
    // Half a second is too early, so the tap leaves the panel open and no arrow appears. The 0.6
    // seconds further down bring the total to 1.1, past the limit.
    wait(0.5f);
    tap(320, 600);
    tick();
    EXPECT_EQ(dialogsOnLayer(), 1);
    EXPECT_EQ(arrow(), nullptr);
    wait(0.6f);
    tap(320, 600);
    wait(0.2f);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_FALSE(layer->tapListener);
    // The arrow points down at the first class's button, the next thing to tap.
    ASSERT_NE(arrow(), nullptr);
    kumo::Node* levelUp = layer->screenList->getInnerContainer()->getChildByName("imgClass01")->getChildByName("imgClass")->getChildByName("btnLvUp");
    const kumo::Vec2 buttonTop = topOf(levelUp);
    EXPECT_FLOAT_EQ(arrow()->getRotation(), 180.0f);
    EXPECT_FLOAT_EQ(arrow()->getPositionX(), buttonTop.x);
    // The arrow's y is its centre, so y less half the height is its lower edge. That edge has to
    // stay above the button's top, or the arrow would cover what it points at.
    EXPECT_GT(arrow()->getPositionY() - arrow()->getContentSize().height / 2, buttonTop.y);

    // The home screen releases class 1 and opens step 2; a tap turns it into step 3.
    layer->releasingClass = 1;
    openStep(2);
    ASSERT_NE(panel()->getChildByTag(2020), nullptr);
    ASSERT_NE(panel()->getChildByTag(2021), nullptr);
    // Kept to show that step 3 writes its text where the upper line of step 2 stood, while the
    // lower line goes away.
    const float upperY = panel()->getChildByTag(2020)->getPositionY();
    tap(320, 600);
    EXPECT_EQ(layer->tutorialStep, 3);
    auto* upper = dynamic_cast<kumo::Label*>(panel()->getChildByTag(2020));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->getString(), text("dialog_text3"));
    EXPECT_FLOAT_EQ(upper->getPositionY(), upperY);
    EXPECT_EQ(panel()->getChildByTag(2021), nullptr);
    // No wait is needed here: the second of deafness belongs to opening a panel, not to the change
    // of text within it.
    tap(320, 600);
    wait(0.2f);
    EXPECT_EQ(dialogsOnLayer(), 0);

    // The tenth door tap opens step 4 with the raid's box in the square.
    auto* box = kumo::Sprite::createWithSpriteFrameName("hako.png");
    // The box has to be in the square before step 4 closes, because the arrow is then placed over
    // it.
    ASSERT_NE(box, nullptr);
    box->setPosition(270, 120);
    layer->square->addChild(box, 670, 7001);
    openStep(4);
    tap(320, 600);
    wait(0.2f);
    EXPECT_EQ(dialogsOnLayer(), 0);
    // Set to 1 before step 2, this is back at 0 once step 4 has closed.
    EXPECT_EQ(layer->releasingClass, 0);
    ASSERT_NE(arrow(), nullptr);
    EXPECT_FLOAT_EQ(arrow()->getPositionX(), topOf(box).x);
    EXPECT_GT(arrow()->getPositionY() - arrow()->getContentSize().height / 2, topOf(box).y);
    // The earlier arrow over the class button carried the same tag in the same parent. A count of
    // one shows that it was removed and not just joined by a second.
    int arrows = 0;
    for (kumo::Node* child : layer->square->getChildren()) {
        arrows += child->getTag() == kArrowTag ? 1 : 0;
    }
    EXPECT_EQ(arrows, 1);

    // The first box tap opens step 5; the repelled box step 6.
    openStep(5);
    tap(320, 600);
    wait(0.2f);
    EXPECT_EQ(dialogsOnLayer(), 0);
    openStep(6);
    tap(320, 600);
    EXPECT_EQ(layer->tutorialStep, 7);
    const auto labels = labelsOf(panel());
    // Two children in total means that the lines of step 6 were replaced by those of step 7, not
    // covered by them.
    ASSERT_EQ(panel()->getChildrenCount(), 2);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(dynamic_cast<kumo::Label*>(panel()->getChildByTag(2020))->getString(), text("dialog_text7_00"));
    EXPECT_EQ(dynamic_cast<kumo::Label*>(panel()->getChildByTag(2021))->getString(), text("dialog_text7_01"));
    // The tabs stay locked while the last text is up; the tap that closes it releases them.
    for (kumo::ui::Button** tab : tabs) {
        EXPECT_FALSE((*tab)->isEnabled());
    }

    tap(320, 600);
    wait(0.2f);
    EXPECT_EQ(layer->tutorialStep, 0);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_TRUE(store()->getBoolForKey("tutorial_end", false));
    // The 150 cats from SetUp and the bonus of 100.
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), 250);
    EXPECT_EQ(SaveData::readDecimalInteger("total_count"), 250);
    for (kumo::ui::Button** tab : tabs) {
        EXPECT_TRUE((*tab)->isEnabled());
    }
    // The tutorial is over: further taps reach nothing of it.
    tap(320, 600);
    EXPECT_TRUE(store()->getBoolForKey("tutorial_end", false));
}

// The tutorial's end reaches the disk at once, with its bonus: a player who leaves right
// after it does not meet the tutorial again.
TEST_F(Tutorial, ItsEndIsOnDiskAtOnce) {
    // Puts the unfinished tutorial and the 150 cats on disk first. What the reopened store shows
    // beyond that was written by the tutorial's end, as the test itself does not flush again.
    store()->flush();
    openStep(7);
    tap(320, 600);
    ASSERT_EQ(layer->tutorialStep, 0);
    reopenStoreFromDisk();
    EXPECT_TRUE(store()->getBoolForKey("tutorial_end", false));
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), 250);
    EXPECT_EQ(SaveData::readDecimalInteger("total_count"), 250);
}

// The tutorial's 100 cats stop at the 64-bit limit instead of wrapping to its lowest value.
TEST_F(Tutorial, TheLastBonusHoldsACountAtTheLimit) {
    // With 20 left to the limit, a plain addition of 100 would overflow by 80. The total count
    // starts at 150 and still gets its full bonus.
    SaveData::writeDecimalInteger("current_count", std::numeric_limits<long long>::max() - 20);
    openStep(6);
    tap(320, 600);
    tap(320, 600);
    wait(0.2f);
    ASSERT_TRUE(store()->getBoolForKey("tutorial_end", false));
    EXPECT_EQ(store()->getStringForKey("current_count"), std::to_string(std::numeric_limits<long long>::max()));
    EXPECT_EQ(SaveData::readDecimalInteger("total_count"), 250);
}

// One expected label. The size is the wanted text size, above is the offset from the panel's
// centre, negative for below it, and tag 0 stands for a label without a tag.
struct PanelLine {
    const char* key;
    float size;
    bool title;
    float above;
    int tag;
};

struct PanelCase {
    int step;
    std::vector<PanelLine> lines;
};

// Tutorial already derives from the test base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class TutorialPanels : public Tutorial, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(TutorialPanels, ShowTheirTextsWhereTheyBelong) {
    layer->createTutorialDialog(GetParam().step);
    const float w = panel()->getContentSize().width;
    const float h = panel()->getContentSize().height;
    const auto labels = labelsOf(panel());
    // Fatal on purpose of the loop, which indexes both lists with the same i.
    ASSERT_EQ(labels.size(), GetParam().lines.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const PanelLine& line = GetParam().lines[i];
        kumo::Label* label = labels[i];
        EXPECT_EQ(label->getString(), text(line.key));
        // The text is scaled down from a base size of 70: size 28 gives a scale of 0.4.
        EXPECT_FLOAT_EQ(label->getScaleX(), line.size / 70.0f);
        const kumo::Color3B colour = line.title ? DialogLabel::kTitleColour : DialogLabel::kBodyColour;
        EXPECT_EQ(label->getColor().r, colour.r);
        EXPECT_EQ(label->getColor().g, colour.g);
        EXPECT_FLOAT_EQ(label->getPositionX(), w / 2);
        EXPECT_FLOAT_EQ(label->getPositionY(), h / 2 + line.above);
        // A node without a tag of its own reports -1.
        EXPECT_EQ(label->getTag(), line.tag == 0 ? -1 : line.tag);
        EXPECT_FLOAT_EQ(label->getLineHeight(), 91.0f);
        EXPECT_NEAR(label->getWidth(), w - 125, 1.0f);
        EXPECT_LE(label->getBoundingBox().size.width, w - 125 + 1.0f);
    }
    // Whatever it shows, the panel takes taps after a second.
    wait(0.9f);
    EXPECT_FALSE(layer->tapListener);
    wait(0.2f);
    EXPECT_TRUE(layer->tapListener);
}

// Opened directly, step 3 has one centred label without a tag, unlike the one reached from step 2,
// which keeps its place 50 above the centre. Step 7 likewise shows no text unless step 6 leads
// into it. The step numbers form the test names and so must not repeat.
INSTANTIATE_TEST_SUITE_P(
    Steps, TutorialPanels,
    ::testing::Values(PanelCase{1, {{"dialog_text1", 28, false, 0, 0}}}, PanelCase{3, {{"dialog_text3", 28, false, 0, 0}}},
                      PanelCase{4, {{"dialog_text4", 28, false, 0, 0}}}, PanelCase{5, {{"dialog_text5", 28, false, 0, 0}}},
                      PanelCase{2, {{"dialog_text2_00", 28, false, 50, 2020}, {"dialog_text2_01", 23, false, -130, 2021}}},
                      PanelCase{6, {{"dialog_text6_00", 33, true, 150, 2020}, {"dialog_text6_01", 28, false, 0, 2021}}},
                      PanelCase{10,
                                {{"dialog_text10_00", 33, true, 200, 2020},
                                 {"dialog_text10_01", 28, false, 130, 2021},
                                 {"dialog_text10_02", 23, false, -150, 2022}}},
                      PanelCase{7, {}}, PanelCase{8, {}}, PanelCase{9, {}}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return "Step" + std::to_string(info.param.step); });

TEST_F(Tutorial, MessageOverAPanelClosesFirstAndThePanelGoesOn) {
    openStep(1);
    layer->createNormalDialog("おしらせ", "");
    wait(0.6f);
    tap(320, 600);
    EXPECT_FALSE(layer->tapDialogRoot);
    EXPECT_EQ(layer->tutorialStep, 1);
    EXPECT_EQ(dialogsOnLayer(), 1);  // the panel
    EXPECT_EQ(arrow(), nullptr);
    // The panel had already served its second before the message came, so it takes this tap at
    // once.
    tap(320, 600);
    wait(0.2f);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_NE(arrow(), nullptr);
}

TEST_F(Tutorial, MessageBetweenStepsClosesAndLeavesTheStepAlone) {
    openStep(1);
    tap(320, 600);
    wait(0.2f);
    // Before the release the player opened a class that needs another first.
    layer->createNormalDialog("まだ", "");
    wait(0.6f);
    tap(320, 600);
    EXPECT_EQ(dialogsOnLayer(), 0);
    EXPECT_FALSE(layer->tapListener);
    // The step number outlives its closed panel, and the message's tap must not move it on.
    EXPECT_EQ(layer->tutorialStep, 1);
    int arrows = 0;
    for (kumo::Node* child : layer->square->getChildren()) {
        arrows += child->getTag() == kArrowTag ? 1 : 0;
    }
    EXPECT_EQ(arrows, 1);
}

TEST_F(Tutorial, ArrowPulsesWithItsFirstMovement) {
    studio::Armature* arrow = layer->getArrowAnimation(90);
    ASSERT_NE(arrow, nullptr);
    EXPECT_FLOAT_EQ(arrow->getRotation(), 90.0f);
    // The centred anchor is what the edge checks on the arrow's height rely on.
    EXPECT_FLOAT_EQ(arrow->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(arrow->getParent(), nullptr);
}

}  // namespace
}  // namespace gametest
