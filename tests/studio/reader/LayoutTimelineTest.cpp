// The timelines of loaded layouts act on the widgets they name by action tag.

#include "kumo/studio/timeline/ActionManagerEx.h"
#include "kumo/studio/timeline/ActionObject.h"
#include "kumo/ui/Layout.h"
#include "studio/reader/LayoutTestSupport.h"

#include <string>

namespace studio::test {
namespace {

using namespace kumo::ui;

const char* const kAnimation = R"("animation": {"actionlist": [{"name": "slide", "unittime": 0.1, "actionnodelist": [
  {"ActionTag": 21, "actionframelist": [{"frameid": 0, "positionx": 0, "positiony": 10, "opacity": 0},
                                        {"frameid": 10, "positionx": 100, "positiony": 10, "opacity": 255}]},
  {"actionframelist": [{"frameid": 0, "positionx": 5, "positiony": 5}, {"frameid": 10, "positionx": 9, "positiony": 9}]},
  {"ActionTag": 99, "actionframelist": [{"frameid": 0, "rotation": 0}, {"frameid": 10, "rotation": 90}]}]}]})";

std::string timelineLayout() {
    return layout(node("Panel", R"("name": "root", "width": 200, "height": 200)",
                       node("ImageView", R"("name": "mover", "actiontag": 21)") + ", " +
                           node("ImageView", R"("name": "still", "x": 70, "y": 80)")),
                  kAnimation);
}

class LayoutTimelineTest : public LayoutTest, public ::testing::WithParamInterface<bool> {
protected:
    Widget* load(const std::string& name) {
        return GetParam() ? loadBinary(name + ".ksb", timelineLayout()) : loadJson(name + ".json", timelineLayout());
    }
    ActionObject* slide(const std::string& name) {
        return ActionManagerEx::getInstance()->getActionByName((name + (GetParam() ? ".ksb" : ".json")).c_str(),
                                                               "slide");
    }
};

TEST_P(LayoutTimelineTest, NodesBindToTheWidgetsOfTheirActionTags) {
    Widget* root = load("studio/slide");
    ASSERT_NE(root, nullptr);
    ActionObject* action = slide("studio/slide");
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(action->getActionNodes().size(), 3);
    EXPECT_EQ(action->getActionNodes().at(0)->getObject(), root->getChildByName("mover"));
    // Without an action tag a node binds to nothing, not to the first widget carrying 0.
    EXPECT_EQ(action->getActionNodes().at(1)->getObject(), nullptr);
    // A tag no widget carries binds to nothing either.
    EXPECT_EQ(action->getActionNodes().at(2)->getObject(), nullptr);
}

TEST_P(LayoutTimelineTest, AppliesTheFramesToTheWidgetsAtChosenTimes) {
    Widget* root = load("studio/frames");
    ASSERT_NE(root, nullptr);
    scene->addChild(root);
    ActionObject* action = slide("studio/frames");
    ASSERT_NE(action, nullptr);
    kumo::Node* mover = root->getChildByName("mover");
    kumo::Node* still = root->getChildByName("still");
    action->getActionNodes().at(0)->updateActionToTimeLine(0.5f);
    EXPECT_TRUE(mover->getPosition().equals(kumo::Vec2(50, 10)));
    EXPECT_NEAR(mover->getOpacity(), 127, 1);
    action->play();
    EXPECT_TRUE(mover->getPosition().equals(kumo::Vec2(0, 10)));
    ticks(1 + 60);
    EXPECT_TRUE(mover->getPosition().equals(kumo::Vec2(100, 10)));
    EXPECT_EQ(mover->getOpacity(), 255);
    EXPECT_TRUE(still->getPosition().equals(kumo::Vec2(70, 80)));
    EXPECT_FLOAT_EQ(root->getRotation(), 0.0f);
}

TEST_P(LayoutTimelineTest, TimelinesGoWithTheirWidgets) {
    Widget* root = load("studio/gone");
    ASSERT_NE(root, nullptr);
    root->retain();
    ActionObject* action = slide("studio/gone");
    ASSERT_NE(action, nullptr);
    action->retain();
    // The widget a node acts on goes first: the node lets go of it.
    root->removeChild(root->getChildByName("mover"));
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(action->getActionNodes().at(0)->getObject(), nullptr);
    action->play();
    action->stop();
    action->release();
    // Then the root: the layout's timelines are dropped, and a new load gets its own.
    root->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(slide("studio/gone"), nullptr);
    ASSERT_NE(load("studio/gone"), nullptr);
    EXPECT_NE(slide("studio/gone"), nullptr);
}

TEST_P(LayoutTimelineTest, TimelinesAreKeptByTheLayoutsPath) {
    const std::string name = GetParam() ? ".ksb" : ".json";
    writeFile("a/same" + name, "");
    Widget* first = load("a/same");
    Widget* second = load("b/same");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ActionObject* a = slide("a/same");
    ActionObject* b = slide("b/same");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getActionNodes().at(0)->getObject(), first->getChildByName("mover"));
    EXPECT_EQ(b->getActionNodes().at(0)->getObject(), second->getChildByName("mover"));
    // Loaded again while its first tree lives, a path keeps its first timelines.
    ASSERT_NE(load("a/same"), nullptr);
    EXPECT_EQ(slide("a/same"), a);
}

INSTANTIATE_TEST_SUITE_P(JsonAndBinary, LayoutTimelineTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Binary" : "Json");
                         });

}  // namespace
}  // namespace studio::test
