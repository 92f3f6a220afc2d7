#pragma once

namespace kumo {

class PhysicsBody;

/// What a scene's physics world would offer: its bodies and a step per frame. The engine
/// has no physics: nothing implements this and no scene has a world.
class PhysicsWorld {
public:
    virtual ~PhysicsWorld() = default;

    virtual void addBody(PhysicsBody* body) = 0;
    virtual void removeBody(PhysicsBody* body) = 0;
    /// Steps the simulation by `delta` seconds.
    virtual void update(float delta) = 0;
};

}  // namespace kumo
