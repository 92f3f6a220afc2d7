/*
 * Runs actions side by side in a Spawn and checks that the shorter side is padded to the length of
 * the longer one. The padded side is a sequence of the action and a delay, which explains when its
 * parts start and stop. Recording actions supply both a journal of calls and a list of update
 * times, and progress is mostly set by hand.
 */
#include "kumo/scene/actions/Spawn.h"

#include "scene/ActionRecorder.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/RepeatForever.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;

class SpawnTest : public ActionFixture {
protected:
    RecordingAction* record(const std::string& name, float duration) {
        return RecordingAction::create(name, duration, &journal);
    }
};

TEST_F(SpawnTest, ShorterActionHoldsItsEndForTheRest) {
    auto* shortOne = record("short", 1.0f);
    auto* longOne = record("long", 3.0f);
    auto* spawn = Spawn::create(Vector<FiniteTimeAction*>{shortOne, longOne});
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);

    spawn->startWithTarget(Node::create());
    // Over 3 s, progress 1/6 is 0.5 s, or half of the short action. Progress 0.5 is 1.5 s, past
    // its end, so it gets its final update at 1 there and nothing afterwards.
    for (float t : {0.0f, 1.0f / 6, 0.5f, 1.0f}) {
        spawn->update(t);
    }
    EXPECT_THAT(shortOne->times, ElementsAre(0.0f, 0.5f, 1.0f)) << "finished at a third, then left alone";
    EXPECT_THAT(longOne->times, ElementsAre(0.0f, 1.0f / 6, 0.5f, 1.0f));
    // The stop comes from the padding sequence moving on to its delay, as the spawn itself isn't
    // stopped here.
    EXPECT_THAT(linesOf(journal, "short.stop"), ElementsAre("short.stop"));
}

TEST_F(SpawnTest, StartsAndStopsBothSidesInOrder) {
    // Equal durations need no padding, so both sides start with the spawn and the journal shows
    // their plain order.
    auto* spawn = Spawn::createWithTwoActions(record("a", 1), record("b", 1));
    spawn->startWithTarget(Node::create());
    spawn->update(0.5f);
    spawn->stop();
    EXPECT_THAT(journal, ElementsAre("a.start", "b.start", "a.update 0.5", "b.update 0.5", "a.stop", "b.stop"));
    EXPECT_EQ(spawn->getTarget(), nullptr);
}

TEST_F(SpawnTest, CreateFromAVector) {
    EXPECT_EQ(Spawn::create(Vector<FiniteTimeAction*>()), nullptr);

    auto* single = Spawn::create(Vector<FiniteTimeAction*>{record("only", 0.5f)});
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 0.5f);

    // The longest part sets the duration, here 2, wherever it stands in the vector. The single
    // jump to the end must complete all three.
    auto* three = Spawn::create(Vector<FiniteTimeAction*>{record("a", 1), record("b", 2), record("c", 0.5f)});
    EXPECT_FLOAT_EQ(three->getDuration(), 2.0f);
    journal.clear();
    three->startWithTarget(Node::create());
    three->update(1.0f);
    EXPECT_THAT(linesOf(journal, "a.update"), ElementsAre("a.update 1"));
    EXPECT_THAT(linesOf(journal, "b.update"), ElementsAre("b.update 1"));
    EXPECT_THAT(linesOf(journal, "c.update"), ElementsAre("c.update 1"));
}

TEST_F(SpawnTest, AllZeroDurationsLastFltEpsilon) {
    int calls = 0;
    auto* spawn = Spawn::createWithTwoActions(CallFunc::create([&calls] { ++calls; }), CallFunc::create(nullptr));
    EXPECT_FLOAT_EQ(spawn->getDuration(), FLT_EPSILON);
    spawn->startWithTarget(Node::create());
    // The first step counts as time 0 and the second passes the tiny duration. Both update the
    // callback, hence two calls, whereas a sequence calls its callback once. The side created from
    // nullptr takes part without doing anything.
    spawn->step(0.1f);
    EXPECT_FALSE(spawn->isDone());
    spawn->step(0.1f);
    EXPECT_TRUE(spawn->isDone());
    EXPECT_EQ(calls, 2) << "a callback in a spawn is updated on every frame";
}

TEST_F(SpawnTest, ReverseOfThePaddedSideStartsWithItsDelay) {
    auto* reversed = Spawn::createWithTwoActions(record("short", 1), record("long", 2))->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 2.0f);
    journal.clear();
    reversed->startWithTarget(Node::create());
    // Forwards, the short side is 1 s of action and 1 s of delay; reversed, the delay comes first.
    // Progress 0.25 is 0.5 s, inside the delay, and 0.75 is 1.5 s, halfway through the action.
    reversed->update(0.25f);
    EXPECT_TRUE(linesOf(journal, "short-.update").empty()) << "still in the delay";
    reversed->update(0.75f);
    EXPECT_THAT(linesOf(journal, "short-.update"), ElementsAre("short-.update 0.5"));
    EXPECT_THAT(linesOf(journal, "long-.update"), ElementsAre("long-.update 0.25", "long-.update 0.75"));
}

TEST_F(SpawnTest, ReverseOfAPartWithoutReverseIsNull) {
    EXPECT_EQ(Spawn::createWithTwoActions(IrreversibleAction::create(1), record("b", 1))->reverse(), nullptr);
}

TEST_F(SpawnTest, CloneHasItsOwnParts) {
    auto* original = Spawn::createWithTwoActions(record("a", 1), record("b", 3));
    auto* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
    journal.clear();
    copy->startWithTarget(Node::create());
    // Half of 3 s is 1.5 s, so a+ with its 1 s is started, completed and stopped within this one
    // update. That is also why b+.start comes first in the journal.
    copy->update(0.5f);
    // The padded side is a sequence, which starts its parts as it reaches them.
    EXPECT_THAT(journal, ElementsAre("b+.start", "a+.start", "a+.update 1", "a+.stop", "b+.update 0.5"));
}

TEST_F(SpawnTest, RepeatForeverInsideASpawnDoesNothing) {
    auto* inner = record("inner", 0.5f);
    auto* spawn = Spawn::createWithTwoActions(RepeatForever::create(inner), record("other", 1));
    spawn->startWithTarget(Node::create());
    spawn->update(0.5f);
    spawn->update(1.0f);
    // As in a sequence, the repeat is driven through update and its inner action gets none.
    EXPECT_TRUE(inner->times.empty());
}

}  // namespace
}  // namespace kumo::test
