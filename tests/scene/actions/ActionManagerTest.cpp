/*
 * Tests the manager that steps running actions target by target. The first tests own a manager and
 * call update by hand, and the journal of starts, updates, stops and destructions shows the exact
 * order. The next group changes the manager from inside an action's step, through the recorder's
 * duringStep hook, while the manager is walking its targets. The last group lets the director's
 * frame loop drive its manager on a virtual clock. Tests that watch destruction drain the
 * autorelease pool first, so that the manager's references are the ones that count.
 */
#include "kumo/scene/actions/ActionManager.h"

#include "scene/ActionRecorder.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A manager of its own, stepped by hand.
class ActionManagerTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        manager = new ActionManager();
    }
    void TearDown() override {
        // A test that gives up the manager itself sets the pointer to null, which keeps this from
        // releasing it a second time.
        if (manager != nullptr) {
            manager->release();
            manager = nullptr;
        }
        ActionFixture::TearDown();
    }

    RecordingAction* record(const std::string& name, float duration) {
        return RecordingAction::create(name, duration, &journal);
    }

    ActionManager* manager = nullptr;
};

TEST_F(ActionManagerTest, StepsTargetsInFirstActionOrderAndActionsInAddedOrder) {
    Node* b = Node::create();
    Node* a = Node::create();
    manager->addAction(record("b1", 1), b, false);
    manager->addAction(record("a1", 1), a, false);
    // b already has its place from b1, so b2 is stepped right after b1 and ahead of a1, although
    // a1 was added earlier.
    manager->addAction(record("b2", 1), b, false);
    journal.clear();

    manager->update(0.5f);
    EXPECT_THAT(journal, ElementsAre("b1.update 0", "b2.update 0", "a1.update 0"));
}

TEST_F(ActionManagerTest, TargetThatLostItsActionsRejoinsAtTheEnd) {
    Node* a = Node::create();
    Node* b = Node::create();
    manager->addAction(record("a1", 1), a, false);
    manager->addAction(record("b1", 1), b, false);
    // Losing its last action costs the target its place. The next addAction enters it anew, behind
    // b.
    manager->removeAllActionsFromTarget(a);
    manager->addAction(record("a2", 1), a, false);
    journal.clear();

    manager->update(0.5f);
    EXPECT_THAT(journal, ElementsAre("b1.update 0", "a2.update 0"));
}

TEST_F(ActionManagerTest, StartsAtOnceAndStopsAndReleasesInTheFrameOfTheLastUpdate) {
    Node* node = Node::create();
    auto* action = record("a", 0.5f);
    manager->addAction(action, node, false);
    EXPECT_THAT(journal, ElementsAre("a.start"));
    EXPECT_EQ(action->getTarget(), node);
    // From here on the manager alone keeps the action, so the pointer must not be used after the
    // update that ends it.
    drainPool();
    journal.clear();

    manager->update(0.25f);  // first tick: time 0
    manager->update(0.25f);
    manager->update(0.25f);
    // Over 0.5 s the fractions are 0, 0.25/0.5 = 0.5 and 0.5/0.5 = 1. Stop and release follow
    // within the third update, not in a fourth.
    EXPECT_THAT(journal, ElementsAre("a.update 0", "a.update 0.5", "a.update 1", "a.stop", "a.destroyed"));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
}

TEST_F(ActionManagerTest, ZeroDurationAppliesZeroThenOneOnTheNextFrame) {
    Node* node = Node::create();
    auto* action = record("a", 0.0f);
    EXPECT_FLOAT_EQ(action->getDuration(), FLT_EPSILON);
    manager->addAction(action, node, false);
    drainPool();
    journal.clear();

    manager->update(FLT_EPSILON);
    EXPECT_THAT(journal, ElementsAre("a.update 0"));
    // One more FLT_EPSILON of elapsed time equals the whole duration, so the fraction is 1 and the
    // action ends. Even an action without duration thus takes two updates.
    manager->update(FLT_EPSILON);
    EXPECT_THAT(journal, ElementsAre("a.update 0", "a.update 1", "a.stop", "a.destroyed"));
}

TEST_F(ActionManagerTest, RetainsTheTargetUntilItsLastActionIsGone) {
    auto* node = RecordingNode::create("node", &journal);
    manager->addAction(record("a", 0.1f), node, false);
    drainPool();
    // Reading the node here is possible because the manager retains it; the pool's reference went
    // with the drain.
    EXPECT_EQ(node->getReferenceCount(), 1u) << "held by the manager alone";

    // A first update for time 0, a second for the full 0.1 s. With its last action gone, the node
    // is let go too.
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_THAT(linesOf(journal, "node."), ElementsAre("node.destroyed"));
}

TEST_F(ActionManagerTest, PausedTargetKeepsItsElapsedTime) {
    Node* node = Node::create();
    auto* action = record("a", 1.0f);
    manager->addAction(action, node, true);
    manager->update(0.25f);
    EXPECT_TRUE(action->times.empty()) << "added paused";

    manager->resumeTarget(node);
    manager->update(0.25f);  // first tick
    manager->update(0.25f);
    manager->pauseTarget(node);
    // Time that passes during the pause is lost, not caught up: the elapsed time stays at 0.25 and
    // the next update brings it to 0.5.
    manager->update(10.0f);
    manager->resumeTarget(node);
    manager->update(0.25f);
    EXPECT_THAT(action->times, ElementsAre(0.0f, 0.25f, 0.5f));
}

TEST_F(ActionManagerTest, LaterActionsFollowTheTargetsPausedStateNotTheArgument) {
    struct Case {
        bool firstPaused;
        bool secondPaused;
        bool secondSteps;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, true}}) {
        Node* node = Node::create();
        manager->addAction(record("first", 1), node, c.firstPaused);
        auto* second = record("second", 1);
        // The paused argument sets the state only when the target is new to the manager. Here the
        // first action has already settled it, so {true, false} leaves the second action waiting
        // and {false, true} steps it.
        manager->addAction(second, node, c.secondPaused);
        manager->update(0.1f);
        EXPECT_EQ(!second->times.empty(), c.secondSteps) << "first paused " << c.firstPaused;
        manager->removeAllActionsFromTarget(node);
    }
}

TEST_F(ActionManagerTest, RemovalByTagTakesOnlyTheFirstMatchOfThatTarget) {
    Node* node = Node::create();
    Node* other = Node::create();
    auto* first = record("first", 1);
    auto* second = record("second", 1);
    auto* elsewhere = record("elsewhere", 1);
    for (auto* action : {first, second, elsewhere}) {
        action->setTag(7);
    }
    // The other target's action has the same tag and is added first, so a search that ignored the
    // target would find it before the right one.
    manager->addAction(elsewhere, other, false);
    manager->addAction(first, node, false);
    manager->addAction(second, node, false);

    manager->removeActionByTag(7, node);
    EXPECT_EQ(manager->getActionByTag(7, node), second);
    EXPECT_EQ(manager->getActionByTag(7, other), elsewhere);
    // A tag that matches nothing leaves the remaining action in place.
    manager->removeActionByTag(8, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1u);
}

TEST_F(ActionManagerTest, RemovalNeverStopsAndIgnoresWhatItDoesNotKnow) {
    Node* node = Node::create();
    auto* kept = record("kept", 1);
    auto* removed = record("removed", 1);
    manager->addAction(kept, node, false);
    manager->addAction(removed, node, false);
    drainPool();
    // This reference lets the action outlive its removal, so that its count can be read at the
    // end. The other action has none and is destroyed when it is removed.
    kept->retain();
    // Created after the drain, so the pool still holds it while the calls below pass it to a
    // manager that has no actions for it.
    Node* stranger = Node::create();

    manager->removeAction(nullptr);
    manager->removeAction(record("unknown", 1));
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeAllActionsFromTarget(stranger);
    manager->removeActionByTag(3, stranger);
    manager->pauseTarget(stranger);
    manager->removeAction(removed);
    manager->removeAllActionsFromTarget(node);

    // Neither list has a stop line: removal lets an action go without calling stop, unlike an
    // action that runs to its end.
    EXPECT_THAT(linesOf(journal, "removed."), ElementsAre("removed.start", "removed.destroyed"));
    EXPECT_THAT(linesOf(journal, "kept."), ElementsAre("kept.start"));
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST_F(ActionManagerTest, AddingTheSameActionTwiceRunsItTwice) {
    Node* node = Node::create();
    auto* action = record("a", 1);
    manager->addAction(action, node, false);
    manager->addAction(action, node, false);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2u);
    journal.clear();
    manager->update(0.1f);
    // Both entries are the same object with one elapsed time. The first step of the frame is its
    // first tick, and the second already adds 0.1 of the 1 s run, so the action advances once for
    // each entry.
    EXPECT_THAT(journal, ElementsAre("a.update 0", "a.update 0.1"));
}

// Changes made from inside the manager's own update.

TEST_F(ActionManagerTest, ActionRemovingItselfIsReleasedAfterItsStepWithoutStop) {
    Node* node = Node::create();
    auto* self = record("self", 1);
    auto* after = record("after", 1);
    self->duringStep = [this](RecordingAction* action) {
        // The manager drops its entry while the action's own step is still on the stack. It has to
        // keep the action alive until that step returns, or the next line would write into a
        // destroyed object.
        manager->removeAction(action);
        action->times.push_back(-1.0f);  // still alive here
    };
    manager->addAction(self, node, false);
    manager->addAction(after, node, false);
    drainPool();
    journal.clear();

    manager->update(0.1f);
    // The release comes after the next action's update, and the removal neither skips that action
    // nor steps it twice.
    EXPECT_THAT(journal, ElementsAre("self.update 0", "after.update 0", "self.destroyed"));
    journal.clear();
    manager->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("after.update 0.1"));
}

TEST_F(ActionManagerTest, ActionRemovedByAnEarlierOneIsNotSteppedThatFrame) {
    Node* a = Node::create();
    Node* b = Node::create();
    auto* victimSameTarget = record("victimA", 1);
    auto* victimOtherTarget = record("victimB", 1);
    auto* killer = record("killer", 1);
    // One victim sits behind the killer on the same target, the other on a target that has not had
    // its turn yet, so both the inner and the outer walk have to cope with the removal.
    killer->duringStep = [&](RecordingAction*) {
        manager->removeAction(victimSameTarget);
        manager->removeAction(victimOtherTarget);
    };
    manager->addAction(killer, a, false);
    manager->addAction(victimSameTarget, a, false);
    manager->addAction(victimOtherTarget, b, false);
    drainPool();
    journal.clear();

    manager->update(0.1f);
    // Neither victim has an update line, since both are gone before their turn comes.
    EXPECT_THAT(journal, ElementsAre("killer.update 0", "victimA.destroyed", "victimB.destroyed"));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(b), 0u);
}

TEST_F(ActionManagerTest, ActionStoppingAllOfItsNodeKeepsTheNodeAliveUntilTheFrameEnds) {
    auto* node = RecordingNode::create("node", &journal);
    auto* stopper = record("stopper", 1);
    stopper->duringStep = [&](RecordingAction* action) {
        // This takes away the action being stepped, the one waiting behind it and, with them, the
        // manager's reason to keep the node.
        manager->removeAllActionsFromTarget(action->getTarget());
        // The node is held by the manager alone: it must survive this step.
        journal.push_back("still " + action->getTarget()->getName());
    };
    manager->addAction(stopper, node, false);
    manager->addAction(record("later", 1), node, false);
    drainPool();
    journal.clear();

    // The waiting action can go at once, the stepped one only after its step, and the node last,
    // after the actions that point to it.
    manager->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("stopper.update 0", "still node", "later.destroyed", "stopper.destroyed",
                                     "node.destroyed"));
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStepRunFromTheNextFrame) {
    Node* node = Node::create();
    Node* later = Node::create();
    auto* spawner = record("spawner", 1);
    spawner->duringStep = [&](RecordingAction* action) {
        if (action->times.size() == 1) {
            // The node is emptied and given a new action within its own pass, so its entry
            // survives with its place in the order.
            manager->removeAllActionsFromTarget(node);
            manager->addAction(record("again", 1), node, false);
            manager->addAction(record("fresh", 1), Node::create(), false);
            // This target's turn is still to come in this frame. Even so, only its older action is
            // stepped then, and the new one waits for the next update.
            manager->addAction(record("later2", 1), later, false);
        }
    };
    manager->addAction(spawner, node, false);
    manager->addAction(record("later1", 1), later, false);
    drainPool();
    journal.clear();

    manager->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("spawner.update 0", "again.start", "fresh.start", "later2.start",
                                     "later1.update 0", "spawner.destroyed"));
    journal.clear();
    manager->update(0.1f);
    // The node kept its place in the order; it had actions again before its pass ended.
    EXPECT_THAT(journal, ElementsAre("again.update 0", "later1.update 0.1", "later2.update 0", "fresh.update 0"));
}

TEST_F(ActionManagerTest, TargetEmptiedByAnotherTargetsStepRejoinsAtTheEnd) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    auto* trigger = record("a", 1);
    trigger->duringStep = [&](RecordingAction* action) {
        // The second update steps this action again; without the check it would remove b2 before
        // its first tick.
        if (action->times.size() == 1) {
            // b is emptied outside its own pass, so it loses its place at once and b2 enters it
            // behind c. A target emptied and refilled during its own pass keeps its place instead.
            manager->removeAllActionsFromTarget(b);
            manager->addAction(record("b2", 1), b, false);
        }
    };
    manager->addAction(trigger, a, false);
    manager->addAction(record("b1", 1), b, false);
    manager->addAction(record("c", 1), c, false);
    manager->update(0.1f);
    journal.clear();

    manager->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("a.update 0.1", "c.update 0.1", "b2.update 0"));
}

TEST_F(ActionManagerTest, FinishedActionWhoseStopRemovesItIsReleasedOnce) {
    Node* node = Node::create();
    class SelfRemovingOnStop : public DelayTime {
    public:
        explicit SelfRemovingOnStop(ActionManager* owner) : _owner(owner) { initWithDuration(0.1f); }
        void stop() override {
            // The manager calls stop on the finished action, and this removes the same action from
            // within that call. The target has to be read here, because the base class's stop
            // clears it.
            _owner->removeAllActionsFromTarget(getTarget());
            DelayTime::stop();
        }

    private:
        ActionManager* _owner;
    };
    auto* action = new SelfRemovingOnStop(manager);
    manager->addAction(action, node, false);
    // Gives up the reference from new, so the manager holds the last one. Releasing it twice would
    // then touch a destroyed object.
    action->release();
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
}

TEST_F(ActionManagerTest, ManagerReleasedByItsOwnStepFinishesTheFrame) {
    Node* node = Node::create();
    auto* action = record("a", 1);
    action->duringStep = [this](RecordingAction*) {
        // The test's reference goes in the middle of update, so update has to keep the manager
        // alive until its pass is over. The null keeps TearDown from releasing it again.
        manager->release();
        manager = nullptr;
    };
    // The member is null once the step has run, so the calls go through a copy of the pointer.
    ActionManager* stepped = manager;
    stepped->addAction(action, node, false);
    stepped->addAction(record("b", 1), node, false);
    drainPool();
    journal.clear();

    stepped->update(0.1f);
    // The second action still gets its step. Only then does the manager go, and its actions with
    // it, the last added first.
    EXPECT_THAT(journal, ElementsAre("a.update 0", "b.update 0", "b.destroyed", "a.destroyed"));
}

TEST_F(ActionManagerTest, DestructionReleasesEveryActionAndTarget) {
    auto* node = RecordingNode::create("node", &journal);
    manager->addAction(record("a", 1), node, false);
    manager->addAction(record("b", 1), node, false);
    drainPool();
    journal.clear();

    manager->release();
    manager = nullptr;
    // The actions go in reverse order of adding, and the target after them.
    EXPECT_THAT(journal, ElementsAre("b.destroyed", "a.destroyed", "node.destroyed"));
}

TEST_F(ActionManagerTest, DescriptionHasNoClosingBracket) {
    auto* action = record("a", 1);
    action->setTag(5);
    EXPECT_EQ(action->description(), "<Action | Tag = 5");
    // An action that was never given a tag shows -1.
    EXPECT_EQ(record("b", 1)->description(), "<Action | Tag = -1");
}

// The director's manager, driven by the frame loop on the virtual clock.

class DirectorActionsTest : public ActionFixture {
protected:
    void tick() {
        clockScope.clock().advanceFraction(1, 60);
        director->mainLoop();
    }
    // Gets the skipped tick out of the way, so that the next call of tick() already steps the
    // actions.
    void startFrames() {
        director->runWithScene(Scene::create());
        tick();  // the first tick after the start is skipped
    }
};

TEST_F(DirectorActionsTest, OneSecondActionOverSixtyFramesEndsExactlyOnOne) {
    startFrames();
    Node* node = Node::create();
    auto* action = RecordingAction::create("a", 1.0f, &journal);
    director->getActionManager()->addAction(action, node, false);
    drainPool();

    std::vector<float> times;
    // The times are copied out as they come, because the action and its own list are destroyed
    // when it ends.
    action->duringStep = [&times](RecordingAction* stepped) { times.push_back(stepped->times.back()); };
    // That makes 61 ticks: one for time 0 and sixty of 1/60 s.
    for (int frame = 0; frame <= 60; ++frame) {
        tick();
    }
    ASSERT_EQ(times.size(), 61u);
    EXPECT_EQ(times.front(), 0.0f);
    // Compared exactly: a sum of frame times just short of 1 s would leave the action running
    // after the last tick.
    EXPECT_EQ(times.back(), 1.0f);
    for (int frame = 1; frame < 60; ++frame) {
        EXPECT_NEAR(times[frame], frame / 60.0f, 1e-5f) << "frame " << frame;
    }
    EXPECT_THAT(linesOf(journal, "a."), ::testing::Contains("a.stop"));
    EXPECT_EQ(journal.back(), "a.destroyed");
}

TEST_F(DirectorActionsTest, ActionsStepBeforeEveryOtherUpdate) {
    startFrames();
    Node* node = Node::create();
    auto* action = RecordingAction::create("action", 1.0f, &journal);
    director->getActionManager()->addAction(action, node, false);
    int target = 0;
    // Registered just one above PRIORITY_SYSTEM, yet the actions must still be stepped ahead of
    // it.
    director->getScheduler()->schedulePerFrame([this](float) { journal.push_back("update"); }, &target,
                                               Scheduler::PRIORITY_SYSTEM + 1, false);
    journal.clear();
    tick();
    EXPECT_THAT(journal, ElementsAre("action.update 0", "update"));
    // A node outside the scene holds the manager that holds it: only its cleanup frees both.
    node->cleanup();
}

TEST_F(DirectorActionsTest, ReplacedManagerIsSteppedInsteadOfTheOldOne) {
    startFrames();
    auto* replacement = new ActionManager();
    Node* node = Node::create();
    auto* action = RecordingAction::create("a", 1.0f, &journal);
    replacement->addAction(action, node, false);
    director->setActionManager(replacement);
    // The director holds its own reference after the call above, so the one from new can go.
    replacement->release();
    EXPECT_EQ(director->getActionManager(), replacement);

    tick();
    EXPECT_THAT(action->times, ElementsAre(0.0f));
}

}  // namespace
}  // namespace kumo::test
