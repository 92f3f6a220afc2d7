/*
 * Sets up the root of a scene graph at the size of the window and passes physics bodies on to a
 * world when there is one. Both addChild overrides attach the child first and then walk its
 * subtree for bodies, and update runs the node's part before the world's step. While the world
 * pointer is null, the physics steps do nothing.
 */
#include "kumo/scene/nodes/Scene.h"

#include "kumo/foundation/Director.h"
#include "kumo/scene/nodes/PhysicsBody.h"
#include "kumo/scene/nodes/PhysicsWorld.h"

#include <cstdio>
#include <new>

namespace kumo {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene::~Scene() {
    delete _physicsWorld;
    _physicsWorld = nullptr;
}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene != nullptr && scene->init()) {
        scene->autorelease();
        return scene;
    }
    // Reached with null when the allocation failed, which delete accepts, or with a scene whose
    // init returned false.
    delete scene;
    return nullptr;
}

bool Scene::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Scene::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<Scene | tag = %d>", _tag);
    return text;
}

void Scene::addChild(Node* child, int localZOrder, int tag) {
    Node::addChild(child, localZOrder, tag);
    addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    addChildToPhysicsWorld(child);
}

void Scene::update(float delta) {
    Node::update(delta);
    if (_physicsWorld != nullptr) {
        _physicsWorld->update(delta);
    }
}

// Works depth first: a node's own body joins before those of its children.
void Scene::addChildToPhysicsWorld(Node* child) {
    if (_physicsWorld == nullptr || child == nullptr) {
        return;
    }
    if (PhysicsBody* body = child->getPhysicsBody()) {
        _physicsWorld->addBody(body);
    }
    for (Node* grandchild : child->getChildren()) {
        addChildToPhysicsWorld(grandchild);
    }
}

}  // namespace kumo
