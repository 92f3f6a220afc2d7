/*
 * Checks how studio timelines load, play, seek and end, with most cases run twice: from JSON and
 * from the same tree in binary form. The load helper registers a timeline with the ActionManagerEx
 * singleton under a file path and binds its nodes to one plain target node. The tests then either
 * play it and tick the director, or seek a node straight to a time, and compare the target's
 * properties with values worked out from frame index times unit time. The singleton is shared
 * state, so it is destroyed after each test of the fixture.
 */
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/timeline/ActionManagerEx.h"
#include "kumo/studio/timeline/ActionObject.h"
#include "kumo/studio/timeline/ActionRotationFrame.h"
#include "scene/SceneTestSupport.h"
#include "studio/support/KsbWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using kumo::Node;
using kumo::Vec2;
using studio::ActionManagerEx;
using studio::ActionNode;
using studio::ActionObject;

// One node whose move frames at 0, 10 and 30 make steps of 1 s and 2 s at 0.1 s a frame,
// scale frames at 0 and 30, rotation frames at 10 and 30; the opacity and colour frames
// overshoot the byte range. Keys come in the order the editor stores them: a group's last
// key ("positiony", "scaley", "colorr") completes its frame in the binary form.
const char* const kAnimation = R"({"actionlist": [{"name": "walk", "loop": false, "unittime": 0.1,
  "actionnodelist": [{"ActionTag": 7, "actionframelist": [
    {"frameid": 0, "tweenType": 0, "positionx": 0, "positiony": 0, "opacity": 255, "scalex": 1, "scaley": 1},
    {"frameid": 10, "tweenType": 0, "positionx": 100, "positiony": 0, "opacity": 300, "rotation": 90},
    {"frameid": 30, "tweenType": 0, "positionx": 100, "positiony": 200, "opacity": -20, "scalex": 2, "scaley": 3,
     "rotation": 180, "colorb": 128, "colorg": -4, "colorr": 300}]}]}]})";

// The parameter chooses the source format: false for JSON, true for binary.
class TimelineTest : public kumo::test::FreshDirectorTest, public ::testing::WithParamInterface<bool> {
protected:
    // The target hangs in the running scene, so that actions played on it move on with each tick.
    void SetUp() override {
        FreshDirectorTest::SetUp();
        scene = kumo::Scene::create();
        target = Node::create();
        scene->addChild(target);
        runScene(scene);
    }

    void TearDown() override {
        // The manager keeps the first timelines loaded for a path. The JSON and binary runs of a
        // test use the same paths, so without this the second run could be handed timelines of the
        // first.
        ActionManagerEx::destroyInstance();
        FreshDirectorTest::TearDown();
    }

    // The timeline read from JSON or, with the test's parameter, from the same tree in
    // binary form; its nodes bound to the plain target node.
    ActionObject* load(const std::string& animation, const char* fileName, const char* name = "walk",
                       bool binary = GetParam()) {
        auto* manager = ActionManagerEx::getInstance();
        if (binary) {
            const auto file = studio::test::writeKsbFromJson(animation);
            studio::KsbLoader loader;
            // EXPECT rather than ASSERT, as a fatal assertion needs a function that returns void.
            EXPECT_TRUE(loader.readBinaryBuffer(file.data(), file.size()));
            manager->initWithBinary(fileName, nullptr, &loader, loader.getRootNode());
        } else {
            rapidjson::Document document;
            EXPECT_TRUE(studio::JsonHelper::getInstance()->parse(document, animation, fileName));
            manager->initWithDictionary(fileName, document, nullptr);
        }
        // For a path that was loaded before, this finds the earlier timeline, whatever the
        // animation passed in says.
        ActionObject* action = manager->getActionByName(fileName, name);
        if (action != nullptr) {
            for (ActionNode* node : action->getActionNodes()) {
                node->setObject(target);
            }
            action->setUnitTime(action->getUnitTime());
        }
        return action;
    }

    void advance(float seconds) {
        // A tick counts as 1/60 s. Rounding matters because the float product may fall just short
        // of a whole number: 1 + 1/60 s has to give 61 ticks, not 60.
        const int frames = static_cast<int>(std::lround(seconds * 60.0f));
        for (int i = 0; i < frames; ++i) {
            tick();
        }
    }

    kumo::Scene* scene = nullptr;
    Node* target = nullptr;
};

TEST_P(TimelineTest, PlaysTheFramesAsStepsOfTheirSpans) {
    ActionObject* walk = load(kAnimation, "studio/walk.json");
    ASSERT_NE(walk, nullptr);
    ASSERT_EQ(walk->getActionNodes().size(), 1);
    EXPECT_EQ(walk->getActionNodes().at(0)->getActionTag(), 7);
    // The last frame index is 30, and 30 x 0.1 s makes 3 s.
    EXPECT_FLOAT_EQ(walk->getTotalTime(), 3.0f);
    target->setPosition(Vec2(-50, -50));
    walk->play();
    // Play seeks to time 0 first: each list's first frame is in place at once.
    EXPECT_TRUE(target->getPosition().equals(Vec2(0, 0)));
    // 90 is the value at frame 10, the first frame that has a rotation at all.
    EXPECT_FLOAT_EQ(target->getRotation(), 90.0f);
    tick();  // an action's first step applies its start
    // Half of the first move step, which runs from x 0 to 100 in 1 s.
    advance(0.5f);
    EXPECT_NEAR(target->getPositionX(), 50.0f, 0.01f);
    // One second has now been played. The single rotation step goes from 90 to 180 in (30 - 10) x
    // 0.1 = 2 s, so it stands halfway, at 135.
    advance(0.5f);
    EXPECT_NEAR(target->getPositionX(), 100.0f, 0.01f);
    // The rotation list's steps start with the run, not at its first frame's index.
    EXPECT_NEAR(target->getRotation(), 135.0f, 0.01f);
    // At 2 s the second move step, y 0 to 200 in 2 s, is halfway.
    advance(1.0f);
    EXPECT_NEAR(target->getPositionY(), 100.0f, 0.01f);
    advance(1.0f + 1.0f / 60.0f);  // the last step lands exactly on each list's end
    EXPECT_TRUE(target->getPosition().equals(Vec2(100, 200)));
    EXPECT_FLOAT_EQ(target->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(target->getScaleY(), 3.0f);
    EXPECT_TRUE(walk->getActionNodes().at(0)->isActionDoneOnce());
}

TEST_P(TimelineTest, SeeksToChosenTimes) {
    ActionObject* walk = load(kAnimation, "studio/seek.json");
    ASSERT_NE(walk, nullptr);
    ActionNode* node = walk->getActionNodes().at(0);
    node->updateActionToTimeLine(0.5f);
    EXPECT_NEAR(target->getPositionX(), 50.0f, 1e-3f);
    EXPECT_NEAR(target->getRotation(), 90.0f, 1e-3f);  // before the list's first frame: snapped to it
    // 2 s is frame 20. The move is halfway between frames 10 and 30, the scale two thirds of the
    // way from 0 to 30, and the rotation halfway from 10 to 30. Seeking goes by frame index, so
    // the rotation reaches 135 at 2 s here, while playing reaches it after 1 s.
    node->updateActionToTimeLine(2.0f);
    EXPECT_NEAR(target->getPositionY(), 100.0f, 1e-3f);
    EXPECT_NEAR(target->getScaleX(), 1.0f + 2.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(target->getRotation(), 135.0f, 1e-3f);
    node->updateActionToTimeLine(3.0f);
    EXPECT_TRUE(target->getPosition().equals(Vec2(100, 200)));
    EXPECT_NEAR(target->getRotation(), 180.0f, 1e-3f);
    EXPECT_NEAR(target->getScaleY(), 3.0f, 1e-3f);
}

TEST_P(TimelineTest, ColourAndOpacityAreHeldToTheByteRange) {
    ActionObject* walk = load(kAnimation, "studio/colour.json");
    ASSERT_NE(walk, nullptr);
    ActionNode* node = walk->getActionNodes().at(0);
    // 1 s is frame 10, the one with opacity 300.
    node->updateActionToTimeLine(1.0f);
    EXPECT_EQ(target->getOpacity(), 255);  // 300 is held at 255, not wrapped to 44
    node->updateActionToTimeLine(3.0f);
    EXPECT_EQ(target->getOpacity(), 0);  // -20 is held at 0, not wrapped to 236
    // The colour frame asks for red 300, green -4 and blue 128: the first two are held at the ends
    // of the range, and the third passes unchanged.
    const kumo::Color3B color = target->getColor();
    EXPECT_EQ(color.r, 255);
    EXPECT_EQ(color.g, 0);
    EXPECT_EQ(color.b, 128);
}

TEST_P(TimelineTest, SeekingBeforeTheFirstFrameSnapsToIt) {
    const std::string late = R"({"actionlist": [{"name": "late", "unittime": 0.1, "actionnodelist": [
      {"ActionTag": 3, "actionframelist": [{"frameid": 10, "positionx": 40, "positiony": 8},
                                           {"frameid": 20, "positionx": 80, "positiony": 8}]}]}]})";
    ActionObject* action = load(late, "studio/late.json", "late");
    ASSERT_NE(action, nullptr);
    // The first frame lies at 10 x 0.1 = 1 s. The seek answers false although it does move the
    // target, so the result does not tell whether the target was touched.
    EXPECT_FALSE(action->getActionNodes().at(0)->updateActionToTimeLine(0.0f));
    EXPECT_TRUE(target->getPosition().equals(Vec2(40, 8)));
}

TEST_P(TimelineTest, WithoutUnitTimeEveryStepTakesNoTime) {
    const std::string instant = R"({"actionlist": [{"name": "jump", "actionnodelist": [
      {"ActionTag": 3, "actionframelist": [{"frameid": 0, "positionx": 0, "positiony": 0},
                                           {"frameid": 50, "positionx": 30, "positiony": 60}]}]}]})";
    ActionObject* action = load(instant, "studio/jump.json", "jump");
    ASSERT_NE(action, nullptr);
    // With no "unittime" the unit is 0, so the step of 50 frames lasts 50 x 0 = 0 s and a few
    // ticks are enough to reach its end.
    EXPECT_FLOAT_EQ(action->getUnitTime(), 0.0f);
    action->play();
    advance(3.0f / 60.0f);
    EXPECT_TRUE(target->getPosition().equals(Vec2(30, 60)));
}

TEST_P(TimelineTest, EasesFollowTheirTweenTypes) {
    // With a unit time of 1 the frame index equals the second. The tween type belongs to the frame
    // that ends a step: frame 1 shapes the move from 0 to 100, frame 2 the one from 100 to 200.
    const std::string eased = R"({"actionlist": [{"name": "ease", "unittime": 1, "actionnodelist": [
      {"ActionTag": 3, "actionframelist": [{"frameid": 0, "positionx": 0, "positiony": 0},
                                           {"frameid": 1, "tweenType": 11, "positionx": 100, "positiony": 0},
                                           {"frameid": 2, "tweenType": -1, "tweenParameter": [0, 0, 1, 1],
                                            "positionx": 200, "positiony": 0},
                                           {"frameid": 3, "tweenType": -1, "tweenParameter": [0, 0.9],
                                            "positionx": 300, "positiony": 0},
                                           {"frameid": 4, "tweenType": 99, "positionx": 400, "positiony": 0}]}]}]})";
    ActionObject* action = load(eased, "studio/ease.json", "ease");
    ASSERT_NE(action, nullptr);
    ActionNode* node = action->getActionNodes().at(0);
    node->updateActionToTimeLine(0.5f);
    // Type 11 follows 1 - (t - 1)^4. At t = 0.5 that is 1 - 0.0625 = 0.9375, so x is 93.75, well
    // away from the linear 50.
    EXPECT_NEAR(target->getPositionX(), 100.0f * (1.0f - std::pow(0.5f - 1.0f, 4.0f)), 1e-2f);
    node->updateActionToTimeLine(1.5f);
    EXPECT_NEAR(target->getPositionX(), 150.0f, 1e-2f);  // Bezier 0, 0, 1, 1 at its middle
    // A quarter of the way in, linear gives 200 + 25. At the middle, an ease that is symmetric
    // about it would give the same value as a linear step.
    node->updateActionToTimeLine(2.25f);
    EXPECT_NEAR(target->getPositionX(), 225.0f, 1e-2f);  // too few parameters: linear
    node->updateActionToTimeLine(3.25f);
    EXPECT_NEAR(target->getPositionX(), 325.0f, 1e-2f);  // unknown type: linear
}

TEST_P(TimelineTest, LoopingTimelinesPlayAgain) {
    const std::string looping = R"({"actionlist": [{"name": "loop", "loop": true, "unittime": 0.1, "actionnodelist": [
      {"ActionTag": 3, "actionframelist": [{"frameid": 0, "positionx": 0, "positiony": 0},
                                           {"frameid": 5, "positionx": 50, "positiony": 0}]}]}]})";
    ActionObject* action = load(looping, "studio/loop.json", "loop");
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->getLoop());
    action->play();
    // One pass lasts 5 x 0.1 = 0.5 s, so 0.75 s falls inside the second one. Without the loop x
    // would rest at 50; the wide bounds leave room for the ticks spent on starting a pass.
    advance(0.75f);
    EXPECT_LT(target->getPositionX(), 50.0f);
    EXPECT_GT(target->getPositionX(), 0.0f);
    action->stop();
    // Stopping leaves the target where it was, neither back at the start nor at the end.
    const float stoppedAt = target->getPositionX();
    advance(0.5f);
    EXPECT_FLOAT_EQ(target->getPositionX(), stoppedAt);
}

TEST_P(TimelineTest, TimelinesAreKeptByTheLayoutsPath) {
    // Same timeline name as in kAnimation, and below the same file name in another directory, so
    // only the whole path can keep the two apart.
    const std::string other = R"({"actionlist": [{"name": "walk", "unittime": 0.5, "actionnodelist": []}]})";
    ActionObject* first = load(kAnimation, "studio/a/screen.json");
    ActionObject* second = load(other, "studio/b/screen.json");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // The same path loaded again keeps its first timelines.
    EXPECT_EQ(load(other, "studio/a/screen.json"), first);
    // Still 0.1 and not the 0.5 of the other animation: the second load changed nothing in the
    // timeline already kept.
    EXPECT_FLOAT_EQ(first->getUnitTime(), 0.1f);
}

TEST_P(TimelineTest, ANodeLetsGoOfAWidgetThatIsGone) {
    auto* doomed = Node::create();
    scene->addChild(doomed);
    // Has to come before load, which binds the timeline's nodes to whatever target is at that
    // moment.
    target = doomed;
    ActionObject* walk = load(kAnimation, "studio/doomed.json");
    ASSERT_NE(walk, nullptr);
    ActionNode* node = walk->getActionNodes().at(0);
    walk->play();
    advance(0.2f);
    walk->stop();
    scene->removeChild(doomed);
    // A node from create() is also held by the autorelease pool. Removing it from the scene drops
    // one reference, and clearing the pool drops the last, so the node is destroyed here and not
    // at some later tick.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(node->getObject(), nullptr);
    // Nothing left to reach: play, seek and stop act on no node.
    walk->play();
    // Leaves the seek's own answer open: what counts is that the call runs through while there is
    // no object.
    EXPECT_FALSE(node->updateActionToTimeLine(0.5f) && node->getObject() != nullptr);
    advance(0.2f);
    walk->stop();
}

TEST_P(TimelineTest, ALayoutsTimelinesGoWithItsRoot) {
    auto* root = Node::create();
    // Takes a reference of the test's own, so that the root's end comes exactly at the release and
    // the clearing of the pool below.
    root->retain();
    rapidjson::Document document;
    ASSERT_TRUE(studio::JsonHelper::getInstance()->parse(document, kAnimation, "root.json"));
    // Passing the root ties the timelines to its life; the load helper passes null instead. The
    // document is always JSON here, so both parameter values run the same steps.
    ActionManagerEx::getInstance()->initWithDictionary("studio/root.json", document, root);
    EXPECT_NE(ActionManagerEx::getInstance()->getActionByName("studio/root.json", "walk"), nullptr);
    root->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("studio/root.json", "walk"), nullptr);
    // Loaded again afterwards, the layout gets timelines of its own.
    auto* again = Node::create();
    // Reuses the parsed document. The lookup below would stay null if the path were still taken as
    // loaded after the first root had gone.
    ActionManagerEx::getInstance()->initWithDictionary("studio/root.json", document, again);
    EXPECT_NE(ActionManagerEx::getInstance()->getActionByName("studio/root.json", "walk"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(JsonAndBinary, TimelineTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives readable test names, such as
                             // JsonAndBinary/TimelineTest.SeeksToChosenTimes/Json, in place of /0
                             // and /1.
                             return std::string(info.param ? "Binary" : "Json");
                         });

TEST(ActionFrameTest, TheBaseFrameHasNoAction) {
    auto* frame = new studio::ActionFrame();
    // The message is expected on standard output. The capture must start before getAction, and
    // fetching the text ends it, so the check in between is a non-fatal EXPECT.
    testing::internal::CaptureStdout();
    EXPECT_EQ(frame->getAction(1.0f), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Need a definition of <getAction> for ActionFrame"),
              std::string::npos);
    // The frame was made with new and belongs to no pool, so the test gives up its only reference
    // itself.
    frame->release();
}

}  // namespace
