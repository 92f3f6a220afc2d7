/*
 * Checks how a scene graph node keeps its children, its running state, its displayed colour and
 * its actions and timers, and how its drawing order decides who is asked first about an event. The
 * tests build small trees and drive them by hand through onEnter, visit, onExit or the scheduler,
 * then compare the outcome with exact values. Recording nodes append lines such as "a.onExit" to a
 * shared journal, so a test that cares only about its last step clears the journal just before it.
 * Nodes from create() are left to the autorelease pool, and a test takes its own reference where a
 * node has to outlast a removal or an emptied pool.
 */
#include "kumo/scene/nodes/Node.h"

#include "scene/SceneTestSupport.h"
#include "kumo/foundation/EventCustom.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerCustom.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/DelayTime.h"
#include "kumo/scene/actions/Sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using kumo::Node;
using kumo::test::Journal;
using kumo::test::RecordingNode;
using ::testing::HasSubstr;

// The base of the plain node tests and of the enumeration tests. gtest builds a new fixture for
// each test, so a test starts with an empty journal and needs no clearing of its own until it has
// done some setup.
class NodeTest : public ::testing::Test {
protected:
    // gtest calls this before the fixture is destroyed. Destroying a recording node itself writes
    // a "destroyed" line, so the pool has to let go of its nodes while the journal member still
    // exists.
    void TearDown() override {
        // The nodes write into this fixture's journal: none may outlive it.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /// The draws of one visit, in order.
    Journal drawOrder(Node* root) {
        // Lines left by earlier enters, cleanups or visits are dropped first, so the result holds
        // this visit alone. The copy returned is not touched by later visits.
        journal.clear();
        root->visit(nullptr, kumo::Mat4::IDENTITY, 0);
        return journal;
    }

    // Recording nodes are given this member's address and write through it, so it must stay where
    // it is while any of them lives.
    Journal journal;
};

/// Reaches the process-wide order-of-arrival counter.
struct ArrivalCounter : Node {
    // Deriving from Node is only a way to call its static accessors; no instance is made. The
    // counter is shared by the whole process, so a test that moves it reads next() beforehand and
    // writes that value back, or later tests would hand out stamps near INT_MAX.
    static int next() { return peekOrderOfArrival(); }
    static void setNext(int value) { setNextOrderOfArrival(value); }
};

// Children and z order

TEST_F(NodeTest, AddChildFormsSetOnlyWhatTheyName) {
    // The four values expected after one form of addChild; `form` only labels a failure.
    struct Case {
        const char* form;
        int z;
        int tag;
        const char* name;
    };
    Node* parent = Node::create();
    // Each child begins with z 3, tag 9 and the name "own", which differ from the arguments passed
    // below. A form that overwrote something it was not given would therefore show up.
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

    // The z-only form, for example, takes z from 3 to -2 and must leave tag 9 and "own" alone,
    // while the named form changes z to 5 and the name but keeps tag 9.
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
    // Stamps follow the order of the addChild calls and not z: `plain` with z 3 is older than
    // `withZ` with z -2.
    EXPECT_LT(plain->getOrderOfArrival(), withZ->getOrderOfArrival());
    EXPECT_LT(withTag->getOrderOfArrival(), withName->getOrderOfArrival());
}

// The children go in out of z order, so the expected list can only come from a sort. The two at 0
// show the rest of the rule: they come after the node itself, and between equals the earlier
// arrival, z0a, is drawn first.
TEST_F(NodeTest, VisitDrawsNegativeChildrenThenTheNodeThenTheRest) {
    auto* root = RecordingNode::create("root", &journal);
    root->addChild(RecordingNode::create("z1", &journal), 1);
    root->addChild(RecordingNode::create("z-1", &journal), -1);
    root->addChild(RecordingNode::create("z0a", &journal), 0);
    root->addChild(RecordingNode::create("z-5", &journal), -5);
    root->addChild(RecordingNode::create("z0b", &journal), 0);

    EXPECT_EQ(drawOrder(root),
              (Journal{"z-5.draw", "z-1.draw", "root.draw", "z0a.draw", "z0b.draw", "z1.draw"}));
}

// With equal z the stamp alone decides the order, so a fresh stamp sends `first` behind `second`.
// The visit beforehand has already sorted the children, which means that reorderChild must also
// cause a new sort.
TEST_F(NodeTest, ReorderingWithTheSameZGivesANewerArrival) {
    auto* root = RecordingNode::create("root", &journal);
    auto* first = RecordingNode::create("first", &journal);
    root->addChild(first);
    root->addChild(RecordingNode::create("second", &journal));
    ASSERT_EQ(drawOrder(root), (Journal{"root.draw", "first.draw", "second.draw"}));

    root->reorderChild(first, 0);
    EXPECT_EQ(drawOrder(root), (Journal{"root.draw", "second.draw", "first.draw"}));
}

TEST_F(NodeTest, SetLocalZOrderReordersOnlyOnAChange) {
    auto* root = RecordingNode::create("root", &journal);
    auto* first = RecordingNode::create("first", &journal);
    root->addChild(first);
    root->addChild(RecordingNode::create("second", &journal));
    // The stamp tells whether the parent was asked to reorder, because a reorder hands out a newer
    // one even when z is the same.
    const int arrival = first->getOrderOfArrival();

    first->setLocalZOrder(0);
    EXPECT_EQ(first->getOrderOfArrival(), arrival) << "same z: the parent is not asked";

    // A change from 0 to 2 goes through the parent, so the child gets a newer stamp and is drawn
    // after its sibling at z 0.
    first->setLocalZOrder(2);
    EXPECT_GT(first->getOrderOfArrival(), arrival);
    EXPECT_EQ(drawOrder(root), (Journal{"root.draw", "second.draw", "first.draw"}));
}

TEST_F(NodeTest, OrderOfArrivalStopsAtTheTopOfItsRange) {
    const int saved = ArrivalCounter::next();
    ArrivalCounter::setNext(INT_MAX - 1);

    auto* root = RecordingNode::create("root", &journal);
    auto* a = RecordingNode::create("a", &journal);
    auto* b = RecordingNode::create("b", &journal);
    auto* c = RecordingNode::create("c", &journal);
    root->addChild(b);  // stamped INT_MAX - 1
    root->addChild(a);  // INT_MAX
    root->addChild(c);  // INT_MAX again: the counter does not wrap
    // Moving b takes its stamp from INT_MAX - 1 to INT_MAX, so the three siblings end with the
    // same stamp and it no longer tells them apart.
    root->reorderChild(b, 0);

    EXPECT_EQ(ArrivalCounter::next(), INT_MAX);
    EXPECT_EQ(a->getOrderOfArrival(), INT_MAX);
    EXPECT_EQ(b->getOrderOfArrival(), INT_MAX);
    EXPECT_EQ(c->getOrderOfArrival(), INT_MAX);
    // This line is reached even after a failed check, since EXPECT macros let the test go on. An
    // ASSERT above it would return early and leave the counter at its top for the tests that
    // follow.
    ArrivalCounter::setNext(saved);
}

TEST_F(NodeTest, NewestStampsNeverSortBeforeOlderSiblings) {
    const int saved = ArrivalCounter::next();
    auto* root = RecordingNode::create("root", &journal);
    root->addChild(RecordingNode::create("old", &journal));
    // The child "old" already has an ordinary stamp; the two added next both get INT_MAX. One more
    // than INT_MAX would wrap to a negative number and sort in front of "old".
    ArrivalCounter::setNext(INT_MAX);
    root->addChild(RecordingNode::create("new1", &journal));
    root->addChild(RecordingNode::create("new2", &journal));
    const Journal order = drawOrder(root);
    // The counter is put back before the ASSERT below, which would leave the function on failure.
    ArrivalCounter::setNext(saved);

    // The size is asserted first because the next line indexes the list. Entry 0 is the root's own
    // draw, as the children have z 0, so entry 1 is the first child.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[1], "old.draw") << "a wrapped stamp would have put a new child first";
}

// Refused insertions

TEST_F(NodeTest, ChildWithAParentIsNotTakenByAnother) {
    Node* first = Node::create();
    Node* second = Node::create();
    Node* child = Node::create();
    first->addChild(child);
    // Read after the accepted insertion, so it includes the reference held by `first`. The same
    // count later shows that the refused calls neither took nor dropped one.
    const unsigned int references = child->getReferenceCount();

    // A refusal is reported on standard output and not through a return value, so the output is
    // captured around the two calls.
    testing::internal::CaptureStdout();
    second->addChild(child, 3, 5);
    first->addChild(child);  // already its child: not added twice either
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_THAT(output, HasSubstr("already has a parent"));
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(first->getChildrenCount(), 1);
    EXPECT_EQ(second->getChildrenCount(), 0);
    EXPECT_EQ(child->getReferenceCount(), references);
    // The refused call carried tag 5; -1 is what a node has when no tag was ever given.
    EXPECT_EQ(child->getTag(), -1) << "a refused insertion changes nothing";

    // Once removed it may go elsewhere.
    child->retain();
    // Removal gives up the parent's reference, so the caller holds one of its own across the move
    // and returns it once `second` has the child.
    child->removeFromParent();
    second->addChild(child);
    EXPECT_EQ(child->getParent(), second);
    child->release();
}

// Accepting a node into its own subtree would close a loop, and a visit going down through it
// would not end. For "root" the refusal cannot come from an existing parent, because root has
// none: it takes a walk up from leaf through middle.
TEST_F(NodeTest, NullSelfAndAncestorAreRefused) {
    Node* root = Node::create();
    Node* middle = Node::create();
    Node* leaf = Node::create();
    root->addChild(middle);
    middle->addChild(leaf);

    struct Case {
        const char* what;
        Node* parent;
        Node* child;
    };
    // Every case goes through the forms without z, with z, and with z and tag, so a form that
    // skipped the check would change the child counts or parents compared after the loop.
    for (const Case& c : {Case{"null", middle, nullptr}, Case{"itself", leaf, leaf}, Case{"parent", leaf, middle},
                          Case{"root", leaf, root}}) {
        testing::internal::CaptureStdout();
        c.parent->addChild(c.child);
        c.parent->addChild(c.child, 1);
        c.parent->addChild(c.child, 1, 2);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_THAT(output, HasSubstr("kumo: addChild")) << c.what;
    }
    // These hold for the whole loop: root gained no parent, leaf gained no child, and middle still
    // has leaf alone.
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(leaf->getChildrenCount(), 0);
    EXPECT_EQ(middle->getChildrenCount(), 1);
}

// Lookup

TEST_F(NodeTest, LookupByTagAndName) {
    Node* root = Node::create();
    Node* untagged = Node::create();
    Node* tagged = Node::create();
    Node* named = Node::create();
    Node* alsoNamed = Node::create();
    root->addChild(tagged, 0, 4);
    root->addChild(untagged);
    root->addChild(named, 0, std::string("cat"));
    root->addChild(alsoNamed, 0, std::string("cat"));

    EXPECT_EQ(root->getChildByTag(4), tagged);
    // The children added by name alone also keep the tag -1, so this answer depends on the order
    // of the children; `tagged`, with 4, is passed over.
    EXPECT_EQ(root->getChildByTag(-1), untagged) << "the first child without a tag";
    EXPECT_EQ(root->getChildByTag(99), nullptr);
    // Two children are called "cat" and the earlier one is returned. The line after it shows that
    // a name must match as a whole, not as a prefix.
    EXPECT_EQ(root->getChildByName("cat"), named);
    EXPECT_EQ(root->getChildByName("ca"), nullptr);
    EXPECT_EQ(root->getChildByName(""), untagged) << "names default to empty";
}

/// root
///   a
///     b
///     x
///       y
///   x
///     y
///     z
///   12
///   ab
///     ab
class EnumerateChildrenTest : public NodeTest {
protected:
    // The children are added with z 0 throughout, so they stay in the order written here. The
    // expected lists below rely on that order.
    void SetUp() override {
        root = Node::create();
        Node* a = add(root, "a");
        add(a, "b");
        add(add(a, "x"), "y");
        Node* x = add(root, "x");
        add(x, "y");
        add(x, "z");
        add(root, "12");
        add(add(root, "ab"), "ab");
    }

    // Returning the child lets calls nest: add(add(a, "x"), "y") puts y under the x that is under
    // a.
    Node* add(Node* parent, const std::string& name) {
        Node* child = Node::create();
        parent->addChild(child, 0, name);
        return child;
    }

    // Builds the names from below the root down to the node, such as "a/x/y". The walk stops at
    // the ancestor that has no parent, which leaves the root's own name out, and tells nodes of
    // the same name apart by where they sit.
    static std::string path(Node* node) {
        std::string text = node->getName();
        for (Node* up = node->getParent(); up != nullptr && up->getParent() != nullptr; up = up->getParent()) {
            text = up->getName() + "/" + text;
        }
        return text;
    }

    /// The paths found, stopping after `limit` of them.
    std::vector<std::string> found(const std::string& pattern, std::size_t limit = 100) {
        std::vector<std::string> paths;
        // The result must be true for any valid pattern, also when nothing matches or the callback
        // ends the search early. The path is stored before the limit is compared, so a limit of 1
        // returns one path.
        EXPECT_TRUE(root->enumerateChildren(pattern, [&](Node* node) {
            paths.push_back(path(node));
            return paths.size() >= limit;
        })) << pattern;
        return paths;
    }

    // Built anew by SetUp for each test and left to the autorelease pool.
    Node* root = nullptr;
};

TEST_F(EnumerateChildrenTest, PatternsFindTheirNodes) {
    struct Case {
        const char* pattern;
        std::vector<std::string> expected;
    };
    // The tree holds the same names at several depths, so a pattern read too widely returns extra
    // paths. "x/y", for example, starts at the root's direct children and must not return a/x/y,
    // and "a/.*" goes exactly one level below a, leaving a/x/y out as well.
    const Case cases[] = {
        {"ab", {"ab"}},                         // two characters: never recursive
        {"x", {"x"}},                           // direct children only
        {"//ab", {"ab", "ab/ab"}},              // every descendant, the node itself excluded
        {"//y", {"a/x/y", "x/y"}},              // depth first, in child order
        {"x/y", {"x/y"}},                       // grandchildren named y under children named x
        {"[[:digit:]]+", {"12"}},               // the whole name must match
        {"[a-z]", {"a", "x"}},                  // one letter, not any name holding one
        {"a/.*", {"a/b", "a/x"}},               // regular expressions in every step
        {"x/..", {"a/x"}},                      // x under any alphanumeric child
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.pattern), c.expected) << c.pattern;
    }
}

TEST_F(EnumerateChildrenTest, CallbackReturningTrueStopsTheSearch) {
    EXPECT_EQ(found("//ab", 1), (std::vector<std::string>{"ab"}));
    // The order of a recursive search shows here: the root's direct children a, x and 12 come
    // before a/b and a/x, although those lie under the first child. The third match reaches the
    // limit, so "ab" is not reported.
    EXPECT_EQ(found("//.*", 3), (std::vector<std::string>{"a", "x", "12"}));
}

TEST_F(EnumerateChildrenTest, InvalidPatternFailsTheCallWithoutSearching) {
    for (const char* pattern : {"[", "//a(", "x/y/(", "nothing/*"}) {
        int calls = 0;
        testing::internal::CaptureStdout();
        const bool result = root->enumerateChildren(pattern, [&calls](Node*) {
            ++calls;
            return false;
        });
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(result) << pattern;
        EXPECT_EQ(calls, 0) << pattern;
        EXPECT_THAT(output, HasSubstr("enumerateChildren")) << pattern;
    }
}

// The pattern matches a, x and ab among the direct children. Removing x while a is being reported
// means that the search must notice a node that has left since it began, and still go on to ab.
TEST_F(EnumerateChildrenTest, NodeRemovedByTheCallbackIsNotVisited) {
    std::vector<std::string> seen;
    root->enumerateChildren("[a-z]+", [&](Node* node) {
        seen.push_back(node->getName());
        if (node->getName() == "a") {
            root->removeChildByName("x");
        }
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab"}));
}

// Removal

TEST_F(NodeTest, RemovingARunningChildExitsCleansAndReleasesIt) {
    auto* root = RecordingNode::create("root", &journal);
    // Without this reference the root would be destroyed together with the pool's other nodes a
    // few lines below.
    root->retain();
    auto* child = RecordingNode::create("child", &journal);
    root->addChild(child);
    // Only the parent holds the child from here.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    // Entering by hand sets the tree running without a scene, which is what makes the removal send
    // the exit calls.
    root->onEnter();
    journal.clear();

    // The order matters: the child is told to exit before its cleanup, and it is destroyed last,
    // when the parent gives up the only reference left.
    root->removeChild(child, true);
    EXPECT_EQ(journal,
              (Journal{"child.onExitTransitionDidStart", "child.onExit", "child.cleanup", "child.destroyed"}));
    EXPECT_EQ(root->getChildrenCount(), 0);

    journal.clear();
    // The child is destroyed by now, so this passes an address that may only be compared with
    // those of the children, not followed.
    root->removeChild(child, true);  // no longer a child: nothing happens
    EXPECT_TRUE(journal.empty());
    root->onExit();
    root->release();
}

TEST_F(NodeTest, RemoveByTagAndByNameTakeTheFirstMatchOnly) {
    auto* root = RecordingNode::create("root", &journal);
    auto* one = RecordingNode::create("one", &journal);
    auto* two = RecordingNode::create("two", &journal);
    auto* alsoTwo = RecordingNode::create("two", &journal);
    root->addChild(one, 0, 1);
    root->addChild(two);
    root->addChild(alsoTwo);

    root->removeChildByTag(1);
    root->removeChildByName("two");
    root->removeChildByTag(42);
    root->removeChildByName("missing");
    // Of the four removals two find a child. The calls with tag 42 and the name "missing" match
    // nothing, and the journal below shows that they clean nothing up. The count is asserted
    // because the next line reads element 0.
    ASSERT_EQ(root->getChildrenCount(), 1);
    EXPECT_EQ(root->getChildren().at(0), alsoTwo);
    EXPECT_EQ(one->getParent(), nullptr);
    // Not running: no exit callbacks, but cleanup all the same.
    EXPECT_EQ(journal, (Journal{"one.cleanup", "two.cleanup"}));
}

TEST_F(NodeTest, RemoveFromParentWithoutCleanupKeepsTimers) {
    Node* root = Node::create();
    Node* child = Node::create();
    // The child leaves its parent twice below and is used in between, so the test keeps a
    // reference of its own.
    child->retain();
    root->addChild(child);
    root->onEnter();
    int updates = 0;
    kumo::Scheduler* scheduler = child->getScheduler();
    // The callback is registered with the child as its target, which is what lets the child's
    // exit, enter and cleanup reach it. It refers to a local variable, so it has to be gone before
    // the test returns.
    scheduler->schedulePerFrame([&updates](float) { ++updates; }, child, 0, false);

    child->removeFromParentAndCleanup(false);
    EXPECT_EQ(child->getParent(), nullptr);
    scheduler->update(0.1f);
    EXPECT_EQ(updates, 0) << "paused by its exit";

    // The root is still running, so adding the child makes it enter, and the update kept through
    // the first removal runs again: the count goes from 0 to 1.
    root->addChild(child);
    scheduler->update(0.1f);
    EXPECT_EQ(updates, 1) << "resumed by its enter";

    // Without an argument the removal also cleans up. Adding the child back then finds nothing to
    // resume, and the count stays at 1.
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

    // Each child goes through its exit and its cleanup before the next one starts. No "destroyed"
    // line appears because the pool still holds both, which is also why a's parent can be read
    // afterwards.
    root->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(journal, (Journal{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "b.onExitTransitionDidStart",
                                "b.onExit", "b.cleanup"}));
    EXPECT_EQ(root->getChildrenCount(), 0);
    EXPECT_EQ(a->getParent(), nullptr);
    root->onExit();
}

TEST_F(NodeTest, RemoveAllChildrenCopesWithCallbacksThatChangeTheList) {
    auto* root = RecordingNode::create("root", &journal);
    auto* a = RecordingNode::create("a", &journal);
    auto* b = RecordingNode::create("b", &journal);
    auto* late = RecordingNode::create("late", &journal);
    root->addChild(a);
    root->addChild(b);
    root->onEnter();
    // a's exit takes b away and brings a newcomer in.
    a->setOnExitCallback([&] {
        // Runs while removeAllChildrenWithCleanup is at work on the same list. Removing b without
        // cleanup leaves a mark: a "b.cleanup" line could then only come from the outer call
        // handling b a second time.
        root->removeChild(b, false);
        root->addChild(late);
    });
    journal.clear();

    root->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.onExit"), 1) << "b left once, through a's callback";
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.cleanup"), 0);
    // The newcomer was not there when the removal began, so it is spared. It was added to a
    // running root and has therefore entered as well.
    ASSERT_EQ(root->getChildrenCount(), 1) << "the newcomer stays";
    EXPECT_EQ(root->getChildren().at(0), late);
    EXPECT_EQ(late->getParent(), root);
    EXPECT_TRUE(late->isRunning());
    root->onExit();
}

TEST_F(NodeTest, DescriptionHasNoClosingBracket) {
    Node* node = Node::create();
    node->setTag(7);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 7");
}

TEST_F(NodeTest, UserObjectIsHeldWhileSet) {
    Node* node = Node::create();
    Node* first = Node::create();
    Node* second = Node::create();
    // The later counts are compared with this base, so the test does not depend on how many
    // references a new node starts with.
    const unsigned int base = first->getReferenceCount();

    node->setUserObject(first);
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    node->setUserObject(first);  // the same again: held once
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    // Replacing the object gives up the old one: `first` is back at its base, and setting null
    // below does the same for `second`.
    node->setUserObject(second);
    EXPECT_EQ(first->getReferenceCount(), base);
    EXPECT_EQ(node->getUserObject(), second);
    node->setUserObject(nullptr);
    EXPECT_EQ(second->getReferenceCount(), base);

    int data = 0;
    // User data is a bare pointer with no reference count, so whoever sets it must keep what it
    // points to alive.
    node->setUserData(&data);
    EXPECT_EQ(node->getUserData(), &data);
}

// Lifecycle

TEST_F(NodeTest, EnterStartsChildrenFirstAndExitStopsTheNodeFirst) {
    auto* root = RecordingNode::create("root", &journal);
    auto* child = RecordingNode::create("child", &journal);
    root->addChild(child);
    bool childRunningWhenRootEntered = false;
    // Starts as true, the opposite of the expected value, so the test also fails if the child's
    // exit callback does not run.
    bool rootRunningWhenChildExited = true;
    child->setOnExitCallback([&] { rootRunningWhenChildExited = root->isRunning(); });
    root->setOnEnterCallback([&] { childRunningWhenRootEntered = child->isRunning(); });

    root->onEnter();
    EXPECT_TRUE(root->isRunning());
    EXPECT_TRUE(child->isRunning());
    EXPECT_FALSE(childRunningWhenRootEntered) << "the callback runs before the children enter";

    root->onExit();
    EXPECT_FALSE(root->isRunning());
    EXPECT_FALSE(child->isRunning());
    EXPECT_FALSE(rootRunningWhenChildExited);
    EXPECT_EQ(journal, (Journal{"root.onEnter", "child.onEnter", "root.onExit", "child.onExit"}));
}

TEST_F(NodeTest, ChildAddedToARunningParentEnters) {
    auto* root = RecordingNode::create("root", &journal);
    root->onEnter();
    // The parent has been through both enter calls, so addChild has to bring the new child to the
    // same point by making both calls on it, in the same order.
    root->onEnterTransitionDidFinish();
    journal.clear();

    auto* child = RecordingNode::create("child", &journal);
    root->addChild(child);
    EXPECT_TRUE(child->isRunning());
    EXPECT_EQ(journal, (Journal{"child.onEnter", "child.onEnterTransitionDidFinish"}));
    root->onExit();
}

TEST_F(NodeTest, ChildRemovedByASiblingsEnterIsNotEntered) {
    auto* root = RecordingNode::create("root", &journal);
    auto* a = RecordingNode::create("a", &journal);
    auto* b = RecordingNode::create("b", &journal);
    root->addChild(a);
    root->addChild(b);
    // a was added first and enters first, so b is taken away while the root is still working
    // through its children. The root must not go on to enter a node that is no longer its child.
    a->setOnEnterCallback([&] { root->removeChild(b, true); });

    root->onEnter();
    EXPECT_FALSE(b->isRunning());
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.onEnter"), 0);
    root->onExit();
}

// Colour and opacity

TEST_F(NodeTest, OpacityCascadesThroughEnabledParents) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    parent->addChild(child);
    child->addChild(grandchild);
    child->setOpacity(200);
    grandchild->setOpacity(100);
    parent->setCascadeOpacityEnabled(true);

    // Only the parent cascades at this point. The grandchild shows its own 100, which merely
    // happens to equal the child's result.
    parent->setOpacity(128);
    EXPECT_EQ(child->getDisplayedOpacity(), 100) << "128 * 200 / 255 = 100.39, truncated";
    EXPECT_EQ(child->getOpacity(), 200);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 100) << "the child does not cascade";

    // Enabling the cascade takes effect at once. The factor passed down is the opacity the child
    // displays, 100, and not its own 200: 100 * 100 / 255 = 39.2, cut to 39.
    child->setCascadeOpacityEnabled(true);
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 39) << "100 * 100 / 255";

    // The child now multiplies by 255 and shows 200 again. It still cascades itself, so the
    // grandchild becomes 200 * 100 / 255 = 78.4, cut to 78.
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(parent->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedOpacity(), 200) << "the children see full opacity again";
    EXPECT_EQ(grandchild->getDisplayedOpacity(), 78);
}

TEST_F(NodeTest, ColourCascadesAndDisablingSendsWhite) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    child->setColor(kumo::Color3B(255, 128, 10));
    parent->setCascadeColorEnabled(true);
    parent->setColor(kumo::Color3B(128, 255, 0));

    // Each channel is multiplied on its own: red 128 * 255 / 255 = 128, green 255 * 128 / 255 =
    // 128, blue 0 * 10 / 255 = 0.
    const kumo::Color3B shown = child->getDisplayedColor();
    EXPECT_EQ(shown.r, 128);
    EXPECT_EQ(shown.g, 128);
    EXPECT_EQ(shown.b, 0);

    // A child added later takes the parent's colour at once.
    Node* late = Node::create();
    late->setColor(kumo::Color3B(200, 200, 200));
    parent->addChild(late);
    // 200 * 128 / 255 = 100.4, cut to 100; the parent's blue of 0 leaves no blue.
    EXPECT_EQ(late->getDisplayedColor().r, 100);
    EXPECT_EQ(late->getDisplayedColor().b, 0);

    // With white as the parent's share, each channel returns to the child's own value, so green is
    // 128 and blue 10.
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(child->getDisplayedColor().g, 128);
    EXPECT_EQ(child->getDisplayedColor().b, 10);
    EXPECT_EQ(parent->getDisplayedColor().r, 128) << "the node's own colour stays";
}

// Actions and timers

class NodeServicesTest : public kumo::test::FreshDirectorTest {
protected:
    // A delay followed by a callback that adds one to `count`. The callback keeps the pointer, so
    // the variable must live as long as the sequence can still run.
    kumo::FiniteTimeAction* countAfter(float delay, int* count) {
        return kumo::Sequence::create(kumo::DelayTime::create(delay), kumo::CallFunc::create([count] { ++*count; }));
    }

    // Moves time on without drawing a frame; the actions advance through the director's scheduler
    // too.
    void step(float dt) { director->getScheduler()->update(dt); }
};

TEST_F(NodeServicesTest, ActionsOfANodeOutsideTheSceneWaitForItsEnter) {
    Node* node = Node::create();
    node->retain();
    int fired = 0;
    node->runAction(countAfter(0.1f, &fired));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    step(0.0f);
    // Half a second would be more than enough for the 0.1 delay, so a count of 0 means that the
    // action did not advance at all.
    step(0.5f);
    EXPECT_EQ(fired, 0) << "paused while not running";

    node->onEnter();
    step(0.0f);  // the first step of an interval action only starts it
    step(0.2f);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "done actions leave";
    node->onExit();
    node->release();
}

TEST_F(NodeServicesTest, StopActionByTagAndCleanupRemoveActions) {
    Node* node = Node::create();
    node->retain();
    node->onEnter();
    int fired = 0;
    kumo::Action* tagged = countAfter(0.1f, &fired);
    tagged->setTag(3);
    node->runAction(tagged);
    node->runAction(countAfter(0.1f, &fired));
    EXPECT_EQ(node->getActionByTag(3), tagged);
    EXPECT_EQ(node->getActionByTag(4), nullptr);

    node->stopActionByTag(3);
    EXPECT_EQ(node->getActionByTag(3), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);

    node->cleanup();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // One second would have let both delays run out. A count of 0 shows that stopping by tag and
    // cleanup each removed their action before its callback.
    step(0.0f);
    step(1.0f);
    EXPECT_EQ(fired, 0);
    node->onExit();
    node->release();
}

TEST_F(NodeServicesTest, NodeHeldOnlyByItsActionsSurvivesItsOwnCleanup) {
    auto* node = RecordingNode::create("node", &journal);
    Node* child = Node::create();
    node->addChild(child);
    int fired = 0;
    node->runAction(countAfter(1.0f, &fired));
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();  // only the manager holds it
    // An empty journal means that the node was not destroyed with the pool, so the running action
    // is holding it.
    ASSERT_TRUE(journal.empty());

    node->cleanup();  // goes on to its timers and children after its actions let go of it
    // Anything the cleanup left to the pool is let go here, so the expected end does not depend on
    // whether the node was destroyed at once or with the pool.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(journal, (Journal{"node.cleanup", "node.destroyed"}));
}

TEST_F(NodeServicesTest, ExitAndEnterResumeExactlyWhatWasRegistered) {
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    parent->addChild(child);
    parent->onEnter();
    int fired = 0;
    child->runAction(countAfter(0.1f, &fired));
    // Starts the first sequence, so that the exit below pauses an action already under way.
    step(0.0f);

    parent->onExit();
    // Registered while outside the scene: paused too.
    child->runAction(countAfter(0.1f, &fired));
    step(1.0f);
    EXPECT_EQ(fired, 0);

    parent->onEnter();
    // This step starts the second sequence, and the next, at 0.2, is longer than either delay of
    // 0.1, so both callbacks run and the count is 2.
    step(0.0f);
    step(0.2f);
    EXPECT_EQ(fired, 2);
    parent->onExit();
    parent->release();
}

TEST_F(NodeServicesTest, RemoveAllChildrenWithoutCleanupLeavesActionsPaused) {
    Node* parent = Node::create();
    parent->retain();
    Node* child = Node::create();
    child->retain();
    parent->addChild(child);
    parent->onEnter();
    int fired = 0;
    child->runAction(countAfter(0.1f, &fired));

    parent->removeAllChildrenWithCleanup(false);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1) << "kept";
    step(0.0f);
    step(1.0f);
    EXPECT_EQ(fired, 0) << "but paused by the exit";

    parent->onExit();
    parent->release();
    // The manager holds the child that holds the manager: only the cleanup ends both.
    child->cleanup();
    child->release();
}

/// A node with a timer method.
class TickingNode : public Node {
public:
    // Follows the library's pattern: init, then autorelease. A caller that needs the node after
    // the pool is emptied must retain it.
    static TickingNode* create() {
        auto* node = new TickingNode();
        node->init();
        node->autorelease();
        return node;
    }
    // Called through schedule() and counted apart from update(), which scheduleUpdate() drives, so
    // a test can tell the two registrations from each other.
    void tick(float) { ++ticks; }
    void update(float) override { ++updates; }
    int ticks = 0;
    int updates = 0;
};

TEST_F(NodeServicesTest, SchedulingFollowsTheRunningState) {
    TickingNode* node = TickingNode::create();
    node->retain();
    // schedule() takes a pointer to a member of a base type, so the method is converted first.
    // Such a pointer may only be called on an object that really is a TickingNode.
    const auto tick = static_cast<kumo::SEL_SCHEDULE>(&TickingNode::tick);
    node->schedule(tick, 0.0f);
    node->scheduleUpdate();
    EXPECT_TRUE(node->isScheduled(tick));
    step(0.1f);
    EXPECT_EQ(node->ticks + node->updates, 0) << "paused while not running";

    node->onEnter();
    step(0.1f);
    step(0.1f);
    EXPECT_EQ(node->updates, 2);
    // Only a lower bound is checked for the timer, while the per-frame update must have run on
    // both steps.
    EXPECT_GE(node->ticks, 1);

    node->unschedule(nullptr);  // does nothing
    EXPECT_TRUE(node->isScheduled(tick));
    node->unschedule(tick);
    node->unscheduleUpdate();
    const int ticks = node->ticks;
    step(0.1f);
    EXPECT_EQ(node->ticks, ticks);
    EXPECT_EQ(node->updates, 2);

    // Five steps of 0.1 would give a repeating timer with a delay of 0.05 several calls, so
    // exactly one more tick shows that it ended after the first.
    node->scheduleOnce(tick, 0.05f);
    for (int i = 0; i < 5; ++i) {
        step(0.1f);
    }
    EXPECT_EQ(node->ticks, ticks + 1) << "once";
    node->onExit();
    node->release();
}

TEST_F(NodeServicesTest, DestroyedNodeLeavesNoTimerBehind) {
    TickingNode* node = TickingNode::create();
    const auto tick = static_cast<kumo::SEL_SCHEDULE>(&TickingNode::tick);
    node->schedule(tick, 0.1f);
    node->scheduleUpdate();
    kumo::Scheduler* scheduler = director->getScheduler();
    // Only the addresses are kept: the scheduler uses its targets as keys.
    kumo::Ref* asTimerTarget = node;
    // Timers and per-frame updates are looked up through different pointer types, so both
    // conversions are made while the node still exists.
    void* asUpdateTarget = node;

    kumo::PoolManager::getInstance()->getCurrentPool()->clear();  // the node goes
    EXPECT_FALSE(scheduler->isScheduled(tick, asTimerTarget));
    // The node never entered, so an update left behind would be paused and the step below would
    // pass over it. Resuming the address makes such a leftover show itself.
    scheduler->resumeTarget(asUpdateTarget);
    step(0.2f);  // would call into freed memory
}

TEST_F(NodeServicesTest, ReplacingTheServicesLetsGoOfTheOldOnes) {
    Node* node = Node::create();
    node->onEnter();
    int fired = 0;
    node->runAction(countAfter(0.1f, &fired));
    // Created with new, so the test owns a reference and releases it at the end.
    auto* manager = new kumo::ActionManager();
    node->setActionManager(manager);
    // Swapping the manager removes the node's actions from the old one, so the sequence no longer
    // runs there.
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 0u);
    EXPECT_EQ(node->getActionManager(), manager);
    // The node goes back to the director's manager before the test releases its own, so it is not
    // left using one that the test has given up.
    node->setActionManager(director->getActionManager());
    manager->release();
    node->onExit();
}

// Touch priorities follow the drawing order of real trees.

class NodeZOrderTest : public kumo::test::FreshDirectorTest {
protected:
    // The base SetUp has to run first, as the lines after it use the director. The dispatcher is
    // enabled so that the probe events are delivered, and the scene is run so that tick() has a
    // tree to visit.
    void SetUp() override {
        FreshDirectorTest::SetUp();
        director->getEventDispatcher()->setEnabled(true);
        scene = kumo::Scene::create();
        runScene(scene);
    }

    // Gives the node a listener whose rank follows the node's place in the drawing order. The name
    // is captured by value, so the listener does not depend on this function's argument.
    Node* listeningNode(const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        auto* listener = kumo::EventListenerCustom::create("probe", [this, name](kumo::EventCustom*) {
            journal.push_back(name);
        });
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        return node;
    }

    // Sends one event to all the listeners and returns their names in the order in which they were
    // asked.
    Journal askOrder() {
        journal.clear();
        director->getEventDispatcher()->dispatchCustomEvent("probe");
        return journal;
    }

    kumo::Scene* scene = nullptr;
};

TEST_F(NodeZOrderTest, ZOrderChangesReachTheEventDispatcher) {
    Node* back = listeningNode("back");
    Node* front = listeningNode("front");
    scene->addChild(back);
    scene->addChild(front);
    tick();
    ASSERT_EQ(askOrder(), (Journal{"front", "back"})) << "the node drawn last is asked first";

    // The children are re-sorted by the next frame's visit.
    back->setLocalZOrder(1);
    tick();
    EXPECT_EQ(askOrder(), (Journal{"back", "front"}));

    // The global z order outranks the local one: back still has local z 1 against 0, yet front is
    // asked first.
    front->setGlobalZOrder(5.0f);
    tick();
    EXPECT_EQ(askOrder(), (Journal{"front", "back"}));
}

TEST_F(NodeZOrderTest, NestedTreesAreAskedInReverseDrawingOrder) {
    // scene: behind(-1) [inner(-1), innerFront(2)], middle, top [topChild]
    Node* behind = listeningNode("behind");
    Node* inner = listeningNode("inner");
    Node* innerFront = listeningNode("innerFront");
    Node* middle = listeningNode("middle");
    Node* top = listeningNode("top");
    Node* topChild = listeningNode("topChild");
    behind->addChild(inner, -1);
    behind->addChild(innerFront, 2);
    top->addChild(topChild);
    // The branches are added in a different order from the one they are drawn in, so a dispatcher
    // that went by insertion would give another list.
    scene->addChild(top, 1);
    scene->addChild(behind, -1);
    scene->addChild(middle, 0);
    tick();

    // Drawn: inner, behind, innerFront, middle, top, topChild.
    EXPECT_EQ(askOrder(), (Journal{"topChild", "top", "middle", "innerFront", "behind", "inner"}));

    // Hidden or removed nodes leave the order.
    top->removeFromParent();
    // Removing top takes topChild with it, though topChild is still its child: a listener counts
    // only while its node can be reached from the running scene.
    tick();
    EXPECT_EQ(askOrder(), (Journal{"middle", "innerFront", "behind", "inner"}));
}

}  // namespace
