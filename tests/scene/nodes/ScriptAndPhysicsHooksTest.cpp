// The engine installs no script engine and has no physics type; these hooks stay inert in
// it. A stand-in engine and body show that the hooks report what they should when one is
// there, and that nothing happens without.

#include "kumo/scene/nodes/PhysicsBody.h"
#include "kumo/scene/nodes/PhysicsWorld.h"
#include "kumo/scene/nodes/ScriptSupport.h"

#include "kumo/scene/nodes/Component.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"
#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kumo::Node;
using kumo::PhysicsBody;
using kumo::PhysicsWorld;
using kumo::Scene;
using kumo::ScriptEngineManager;
using kumo::Vec2;

// Writes each event it receives as "type:name:value" into a vector it does not own, and gives
// every event the same fixed answer. The vector has to outlive the time the engine is installed.
class RecordingEngine : public kumo::ScriptEngineProtocol {
public:
    RecordingEngine(int type, int answer, std::vector<std::string>* events) : _type(type), _answer(answer), _events(events) {}

    int getScriptType() override { return _type; }
    void removeScriptObjectByObject(kumo::Ref* /*object*/) override {}
    void removeScriptHandler(int /*handler*/) override {}
    int sendEvent(kumo::ScriptEvent* event) override {
        // Both casts are unchecked and run for every event. The Node pointer is used only when the
        // type is kNodeEvent, because for other events the sender need not be a Node; those are
        // written with the fixed word "component".
        const auto* data = static_cast<kumo::BasicScriptData*>(event->data);
        const auto* node = static_cast<Node*>(data->nativeObject);
        _events->push_back(std::to_string(event->type) + ":" +
                           (event->type == kumo::kNodeEvent ? node->getName() : std::string("component")) + ":" +
                           std::to_string(*static_cast<int*>(data->value)));
        // The answer tells the sender whether the script handled the event. A node under the type
        // two engine gives up its own work on 1, while the type one test answers 0.
        return _answer;
    }
    // The test raises this flag and the node lowers it again, so the engine only has to store it.
    void setCalledFromScript(bool called) override { _calledFromScript = called; }
    bool isCalledFromScript() const override { return _calledFromScript; }

private:
    int _type;
    int _answer;
    std::vector<std::string>* _events;
    bool _calledFromScript = false;
};

class ScriptHooksTest : public kumo::test::FreshDirectorTest {
protected:
    void TearDown() override {
        // The engine goes before the base class tears down, so anything that ends after this point
        // has no engine to report to and nothing is written to `events`.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        kumo::test::FreshDirectorTest::TearDown();
    }

    // A parent named p with a child named c, made while `engine` is installed.
    Node* family(kumo::ScriptEngineProtocol* engine) {
        // Installed before the first create, so both nodes live under this engine from their
        // construction on. A null engine gives the case without scripting.
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        Node* parent = Node::create();
        parent->setName("p");
        Node* child = Node::create();
        child->setName("c");
        parent->addChild(child);
        return parent;
    }

    // Filled through the raw pointer handed to RecordingEngine; entries stay in the order of
    // sending, which is what the tests compare.
    std::vector<std::string> events;
};

TEST_F(ScriptHooksTest, WithoutAnEngineNothingIsSentAndNothingStops) {
    Node* parent = family(nullptr);
    EXPECT_EQ(parent->getScriptType(), 0);
    parent->onEnter();
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(parent->getChildByName("c")->isRunning());
    parent->onExit();
    parent->cleanup();
    EXPECT_FALSE(parent->isRunning());
    EXPECT_TRUE(events.empty());
}

// Each call yields two entries, one per node, whose last number is the step: 0 for enter, 1 for
// exit, 4 for cleanup. So "0:c:1" is a node event from c on exit. With the answer 0 the nodes' own
// work goes on.
TEST_F(ScriptHooksTest, AnEngineOfTypeOneHearsEachStepAfterTheNodesOwnWork) {
    Node* parent = family(new RecordingEngine(kumo::kScriptTypeLua, 0, &events));
    EXPECT_EQ(parent->getScriptType(), kumo::kScriptTypeLua);
    parent->onEnter();
    parent->onExit();
    parent->cleanup();
    // Enter and exit report after the subtree; cleanup before the children clean up.
    EXPECT_EQ(events, (std::vector<std::string>{"0:c:0", "0:p:0", "0:c:1", "0:p:1", "0:p:4", "0:c:4"}));
}

// Here the event goes out before the node's own work, and the answer 1 ends onEnter at once. The
// parent never starts running and never reaches its child, so "0:p:0" is the only entry.
TEST_F(ScriptHooksTest, AnEngineOfTypeTwoThatHandlesTheEventStopsTheNode) {
    Node* parent = family(new RecordingEngine(kumo::kScriptTypeJavascript, 1, &events));
    parent->onEnter();
    EXPECT_FALSE(parent->isRunning());
    EXPECT_FALSE(parent->getChildByName("c")->isRunning());
    EXPECT_EQ(events, (std::vector<std::string>{"0:p:0"}));

    // A call that came from the script itself runs the node's own work.
    ScriptEngineManager::getInstance()->getScriptEngine()->setCalledFromScript(true);
    events.clear();
    parent->onEnter();
    EXPECT_TRUE(parent->isRunning());
    // The node lowers the flag as it uses it, so one raised flag excuses one call and the next
    // hook asks the engine again.
    EXPECT_FALSE(ScriptEngineManager::getInstance()->getScriptEngine()->isCalledFromScript());

    kumo::Component* component = kumo::Component::create();
    component->onEnter();
    component->update(0.5f);
    // Event type 10 comes from the component, and 2 is the value sent for update. Only the last
    // entry is compared, so the check does not depend on what onEnter sent before it.
    EXPECT_EQ(events.back(), "10:component:2");
}

// A stand-in body that writes down what the node pushes to it.
class RecordingBody : public PhysicsBody {
public:
    Node* getNode() const override { return _node; }
    void setNode(Node* node) override { _node = node; }
    PhysicsWorld* getWorld() const override { return world; }
    bool isPositionSuppressed() const override { return suppressPosition; }
    bool isRotationSuppressed() const override { return false; }
    void setPosition(const Vec2& p) override { position = p; }
    void setRotation(float r) override { rotation = r; }
    void setScale(float x, float y) override { scale = Vec2(x, y); }
    // Counts every call, even with no world, so a second removal would show. The world clears
    // `world` through removeBody.
    void removeFromWorld() override {
        ++removals;
        if (world != nullptr) {
            world->removeBody(this);
        }
    }

    PhysicsWorld* world = nullptr;
    // While true, the node must keep its position changes from the body.
    bool suppressPosition = false;
    Vec2 position;
    float rotation = 0;
    Vec2 scale;
    int removals = 0;

private:
    // A plain pointer without a retain: the node holds the body, and a reference back would keep
    // both alive.
    Node* _node = nullptr;
};

// Keeps its list and each body's `world` pointer in step. The casts are unchecked, so only a
// RecordingBody may be added or removed.
class RecordingWorld : public PhysicsWorld {
public:
    void addBody(PhysicsBody* body) override {
        bodies.push_back(body);
        static_cast<RecordingBody*>(body)->world = this;
    }
    void removeBody(PhysicsBody* body) override {
        std::erase(bodies, body);
        static_cast<RecordingBody*>(body)->world = nullptr;
    }
    void update(float delta) override { stepped += delta; }

    std::vector<PhysicsBody*> bodies;
    float stepped = 0;
};

class SceneWithWorld : public Scene {
public:
    static SceneWithWorld* create(RecordingWorld* world) {
        auto* scene = new SceneWithWorld();
        scene->init();
        scene->_physicsWorld = world;
        scene->autorelease();
        return scene;
    }
};

using PhysicsHooksTest = kumo::test::FreshDirectorTest;

TEST_F(PhysicsHooksTest, ABodyFollowsItsNodeAndLeavesWithIt) {
    auto* world = new RecordingWorld();
    SceneWithWorld* scene = SceneWithWorld::create(world);
    Node* holder = Node::create();
    holder->setPosition(100, 0);
    holder->setRotation(30);
    holder->setScale(2);
    scene->addChild(holder);

    Node* node = Node::create();
    // Set before the body is attached, because the scale at that moment becomes the base against
    // which later scales are measured.
    node->setScale(0.5f);
    auto* body = new RecordingBody();
    node->setPhysicsBody(body);
    // The node has taken its own reference, so the test gives up the one from new and the body
    // lives on through the node.
    body->release();
    EXPECT_TRUE(node->getAnchorPoint().equals(Vec2::ANCHOR_MIDDLE));
    // With a body attached the anchor point stays in the middle, so this call changes nothing.
    node->setAnchorPoint(Vec2::ZERO);
    EXPECT_TRUE(node->getAnchorPoint().equals(Vec2::ANCHOR_MIDDLE));

    holder->addChild(node);
    // The holder is already in the scene, so adding the node beneath it is enough to bring the
    // body into the scene's world.
    EXPECT_EQ(world->bodies, (std::vector<PhysicsBody*>{body}));
    node->setRotation(15);
    // The body gets the rotation summed up to the scene: the holder's 30 plus the node's 15.
    EXPECT_FLOAT_EQ(body->rotation, 45);
    node->setScale(1.0f);
    // Twice the scale at attachment, times the holder's 2.
    EXPECT_FLOAT_EQ(body->scale.x, 4);
    node->setPosition(10, 0);
    // The body is placed in the scene's space, not the holder's: the holder's scale of 2 puts the
    // node 20 points from the holder's position, turned by its 30 degrees.
    EXPECT_TRUE(body->position.equals(scene->convertToNodeSpace(holder->convertToWorldSpace(Vec2(10, 0)))));
    body->suppressPosition = true;
    node->setPosition(20, 0);
    EXPECT_FALSE(body->position.equals(scene->convertToNodeSpace(holder->convertToWorldSpace(Vec2(20, 0)))));

    scene->update(0.25f);
    EXPECT_FLOAT_EQ(world->stepped, 0.25f);

    // Keeps the body readable after the node lets go of it below.
    body->retain();
    holder->removeChild(node);
    EXPECT_EQ(body->removals, 1);
    EXPECT_TRUE(world->bodies.empty());
    // Leaving the world does not detach the body from its node; only setPhysicsBody(nullptr) below
    // does. The node itself outlives removeChild because the autorelease pool still holds it.
    EXPECT_EQ(body->getNode(), node);
    node->setPhysicsBody(nullptr);
    EXPECT_EQ(body->getNode(), nullptr);
    // The node's reference is gone, and the one left is from the retain above.
    EXPECT_EQ(body->getReferenceCount(), 1u);
    body->release();
}

}  // namespace
