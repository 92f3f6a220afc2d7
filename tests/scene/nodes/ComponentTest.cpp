/*
 * Checks how components attach to a node, detach from it and receive its updates. A recording
 * component writes its callbacks into the fixture's journal, and the tests compare that journal,
 * along with reference counts and owners, against the expected sequence. New components are
 * autoreleased, so several tests clear the current pool to leave the container, or a hold of their
 * own, as what keeps a component alive. Update tests either tick a running scene or call the
 * node's update directly.
 */
#include "kumo/scene/nodes/Component.h"

#include "scene/SceneTestSupport.h"
#include "kumo/scene/nodes/ComponentContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using kumo::Component;
using kumo::ComponentContainer;
using kumo::Node;
using kumo::Scene;
using kumo::test::FreshDirectorTest;
using kumo::test::Journal;

// Writes its attach, detach, update and destruction into a journal, with its name.
class RecordingComponent : public Component {
public:
    // The new component belongs to the autorelease pool, so a caller that needs it after the pool
    // is cleared must retain it or add it to a node.
    static RecordingComponent* create(const std::string& name, Journal* journal) {
        auto* component = new RecordingComponent(journal);
        component->setName(name);
        component->autorelease();
        return component;
    }
    // The name is still readable here because the base class is destroyed after this body. The
    // journal must outlive the component, since this writes to it.
    ~RecordingComponent() override { note("destroyed"); }

    // Recording whether an owner is set pins down the order of attachment: the owner has to be in
    // place before onEnter and must still be there during onExit.
    void onEnter() override {
        note(getOwner() != nullptr ? "onEnter(owned)" : "onEnter(unowned)");
    }
    void onExit() override { note(getOwner() != nullptr ? "onExit(owned)" : "onExit(unowned)"); }
    // The callback runs last, once the entry and the delta are recorded, so a test can use it to
    // change the node's components in the middle of an update.
    void update(float delta) override {
        note("update");
        lastDelta = delta;
        if (onUpdate) {
            onUpdate();
        }
    }

    float lastDelta = 0.0f;
    std::function<void()> onUpdate;

private:
    explicit RecordingComponent(Journal* journal) : _journal(journal) {}
    // An unnamed component is written as two quotes, which keeps its entries apart from the
    // others, as in ''.onEnter(owned).
    void note(const char* what) { _journal->push_back((getName().empty() ? "''" : getName()) + "." + what); }

    Journal* _journal;
};

// A node that counts its own per-frame updates.
class CountingNode : public Node {
public:
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    // The base call is what passes the frame on to the node's components. Without it the counter
    // would still rise but no component would be updated.
    void update(float delta) override {
        ++updates;
        Node::update(delta);
    }
    int updates = 0;
};

using ComponentTest = FreshDirectorTest;

TEST_F(ComponentTest, AttachingAndDetachingBracketTheComponentsTimeOnItsOwner) {
    Node* node = Node::create();
    auto* a = RecordingComponent::create("a", &journal);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_EQ(a->getOwner(), node);
    EXPECT_EQ(node->getComponent("a"), a);
    // One reference is still pending in the autorelease pool and the container adds the second.
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the node's container holds it";

    // A second component of the same name is refused and changes nothing.
    auto* other = RecordingComponent::create("a", &journal);
    EXPECT_FALSE(node->addComponent(other));
    EXPECT_EQ(other->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("a"), a);
    EXPECT_FALSE(node->addComponent(nullptr));

    // The empty name is a name like any other: once.
    EXPECT_TRUE(node->addComponent(RecordingComponent::create("", &journal)));
    EXPECT_FALSE(node->addComponent(RecordingComponent::create("", &journal)));

    EXPECT_TRUE(node->removeComponent("a"));
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "released once, by the container";
    EXPECT_FALSE(node->removeComponent("a"));
    EXPECT_FALSE(Node::create()->removeComponent("a")) << "no container at all";

    // The refused components left no entry at all, so a failed add does not call onEnter even
    // briefly. The unnamed component has no exit because its node is still alive.
    EXPECT_EQ(journal, (Journal{"a.onEnter(owned)", "''.onEnter(owned)", "a.onExit(owned)"}));
}

TEST_F(ComponentTest, RemovalExitsBeforeTheLastReleaseDestroysTheComponent) {
    Node* node = Node::create();
    // The node is autoreleased too, and this hold carries it through the clearing of the pool.
    node->retain();
    node->addComponent(RecordingComponent::create("solo", &journal));
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();  // only the container holds it now
    journal.clear();

    EXPECT_TRUE(node->removeComponent("solo"));
    // Both entries come from the one removeComponent call: the component leaves while its owner is
    // still set, and the container's release then destroys it.
    EXPECT_EQ(journal, (Journal{"solo.onExit(owned)", "solo.destroyed"}));
    node->release();
}

TEST_F(ComponentTest, RemovingAllReleasesEachComponentExactlyOnce) {
    Node* node = Node::create();
    auto* a = RecordingComponent::create("a", &journal);
    auto* b = RecordingComponent::create("b", &journal);
    node->retain();
    a->retain();  // the test's own hold outlives the container
    b->retain();
    node->addComponent(a);
    node->addComponent(b);
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    journal.clear();

    node->removeAllComponents();
    // After the pool was cleared each count was 2, the test's hold and the container's. A result
    // of 1 shows a single release each, with neither component leaked or destroyed.
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("a"), nullptr);
    // The order in which the container removes its components is left open, so the entries are
    // sorted before comparing.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (Journal{"a.onExit(owned)", "b.onExit(owned)"}));

    // The container is usable again afterwards.
    EXPECT_TRUE(node->addComponent(a));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    node->removeAllComponents();
    node->removeAllComponents();  // nothing left: nothing happens
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    b->release();
    node->release();
}

TEST_F(ComponentTest, ADestroyedNodeDetachesItsComponents) {
    Node* node = Node::create();
    node->retain();
    node->addComponent(RecordingComponent::create("a", &journal));
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    journal.clear();

    // This drops the node's last reference. Its components must still see their owner while they
    // exit, although the node is already being destroyed.
    node->release();
    EXPECT_EQ(journal, (Journal{"a.onExit(owned)", "a.destroyed"}));
}

TEST_F(ComponentTest, ComponentsAreUpdatedOnlyWhileTheirNodeIsScheduled) {
    Scene* scene = Scene::create();
    CountingNode* node = CountingNode::create();
    scene->addChild(node);
    runScene(scene);

    auto* component = RecordingComponent::create("c", &journal);
    node->addComponent(component);
    journal.clear();
    // The scene is running and the component is attached, yet these frames must pass both by,
    // because the node has not asked for updates.
    tick();
    tick();
    EXPECT_TRUE(journal.empty()) << "adding a component does not schedule the node";
    EXPECT_EQ(node->updates, 0);

    node->scheduleUpdate();
    tick();
    tick();
    EXPECT_EQ(node->updates, 2);
    EXPECT_EQ(journal, (Journal{"c.update", "c.update"}));
    EXPECT_NEAR(component->lastDelta, 1.0f / 60.0f, 1e-4f);
}

TEST_F(ComponentTest, RemovingAllComponentsLeavesTheNodesOwnUpdateRunning) {
    Scene* scene = Scene::create();
    CountingNode* node = CountingNode::create();
    scene->addChild(node);
    runScene(scene);
    node->addComponent(RecordingComponent::create("c", &journal));
    node->scheduleUpdate();
    tick();
    ASSERT_EQ(node->updates, 1);

    node->removeAllComponents();
    journal.clear();
    tick();
    tick();
    // One frame before the removal and two after it make 3. Taking the components away must not
    // unschedule the node along with them.
    EXPECT_EQ(node->updates, 3) << "the node keeps its per-frame update";
    EXPECT_TRUE(journal.empty()) << "the detached component is not updated";
}

TEST_F(ComponentTest, AComponentRemovedDuringAnUpdateIsNotUpdatedAfterwards) {
    Node* node = Node::create();
    auto* first = RecordingComponent::create("first", &journal);
    auto* second = RecordingComponent::create("second", &journal);
    node->addComponent(first);
    node->addComponent(second);
    journal.clear();

    // Whichever runs first takes the other away.
    first->onUpdate = [node] { node->removeComponent("second"); };
    second->onUpdate = [node] { node->removeComponent("first"); };
    node->update(0.5f);

    ASSERT_EQ(journal.size(), 2u);
    EXPECT_TRUE(journal[0].ends_with(".update"));
    EXPECT_TRUE(journal[1].ends_with(".onExit(owned)"));
    // The two sides must agree: if first was updated, the exit belongs to second, and if second
    // was updated, the exit must not be its own.
    EXPECT_EQ(journal[0].substr(0, journal[0].find('.')) == "first", journal[1].starts_with("second"));
}

TEST_F(ComponentTest, AContainerWithoutComponentsIsEmpty) {
    Node* owner = Node::create();
    // The container is used directly here, apart from any that the node keeps for itself.
    ComponentContainer container(owner);
    EXPECT_TRUE(container.isEmpty());
    EXPECT_FALSE(container.remove("x"));
    // Visiting and clearing an empty container are harmless, and adding still works afterwards.
    container.visit(1.0f);
    container.removeAll();
    EXPECT_TRUE(container.add(RecordingComponent::create("x", &journal)));
    EXPECT_FALSE(container.isEmpty());
    EXPECT_TRUE(container.remove("x"));
    EXPECT_TRUE(container.isEmpty());
}

TEST(ComponentBaseTest, DoesNothingByItself) {
    Component* component = Component::create();
    ASSERT_NE(component, nullptr);
    EXPECT_TRUE(component->isEnabled());
    component->setEnabled(false);
    EXPECT_FALSE(component->isEnabled());
    EXPECT_TRUE(component->serialize(nullptr));
    EXPECT_EQ(component->getName(), "");
    EXPECT_EQ(component->getOwner(), nullptr);
    // This test has no fixture to drain the pool, so it destroys the autoreleased component
    // itself.
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace
