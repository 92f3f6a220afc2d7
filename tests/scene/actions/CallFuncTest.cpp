/*
 * Checks actions that call a function: when the call happens, which node it receives, and who
 * keeps the callback's target alive. Tests add actions to a manager of their own and step it by
 * hand, or call execute directly. Two small subclasses set a member-function callback on a
 * reference-counted counter, whose count shows the references held. The last test changes the
 * manager from inside a callback and follows the order of events in a journal.
 */
#include "kumo/scene/actions/CallFunc.h"

#include "scene/ActionRecorder.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/actions/CallFuncN.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/Sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kumo::test {
namespace {

using ::testing::ElementsAre;

// Uses a manager of its own, so time passes only when a test calls update on it.
class CallFuncTest : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        manager = new ActionManager();
    }
    void TearDown() override {
        manager->release();
        ActionFixture::TearDown();
    }
    ActionManager* manager = nullptr;
};

TEST_F(CallFuncTest, RunsOnTheNextFrameOnceAndIsReleasedThen) {
    Node* node = Node::create();
    auto* action = CallFunc::create([this] { journal.push_back("called"); });
    EXPECT_EQ(action->getDuration(), 0.0f);
    manager->addAction(action, node, false);
    EXPECT_TRUE(journal.empty()) << "starting does not call";
    // The first update makes the call and finishes the action; the second would show a repeated
    // call.
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("called"));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0u);
}

TEST_F(CallFuncTest, EmptyFunctionDoesNothing) {
    auto* plain = CallFunc::create(nullptr);
    auto* withNode = CallFuncN::create(nullptr);
    manager->addAction(plain, Node::create(), false);
    manager->addAction(withNode, Node::create(), false);
    plain->retain();
    withNode->retain();
    manager->update(0.1f);
    // The two references are the pool's, from create, and the test's retain. A third would mean
    // that the manager still held the action.
    EXPECT_EQ(plain->getReferenceCount(), 2u) << "finished and let go of by the manager";
    plain->execute();
    withNode->execute();
    plain->release();
    withNode->release();
}

TEST_F(CallFuncTest, CallFuncNReceivesTheNodeTheSequenceRunsOn) {
    Node* node = Node::create();
    std::vector<Node*> received;
    auto record = [&received](Node* target) { received.push_back(target); };
    manager->addAction(CallFuncN::create(record), node, false);
    // The sequence's first update counts as time 0, so its delay ends on the second. The callback
    // added alone fires on the first, which gives one entry per update.
    manager->addAction(Sequence::create(DelayTime::create(0.1f), CallFuncN::create(record), nullptr), node, false);
    manager->update(0.1f);
    manager->update(0.1f);
    EXPECT_THAT(received, ElementsAre(node, node));
}

TEST_F(CallFuncTest, ReverseAndCloneCallTheSameFunction) {
    int plainCalls = 0;
    std::vector<Node*> received;
    auto* plain = CallFunc::create([&plainCalls] { ++plainCalls; });
    auto* withNode = CallFuncN::create([&received](Node* target) { received.push_back(target); });
    for (CallFunc* copy : {plain->clone(), plain->reverse()}) {
        EXPECT_NE(copy, plain);
        copy->execute();
    }
    Node* node = Node::create();
    for (CallFuncN* copy : {withNode->clone(), withNode->reverse()}) {
        // The node handed to the function is the action's target, so it must be set before update
        // runs the call.
        copy->startWithTarget(node);
        copy->update(0.0f);  // any time runs it
    }
    EXPECT_EQ(plainCalls, 2);
    EXPECT_THAT(received, ElementsAre(node, node));
}

/// The member-callback form, which only a subclass can set up.
class Counter : public Ref {
public:
    Counter() = default;
    void bump() { ++count; }
    void bumpWith(Node* node) { nodes.push_back(node); }
    int count = 0;
    std::vector<Node*> nodes;
};

class MemberCallFunc : public CallFunc {
public:
    explicit MemberCallFunc(Counter* counter) {
        initWithTarget(counter);
        // Calling through a base-class member pointer is valid only if the object really is a
        // Counter, which the constructor's parameter type ensures.
        _callFunc = static_cast<SEL_CallFunc>(&Counter::bump);
        // Both forms are set on purpose: the test fails if the plain function is run although a
        // member callback is there.
        _function = [] { FAIL() << "the member callback comes first"; };
        // The pool takes over the reference from new, so the test must not release the action
        // itself.
        autorelease();
    }
};

class MemberCallFuncN : public CallFuncN {
public:
    explicit MemberCallFuncN(Counter* counter) {
        initWithTarget(counter);
        _callFuncN = static_cast<SEL_CallFuncN>(&Counter::bumpWith);
        autorelease();
    }
};

TEST_F(CallFuncTest, MemberCallbackIsCalledAndClonedWithItsTargetRetained) {
    auto* counter = new Counter();
    auto* action = new MemberCallFunc(counter);
    auto* withNode = new MemberCallFuncN(counter);
    // One reference from new and one from each of the two actions.
    EXPECT_EQ(counter->getReferenceCount(), 3u);

    CallFunc* copy = action->clone();
    EXPECT_EQ(counter->getReferenceCount(), 4u);
    action->execute();
    copy->execute();
    // One call comes from the action and one from its clone, so the clone carries the member
    // callback too.
    EXPECT_EQ(counter->count, 2);

    Node* node = Node::create();
    CallFuncN* copyN = withNode->clone();
    copyN->startWithTarget(node);
    copyN->execute();
    EXPECT_THAT(counter->nodes, ElementsAre(node));

    // Frees the two actions and their two clones, which brings the count from 5 down to the test's
    // own reference.
    drainPool();
    EXPECT_EQ(counter->getReferenceCount(), 1u) << "every callback let go of its target";
    counter->release();
}

TEST_F(CallFuncTest, CallbackMayStopItsNodeAndRunNewActions) {
    auto* node = RecordingNode::create("node", &journal);
    auto* sequence = Sequence::create(
        DelayTime::create(0.1f), CallFuncN::create([this](Node* target) {
            manager->removeAllActionsFromTarget(target);
            manager->addAction(RecordingAction::create("next", 1.0f, &journal), target, false);
        }),
        nullptr);
    manager->addAction(sequence, node, false);
    manager->addAction(RecordingAction::create("sibling", 1.0f, &journal), node, false);
    // Drops the pool's references, so taking the sibling off the manager destroys it, and the
    // journal shows when.
    drainPool();
    journal.clear();

    manager->update(0.1f);
    manager->update(0.1f);
    // The first update gives the sibling time 0. In the second the sequence's callback removes it
    // before its turn and starts the new action. The sibling is destroyed only after that start,
    // and the new action gets its first update, at time 0, in the next round.
    EXPECT_THAT(journal, ElementsAre("sibling.update 0", "next.start", "sibling.destroyed"));
    journal.clear();
    manager->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("next.update 0"));
}

}  // namespace
}  // namespace kumo::test
