#pragma once

#include "kumo/scene/nodes/Node.h"

#include <string>

namespace kumo {

class PhysicsWorld;

/// The root of a scene graph: what the director runs and replaces. It covers the window:
/// its content is the window size and its lower-left corner sits at its position.
class Scene : public Node {
public:
    /// A new autoreleased scene over the window, or null when init fails.
    static Scene* create();

    /// Deletes the physics world, when there is one.
    ~Scene() override;

    /// "<Scene | tag = %d>" with the tag.
    std::string getDescription() const override;

    /// Content size = the director's window size.
    bool init() override;

    Scene* getScene() const override { return const_cast<Scene*>(this); }

    using Node::addChild;
    /// The node's addChild, then the child's physics bodies join the world.
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    /// The node's update, then a step of the physics world when there is one.
    void update(float delta) override;

    /// The physics world the scene's bodies live in; never one here (the engine has no
    /// physics type).
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    /// Adds the bodies of the node and of its whole subtree to the world, if there is one.
    void addChildToPhysicsWorld(Node* child);

    /// True for a scene that drives the exit of the scene before it and the enter of the
    /// scene after it; the director then leaves those callbacks to it.
    virtual bool isTransitionScene() const { return false; }

protected:
    Scene();

    // Owned.
    PhysicsWorld* _physicsWorld = nullptr;
};

}  // namespace kumo
