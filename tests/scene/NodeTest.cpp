/*
 * Checks how a node tree orders its drawing, passes on lifecycle calls and affects timers and
 * event listeners. RecordingNode writes its calls as "name.event" into a journal owned by the
 * fixture, and tests compare that journal with an expected sequence. Journal entries therefore
 * have to be cleared before the step under test, and the nodes have to die before the fixture
 * does. NodeZOrderTest adds a running scene on a virtual clock, where listeners write to the same
 * journal so that delivery order can be checked after a frame.
 */
#include "kumo/scene/Node.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kumo::Node;

/// A node that writes its draws and lifecycle calls, with its name, into a journal.
class RecordingNode : public Node {
public:
    // The autorelease pool takes over the creation reference, so a node that must survive a pool
    // clear needs a parent or its own retain. The name is set after init, so anything noted
    // earlier would carry an empty name.
    static RecordingNode* create(const std::string& name, std::vector<std::string>* journal) {
        auto* node = new RecordingNode(journal);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }

    // The Node part is still intact while this body runs, so getName works; the journal has to be
    // alive as well.
    ~RecordingNode() override { note("destroyed"); }

    void draw(kumo::Renderer*, const kumo::Mat4&, std::uint32_t) override { note("draw"); }
    // Like the other lifecycle overrides, this notes first and forwards second, so a parent's
    // entry comes before those its children add during the base call. Without forwarding, the node
    // would not enter at all.
    void onEnter() override {
        note("onEnter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("onExit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }

private:
    explicit RecordingNode(std::vector<std::string>* journal) : _journal(journal) {}
    void note(const char* what) { _journal->push_back(getName() + "." + what); }

    // Not owned. It points into the fixture and has to outlive the node, whose destructor writes
    // to it.
    std::vector<std::string>* _journal;
};

class NodeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The nodes write into this fixture's journal: none may outlive it.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /// The draws of one visit, in order.
    std::vector<std::string> drawOrder(Node* root) {
        // Drops earlier lifecycle entries so that the result holds this visit alone.
        journal.clear();
        // A null renderer will do here because RecordingNode::draw ignores its arguments.
        root->visit(nullptr, kumo::Mat4::IDENTITY, 0);
        return journal;
    }

    std::vector<std::string> journal;
};

TEST_F(NodeTest, AddChildFormsSetOnlyWhatTheyName) {
    struct Case {
        const char* form;
        int z;
        int tag;
        const char* name;
    };
    Node* parent = Node::create();
    // Presets z 3, tag 9 and name "own", values that differ from the ones passed to addChild
    // below, so an overwritten property shows up.
    auto make = [] {
        Node* child = Node::create();
        child->setLocalZOrder(3);
        child->setTag(9);
        child->setName("own");
        return child;
    };

    Node* plain = make();
    parent->addChild(plain);
    Node* withZ = make();
    parent->addChild(withZ, -2);
    Node* withTag = make();
    parent->addChild(withTag, 4, 77);
    Node* withName = make();
    parent->addChild(withName, 5, std::string("given"));

    // Each row pairs a child with its expected state. For example, addChild(withTag, 4, 77)
    // replaces z and tag but must leave the name "own".
    for (const auto& [node, c] : {std::pair{plain, Case{"child", 3, 9, "own"}},
                                  std::pair{withZ, Case{"child, z", -2, 9, "own"}},
                                  std::pair{withTag, Case{"child, z, tag", 4, 77, "own"}},
                                  std::pair{withName, Case{"child, z, name", 5, 9, "given"}}}) {
        EXPECT_EQ(node->getLocalZOrder(), c.z) << c.form;
        EXPECT_EQ(node->getTag(), c.tag) << c.form;
        EXPECT_EQ(node->getName(), c.name) << c.form;
        EXPECT_EQ(node->getParent(), parent) << c.form;
    }
    EXPECT_EQ(parent->getChildrenCount(), 4);
    // Arrival numbers grow with each add, whatever the z: plain has z 3 and withZ has -2, yet
    // plain arrived first.
    EXPECT_LT(plain->getOrderOfArrival(), withZ->getOrderOfArrival());
    EXPECT_LT(withTag->getOrderOfArrival(), withName->getOrderOfArrival());
}

// The children are added out of order on purpose. Negative z sorts ascending before the root, the
// rest follow it, and z0a precedes z0b because it was added first.
TEST_F(NodeTest, VisitDrawsNegativeChildrenThenTheNodeThenTheRest) {
    auto* root = RecordingNode::create("root", &journal);
    root->addChild(RecordingNode::create("z1", &journal), 1);
    root->addChild(RecordingNode::create("z-1", &journal), -1);
    root->addChild(RecordingNode::create("z0a", &journal), 0);
    root->addChild(RecordingNode::create("z-5", &journal), -5);
    root->addChild(RecordingNode::create("z0b", &journal), 0);

    EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"z-5.draw", "z-1.draw", "root.draw", "z0a.draw", "z0b.draw",
                                                         "z1.draw"}));
}

TEST_F(NodeTest, ReorderingWithTheSameZGivesANewerArrival) {
    auto* root = RecordingNode::create("root", &journal);
    auto* first = RecordingNode::create("first", &journal);
    root->addChild(first);
    root->addChild(RecordingNode::create("second", &journal));
    ASSERT_EQ(drawOrder(root), (std::vector<std::string>{"root.draw", "first.draw", "second.draw"}));

    // The z is 0 already, but an explicit reorder still renews the arrival number, which moves
    // "first" behind "second" among equals.
    root->reorderChild(first, 0);
    EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"root.draw", "second.draw", "first.draw"}));
}

TEST_F(NodeTest, SetLocalZOrderReordersOnlyOnAChange) {
    auto* root = RecordingNode::create("root", &journal);
    auto* first = RecordingNode::create("first", &journal);
    root->addChild(first);
    root->addChild(RecordingNode::create("second", &journal));
    const int arrival = first->getOrderOfArrival();

    // Unlike reorderChild, setting the z a node already has must leave its place among its
    // siblings alone.
    first->setLocalZOrder(0);
    EXPECT_EQ(first->getOrderOfArrival(), arrival) << "same z: the parent is not asked";

    first->setLocalZOrder(2);
    EXPECT_GT(first->getOrderOfArrival(), arrival);
    EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"root.draw", "second.draw", "first.draw"}));
}

TEST_F(NodeTest, InvisibleNodeSkipsItsSubtree) {
    auto* root = RecordingNode::create("root", &journal);
    auto* hidden = RecordingNode::create("hidden", &journal);
    hidden->addChild(RecordingNode::create("inner", &journal));
    root->addChild(hidden);
    // Hiding the parent is enough: "inner" stays visible itself but is not reached by the visit.
    hidden->setVisible(false);
    EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"root.draw"}));
}

TEST_F(NodeTest, EnterStartsChildrenFirstAndExitStopsTheNodeFirst) {
    auto* root = RecordingNode::create("root", &journal);
    auto* child = RecordingNode::create("child", &journal);
    root->addChild(child);
    bool childRunningWhenRootEntered = false;
    // Starts as true, the opposite of what is expected, so the check below also proves that the
    // exit callback ran.
    bool rootRunningWhenChildExited = true;
    child->setOnExitCallback([&] { rootRunningWhenChildExited = root->isRunning(); });
    root->setOnEnterCallback([&] { childRunningWhenRootEntered = child->isRunning(); });

    root->onEnter();
    EXPECT_TRUE(root->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(childRunningWhenRootEntered) << "the callback runs before the children enter";

    // onExit is called directly, without onExitTransitionDidStart, which is why the journal has
    // just four entries. The root has already stopped when the child's exit callback runs.
    root->onExit();
    EXPECT_FALSE(root->isRunning());
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(rootRunningWhenChildExited);
    EXPECT_EQ(journal, (std::vector<std::string>{"root.onEnter", "child.onEnter", "root.onExit", "child.onExit"}));
}

TEST_F(NodeTest, ChildAddedToARunningParentEnters) {
    auto* root = RecordingNode::create("root", &journal);
    root->onEnter();
    // The parent is past both stages, so a child added now has to catch up with both calls at
    // once.
    root->onEnterTransitionDidFinish();
    journal.clear();

    auto* child = RecordingNode::create("child", &journal);
    root->addChild(child);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(journal, (std::vector<std::string>{"child.onEnter", "child.onEnterTransitionDidFinish"}));
    root->onExit();
}

TEST_F(NodeTest, RemovingARunningChildExitsCleansAndReleasesIt) {
    auto* root = RecordingNode::create("root", &journal);
    // Keeps the root alive through the pool clear below, which drops the pool's references. The
    // release at the end balances it.
    root->retain();
    auto* child = RecordingNode::create("child", &journal);
    root->addChild(child);
    // Only the parent holds the child from here.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    root->onEnter();
    journal.clear();

    // The parent holds the last reference, so the child is destroyed within this call, after its
    // exit and cleanup.
    root->removeChild(child, true);
    EXPECT_EQ(journal, (std::vector<std::string>{"child.onExitTransitionDidStart", "child.onExit", "child.cleanup",
                                                 "child.destroyed"}));
    EXPECT_EQ(root->getChildrenCount(), 0);

    journal.clear();
    root->removeChild(child, true);  // no longer a child: nothing happens
    EXPECT_TRUE(journal.empty());
    root->onExit();
    root->release();
}

TEST_F(NodeTest, RemoveFromParentWithoutCleanupKeepsTimers) {
    Node* root = Node::create();
    Node* child = Node::create();
    // Removal drops the parent's reference; this one keeps the child valid while it is detached
    // and later added again.
    child->retain();
    root->addChild(child);
    root->onEnter();
    int updates = 0;
    kumo::Scheduler* scheduler = child->getScheduler();
    // The child is the timer's target, which ties the timer to the child's exit, enter and
    // cleanup.
    scheduler->schedulePerFrame([&updates](float) { ++updates; }, child, 0, false);

    // Without cleanup the exit pauses the timer but leaves it registered, so the count stays at 0
    // while detached.
    child->removeFromParentAndCleanup(false);
    EXPECT_EQ(child->getParent(), nullptr);
    scheduler->update(0.1f);
    EXPECT_EQ(updates, 0) << "paused by its exit";

    // The root is running, so adding the child enters it and its timer resumes.
    root->addChild(child);
    scheduler->update(0.1f);
    EXPECT_EQ(updates, 1) << "resumed by its enter";

    // This form cleans up as well. Entering again then has no timer left to resume, and the count
    // stays at 1.
    child->removeFromParent();
    scheduler->update(0.1f);
    root->addChild(child);
    scheduler->update(0.1f);
    EXPECT_EQ(updates, 1) << "cleaned up: the update is gone";
    root->onExit();
    child->release();
}

TEST_F(NodeTest, RemoveAllChildrenDetachesEveryChild) {
    auto* root = RecordingNode::create("root", &journal);
    auto* a = RecordingNode::create("a", &journal);
    auto* b = RecordingNode::create("b", &journal);
    root->addChild(a);
    root->addChild(b);
    root->onEnter();
    journal.clear();

    // The pool has not been cleared, so it still holds a and b: no "destroyed" entries appear, and
    // a can be read afterwards.
    root->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup",
                                                 "b.onExitTransitionDidStart", "b.onExit", "b.cleanup"}));
    EXPECT_EQ(root->getChildrenCount(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    root->onExit();
}

TEST_F(NodeTest, DescriptionHasNoClosingBracket) {
    Node* node = Node::create();
    node->setTag(7);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 7");
}

/// With a running scene, scene-graph listeners follow the drawing order of their nodes.
class NodeZOrderTest : public NodeTest {
protected:
    void SetUp() override {
        director = kumo::Director::getInstance();
        // The dispatcher belongs to the shared director, so it is enabled here instead of relying
        // on the state left by earlier tests.
        director->getEventDispatcher()->setEnabled(true);
        scene = kumo::Scene::create();
        director->runWithScene(scene);
        tick();
        tick();
    }

    void TearDown() override {
        // The director is ended and given one more pass of its loop before the base class clears
        // the pool, while the journal still exists for late entries.
        director->end();
        director->mainLoop();
        NodeTest::TearDown();
    }

    void tick() {
        // The clock moves before the frame runs, so the loop sees a step of 1/60 s regardless of
        // real time.
        clockScope.clock().advanceFraction(1, 60);
        director->mainLoop();
    }

    Node* listeningNode(const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        // The name is captured by value because the callback runs after this function has
        // returned; the journal is reached through the fixture.
        auto* listener = kumo::EventListenerCustom::create("probe", [this, name](kumo::EventCustom*) {
            journal.push_back(name);
        });
        // Binding the listener to the node makes its priority follow the node's place in the
        // drawing order instead of a fixed number.
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return node;
    }

    std::vector<std::string> askOrder() {
        journal.clear();
        director->getEventDispatcher()->dispatchCustomEvent("probe");
        return journal;
    }

    // A member and not a local of SetUp, so virtual time covers the whole test, including the loop
    // pass in TearDown.
    host::VirtualClockScope clockScope{1704067200LL * 1000000000LL};
    kumo::Director* director = nullptr;
    kumo::Scene* scene = nullptr;
};

TEST_F(NodeZOrderTest, ZOrderChangesReachTheEventDispatcher) {
    Node* back = listeningNode("back");
    Node* front = listeningNode("front");
    scene->addChild(back);
    scene->addChild(front);
    tick();
    ASSERT_EQ(askOrder(), (std::vector<std::string>{"front", "back"})) << "the node drawn last is asked first";

    // The children are re-sorted by the next frame's visit.
    back->setLocalZOrder(1);
    // The dispatcher's order follows the drawing order, so a frame has to pass between the change
    // and the question. With z 1 "back" is now drawn last and is asked first.
    tick();
    EXPECT_EQ(askOrder(), (std::vector<std::string>{"back", "front"}));

    // Global z outranks local z: "front" at global 5 is drawn after "back", which has local z 1
    // but global z 0.
    front->setGlobalZOrder(5.0f);
    tick();
    EXPECT_EQ(askOrder(), (std::vector<std::string>{"front", "back"}));
}

}  // namespace
