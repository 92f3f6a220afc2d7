/*
 * Checks how a Sequence shares its time between its parts, using recording actions and callbacks
 * that write to one journal. A sequence maps its own progress from 0 to 1 onto the part that is
 * due, and starts, finishes and stops parts as it crosses the split between them. Some tests call
 * update with chosen progress values; others go through an ActionManager with deltas in seconds,
 * where the first frame counts as time 0. Journals are often cleared or filtered by prefix, so
 * that only the lines in question are compared.
 */
#include "kumo/scene/actions/Sequence.h"

#include "scene/ActionRecorder.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/ExtraAction.h"
#include "kumo/scene/actions/RepeatForever.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;

class SequenceTest : public ActionFixture {
protected:
    RecordingAction* record(const std::string& name, float duration) {
        return RecordingAction::create(name, duration, &journal);
    }
    // The name is captured by value because the callback runs after this call has returned. The
    // callback writes to the fixture's journal, so its lines interleave with those of the
    // recording actions.
    CallFunc* call(const std::string& name) {
        return CallFunc::create([this, name] { journal.push_back(name + ".call"); });
    }
    /// Runs the action on a node of its own through a manager of its own, one update per
    /// delta; returns the manager (autoreleased) for more frames.
    ActionManager* run(Action* action, std::initializer_list<float> deltas) {
        // Autoreleasing hands the creation reference to the pool, so callers can use the returned
        // manager without releasing it.
        auto* manager = new ActionManager();
        manager->autorelease();
        manager->addAction(action, Node::create(), false);
        for (float dt : deltas) {
            manager->update(dt);
        }
        return manager;
    }
};

TEST_F(SequenceTest, SecondActionBeginsAtTheSplit) {
    auto* a = record("a", 1.0f);
    auto* b = record("b", 3.0f);
    auto* sequence = Sequence::create(a, b, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 4.0f);

    sequence->startWithTarget(Node::create());
    // The split lies at 1 / 4 = 0.25. Progress 0.125 is therefore half of a, and 0.625 is (0.625 -
    // 0.25) / 0.75 = 0.5 of b. At exactly 0.25 a is completed and stopped, and b starts at 0 in
    // the same update.
    for (float t : {0.0f, 0.125f, 0.25f, 0.625f, 1.0f}) {
        sequence->update(t);
    }
    EXPECT_THAT(journal, ElementsAre("a.start", "a.update 0", "a.update 0.5", "a.update 1", "a.stop", "b.start",
                                     "b.update 0", "b.update 0.5", "b.update 1"));
}

TEST_F(SequenceTest, FrameJumpingPastTheSplitFinishesTheFirstAction) {
    auto* sequence = Sequence::create(record("a", 1), record("b", 1), nullptr);
    sequence->startWithTarget(Node::create());
    sequence->update(0.2f);
    // With the split at 0.5, a was last seen at 0.4, so it gets a final update at 1 before it
    // stops. Then b starts directly at (0.8 - 0.5) / 0.5 = 0.6, with no update at 0.
    sequence->update(0.8f);
    EXPECT_THAT(journal, ElementsAre("a.start", "a.update 0.4", "a.update 1", "a.stop", "b.start", "b.update 0.6"));
}

TEST_F(SequenceTest, FirstFramePastTheSplitRunsTheSkippedActionWhole) {
    auto* sequence = Sequence::create(record("a", 1), record("b", 1), nullptr);
    sequence->startWithTarget(Node::create());
    journal.clear();
    // No update ever fell in the first half, yet a is still started, completed and stopped, so its
    // end state is in place before b begins at 0.5.
    sequence->update(0.75f);
    EXPECT_THAT(journal, ElementsAre("a.start", "a.update 1", "a.stop", "b.start", "b.update 0.5"));
}

TEST_F(SequenceTest, InstantFirstActionRunsWithTheSecondsStartInOneFrame) {
    auto* sequence = Sequence::create(call("first"), record("b", 1), nullptr);
    // One frame is enough: the callback takes no time, so progress 0 already belongs to b.
    run(sequence, {0.1f});
    EXPECT_THAT(journal, ElementsAre("first.call", "b.start", "b.update 0"));
}

TEST_F(SequenceTest, InstantSecondActionRunsOnceWhenTheSequenceEnds) {
    auto* sequence = Sequence::create(record("a", 0.5f), call("last"), nullptr);
    // The reference taken here keeps the sequence valid for the checks made after the manager has
    // finished with it.
    sequence->retain();
    // Time stands at 0, 0.25 and 0.5 after the first three frames. The remaining two show that a
    // finished sequence isn't run again.
    run(sequence, {0.25f, 0.25f, 0.25f, 0.25f, 0.25f});
    EXPECT_THAT(linesOf(journal, "last."), ElementsAre("last.call"));
    EXPECT_TRUE(sequence->isDone());
    // Driven past its end by an outer action, it still calls only once.
    sequence->update(1.0f);
    EXPECT_THAT(linesOf(journal, "last."), ElementsAre("last.call"));
    sequence->release();
}

TEST_F(SequenceTest, CallbacksAndDelaysRunInOrder) {
    auto* sequence = Sequence::create(call("one"), DelayTime::create(0.5f), call("two"), DelayTime::create(0.5f),
                                      call("three"), nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1.0f);
    std::vector<int> callsPerFrame;
    // An empty list only adds the action, so that the loop below can count the journal lines of
    // each frame.
    auto* manager = run(sequence, {});
    for (int frame = 0; frame < 6; ++frame) {
        const std::size_t before = journal.size();
        // The frames stand at 0, 0.25, 0.5, 0.75 and 1.0 s. Callbacks fall due at 0, 0.5 and 1.0,
        // which gives the pattern 1, 0, 1, 0, 1, and the sixth frame adds nothing.
        manager->update(0.25f);
        callsPerFrame.push_back(static_cast<int>(journal.size() - before));
    }
    EXPECT_THAT(journal, ElementsAre("one.call", "two.call", "three.call"));
    EXPECT_THAT(callsPerFrame, ElementsAre(1, 0, 1, 0, 1, 0));
}

TEST_F(SequenceTest, CreateFormsBuildTheSameChain) {
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::create(Vector<FiniteTimeAction*>()), nullptr);

    auto* fromList = Sequence::create(record("a", 1), record("b", 2), record("c", 3), nullptr);
    auto* fromVector = Sequence::create(Vector<FiniteTimeAction*>{record("a", 1), record("b", 2), record("c", 3)});
    // The list ends at the first null, so c is left out and the duration is 1 + 2 = 3.
    auto* stoppedAtNull = Sequence::create(record("a", 1), record("b", 2), nullptr, record("c", 3));
    EXPECT_FLOAT_EQ(fromList->getDuration(), 6.0f);
    EXPECT_FLOAT_EQ(fromVector->getDuration(), 6.0f);
    EXPECT_FLOAT_EQ(stoppedAtNull->getDuration(), 3.0f);

    journal.clear();
    fromVector->startWithTarget(Node::create());
    // A single jump to the end must still complete all three parts, each with one update at 1.
    fromVector->update(1.0f);
    EXPECT_THAT(linesOf(journal, "a.update"), ElementsAre("a.update 1"));
    EXPECT_THAT(linesOf(journal, "b.update"), ElementsAre("b.update 1"));
    EXPECT_THAT(linesOf(journal, "c.update"), ElementsAre("c.update 1"));
}

TEST_F(SequenceTest, SingleActionIsPairedWithAnEmptyAction) {
    // Both create forms must accept a lone action. The partner adds no time, so the duration stays
    // 0.5 and the action's own journal is that of an ordinary run, including its stop.
    for (Sequence* sequence : {Sequence::create(record("a", 0.5f), nullptr),
                               Sequence::create(Vector<FiniteTimeAction*>{record("a", 0.5f)})}) {
        EXPECT_FLOAT_EQ(sequence->getDuration(), 0.5f);
        sequence->retain();
        journal.clear();
        run(sequence, {0.25f, 0.25f, 0.25f});
        EXPECT_THAT(linesOf(journal, "a."), ElementsAre("a.start", "a.update 0", "a.update 0.5", "a.update 1",
                                                        "a.stop"));
        EXPECT_TRUE(sequence->isDone());
        sequence->release();
    }
}

TEST_F(SequenceTest, AllZeroDurationsEndOnTheSecondFrame) {
    auto* sequence = Sequence::create(DelayTime::create(0), call("end"), nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), FLT_EPSILON);
    sequence->retain();
    // The first frame is time 0 and leaves the callback waiting. On the second, 0.1 s is far
    // beyond a duration of FLT_EPSILON, so the sequence goes straight to its end.
    auto* manager = run(sequence, {0.1f});
    EXPECT_TRUE(journal.empty());
    manager->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("end.call"));
    EXPECT_TRUE(sequence->isDone());
    sequence->release();
}

TEST_F(SequenceTest, DrivenBackwardsUndoesTheSecondAction) {
    auto* sequence = Sequence::create(record("a", 1), record("b", 1), nullptr);
    sequence->startWithTarget(Node::create());
    sequence->update(0.75f);
    journal.clear();
    // Going back over the split, b is first returned to 0 and stopped, and only then is a started
    // again at 0.25 / 0.5 = 0.5. The order matters where both parts change the same property.
    sequence->update(0.25f);
    EXPECT_THAT(journal, ElementsAre("b.update 0", "b.stop", "a.start", "a.update 0.5"));
}

TEST_F(SequenceTest, StopStopsOnlyTheActionThatRanLast) {
    auto* sequence = Sequence::create(record("a", 1), record("b", 1), nullptr);
    sequence->startWithTarget(Node::create());
    sequence->stop();
    EXPECT_TRUE(linesOf(journal, "a.stop").empty()) << "nothing ran yet";
    sequence->startWithTarget(Node::create());
    sequence->update(0.25f);
    journal.clear();
    // Only a has been updated, so only a is stopped; b was never started.
    sequence->stop();
    EXPECT_THAT(journal, ElementsAre("a.stop"));
    EXPECT_EQ(sequence->getTarget(), nullptr);
}

TEST_F(SequenceTest, ReverseRunsTheSecondActionsReverseFirst) {
    auto* reversed = Sequence::create(record("a", 1), record("b", 3), nullptr)->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 4.0f);
    journal.clear();
    reversed->startWithTarget(Node::create());
    // In reverse the part lasting 3 comes first and the split moves to 0.75, so progress 0.5 is
    // 0.5 / 0.75 = 0.666667 of it.
    reversed->update(0.5f);
    EXPECT_THAT(journal, ElementsAre("b-.start", "b-.update 0.666667"));
    reversed->update(1.0f);
    EXPECT_THAT(linesOf(journal, "a-."), ElementsAre("a-.start", "a-.update 1"));
}

TEST_F(SequenceTest, ReverseOfAPartWithoutReverseIsNull) {
    // One part without a reverse is enough to make the whole reverse null.
    EXPECT_EQ(Sequence::create(IrreversibleAction::create(1), record("b", 1), nullptr)->reverse(), nullptr);
}

TEST_F(SequenceTest, CloneRunsOnAnotherNodeAlongsideTheOriginal) {
    auto* original = Sequence::create(record("a", 1), record("b", 1), nullptr);
    auto* copy = original->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
    Node* first = Node::create();
    Node* second = Node::create();
    original->startWithTarget(first);
    copy->startWithTarget(second);
    // The two run at different progress: the original is already halfway through b while the copy
    // is halfway through a+. Shared parts or a shared position would mix up these lines.
    original->update(0.75f);
    copy->update(0.25f);
    EXPECT_THAT(linesOf(journal, "b+."), ::testing::IsEmpty());
    EXPECT_THAT(linesOf(journal, "a+."), ElementsAre("a+.start", "a+.update 0.5"));
    EXPECT_THAT(linesOf(journal, "b.update"), ElementsAre("b.update 0.5"));
    EXPECT_EQ(original->getTarget(), first);
    EXPECT_EQ(copy->getTarget(), second);
}

TEST_F(SequenceTest, RepeatForeverInsideASequenceDoesNothing) {
    auto* inner = record("inner", 0.5f);
    auto* sequence = Sequence::create(RepeatForever::create(inner), call("after"), nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 0.0f + FLT_EPSILON);
    journal.clear();
    // The repeat adds no duration of its own, so the second frame already reaches the callback.
    // The sequence drives its parts through update, which the repeat doesn't pass on to the inner
    // action.
    run(sequence, {0.1f, 0.1f});
    EXPECT_THAT(journal, ElementsAre("inner.start", "after.call")) << "started, never updated";
}

}  // namespace
}  // namespace kumo::test
