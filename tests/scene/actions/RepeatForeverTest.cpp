/*
 * Drives a RepeatForever by hand through step, and once through an ActionManager, around inner
 * actions that log their starts, updates and stops in the fixture's journal. Comparing whole
 * journals pins the order of calls at the turn of a cycle as well as the times. The first step
 * after a start takes no time whatever its delta, so the timed tests spend one before they
 * measure.
 */
#include "kumo/scene/actions/RepeatForever.h"

#include "scene/ActionRecorder.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/Sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;

class RepeatForeverTest : public ActionFixture {
protected:
    RecordingAction* record(const std::string& name, float duration) {
        return RecordingAction::create(name, duration, &journal);
    }
};

TEST_F(RepeatForeverTest, RestartsTheInnerActionCarryingTheOvershoot) {
    auto* inner = record("inner", 1.0f);
    auto* repeat = RepeatForever::create(inner);
    EXPECT_EQ(repeat->getDuration(), 0.0f);
    repeat->startWithTarget(Node::create());
    repeat->step(0.0f);
    repeat->step(0.75f);
    journal.clear();

    // Elapsed time becomes 0.75 + 0.5 = 1.25 of 1: the inner action is finished at 1, started
    // again and given the 0.25 left over. The update at 0 is the restart's own first step.
    repeat->step(0.5f);
    EXPECT_THAT(journal, ElementsAre("inner.update 1", "inner.start", "inner.update 0", "inner.update 0.25"));
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.25f);
    EXPECT_FALSE(repeat->isDone());
}

TEST_F(RepeatForeverTest, OvershootOfMoreThanACycleIsReducedNotReplayed) {
    auto* inner = record("inner", 1.0f);
    auto* repeat = RepeatForever::create(inner);
    repeat->startWithTarget(Node::create());
    repeat->step(0.0f);
    journal.clear();

    // The 1.5 past the end is cut to 0.5, so only one restart is logged.
    repeat->step(2.5f);
    EXPECT_THAT(journal, ElementsAre("inner.update 1", "inner.start", "inner.update 0", "inner.update 0.5"));
}

TEST_F(RepeatForeverTest, CallbackInARepeatedSequenceRunsOncePerCycle) {
    int calls = 0;
    auto* cycle = Sequence::create(DelayTime::create(0.5f), CallFunc::create([&calls] { ++calls; }), nullptr);
    auto* manager = new ActionManager();
    Node* node = Node::create();
    manager->addAction(RepeatForever::create(cycle), node, false);

    // 10.25 s at 60 frames a second, after the first tick.
    manager->update(1.0f / 60);
    // 20 cycles of 0.5 s end at 10 s and the next at 10.5 s, so rounding in the summed deltas
    // can't change the count.
    for (int frame = 0; frame < 615; ++frame) {
        manager->update(1.0f / 60);
    }
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1u) << "never finishes";
    manager->release();
}

TEST_F(RepeatForeverTest, StopLeavesTheInnerActionRunning) {
    auto* repeat = RepeatForever::create(record("inner", 1.0f));
    repeat->startWithTarget(Node::create());
    repeat->stop();
    EXPECT_TRUE(linesOf(journal, "inner.stop").empty());
    EXPECT_EQ(repeat->getTarget(), nullptr);
}

TEST_F(RepeatForeverTest, CloneAndReverseRepeatTheInnerCloneAndReverse) {
    auto* repeat = RepeatForever::create(record("inner", 1.0f));
    auto* copy = repeat->clone();
    auto* reversed = repeat->reverse();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(reversed, nullptr);
    journal.clear();
    copy->startWithTarget(Node::create());
    reversed->startWithTarget(Node::create());
    // The recorder adds + to a clone's name and - to a reverse's.
    EXPECT_THAT(journal, ElementsAre("inner+.start", "inner-.start"));
    EXPECT_EQ(RepeatForever::create(IrreversibleAction::create(1))->reverse(), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

}  // namespace
}  // namespace kumo::test
