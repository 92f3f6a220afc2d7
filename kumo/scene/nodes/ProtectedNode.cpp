/*
 * Gives a node a second list of children, kept apart from the ordinary one, so that lookups and
 * removals here search only that list. Adding or reordering a protected child just raises a dirty
 * flag, and the next visit sorts the list before drawing it. Drawing weaves the two lists around
 * the node's own draw, while lifecycle, cleanup, colour and opacity calls go to Node first and
 * then on to the protected children. Removal runs the exit callbacks and cleanup while the child
 * still has its parent, and drops it from the list last.
 */
#include "kumo/scene/nodes/ProtectedNode.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/scene/nodes/PhysicsBody.h"
#include "kumo/scene/nodes/ScriptSupport.h"

#include <algorithm>
#include <new>

namespace kumo {

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode() {
    // The children outlive this node only when someone else holds them.
    for (Node* child : _protectedChildren) {
        child->setParent(nullptr);
    }
}

// The caller gets an autoreleased node and must retain it, or hand it to an owner, to keep it. A
// failed allocation or a failed init both end in null; deleting null is harmless in the first
// case.
ProtectedNode* ProtectedNode::create() {
    auto* node = new (std::nothrow) ProtectedNode();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void ProtectedNode::addProtectedChild(Node* child) {
    // The null tests only protect the reads of z order and tag; a null child still travels on to
    // canAdoptChild, which decides.
    addProtectedChild(child, child != nullptr ? child->getLocalZOrder() : 0, child != nullptr ? child->getTag() : -1);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    addProtectedChild(child, localZOrder, child != nullptr ? child->getTag() : -1);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    // A refusal comes before any change, so the list, the flag and the child stay as they were.
    if (!canAdoptChild(child, "addProtectedChild")) {
        return;
    }
    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(4);
    }
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->_setLocalZOrder(localZOrder);
    child->setTag(tag);
    // Comes last, when the child is already in the list with its final z order and tag.
    adoptChild(child);
}

// With duplicate tags the first in list order wins, and a sort can change which one that is.
Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child != nullptr && child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || _protectedChildren.getIndex(child) < 0) {
        return;
    }
    detachProtectedChild(child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::detachProtectedChild(Node* child, bool doCleanup) {
    // Exit callbacks are sent only if this node is running, and before the parent link is cleared,
    // so they can still reach the parent.
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (PhysicsBody* body = child->getPhysicsBody()) {
        body->removeFromWorld();
    }
    if (doCleanup) {
        child->cleanup();
    }
    child->setParent(nullptr);
    // The exit callbacks may have changed the list: erase the child where it is now.
    const std::ptrdiff_t index = _protectedChildren.getIndex(child);
    // The index is negative when a callback has already taken the child out; there is then nothing
    // left to erase.
    if (index >= 0) {
        _protectedChildren.erase(index);
    }
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    // A child may also sit in the ordinary children list with this parent: only protected
    // ones are taken out.
    detachAllChildrenIn(_protectedChildren, cleanup, true);
}

// The child must not be null. It takes a new order of arrival even when its z order stays the
// same, which changes its place among siblings of equal z.
void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(nextOrderOfArrival());
    child->_setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (_reorderProtectedChildDirty) {
        // std::sort does not keep equal elements in order, so siblings of equal z rely on their
        // order of arrival to stay put.
        std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
        _reorderProtectedChildDirty = false;
    }
}

// Drawing

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // Leaving before processParentFlags keeps _transformUpdated and _contentSizeDirty set, so
    // changes made while hidden are picked up by the first visit after the node is shown.
    if (!_visible) {
        return;
    }
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    // The argument-less visit() takes its parent matrix from the top of this stack, so this node's
    // matrix must stay there until both lists are drawn.
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);

    sortAllChildren();
    sortAllProtectedChildren();

    // By index: a child's visit may add or remove its siblings without breaking the walk.
    std::ptrdiff_t i = 0;
    // Protected children always sit closer to the node's own drawing than ordinary ones. With
    // ordinary children at z -1 and 0 and protected ones at -1 and 5, the order is ordinary -1,
    // protected -1, the node, protected 5, ordinary 0.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child == nullptr || child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    std::ptrdiff_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child == nullptr || child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }

    draw(renderer, _modelViewTransform, flags);

    // j and i carry on from where the negative z orders ended, so the two lists finish in the
    // reverse of the order they began.
    for (; j < _protectedChildren.size(); ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    // The node's own order of arrival is left alone: resetting it here would move it
    // ahead of older siblings of equal z at the parent's next sort.

    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

// Lifecycle

void ProtectedNode::onEnter() {
    // When the script engine reports the event handled, neither Node::onEnter nor the protected
    // children's onEnter is called from here.
    if (_scriptType == kScriptTypeJavascript && ScriptEngineManager::sendNodeEventFromSubclass(this, kNodeOnEnter)) {
        return;
    }
    Node::onEnter();
    forEachChildStillHere(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachChildStillHere(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachChildStillHere(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit() {
    Node::onExit();
    forEachChildStillHere(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::cleanup() {
    // Stopping the actions may drop the last other reference to this node.
    retain();
    Node::cleanup();
    forEachChildStillHere(_protectedChildren, [](Node* child) { child->cleanup(); });
    // May destroy this node, so no member can be touched after it.
    release();
}

// Colour and opacity

void ProtectedNode::updateDisplayedOpacity(GLubyte parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_cascadeOpacityEnabled) {
        for (Node* child : _protectedChildren) {
            // _displayedOpacity is read after the base call, so the children receive the value
            // that call left. Without cascading they are not updated at all.
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_cascadeColorEnabled) {
        for (Node* child : _protectedChildren) {
            child->updateDisplayedColor(_displayedColor);
        }
    }
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    for (Node* child : _protectedChildren) {
        // White stands in for this node's colour as the parent colour, so its tint no longer
        // reaches the children.
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    for (Node* child : _protectedChildren) {
        // 255 is full opacity, passed as the parent's value in place of this node's own.
        child->updateDisplayedOpacity(255);
    }
}

}  // namespace kumo
