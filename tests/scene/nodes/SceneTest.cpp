/*
 * Tests a scene's geometry and tree lookup, then how the director moves between scenes. The
 * switching tests build small trees of scene, layer and node that write their lifecycle calls to
 * one shared journal, while a per-frame timer on the innermost node counts updates. Journal order
 * shows when each tree enters, exits and is destroyed; the counters show whether its timers are
 * running, paused or gone. Switches are checked only after the director has been given a frame.
 */
#include "kumo/scene/nodes/Scene.h"

#include "scene/SceneTestSupport.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using kumo::test::Journal;
using kumo::test::RecordingLayer;
using kumo::test::RecordingNode;
using kumo::test::RecordingScene;
using ::testing::ElementsAre;

TEST(Scene, CoversTheWindowFromItsOrigin) {
    kumo::Director* director = kumo::Director::getInstance();
    // The director is shared by the whole process, so the size is remembered here and put back at
    // the end.
    const kumo::Size previous = director->getWinSize();
    director->updateWinSizeInPoints(kumo::Size(640, 1136));

    kumo::Scene* scene = kumo::Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getContentSize().width, 640.0f);
    EXPECT_EQ(scene->getContentSize().height, 1136.0f);
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getAnchorPoint().x, 0.5f);
    // Half of the height: 0.5 * 1136 = 568.
    EXPECT_EQ(scene->getAnchorPointInPoints().y, 568.0f);
    EXPECT_FALSE(scene->isTransitionScene());
    // Its lower-left corner sits at the parent's origin.
    const kumo::Rect box = scene->getBoundingBox();
    // The anchor is in the middle but ignored for positioning. If it counted, the box would start
    // at (-320, -568).
    EXPECT_EQ(box.origin.x, 0.0f);
    EXPECT_EQ(box.origin.y, 0.0f);
    EXPECT_EQ(box.size.height, 1136.0f);

    director->updateWinSizeInPoints(previous);
}

TEST(Scene, IsTheSceneOfItsWholeTree) {
    kumo::Scene* scene = kumo::Scene::create();
    kumo::Node* child = kumo::Node::create();
    kumo::Node* grandchild = kumo::Node::create();
    scene->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(scene->getScene(), scene);
    EXPECT_EQ(grandchild->getScene(), scene);
    // A node outside any scene's tree gets null.
    EXPECT_EQ(kumo::Node::create()->getScene(), nullptr);
}

TEST(Scene, DescriptionUsesLowerCaseTag) {
    kumo::Scene* scene = kumo::Scene::create();
    scene->setTag(5);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 5>");
}

/// The director switching between scenes that hold real trees.
class SceneSwitchTest : public kumo::test::FreshDirectorTest {
protected:
    /// A scene "name" holding a layer "name.layer" that holds a node "name.node" with a
    /// per-frame update counted in `updates`.
    RecordingScene* makeScene(const std::string& name, int* updates) {
        auto* scene = RecordingScene::create(name, &journal);
        auto* layer = RecordingLayer::create(name + ".layer", &journal);
        auto* node = RecordingNode::create(name + ".node", &journal);
        scene->addChild(layer);
        layer->addChild(node);
        // The node is not running yet, so the timer starts out paused and counts only once the
        // scene has entered. The lambda keeps the raw pointer, so the counter must outlive the
        // timer.
        director->getScheduler()->schedulePerFrame([updates](float) { ++*updates; }, node, 0, !node->isRunning());
        return scene;
    }

    /// The journal lines of one kind of call, in order.
    Journal calls(const std::string& what) {
        // Matches on the end of the line, so ".onExit" finds "A.onExit" but not
        // "A.onExitTransitionDidStart". Pass the leading dot too.
        Journal lines;
        for (const std::string& line : journal) {
            // The size test comes first because the subtraction would wrap around on a shorter
            // line. For "A.onExit" and ".onExit" the comparison starts at 8 - 7 = 1.
            if (line.size() > what.size() && line.compare(line.size() - what.size(), what.size(), what) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Index of the first match, or the journal's size if the line is absent. An absent line thus
    // ranks after every present one, so order checks need a separate check that the later line
    // exists.
    std::ptrdiff_t position(const std::string& line) {
        return std::find(journal.begin(), journal.end(), line) - journal.begin();
    }

    // Written through pointers by the timers that makeScene() schedules.
    int updatesA = 0;
    int updatesB = 0;
};

TEST_F(SceneSwitchTest, RunningASceneEntersTheWholeTreeParentsBeforeChildren) {
    RecordingScene* a = makeScene("A", &updatesA);
    runScene(a);

    // Three full passes over the tree, each from parent to child: the whole tree enters before any
    // node is told that the transition has finished, and drawing comes last.
    EXPECT_THAT(journal, ElementsAre("A.onEnter", "A.layer.onEnter", "A.node.onEnter",
                                     "A.onEnterTransitionDidFinish", "A.layer.onEnterTransitionDidFinish",
                                     "A.node.onEnterTransitionDidFinish", "A.draw", "A.layer.draw", "A.node.draw"))
        << "entered, then drawn in the same frame";
    tick();
    EXPECT_GT(updatesA, 0) << "the tree's timers run once it has entered";
}

TEST_F(SceneSwitchTest, ReplacingASceneExitsAndCleansTheOldTreeBeforeTheNewOneEnters) {
    runScene(makeScene("A", &updatesA));
    RecordingScene* b = makeScene("B", &updatesB);
    // Drops the lines from A's start, leaving only those of the switch.
    journal.clear();

    runScene(b);
    EXPECT_THAT(calls(".onExitTransitionDidStart"),
                ElementsAre("A.onExitTransitionDidStart", "A.layer.onExitTransitionDidStart",
                            "A.node.onExitTransitionDidStart"));
    EXPECT_THAT(calls(".onExit"), ElementsAre("A.onExit", "A.layer.onExit", "A.node.onExit"));
    EXPECT_THAT(calls(".cleanup"), ElementsAre("A.cleanup", "A.layer.cleanup", "A.node.cleanup"));
    EXPECT_THAT(calls(".destroyed"), ElementsAre("A.destroyed", "A.layer.destroyed", "A.node.destroyed"))
        << "only the director held the old scene";
    // The last node to exit still comes before the first cleanup, so the whole tree has exited by
    // then.
    EXPECT_LT(position("A.node.onExit"), position("A.cleanup"));
    // The old tree is completely gone before the new one enters, so the two never run side by
    // side.
    EXPECT_LT(position("A.node.destroyed"), position("B.onEnter"));
    EXPECT_THAT(calls(".onEnter"), ElementsAre("B.onEnter", "B.layer.onEnter", "B.node.onEnter"));

    // Taken after the switch, so any later growth would mean that a timer of A had survived.
    const int before = updatesA;
    tick();
    EXPECT_EQ(updatesA, before) << "the old tree's timers went with its cleanup";
    EXPECT_GT(updatesB, 0);
}

TEST_F(SceneSwitchTest, PushSuspendsWithoutCleanupAndPopResumes) {
    RecordingScene* a = makeScene("A", &updatesA);
    runScene(a);
    RecordingScene* b = makeScene("B", &updatesB);
    journal.clear();

    director->pushScene(b);
    tick();
    ASSERT_EQ(director->getRunningScene(), b);
    // Suspending A makes the same exit calls as replacing it; the difference is the missing
    // cleanup checked next.
    EXPECT_THAT(calls(".onExit"), ElementsAre("A.onExit", "A.layer.onExit", "A.node.onExit"));
    EXPECT_TRUE(calls(".cleanup").empty()) << "a suspended scene keeps its timers and actions";
    EXPECT_FALSE(a->isRunning());
    // Read once the push has taken effect, so the next frame must leave it unchanged.
    const int suspended = updatesA;
    tick();
    EXPECT_EQ(updatesA, suspended) << "paused while suspended";

    journal.clear();
    director->popScene();
    tick();
    ASSERT_EQ(director->getRunningScene(), a);
    // A popped scene does not come back, so B is cleaned up and destroyed, unlike A when it was
    // suspended.
    EXPECT_THAT(calls(".cleanup"), ElementsAre("B.cleanup", "B.layer.cleanup", "B.node.cleanup"));
    EXPECT_THAT(calls(".destroyed"), ElementsAre("B.destroyed", "B.layer.destroyed", "B.node.destroyed"));
    EXPECT_THAT(calls(".onEnter"), ElementsAre("A.onEnter", "A.layer.onEnter", "A.node.onEnter"));
    tick();
    // Nothing schedules the timer again after makeScene(), so growth here means that the original
    // one survived the suspension.
    EXPECT_GT(updatesA, suspended) << "the same timers resume";
}

TEST_F(SceneSwitchTest, ChildrenAddedToTheRunningSceneEnterAtOnce) {
    RecordingScene* a = makeScene("A", &updatesA);
    runScene(a);
    journal.clear();

    auto* late = RecordingNode::create("late", &journal);
    a->addChild(late);
    // No frame runs between the add and this check, so both lines come from addChild() itself.
    EXPECT_THAT(journal, ElementsAre("late.onEnter", "late.onEnterTransitionDidFinish"));
    EXPECT_TRUE(late->isRunning());
}

}  // namespace
