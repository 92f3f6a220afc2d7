/*
 * Implements the scene tree: nodes hold ordered children, enter and leave the running scene with
 * them, and carry transform, colour, timers, actions, components and an optional physics body.
 * Adding goes through addChildHelper and adoptChild, removal through detachChild or
 * detachAllChildrenIn, so parent links, lifecycle calls and bodies change in a fixed order.
 * Geometry setters mark the transform stale, while colour and opacity are pushed down the tree at
 * once. The scheduler, action manager and event dispatcher come from the director, are retained by
 * the node, and are paused and resumed for it as it exits and enters.
 */
#include "kumo/scene/nodes/Node.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/Timer.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/scene/actions/ActionManager.h"
#include "kumo/scene/nodes/Component.h"
#include "kumo/scene/nodes/ComponentContainer.h"
#include "kumo/scene/nodes/PhysicsBody.h"
#include "kumo/scene/nodes/PhysicsWorld.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/nodes/ScriptSupport.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <regex>
#include <vector>

namespace kumo {

int Node::s_globalOrderOfArrival = 1;
int Node::s_attachedPhysicsBodies = 0;

int Node::nextOrderOfArrival() {
    const int stamp = s_globalOrderOfArrival;
    // At the top of the range the counter stays put: later stamps tie with each other,
    // but none of them sorts before an older sibling the way a wrapped one would.
    if (stamp < std::numeric_limits<int>::max()) {
        s_globalOrderOfArrival = stamp + 1;
    }
    return stamp;
}

// Each service is retained here and released by the destructor or by its setter, so it cannot
// vanish under a living node. Without an installed script engine the script type is 0, which keeps
// cleanup from sending a script event.
Node::Node() {
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _scheduler->retain();
    _actionManager = director->getActionManager();
    _actionManager->retain();
    _eventDispatcher = director->getEventDispatcher();
    _eventDispatcher->retain();
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstalledScriptEngine();
    _scriptType = engine != nullptr ? engine->getScriptType() : 0;
}

// Components and the physics body are let go while the services are still held.
// setPhysicsBody(nullptr) handles the world, the body's link to this node and the body count in
// one go. Timers and listeners that name this node are dropped before the scheduler and dispatcher
// are released, since those may live on.
Node::~Node() {
    if (_updateScriptHandler != 0) {
        ScriptEngineManager::getInstance()->getScriptEngine()->removeScriptHandler(_updateScriptHandler);
    }
    if (_userObject != nullptr) {
        _userObject->release();
        _userObject = nullptr;
    }
    if (_glProgramState != nullptr) {
        _glProgramState->release();
        _glProgramState = nullptr;
    }
    // The children outlive their parent only when someone else holds them.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;
    if (_physicsBody != nullptr) {
        setPhysicsBody(nullptr);
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
        _actionManager = nullptr;
    }
    if (_scheduler != nullptr) {
        // The scheduler keeps no hold on its targets: a timer left behind would call into
        // a node that is gone.
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
}

// The caller gets an autoreleased node and must retain it or add it to a parent to keep it. A
// failed init deletes the node at once; deleting null after a failed allocation does nothing.
Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

bool Node::init() { return true; }

std::string Node::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<Node | Tag = %d", _tag);
    return text;
}

// Z order

void Node::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) {
        return;
    }
    _localZOrder = localZOrder;
    if (_parent != nullptr) {
        _parent->reorderChild(this, localZOrder);
    }
    // Touch priorities follow the drawing order.
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::setGlobalZOrder(float globalZOrder) {
    // The parent is not told: nodeComparisonLess sorts siblings by local z and arrival, so a new
    // global z leaves their order valid.
    if (_globalZOrder != globalZOrder) {
        _globalZOrder = globalZOrder;
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->setDirtyForNode(this);
        }
    }
}

// Geometry

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformStale();
    // Bodies here and further down take their scale from the tree, so they are refreshed at once.
    // A body gets an x and a y factor and no depth, so setScaleZ has no such call.
    runPhysicsScaleHooks();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformStale();
    runPhysicsScaleHooks();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    markTransformStale();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformStale();
    runPhysicsScaleHooks();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformStale();
    runPhysicsScaleHooks();
}

// Runs even when this node has no body, because bodies further down depend on its position. It is
// held back while the node's own body suppresses position updates.
void Node::movePhysicsBody() {
    if (!(_physicsBody != nullptr && _physicsBody->isPositionSuppressed())) {
        updatePhysicsBodyPosition(getScene());
    }
}

void Node::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) { setPosition(Vec2(x, _position.y)); }

void Node::setPositionY(float y) { setPosition(Vec2(_position.x, y)); }

void Node::setPosition3D(const Vec3& position) {
    if (_positionZ != position.z) {
        _positionZ = position.z;
        // A change of depth alone must reach the matrix too.
        markTransformStale();
    }
    setPosition(Vec2(position.x, position.y));
}

Vec3 Node::getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }

// Unlike setPosition3D, this also makes the depth the node's global z-order, so it affects
// listener priority as well as the matrix.
void Node::setPositionZ(float positionZ) {
    if (_positionZ == positionZ) {
        return;
    }
    markTransformStale();
    _positionZ = positionZ;
    setGlobalZOrder(positionZ);
}

void Node::setNormalizedPosition(const Vec2& position) {
    if (_normalizedPosition.equals(position)) {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    markTransformStale();
}

void Node::setSkewX(float skewX) {
    if (_skewX == skewX) {
        return;
    }
    _skewX = skewX;
    markTransformStale();
}

void Node::setSkewY(float skewY) {
    if (_skewY == skewY) {
        return;
    }
    _skewY = skewY;
    markTransformStale();
}

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    // A body turns about the node's centre.
    if (_physicsBody != nullptr && !anchorPoint.equals(Vec2::ANCHOR_MIDDLE)) {
        return;
    }
    if (anchorPoint.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    // Cached in points: a 200 x 100 node with anchor (0.5, 0.5) gets (100, 50). setContentSize
    // recomputes it from the same anchor.
    _anchorPointInPoints = Vec2(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    markTransformStale();
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y);
    _contentSizeDirty = true;
    markTransformStale();
}

void Node::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    _visible = visible;
    // A hidden node is not visited: changes made meanwhile reach the model-view matrix at
    // the first visit after it reappears.
    if (visible) {
        markTransformStale();
    }
}

void Node::turnPhysicsBody() {
    if (!(_physicsBody != nullptr && _physicsBody->isRotationSuppressed())) {
        updatePhysicsBodyRotation(getScene());
    }
}

void Node::setRotation3D(const Vec3& rotation) {
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markTransformStale();
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
}

Vec3 Node::getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformStale();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformStale();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore != _ignoreAnchorPointForPosition) {
        _ignoreAnchorPointForPosition = ignore;
        markTransformStale();
    }
}

// Tree

void Node::addChild(Node* child) {
    // Tested here because the child's z-order and name are read to make the full call; the check
    // in addChildHelper would come too late.
    if (child == nullptr) {
        log("addChild: a null child is not added");
        return;
    }
    addChild(child, child->getLocalZOrder(), child->getName());
}

void Node::addChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        log("addChild: a null child is not added");
        return;
    }
    addChild(child, localZOrder, child->getName());
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

// The name form leaves the child's tag alone and the tag form leaves its name alone. The last
// argument tells addChildHelper which to store, so the -1 passed here is not written.
void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, -1, name, false);
}

// Climbs from this node to the root. It serves to refuse a child that is already above this node,
// which would close the tree into a loop and make such climbs endless.
bool Node::isSelfOrAncestor(const Node* node) const {
    for (const Node* walk = this; walk != nullptr; walk = walk->_parent) {
        if (walk == node) {
            return true;
        }
    }
    return false;
}

// Appends the child and marks the order dirty without sorting; sortAllChildren puts it in place
// later. The list entry and the z-order are set before adoptChild, so the child's enter callbacks
// already find it among the children.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
    if (!canAdoptChild(child, "addChild")) {
        return;
    }
    if (_children.empty()) {
        _children.reserve(4);
    }
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_setLocalZOrder(localZOrder);
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    adoptChild(child);
}

// Runs before any state changes, so a refusal logs the operation and leaves both nodes as they
// were. Null is tested first because the next check reads the child's parent.
bool Node::canAdoptChild(const Node* child, const char* operation) const {
    if (child == nullptr) {
        log("%s: a null child is not added", operation);
        return false;
    }
    if (child->_parent != nullptr) {
        log("%s: the child already has a parent; remove it from its parent first", operation);
        return false;
    }
    if (isSelfOrAncestor(child)) {
        log("%s: a node cannot be added to itself or to one of its descendants", operation);
        return false;
    }
    return true;
}

// Second half of an add, run when the child is already in the list. The parent link comes first
// because the body updates read it. A child joining a running node is entered at once, but gets
// the transition-finished call only if this node has already had its own.
void Node::adoptChild(Node* child) {
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());

    if (physicsBodiesAttached()) {
        Scene* scene = getScene();
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr) {
            child->updatePhysicsBodyPosition(scene);
            child->updatePhysicsBodyRotation(scene);
            child->updatePhysicsBodyScale(scene);
            // A scene's own addChild adds the bodies itself.
            if (scene != this) {
                scene->addChildToPhysicsWorld(child);
            }
        }
    }

    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled) {
        updateCascadeOpacity();
    }
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child->_tag == tag) {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    // The hash is a quick first test and the string comparison settles collisions. It must be
    // computed exactly as in setName, cut to 32 bits, or no child would match.
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string>{}(name));
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) {
            return child;
        }
    }
    return nullptr;
}

namespace {

using NameSteps = std::vector<std::regex>;

// The children of `node` matching steps[index], then the next steps below them; true when
// the callback asked to stop.
bool searchSteps(Node* node, const NameSteps& steps, std::size_t index, const std::function<bool(Node*)>& callback) {
    // A snapshot: the callback may change the tree. A child taken away meanwhile is skipped.
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        // regex_match needs the pattern to cover the whole name: the step "ab" does not match a
        // child called "abc".
        if (child->getParent() != node || !std::regex_match(child->getName(), steps[index])) {
            continue;
        }
        if (index + 1 < steps.size()) {
            if (searchSteps(child, steps, index + 1, callback)) {
                return true;
            }
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

// Tries the full list of steps below this node, then starts again from the first step below each
// child, depth first. A true from the callback unwinds all levels.
bool searchRecursively(Node* node, const NameSteps& steps, const std::function<bool(Node*)>& callback) {
    if (searchSteps(node, steps, 0, callback)) {
        return true;
    }
    const Vector<Node*> children = node->getChildren();
    for (Node* child : children) {
        if (child->getParent() == node && searchRecursively(child, steps, callback)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Splits the name at slashes into one regular expression per tree level. A leading "//" repeats
// the search below the descendants too. A trailing "/.." is cut off and an alphanumeric step put
// in front, so "hero/.." becomes "[[:alnum:]]+/hero" and finds nodes called hero under children
// with purely alphanumeric names. The result is true for a usable pattern even if nothing matched,
// and false after a pattern error.
bool Node::enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) {
    std::string searchName = name;
    bool recursive = false;
    if (name.size() >= 3) {
        if (searchName.starts_with("//")) {
            recursive = true;
            searchName.erase(0, 2);
        }
        if (name.size() > 3 && searchName.ends_with("/..")) {
            searchName = "[[:alnum:]]+/" + searchName.substr(0, searchName.size() - 3);
        }
    }

    // Every step is compiled once, before anything is searched: a bad step fails the whole
    // call instead of part way through it.
    NameSteps steps;
    try {
        std::size_t start = 0;
        while (true) {
            const std::size_t slash = searchName.find('/', start);
            // A length of npos takes the rest of the string. "a/b" gives the steps "a" and "b"; an
            // empty name gives one empty step, which matches children without a name.
            const std::size_t length = slash == std::string::npos ? std::string::npos : slash - start;
            steps.emplace_back(searchName.substr(start, length));
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
        if (recursive) {
            searchRecursively(this, steps, callback);
        } else {
            searchSteps(this, steps, 0, callback);
        }
    } catch (const std::regex_error& error) {
        log("enumerateChildren: \"%s\" is not a usable name pattern (%s)", name.c_str(), error.what());
        return false;
    }
    return true;
}

void Node::setParent(Node* parent) {
    _parent = parent;
    markTransformStale();
}

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = static_cast<std::uint32_t>(std::hash<std::string>{}(name));
}

void Node::setUserObject(Ref* userObject) {
    // The new object is retained before the old one is released, so passing the object already
    // stored cannot destroy it on the way.
    if (userObject != nullptr) {
        userObject->retain();
    }
    if (_userObject != nullptr) {
        _userObject->release();
    }
    _userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* glProgramState) {
    if (glProgramState == _glProgramState) {
        return;
    }
    if (_glProgramState != nullptr) {
        _glProgramState->release();
    }
    _glProgramState = glProgramState;
    if (_glProgramState != nullptr) {
        _glProgramState->retain();
    }
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

// Removal

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr) {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty()) {
        return;
    }
    const std::ptrdiff_t index = _children.getIndex(child);
    if (index >= 0) {
        detachChild(child, index, cleanup);
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) {
        removeChild(child, cleanup);
    }
}

// The exit calls run first, while the child still has its parent and its place in the tree, and
// only if this node is running. Then the body leaves its world, cleanup follows if asked for, and
// the parent link is cut. The list entry goes last because erasing it may drop the final hold on
// the child.
void Node::detachChild(Node* child, std::ptrdiff_t index, bool doCleanup) {
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (child->_physicsBody != nullptr) {
        child->_physicsBody->removeFromWorld();
    }
    // Without cleanup the child's actions and timers stay registered, paused if it was running,
    // and go on once it is entered again.
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    // The exit callbacks may have changed the children: erase the child where it is now.
    if (index >= _children.size() || _children.at(index) != child) {
        index = _children.getIndex(child);
    }
    if (index >= 0) {
        _children.erase(index);
    }
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    detachAllChildrenIn(_children, cleanup, false);
}

// Does for a whole list what detachChild does for one child, with the same steps in the same
// order. checkMembership adds the test that the child is still in the given list, which its parent
// link alone cannot show.
void Node::detachAllChildrenIn(Vector<Node*>& list, bool cleanup, bool checkMembership) {
    // Walking a copy also keeps each child alive through its callbacks.
    const Vector<Node*> children = list;
    for (Node* child : children) {
        if (child->_parent != this || (checkMembership && list.getIndex(child) < 0)) {
            continue;  // taken away by an earlier sibling's callback
        }
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (child->_physicsBody != nullptr) {
            child->_physicsBody->removeFromWorld();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
    }
    if (list == children) {
        list.clear();
        return;
    }
    // A callback added children: those stay, with their parent.
    Vector<Node*> kept;
    for (Node* child : list) {
        if (child->_parent == this) {
            kept.pushBack(child);
        }
    }
    list = std::move(kept);
}

// Ordering

void Node::reorderChild(Node* child, int localZOrder) {
    _reorderChildDirty = true;
    // The fresh stamp moves the child behind siblings of equal z, even when its z is unchanged.
    // The public setLocalZOrder cannot be used for the next step, as it would call back into this
    // method.
    child->setOrderOfArrival(nextOrderOfArrival());
    child->_setLocalZOrder(localZOrder);
}

// std::sort does not keep equal elements in order, so the arrival stamp settles ties: children
// with z 0, 0, -1 and stamps 5, 6, 7 come out as stamps 7, 5, 6.
bool Node::nodeComparisonLess(Node* a, Node* b) {
    const int za = a->getLocalZOrder();
    const int zb = b->getLocalZOrder();
    return za < zb || (za == zb && a->_orderOfArrival < b->_orderOfArrival);
}

void Node::sortAllChildren() {
    if (_reorderChildDirty) {
        std::sort(_children.begin(), _children.end(), nodeComparisonLess);
        _reorderChildDirty = false;
    }
}

// Lifecycle

void Node::onEnter() {
    // The native callback runs before anything else and the JavaScript event next. A true from
    // that event ends the method before the child calls, the resume and the change of _running.
    if (_onEnterCallback) {
        _onEnterCallback();
    }
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventFromRootClass(this, kNodeOnEnter)) {
        return;
    }
    _isTransitionFinished = false;
    forEachChildStillHere(_children, [](Node* child) { child->onEnter(); });
    resume();
    // Set after the children have entered. From here on an added child is entered at once, and new
    // actions and timers start unpaused.
    _running = true;
    if (_scriptType == kScriptTypeLua) {
        ScriptEngineManager::sendNodeEvent(this, kNodeOnEnter);
    }
}

void Node::onEnterTransitionDidFinish() {
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventFromRootClass(this, kNodeOnEnterTransitionDidFinish)) {
        return;
    }
    // adoptChild reads this to decide whether a child added later needs the same call; onEnter
    // resets it for the next entry.
    _isTransitionFinished = true;
    forEachChildStillHere(_children, [](Node* child) { child->onEnterTransitionDidFinish(); });
    if (_scriptType == kScriptTypeLua) {
        ScriptEngineManager::sendNodeEvent(this, kNodeOnEnterTransitionDidFinish);
    }
}

void Node::onExitTransitionDidStart() {
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventFromRootClass(this, kNodeOnExitTransitionDidStart)) {
        return;
    }
    forEachChildStillHere(_children, [](Node* child) { child->onExitTransitionDidStart(); });
    if (_scriptType == kScriptTypeLua) {
        ScriptEngineManager::sendNodeEvent(this, kNodeOnExitTransitionDidStart);
    }
}

void Node::onExit() {
    if (_onExitCallback) {
        _onExitCallback();
    }
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventFromRootClass(this, kNodeOnExit)) {
        return;
    }
    // Timers, actions and listeners stop before the children exit, the reverse of onEnter, where
    // the children go first.
    pause();
    _running = false;
    forEachChildStillHere(_children, [](Node* child) { child->onExit(); });
    if (_scriptType == kScriptTypeLua) {
        ScriptEngineManager::sendNodeEvent(this, kNodeOnExit);
    }
}

// Ends the node's actions and timers for good, where onExit merely pauses them, and then does the
// same for the children. Listeners are not removed here; the destructor and setEventDispatcher do
// that.
void Node::cleanup() {
    // The action manager may hold the last reference to this node: stopping the actions
    // must not end it half way through its cleanup.
    retain();
    if (_actionManager != nullptr) {
        stopAllActions();
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
    if (_scriptType != 0) {
        ScriptEngineManager::sendNodeEvent(this, kNodeOnCleanup);
    }
    forEachChildStillHere(_children, [](Node* child) { child->cleanup(); });
    release();
}

// Services

// The services may have been taken away with a null setter: entering and leaving the scene
// still work without them.

void Node::pause() {
    if (_scheduler != nullptr) {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager != nullptr) {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->pauseEventListenersForTarget(this, false);
    }
}

void Node::resume() {
    if (_scheduler != nullptr) {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager != nullptr) {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->resumeEventListenersForTarget(this, false);
    }
}

void Node::update(float delta) {
    if (_updateScriptHandler != 0) {
        // The event carries a pointer to the local delta, so the handler may read it only during
        // the send.
        BasicScriptData data{this, &delta};
        ScriptEvent event{kScheduleEvent, &data};
        ScriptEngineManager::getInstance()->getScriptEngine()->sendEvent(&event);
    }
    if (_componentContainer != nullptr && !_componentContainer->isEmpty()) {
        _componentContainer->visit(delta);
    }
}

// Components

bool Node::addComponent(Component* component) {
    // Built on first use; the other component methods take a null container as an empty one. The
    // destructor deletes it.
    if (_componentContainer == nullptr) {
        _componentContainer = new ComponentContainer(this);
    }
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer != nullptr && _componentContainer->remove(name);
}

void Node::removeAllComponents() {
    if (_componentContainer != nullptr) {
        _componentContainer->removeAll();
    }
}

Component* Node::getComponent(const std::string& name) const {
    return _componentContainer != nullptr ? _componentContainer->get(name) : nullptr;
}

// Timers do not move with the node: those in the old scheduler are dropped and have to be
// scheduled again. Null is accepted, and pause, resume and cleanup then skip the scheduler, but
// the scheduling calls need one to be set. setActionManager and setEventDispatcher follow the same
// pattern for actions and listeners.
void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
    }
    if (scheduler != nullptr) {
        scheduler->retain();
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
    }
    _scheduler = scheduler;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) {
        return;
    }
    if (_actionManager != nullptr) {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (actionManager != nullptr) {
        actionManager->retain();
    }
    if (_actionManager != nullptr) {
        _actionManager->release();
    }
    _actionManager = actionManager;
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) {
        return;
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
    }
    if (dispatcher != nullptr) {
        dispatcher->retain();
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->release();
    }
    _eventDispatcher = dispatcher;
}

// An action given to a node that is not running starts paused, and the resume in onEnter sets it
// going. An action manager must be set.
Action* Node::runAction(Action* action) {
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { _actionManager->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { _actionManager->removeAction(action); }

void Node::stopActionByTag(int tag) { _actionManager->removeActionByTag(tag, this); }

Action* Node::getActionByTag(int tag) { return _actionManager->getActionByTag(tag, this); }

std::ptrdiff_t Node::getNumberOfRunningActions() const {
    return static_cast<std::ptrdiff_t>(_actionManager->getNumberOfRunningActionsInTarget(this));
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) { _scheduler->scheduleUpdate(this, priority, !_running); }

void Node::unscheduleUpdate() {
    _scheduler->unscheduleUpdate(this);
    // The script handler goes with the scheduled update, so it is given back too. Clearing it to 0
    // keeps the destructor from removing it a second time.
    if (_updateScriptHandler != 0) {
        ScriptEngineManager::getInstance()->getScriptEngine()->removeScriptHandler(_updateScriptHandler);
        _updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, KM_REPEAT_FOREVER, 0.0f); }

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector != nullptr) {
        _scheduler->unschedule(selector, this);
    }
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
    return _scheduler->isScheduled(selector, const_cast<Node*>(this));
}

// Climbs parent by parent. A root that does not override this ends the climb with null, so a
// detached subtree has no scene.
Scene* Node::getScene() const { return _parent != nullptr ? _parent->getScene() : nullptr; }

// Physics hooks

void Node::runPhysicsScaleHooks() {
    if (!physicsBodiesAttached()) {
        return;
    }
    Scene* scene = getScene();
    updatePhysicsBodyScale(scene);
    updatePhysicsBodyPosition(scene);
    updatePhysicsBodyRotation(scene);
}

// Under a deeper parent the position is carried through world space into the scene's space. For a
// direct child of the scene, or without a physics world, the node's own position is used as it is.
// The walk goes on into the children because their bodies move with this node.
void Node::updatePhysicsBodyPosition(Scene* scene) {
    if (_physicsBody != nullptr) {
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr && _parent != scene && _parent != nullptr) {
            _physicsBody->setPosition(scene->convertToNodeSpace(_parent->convertToWorldSpace(_position)));
        } else {
            _physicsBody->setPosition(_position);
        }
    }
    forEachChildStillHere(_children, [scene](Node* child) { child->updatePhysicsBodyPosition(scene); });
}

// Rotations add up along the ancestors, stopping below the scene: a node at 30 degrees in a parent
// at 45 gives its body 75. Without a physics world just the node's own rotation counts.
void Node::updatePhysicsBodyRotation(Scene* scene) {
    if (_physicsBody != nullptr) {
        float rotation = _rotationZ_X;
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr) {
            for (Node* ancestor = _parent; ancestor != nullptr && ancestor != scene; ancestor = ancestor->_parent) {
                rotation += ancestor->getRotation();
            }
        }
        _physicsBody->setRotation(rotation);
    }
    forEachChildStillHere(_children, [scene](Node* child) {
        child->updatePhysicsBodyRotation(scene);
        // Turning a parent swings its children around it, so their positions have to be redone as
        // well.
        child->updatePhysicsBodyPosition(scene);
    });
}

// The body is scaled relative to the node's scale at the time it was attached, so attaching starts
// from a factor of 1. A node that had scale 2 then and has 3 now, in a parent at scale 2, gives 3
// / 2 * 2 = 3.
void Node::updatePhysicsBodyScale(Scene* scene) {
    if (_physicsBody != nullptr) {
        float scaleX = _scaleX / _physicsScaleStartX;
        float scaleY = _scaleY / _physicsScaleStartY;
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr) {
            for (Node* ancestor = _parent; ancestor != nullptr && ancestor != scene; ancestor = ancestor->_parent) {
                scaleX *= ancestor->getScaleX();
                scaleY *= ancestor->getScaleY();
            }
        }
        _physicsBody->setScale(scaleX, scaleY);
    }
    forEachChildStillHere(_children, [scene](Node* child) { child->updatePhysicsBodyScale(scene); });
}

void Node::setPhysicsBody(PhysicsBody* body) {
    if (body == _physicsBody) {
        return;
    }
    if (body != nullptr) {
        // A body belongs to one node at a time.
        if (Node* owner = body->getNode(); owner != nullptr && owner != this) {
            owner->setPhysicsBody(nullptr);
        }
        body->retain();
        setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    }
    PhysicsBody* old = _physicsBody;
    _physicsBody = body;
    if (old != nullptr) {
        // Read before the old body is removed, so that the replacement can join the same world.
        PhysicsWorld* world = old->getWorld();
        old->removeFromWorld();
        old->setNode(nullptr);
        old->release();
        --s_attachedPhysicsBodies;
        if (world != nullptr && body != nullptr) {
            world->addBody(body);
        }
    }
    _physicsScaleStartX = _scaleX;
    _physicsScaleStartY = _scaleY;
    if (body == nullptr) {
        return;
    }
    body->setNode(this);
    ++s_attachedPhysicsBodies;
    Scene* sceneWithWorld = nullptr;
    // The nearest ancestor scene with a physics world takes the body. If there is none, the body
    // stays outside a world; adoptChild hands a subtree to the scene's world when it is added to
    // one.
    for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->_parent) {
        auto* scene = dynamic_cast<Scene*>(ancestor);
        if (scene != nullptr && scene->getPhysicsWorld() != nullptr) {
            sceneWithWorld = scene;
            scene->getPhysicsWorld()->addBody(body);
            break;
        }
    }
    updatePhysicsBodyScale(sceneWithWorld);
    updatePhysicsBodyPosition(sceneWithWorld);
    updatePhysicsBodyRotation(sceneWithWorld);
}


// Colour and opacity

namespace {

// p * own / 255, truncated: a parent at full strength leaves the value as it is.
GLubyte modulate(GLubyte parent, GLubyte own) {
    // For example 128 and 128 give 16384 / 255 = 64.25, stored as 64. Two inputs of at most 255
    // cannot push the result past 255, so the cast loses nothing but the fraction.
    return static_cast<GLubyte>(static_cast<double>(static_cast<int>(parent) * static_cast<int>(own)) / 255.0);
}

}  // namespace

void Node::setOpacity(GLubyte opacity) {
    // The displayed value is recomputed from the parent's in the next step: under a cascading
    // parent it ends up scaled, otherwise it stays as given.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

// The parent's displayed opacity already includes what was handed down to it, so looking one level
// up is enough. A parent that does not cascade counts as 255.
void Node::updateCascadeOpacity() {
    GLubyte parentOpacity = 255;
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

// Combines the value from above with this node's own and hands the result down, so opacities
// multiply level by level: three nested nodes at 128 show 128, 64 and 32. The real opacity is not
// changed, which lets the displayed one be recomputed when the parent changes.
void Node::updateDisplayedOpacity(GLubyte parentOpacity) {
    _displayedOpacity = modulate(parentOpacity, _realOpacity);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) {
        return;
    }
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

// The children are recomputed against 255, which gives them back their own opacity; those that
// cascade pass it on to their children.
void Node::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        child->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

// Works channel by channel: a parent colour of (255, 128, 0) turns an own colour of (200, 200,
// 200) into (200, 100, 0). updateColor runs before the children are reached, so a subclass can
// refresh its vertex colours from the new values.
void Node::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = modulate(parentColor.r, _realColor.r);
    _displayedColor.g = modulate(parentColor.g, _realColor.g);
    _displayedColor.b = modulate(parentColor.b, _realColor.b);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) {
            child->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) {
        return;
    }
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

// White leaves a child's own colour unscaled, as 255 does for opacity.
void Node::disableCascadeColor() {
    for (Node* child : _children) {
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

}  // namespace kumo
