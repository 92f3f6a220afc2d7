#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vec2.h"

namespace kumo {

class Node;
class PhysicsWorld;

/// What a physics body attached to a node would offer the scene graph, which keeps it in
/// step with the node's position, rotation and scale. The engine has no physics: nothing
/// implements this, no node has a body, and the hooks that would move one only walk the
/// tree.
class PhysicsBody : public Ref {
public:
    /// The node the body belongs to, set by the node that takes it.
    virtual Node* getNode() const = 0;
    virtual void setNode(Node* node) = 0;
    /// The world the body is in, or null.
    virtual PhysicsWorld* getWorld() const = 0;
    /// When set, the node's setPosition (setRotation) does not push the change to the body.
    virtual bool isPositionSuppressed() const = 0;
    virtual bool isRotationSuppressed() const = 0;

    virtual void setPosition(const Vec2& position) = 0;
    /// Degrees.
    virtual void setRotation(float rotation) = 0;
    virtual void setScale(float scaleX, float scaleY) = 0;
    /// Leaves its world, when it is in one.
    virtual void removeFromWorld() = 0;
};

}  // namespace kumo
