/*
 * Checks that a node's protected children form a second list, out of reach of the ordinary child
 * calls but treated like ordinary children in drawing, lifecycle and cascades. Recording nodes
 * write a line such as "inner.onEnter" to the journal shared through the fixture, and the tests
 * compare those lines in order. Drawing is tested by visiting a tree directly, lifecycle by
 * running a scene. Because the journal keeps growing, a test clears it just before the call whose
 * lines it wants to see.
 */
#include "kumo/scene/nodes/ProtectedNode.h"

#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using kumo::Color3B;
using kumo::Mat4;
using kumo::Node;
using kumo::ProtectedNode;
using kumo::Scene;
using kumo::test::FreshDirectorTest;
using kumo::test::Journal;
using kumo::test::Recording;
using kumo::test::RecordingNode;

using RecordingProtectedNode = Recording<ProtectedNode>;

// 0xRRGGBB.
unsigned rgb(const Color3B& color) { return (unsigned{color.r} << 16) | (unsigned{color.g} << 8) | color.b; }

class ProtectedNodeTest : public FreshDirectorTest {
protected:
    // One visit of the tree; only the journal of draws is of interest.
    Journal drawsOf(Node* root) {
        // Clearing first keeps draws from an earlier visit out of the result, so one test can call
        // this repeatedly. The recording nodes write to `journal` itself, so the filtered lines go
        // into a separate list.
        journal.clear();
        root->visit(nullptr, Mat4::IDENTITY, 0);
        Journal draws;
        std::copy_if(journal.begin(), journal.end(), std::back_inserter(draws),
                     [](const std::string& line) { return line.ends_with(".draw"); });
        return draws;
    }
};

// The two children carry different tags, 7 and 8, so a lookup that strayed into the wrong list
// would show up as a non-null result.
TEST_F(ProtectedNodeTest, PublicChildOperationsNeverSeeProtectedChildren) {
    ProtectedNode* node = ProtectedNode::create();
    Node* inner = Node::create();
    inner->setName("inner");
    node->addProtectedChild(inner, 0, 7);
    node->addChild(Node::create(), 0, 8);

    EXPECT_EQ(inner->getParent(), node);
    EXPECT_EQ(node->getProtectedChildByTag(7), inner);
    EXPECT_EQ(node->getChildByTag(7), nullptr);
    // Counts the tag 8 child alone; the protected one is not included.
    EXPECT_EQ(node->getChildrenCount(), 1);
    int found = 0;
    node->enumerateChildren("inner", [&found](Node*) {
        ++found;
        return false;
    });
    EXPECT_EQ(found, 0);

    // Empties the ordinary list only. The protected child must keep its parent link as well as its
    // place in the list.
    node->removeAllChildren();
    EXPECT_EQ(node->getProtectedChildByTag(7), inner);
    EXPECT_EQ(inner->getParent(), node);
    EXPECT_EQ(inner->getName(), "inner") << "the name is kept";
}

TEST_F(ProtectedNodeTest, AddingKeepsOrTakesZAndTagAndRefusesNodesWithAParent) {
    ProtectedNode* node = ProtectedNode::create();
    Node* plain = Node::create();
    plain->setLocalZOrder(3);
    plain->setTag(4);
    // With neither z nor tag given, the child's own 3 and 4 stay in force, and the tag lookup
    // finds it under 4.
    node->addProtectedChild(plain);
    EXPECT_EQ(plain->getLocalZOrder(), 3);
    EXPECT_EQ(node->getProtectedChildByTag(4), plain);

    Node* withZ = Node::create();
    withZ->setTag(5);
    // This overload replaces the z order, 0 becoming -2, but leaves tag 5 as it was.
    node->addProtectedChild(withZ, -2);
    EXPECT_EQ(withZ->getLocalZOrder(), -2);
    EXPECT_EQ(withZ->getTag(), 5);
    EXPECT_GT(withZ->getOrderOfArrival(), plain->getOrderOfArrival());

    Node* owned = Node::create();
    Node::create()->addChild(owned);
    // This and the next two calls must be refused: a node that already has a parent, null, and the
    // node itself.
    node->addProtectedChild(owned, 0, 9);
    node->addProtectedChild(nullptr);
    node->addProtectedChild(node);
    ProtectedNode* root = ProtectedNode::create();
    root->addChild(node);
    // `root` has no parent, so the parent rule alone would let it in. It must be refused because
    // it is already the parent of `node`, and accepting it would close a cycle.
    node->addProtectedChild(root);
    EXPECT_EQ(root->getParent(), nullptr);
    // Only `plain` and `withZ` got in.
    EXPECT_EQ(node->getProtectedChildren().size(), 2);
    EXPECT_EQ(node->getProtectedChildByTag(9), nullptr);
}

TEST_F(ProtectedNodeTest, DrawsBothListsAroundItselfByZ) {
    auto* node = RecordingProtectedNode::create("node", &journal);
    node->addChild(RecordingNode::create("ordinary0", &journal), 0);
    node->addProtectedChild(RecordingNode::create("protected0", &journal), 0);
    node->addChild(RecordingNode::create("ordinary-1", &journal), -1);
    node->addProtectedChild(RecordingNode::create("protected-1", &journal), -1);

    // Negative z from both lists comes before the node's own draw, the rest after it. At equal z
    // the lists mirror each other around the node: ordinary then protected at -1, protected then
    // ordinary at 0.
    EXPECT_EQ(drawsOf(node), (Journal{"ordinary-1.draw", "protected-1.draw", "node.draw", "protected0.draw",
                                      "ordinary0.draw"}));

    // A reorder takes effect at the next visit.
    node->reorderProtectedChild(node->getProtectedChildren().at(0), 5);
    // The first visit sorted the protected list, so the entry at index 0 that was just moved to z
    // 5 is "protected-1", not the first one added. With "ordinary0" now at -5, both nodes change
    // sides, and their names no longer match their z.
    node->getChildByName("ordinary0")->setLocalZOrder(-5);
    EXPECT_EQ(drawsOf(node), (Journal{"ordinary0.draw", "ordinary-1.draw", "node.draw", "protected0.draw",
                                      "protected-1.draw"}));

    // Hiding the node silences both lists along with its own draw.
    node->setVisible(false);
    EXPECT_TRUE(drawsOf(node).empty());
}

// All three siblings have z 0, so their order rests on the arrival stamps alone. A stamp altered
// during a visit would do no harm until the next sort, for example by putting "protected" ahead of
// "older". That is why visits and reorders alternate here.
TEST_F(ProtectedNodeTest, KeepsItsPlaceAmongEqualSiblingsFrameAfterFrame) {
    Node* parent = Node::create();
    parent->addChild(RecordingNode::create("older", &journal), 0);
    auto* protectedNode = RecordingProtectedNode::create("protected", &journal);
    parent->addChild(protectedNode, 0);
    Node* later = RecordingNode::create("later", &journal);
    parent->addChild(later, 0);
    const int arrival = protectedNode->getOrderOfArrival();

    const Journal expected{"older.draw", "protected.draw", "later.draw"};
    EXPECT_EQ(drawsOf(parent), expected);
    EXPECT_EQ(protectedNode->getOrderOfArrival(), arrival) << "a visit leaves the stamp alone";

    // Any reorder re-sorts the parent: the protected node still follows its older sibling.
    parent->reorderChild(later, 0);
    EXPECT_EQ(drawsOf(parent), expected);
    parent->reorderChild(later, 0);
    EXPECT_EQ(drawsOf(parent), expected);
}

TEST_F(ProtectedNodeTest, LifecycleAndCleanupReachProtectedChildren) {
    Scene* scene = Scene::create();
    auto* node = RecordingProtectedNode::create("node", &journal);
    node->addProtectedChild(RecordingNode::create("inner", &journal));
    scene->addChild(node);
    runScene(scene);
    // The journal also holds other lines from starting the scene, so these two are searched for
    // instead of comparing the whole journal.
    EXPECT_NE(std::find(journal.begin(), journal.end(), "inner.onEnter"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "inner.onEnterTransitionDidFinish"), journal.end());

    // Added while running: entered at once.
    journal.clear();
    node->addProtectedChild(RecordingNode::create("late", &journal), 0, 3);
    EXPECT_EQ(journal, (Journal{"late.onEnter", "late.onEnterTransitionDidFinish"}));

    // Removed while running: exits, is cleaned up, and goes with the list's hold.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    // With the pool emptied, the protected list is the last owner of "late", so its destruction is
    // journalled inside the remove call. `node` and "inner" live on through their parents.
    journal.clear();
    node->removeProtectedChildByTag(3, true);
    EXPECT_EQ(journal, (Journal{"late.onExitTransitionDidStart", "late.onExit", "late.cleanup", "late.destroyed"}));
    // The journal is cleared before it is read again, so this call and the next check only that a
    // missing tag and a node that was never added are tolerated.
    node->removeProtectedChildByTag(3, true);  // gone: nothing happens
    node->removeProtectedChild(Node::create(), true);

    journal.clear();
    node->cleanup();
    // Called directly, cleanup goes down to the protected child but neither exits nor detaches
    // anything, so the removal below still journals the full sequence.
    EXPECT_EQ(journal, (Journal{"node.cleanup", "inner.cleanup"}));

    journal.clear();
    node->removeFromParent();
    // Each phase passes from the node to its protected child before the next phase begins. The
    // scene's list held the last reference, so `node` must not be used after this.
    EXPECT_EQ(journal, (Journal{"node.onExitTransitionDidStart", "inner.onExitTransitionDidStart", "node.onExit",
                                "inner.onExit", "node.cleanup", "inner.cleanup", "node.destroyed",
                                "inner.destroyed"}));
}

TEST_F(ProtectedNodeTest, RemovingAllProtectedChildrenDetachesEachWithOrWithoutCleanup) {
    Scene* scene = Scene::create();
    auto* node = RecordingProtectedNode::create("node", &journal);
    scene->addChild(node);
    runScene(scene);
    Node* a = RecordingNode::create("a", &journal);
    Node* b = RecordingNode::create("b", &journal);
    node->addProtectedChild(a);
    node->addProtectedChild(b);
    // The extra holds keep `a` and `b` valid for the checks after removal and are released at the
    // end of the test.
    a->retain();
    b->retain();

    journal.clear();
    node->removeAllProtectedChildrenWithCleanup(false);
    // Without cleanup the children still exit, because the node is running. One child finishes
    // both exit steps before the next begins.
    EXPECT_EQ(journal, (Journal{"a.onExitTransitionDidStart", "a.onExit", "b.onExitTransitionDidStart", "b.onExit"}));
    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(a->getParent(), nullptr);
    // The pool, the list and the test made three references; removal gave back the list's.
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the pool's hold and the test's";

    node->addProtectedChild(a);
    journal.clear();
    node->removeAllProtectedChildren();
    // Without an argument cleanup is included. Only `a` was added again, so `b` has no lines, and
    // no "a.destroyed" appears because `a` is still held elsewhere.
    EXPECT_EQ(journal, (Journal{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup"}));
    a->release();
    b->release();
}

TEST_F(ProtectedNodeTest, ColourAndOpacityCascadeIntoProtectedChildren) {
    ProtectedNode* node = ProtectedNode::create();
    Node* ordinary = Node::create();
    Node* inner = Node::create();
    node->addChild(ordinary);
    node->addProtectedChild(inner);

    node->setCascadeOpacityEnabled(true);
    node->setOpacity(128);
    // The children keep their own opacity of 255, so they display exactly the parent's 128.
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 128);
    EXPECT_EQ(inner->getDisplayedOpacity(), 128);
    node->setCascadeColorEnabled(true);
    node->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(rgb(inner->getDisplayedColor()), 0xFF0000u);

    // Switching a cascade off restores both lists.
    node->setCascadeOpacityEnabled(false);
    // Only the children's displayed values return to full; the node's own opacity remains 128.
    EXPECT_EQ(ordinary->getDisplayedOpacity(), 255);
    EXPECT_EQ(inner->getDisplayedOpacity(), 255);
    node->setCascadeColorEnabled(false);
    EXPECT_EQ(rgb(ordinary->getDisplayedColor()), 0xFFFFFFu);
    EXPECT_EQ(rgb(inner->getDisplayedColor()), 0xFFFFFFu);

    // A child added under an active cascade takes the displayed values at once.
    node->setCascadeOpacityEnabled(true);
    Node* late = Node::create();
    node->addProtectedChild(late);
    // The 128 is still the value set at the start of the test; switching the cascade on again was
    // enough to bring it back.
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
}

}  // namespace
