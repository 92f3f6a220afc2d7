/*
 * Implements the scene tree: a node holds its children, passes enter and exit events down to them,
 * and draws itself and them in z order. Changes to geometry and order are marked, and the next
 * visit sorts the children and recomputes the model-view matrix where a mark requires it, passing
 * the marks down as flags. Entering resumes a node's scheduled callbacks and event listeners and
 * exiting pauses them, with _running telling whether a child added or removed needs those events
 * at once.
 */
#include "kumo/scene/Node.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/scene/Scene.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace kumo {

int Node::s_globalOrderOfArrival = 1;

int Node::nextOrderOfArrival() {
    const int stamp = s_globalOrderOfArrival;
    // Wraps instead of overflowing after 2^31 stamps.
    s_globalOrderOfArrival = static_cast<int>(static_cast<std::uint32_t>(stamp) + 1u);
    return stamp;
}

Node::Node() {
    // The node takes its own references to both, and setScheduler, setEventDispatcher and the
    // destructor give them back.
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    _scheduler->retain();
    _eventDispatcher = director->getEventDispatcher();
    _eventDispatcher->retain();
}

Node::~Node() {
    // The children outlive their parent only when someone else holds them.
    for (Node* child : _children) {
        child->_parent = nullptr;
    }
    if (_scheduler != nullptr) {
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_eventDispatcher != nullptr) {
        // Listeners are removed while the dispatcher is still held, as they refer to a node about
        // to vanish.
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }
}

Node* Node::create() {
    Node* node = new (std::nothrow) Node();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    // Reached when allocation or init failed; deleting null does nothing, so one line serves both.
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
        // reorderChild also gives this node a new arrival stamp, so it comes last among siblings
        // of equal z. Moving from 0 to 1 and back to 0 thus puts it after the others at 0.
        _parent->reorderChild(this, localZOrder);
    }
    // Touch priorities follow the drawing order.
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (_globalZOrder != globalZOrder) {
        _globalZOrder = globalZOrder;
        if (_eventDispatcher != nullptr) {
            _eventDispatcher->setDirtyForNode(this);
        }
    }
}

// Geometry

void Node::setAnchorPoint(const Vec2& anchorPoint) {
    if (anchorPoint.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = anchorPoint;
    // The anchor is a fraction of the content size: (0.5, 0.5) of 200 x 100 gives (100, 50).
    // setContentSize repeats this product, so both setters must keep it in step.
    _anchorPointInPoints = Vec2(_contentSize.width * anchorPoint.x, _contentSize.height * anchorPoint.y);
    _transformUpdated = true;
}

void Node::setContentSize(const Size& contentSize) {
    if (contentSize.equals(_contentSize)) {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints = Vec2(contentSize.width * _anchorPoint.x, contentSize.height * _anchorPoint.y);
    _contentSizeDirty = true;
    _transformUpdated = true;
}

void Node::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    _visible = visible;
    // Changes made while hidden reach the model-view matrix at the next visit.
    if (visible) {
        _transformUpdated = true;
    }
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore != _ignoreAnchorPointForPosition) {
        _ignoreAnchorPointForPosition = ignore;
        _transformUpdated = true;
    }
}

// Tree

void Node::addChild(Node* child) { addChild(child, child->getLocalZOrder(), child->getName()); }

void Node::addChild(Node* child, int localZOrder) { addChild(child, localZOrder, child->getName()); }

// Sets the tag and leaves the name as it was; the overload taking a name does the reverse, and the
// -1 it passes is not used.
void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, -1, name, false);
}

// The child must not be null and should have no other parent, since nothing here takes it out of
// one.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag) {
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
    // Parent and stamp are set before the enter events, so the child's callbacks see it in its
    // place.
    child->setParent(this);
    child->setOrderOfArrival(nextOrderOfArrival());

    // A node that is already running passes on the events the child missed. If its transition is
    // still under way, the child gets the second event later, along with the other children.
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) {
            child->onEnterTransitionDidFinish();
        }
    }
}

void Node::setParent(Node* parent) {
    _parent = parent;
    _transformUpdated = true;
}

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = static_cast<std::uint32_t>(std::hash<std::string>{}(name));
}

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

void Node::detachChild(Node* child, std::ptrdiff_t index, bool doCleanup) {
    // Order matters: exit events and cleanup run while the child still has its parent, and the
    // erase comes last because the list may hold the final reference.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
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
    // The callbacks may change the list; walk a copy, which also keeps each child alive.
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
    }
    _children.clear();
}

void Node::reorderChild(Node* child, int localZOrder) {
    // Only marks the order as stale; sortAllChildren does the work at the next visit.
    _reorderChildDirty = true;
    child->setOrderOfArrival(nextOrderOfArrival());
    child->_setLocalZOrder(localZOrder);
}

bool Node::nodeComparisonLess(Node* a, Node* b) {
    // Lower z first, then older stamp. Stamps differ between siblings, so std::sort, which is not
    // stable, still gives a fixed order: (z 0, stamp 5), (-1, 9), (0, 2) become (-1, 9), (0, 2),
    // (0, 5).
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->_orderOfArrival < b->_orderOfArrival);
}

void Node::sortAllChildren() {
    if (_reorderChildDirty) {
        std::sort(_children.begin(), _children.end(), nodeComparisonLess);
        _reorderChildDirty = false;
    }
}

// Lifecycle

void Node::onEnter() {
    // Children added by this callback are not entered by addChildHelper, as _running is not yet
    // set; they are in the copy taken below and so enter once.
    if (_onEnterCallback) {
        _onEnterCallback();
    }
    _isTransitionFinished = false;
    // A snapshot: a callback may add or remove children.
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        child->onEnter();
    }
    resume();
    _running = true;
}

void Node::onEnterTransitionDidFinish() {
    if (_onEnterTransitionDidFinishCallback) {
        _onEnterTransitionDidFinishCallback();
    }
    _isTransitionFinished = true;
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        child->onEnterTransitionDidFinish();
    }
}

void Node::onExitTransitionDidStart() {
    if (_onExitTransitionDidStartCallback) {
        _onExitTransitionDidStartCallback();
    }
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        child->onExitTransitionDidStart();
    }
}

void Node::onExit() {
    if (_onExitCallback) {
        _onExitCallback();
    }
    pause();
    // Cleared before the children exit, so a child removed by one of their callbacks does not get
    // its exit events from detachChild as well.
    _running = false;
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        child->onExit();
    }
}

void Node::cleanup() {
    if (_scheduler != nullptr) {
        // Removal without cleanup keeps the schedule, which onExit has paused and onEnter resumes
        // when the node enters again.
        _scheduler->unscheduleAllForTarget(this);
    }
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        child->cleanup();
    }
}

void Node::pause() {
    if (_scheduler != nullptr) {
        _scheduler->pauseTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->pauseEventListenersForTarget(this, false);
    }
}

void Node::resume() {
    if (_scheduler != nullptr) {
        _scheduler->resumeTarget(this);
    }
    if (_eventDispatcher != nullptr) {
        _eventDispatcher->resumeEventListenersForTarget(this, false);
    }
}

void Node::update(float /*delta*/) {}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) {
        return;
    }
    if (_scheduler != nullptr) {
        // Callbacks on the old scheduler are dropped, not carried over to the new one.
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

Scene* Node::getScene() const { return _parent != nullptr ? _parent->getScene() : nullptr; }

// Drawing

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, std::uint32_t /*flags*/) {}

std::uint32_t Node::processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags) {
    std::uint32_t flags = parentFlags;
    if (_transformUpdated) {
        flags |= FLAGS_TRANSFORM_DIRTY;
    }
    if (_contentSizeDirty) {
        flags |= FLAGS_CONTENT_SIZE_DIRTY;
    }
    if ((flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) != 0) {
        // Flags from the parent count too: if an ancestor moved, the matrix is recomputed although
        // this node did not change. With neither flag set, the matrix from an earlier visit stays
        // in use.
        Mat4::multiply(parentTransform, _transform, &_modelViewTransform);
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // A hidden node takes its whole branch with it and keeps its own marks for the visit after it
    // is shown.
    if (!_visible) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    if (_children.empty()) {
        draw(renderer, _modelViewTransform, flags);
        director->popMatrix(Director::MatrixStackType::MODELVIEW);
        return;
    }
    sortAllChildren();
    // By index: a child's visit may add or remove its siblings without invalidating the walk.
    std::ptrdiff_t i = 0;
    // After the sort, negative z comes first. With children at -1, 0 and 2, the walk visits -1,
    // stops, draws this node, and then visits 0 and 2 on top.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

}  // namespace kumo
