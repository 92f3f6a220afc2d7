#pragma once

#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/foundation/Vector.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kumo {

class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

/// An element of the scene graph: an ordered list of retained children, a parent (not
/// retained), a local z order that decides the drawing order among siblings and the
/// lifecycle that starts and stops a subtree when it enters or leaves the running scene.
///
/// A node shares the director's scheduler and event dispatcher (retained), so the first
/// node made creates the director. Main thread only.
class Node : public Ref {
public:
    /// A new autoreleased node, or null when init fails.
    static Node* create();

    ~Node() override;

    /// "<Node | Tag = %d" with the tag (no closing bracket).
    virtual std::string getDescription() const;

    // Z order

    /// Stores z and has the parent re-sort this node; the dispatcher re-sorts touch
    /// priorities since they follow the drawing order. Nothing when z is unchanged.
    virtual void setLocalZOrder(int localZOrder);
    virtual void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    /// Stores the value only.
    virtual void _setLocalZOrder(int localZOrder) { _localZOrder = localZOrder; }
    virtual int getLocalZOrder() const { return _localZOrder; }
    virtual int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Geometry the scene root needs; the full set of transform setters comes later.

    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Tree

    /// Keeps the child's own local z order and name.
    virtual void addChild(Node* child);
    /// Keeps the child's name.
    virtual void addChild(Node* child, int localZOrder);
    /// Sets the child's tag; its name is unchanged.
    virtual void addChild(Node* child, int localZOrder, int tag);
    /// Sets the child's name; its tag is unchanged.
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual std::ptrdiff_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    /// removeFromParentAndCleanup(true).
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    /// Nothing when the child is not one of this node's children.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);

    /// Gives the child z and a fresh order of arrival; the sort waits for the next visit.
    virtual void reorderChild(Node* child, int localZOrder);
    /// Sorts the children by local z order, then order of arrival, when a change asks for it.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);

    virtual bool isRunning() const { return _running; }

    // Lifecycle: entering starts the children first and the node last; exiting stops the
    // node first and then its children.

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExitTransitionDidStart();
    virtual void onExit();
    /// Stops the node's timers, and its children's; never called by onExit.
    virtual void cleanup();

    /// Queues this node's render commands; empty here.
    virtual void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);
    /// Draws the subtree: children with negative local z, the node, the rest.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);

    /// The scene this node is in, or null.
    virtual Scene* getScene() const;

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() const { return _scheduler; }

    /// Per-frame hook of scheduleUpdate.
    virtual void update(float delta);

    /// Stops this node's timers and listeners (not its children's).
    void pause();
    /// Resumes them.
    void resume();

    virtual bool init();

    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }

    /// Siblings draw by local z order, then by order of arrival.
    static bool nodeComparisonLess(Node* a, Node* b);

    /// Visit flags carried down a traversal.
    static constexpr std::uint32_t FLAGS_TRANSFORM_DIRTY = 1;
    static constexpr std::uint32_t FLAGS_CONTENT_SIZE_DIRTY = 2;

protected:
    Node();

    /// Insertion shared by every addChild form.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    /// Takes the child out of the tree at its index.
    void detachChild(Node* child, std::ptrdiff_t index, bool doCleanup);
    /// The visit flags of this node; refreshes the model-view transform when they ask.
    std::uint32_t processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags);

    /// A fresh order-of-arrival stamp.
    static int nextOrderOfArrival();

    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty = true;
    Mat4 _modelViewTransform;
    Mat4 _transform;
    bool _transformUpdated = true;

    int _localZOrder = 0;
    float _globalZOrder = 0.0f;

    Vector<Node*> _children;
    Node* _parent = nullptr;
    int _tag = -1;
    std::string _name;
    std::uint32_t _hashOfName = 0;
    int _orderOfArrival = 0;

    Scheduler* _scheduler = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    bool _running = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    bool _isTransitionFinished = false;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

private:
    // Order-of-arrival stamps: process-wide, first 1, never reset.
    static int s_globalOrderOfArrival;
};

}  // namespace kumo
