#pragma once

#include "kumo/foundation/AffineTransform.h"
#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Rect.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Size.h"
#include "kumo/foundation/TimerTargetSelector.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/foundation/Vec3.h"
#include "kumo/foundation/Vector.h"
#include "kumo/platform/GLES.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kumo {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;
class Scheduler;

/// An element of the scene graph: an ordered list of retained children, a parent (not
/// retained), a local z order that decides the drawing order among siblings, a tag and a
/// name for lookup, a local transform, a colour and opacity that can cascade to the
/// children, and the lifecycle that starts and stops a subtree's timers, actions and
/// listeners when it enters or leaves the running scene.
///
/// A node shares the director's scheduler, action manager and event dispatcher (retained),
/// so the first node made creates the director. Main thread only.
class Node : public Ref {
public:
    /// Visit flags carried down a traversal.
    static constexpr std::uint32_t FLAGS_TRANSFORM_DIRTY = 1;
    static constexpr std::uint32_t FLAGS_CONTENT_SIZE_DIRTY = 2;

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
    /// The order of this node's commands in the renderer's queues.
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // Geometry. A setter given the current value changes nothing; any other value marks
    // the local transform stale, to be rebuilt when it is next asked for.

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    /// Sets x, y and z.
    virtual void setScale(float scale);
    /// The x scale.
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    /// In the parent's space; also stops following a normalized position. Changes within
    /// FLT_EPSILON are ignored. Inline: a game moves many nodes every frame.
    virtual void setPosition(const Vec2& position) {
        if (_position.equals(position)) {
            return;
        }
        _position = position;
        markTransformStale();
        _usingNormalizedPosition = false;
        if (physicsBodiesAttached()) {
            movePhysicsBody();
        }
    }
    /// As fractions of the parent's content size, resolved at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    /// Stores z as the vertex z (without touching the global z order), then x and y.
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    /// The vertex z; also becomes the global z order.
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    /// Degrees.
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }

    /// As fractions of the content size.
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    /// Untransformed size in points; a change within FLT_EPSILON is ignored.
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    /// A hidden node is skipped with its whole subtree by visits.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    /// In-plane rotation in degrees, clockwise on screen. Inline, as setPosition.
    virtual void setRotation(float rotation) {
        if (_rotationZ_X == rotation) {
            return;
        }
        _rotationZ_X = _rotationZ_Y = rotation;
        markTransformStale();
        if (physicsBodiesAttached()) {
            turnPhysicsBody();
        }
    }
    virtual float getRotation() const { return _rotationZ_X; }
    /// Rotations about the x and y axes, and the in-plane rotation, in degrees.
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    /// The in-plane rotation of the x axis alone (a rotational skew).
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    /// The in-plane rotation of the y axis alone (a rotational skew).
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    /// When set, the node's origin, not its anchor point, sits at its position.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Tree

    /// Keeps the child's own local z order and name. Every form refuses (with a log line)
    /// a null child, a child that already has a parent and a child that is this node or
    /// one of its ancestors.
    virtual void addChild(Node* child);
    /// Keeps the child's name.
    virtual void addChild(Node* child, int localZOrder);
    /// Sets the child's tag; its name is unchanged.
    virtual void addChild(Node* child, int localZOrder, int tag);
    /// Sets the child's name; its tag is unchanged.
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    /// The first child, in the current order, with this tag (-1 included), or null.
    virtual Node* getChildByTag(int tag) const;
    /// The first direct child with exactly this name, or null.
    virtual Node* getChildByName(const std::string& name) const;
    /// Calls `callback` with each node the name pattern finds, until it returns true.
    /// A pattern is a path of regular expressions separated by "/", each matched against
    /// a whole name: "a/b" finds the children named b of the children named a; a leading
    /// "//" searches below every descendant as well; a trailing "/.." puts a step that
    /// matches any alphanumeric name in front of the path. Patterns under 3 characters are
    /// taken as they are. False (with a log line) when a step is not a valid expression,
    /// and nothing is searched then; true otherwise.
    virtual bool enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback);
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual std::ptrdiff_t getChildrenCount() const { return _children.size(); }
    /// Stores the pointer only; addChild and the removals keep the tree in step.
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    /// removeFromParentAndCleanup(true).
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    /// A running child exits first; with cleanup its actions and timers go. The parent's
    /// hold on the child is released last. Nothing when it is not one of the children.
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    /// removeAllChildrenWithCleanup(true).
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

    /// Opaque, not owned.
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    /// Retained for as long as it is set.
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(Ref* userObject);

    /// Between onEnter and onExit.
    virtual bool isRunning() const { return _running; }

    // Lifecycle: entering starts the children first and the node last; exiting stops the
    // node first and then its children.

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    /// Stops the node's actions and timers, and its children's; never called by onExit.
    virtual void cleanup();

    /// Queues this node's render commands; empty here.
    virtual void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags);
    /// draw with the director's renderer and this node's model-view transform.
    virtual void draw();
    /// Draws the subtree: children with negative local z, the node, the rest.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags);
    /// visit from the top of the director's model-view stack.
    virtual void visit();

    /// The scene this node is in, or null.
    virtual Scene* getScene() const;

    /// The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }

    /// Per-frame hook of scheduleUpdate; updates the components.
    virtual void update(float delta);
    /// Lets the children refresh what they draw from their transforms.
    virtual void updateTransform();

    // Transforms. The local matrix is cached and rebuilt only after a change.

    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    /// Replaces the local matrix until the next geometry change.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    /// The inverse of the local matrix. A collapsed node (a zero scale) has no inverse: its
    /// matrix is all NaN, so no point of the parent maps into the node.
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    /// All NaN when a node on the way to the root is collapsed.
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // Components. The container is made with the first component; the components are
    // updated from this node's update, so only while the node is scheduled for updates.

    /// False when a component of the same name is attached already.
    virtual bool addComponent(Component* component);
    /// False when no component has the name.
    virtual bool removeComponent(const std::string& name);
    /// Detaches every component; the node's own update stays scheduled.
    virtual void removeAllComponents();
    /// The component attached under the name, or null.
    Component* getComponent(const std::string& name) const;

    // Colour and opacity. The displayed values are the node's own (real) values times those
    // a cascading parent displays.

    virtual GLubyte getOpacity() const { return _realOpacity; }
    virtual GLubyte getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    virtual bool init();

    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    /// Refreshes what the node draws from its displayed colour; empty here.
    virtual void updateColor() {}

    // Physics hooks. A body attached to a node is kept in step with the node's position,
    // rotation and scale, and those of its ancestors below a scene with a world. The
    // engine has no physics type, so no node has a body and the hooks never act; while no
    // body is attached anywhere the geometry setters skip them altogether.

    /// The body's position from this node's, then the same through the subtree.
    virtual void updatePhysicsBodyPosition(Scene* scene);
    /// The body's rotation from this node's, then the rotation and position hooks of the
    /// children.
    virtual void updatePhysicsBodyRotation(Scene* scene);
    /// The body's scale from this node's relative to the scale at attachment, then the same
    /// through the subtree.
    virtual void updatePhysicsBodyScale(Scene* scene);
    /// Takes the body (retained) from the node that had it; the anchor becomes the centre.
    /// Null detaches the current body from its world and releases it.
    virtual void setPhysicsBody(PhysicsBody* body);
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }

    /// The installed script engine's type when the node was made (0: none, always here).
    int getScriptType() const { return _scriptType; }

    // Not virtual

    /// A point of the world in this node's space, and back.
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;

    /// An extra matrix applied after the local transform; null stops using it.
    void setAdditionalTransform(const Mat4* additionalTransform);

    /// Draws with this program state (retained), shared by every node of its program.
    void setGLProgramState(GLProgramState* glProgramState);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    /// The state's program, or null without a state.
    GLProgram* getGLProgram() const;

    // Actions, through the action manager. Actions given to a node that is not running
    // start paused.

    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    /// The first running action of this node with the tag, or null.
    Action* getActionByTag(int tag);
    std::ptrdiff_t getNumberOfRunningActions() const;

    // Scheduling, through the scheduler. What is scheduled while the node is not running
    // starts paused.

    /// This node's update every frame, at priority 0.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    /// Calls selector on this node every `interval` seconds, `repeat` + 1 times, the first
    /// time after `delay`.
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    /// The same, forever, without delay.
    void schedule(SEL_SCHEDULE selector, float interval);
    /// Once, after `delay`.
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    /// Nothing for a null selector.
    void unschedule(SEL_SCHEDULE selector);
    bool isScheduled(SEL_SCHEDULE selector) const;

    /// Stops this node's timers, actions and listeners (not its children's).
    void pause();
    /// Resumes them.
    void resume();

    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // Hooks run first by the matching lifecycle operation.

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

    /// The radians of one degree.
    static constexpr float DEGREES_TO_RADIANS = 0.0174532925f;

protected:
    Node();

    /// Insertion shared by every addChild form.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    /// Takes the child out of the tree at its index.
    void detachChild(Node* child, std::ptrdiff_t index, bool doCleanup);
    /// Refuses, with a log line naming `operation`, a null child, a child that has a parent
    /// and this node or one of its ancestors: a second parent would keep a child that no
    /// longer points back, a cycle would make every walk of the tree endless.
    bool canAdoptChild(const Node* child, const char* operation) const;
    /// Finishes adding a child already filed in one of this node's lists: parent, order of
    /// arrival, entering a running tree and the colour cascade.
    void adoptChild(Node* child);
    /// Takes every child of `list` out of the tree. The callbacks may change the list: a
    /// child taken away meanwhile is skipped (also when it left the list but kept this
    /// parent, with `checkMembership`), and children a callback adds stay.
    void detachAllChildrenIn(Vector<Node*>& list, bool cleanup, bool checkMembership);
    /// Calls `step` on the children of a snapshot of `list` that still have this parent:
    /// a callback may add or remove siblings.
    template <typename Step>
    void forEachChildStillHere(const Vector<Node*>& list, Step step) {
        const Vector<Node*> children = list;
        for (Node* child : children) {
            if (child->_parent == this) {
                step(child);
            }
        }
    }
    /// The visit flags of this node; resolves a normalized position and refreshes the
    /// model-view transform when they ask for it.
    std::uint32_t processParentFlags(const Mat4& parentTransform, std::uint32_t parentFlags);
    void updateRotationSinCos() const;
    /// Fills _transform from position, rotation, scale, skew, anchor and the additional
    /// transform: the general way, and the short way for a node without 3D rotation, skew or
    /// additional transform.
    void buildTransform() const;
    void buildPlanarTransform() const;
    /// The local transform, the inverse and the model-view transform must be rebuilt.
    void markTransformStale() {
        _transformDirty = true;
        _inverseDirty = true;
        _transformUpdated = true;
    }
    /// After a change of scale: the scale, position and rotation hooks of the physics body.
    void runPhysicsScaleHooks();
    /// Whether any node has a physics body (the hooks have work only then).
    static bool physicsBodiesAttached() { return s_attachedPhysicsBodies > 0; }
    /// After a move or a turn while bodies are attached: the position or rotation hook,
    /// unless this node's body holds that change back.
    void movePhysicsBody();
    void turnPhysicsBody();

    /// A fresh order-of-arrival stamp from the process-wide counter.
    static int nextOrderOfArrival();
    /// Where the counter stands; the next stamp has this value.
    static int peekOrderOfArrival() { return s_globalOrderOfArrival; }
    /// Moves the counter (tests reach its limit this way).
    static void setNextOrderOfArrival(int next) { s_globalOrderOfArrival = next; }

    Vec2 _normalizedPosition;
    Vec2 _anchorPoint;
    mutable Mat4 _inverse;
    Mat4 _additionalTransform;

    int _tag = -1;
    std::string _name;
    std::uint32_t _hashOfName = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    int _orderOfArrival = 0;
    // Made on the first added component; owned.
    ComponentContainer* _componentContainer = nullptr;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;

    bool _running = false;
    bool _isTransitionFinished = false;

    GLubyte _displayedOpacity = 255;
    GLubyte _realOpacity = 255;
    Color3B _displayedColor = Color3B::WHITE;
    Color3B _realColor = Color3B::WHITE;
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    // Script hooks: the handler of the per-frame update (never set here) and the engine
    // type the node reports to.
    int _updateScriptHandler = 0;
    int _scriptType = 0;
    // Physics hooks: the attached body (never one here) and the scale at attachment.
    PhysicsBody* _physicsBody = nullptr;
    float _physicsScaleStartX = 1.0f;
    float _physicsScaleStartY = 1.0f;

    // What every frame's visit reads or writes comes last, together, where a derived
    // class's own per-frame fields follow it (a sprite's quad and command): a scene's nodes
    // are visited one after another, and each cache line a node's visit touches costs a fetch.
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    // The angles the cosines and sines below were computed for.
    mutable float _sinCosForX = 0.0f;
    mutable float _sinCosForY = 0.0f;
    mutable float _cosX = 1.0f;
    mutable float _sinX = 0.0f;
    mutable float _cosY = 1.0f;
    mutable float _sinY = 0.0f;
    float _scaleZ = 1.0f;
    float _positionZ = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    // The first visit lays the children out (normalized positions, model-view matrices).
    bool _contentSizeDirty = true;
    bool _useAdditionalTransform = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    Mat4 _modelViewTransform;
    // A subclass that writes _transform itself, rather than through setNodeToParentTransform,
    // must clear _transformIsPlanar: the visit would otherwise take the short product and
    // drop what it wrote outside the plane.
    mutable Mat4 _transform;
    Node* _parent = nullptr;
    GLProgramState* _glProgramState = nullptr;
    // Last of all what a game's update writes to each node every frame (a move, a turn, a
    // scale and the marks they leave), so that it shares a line or two with the marks of a
    // derived class that follow (a sprite's dirty flags).
    Vector<Node*> _children;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    Vec2 _position;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    // Caches, rebuilt on demand by the const getters.
    mutable bool _transformDirty = true;
    mutable bool _inverseDirty = true;
    bool _transformUpdated = true;
    bool _usingNormalizedPosition = false;
    // Whether _transform, as last built here, turns and scales in the plane only: its third
    // row and column hold nothing but the depth scale and the depth, its last row (0, 0, 0, 1).
    mutable bool _transformIsPlanar = false;

private:
    /// Whether `node` is this node or one of its ancestors.
    bool isSelfOrAncestor(const Node* node) const;

    // Order-of-arrival stamps: process-wide, first 1, never reset.
    static int s_globalOrderOfArrival;
    // Nodes that hold a physics body.
    static int s_attachedPhysicsBodies;
};

}  // namespace kumo
