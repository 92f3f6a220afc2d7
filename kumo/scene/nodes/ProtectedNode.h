#pragma once

#include "kumo/scene/nodes/Node.h"

namespace kumo {

/// A node with a second, private list of children. Widgets keep their own inner parts
/// there (backgrounds, title labels), out of reach of the public child operations, while
/// drawing, the lifecycle, cleanup and the colour and opacity cascade reach both lists.
///
/// Drawing order: ordinary children behind, protected children behind, the node itself,
/// protected children in front, ordinary children in front.
class ProtectedNode : public Node {
public:
    /// A new autoreleased node, or null when init fails.
    static ProtectedNode* create();

    ~ProtectedNode() override;

    /// Keeps the child's own local z order and tag.
    virtual void addProtectedChild(Node* child);
    /// Keeps the child's tag.
    virtual void addProtectedChild(Node* child, int localZOrder);
    /// Refuses (with a log line) a null child, a child that already has a parent and this
    /// node itself or one of its ancestors. The child's name is kept; it takes a fresh
    /// order of arrival.
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    /// The first protected child with the tag, or null.
    virtual Node* getProtectedChildByTag(int tag);
    /// A running child exits first; with cleanup its actions and timers go. Nothing when
    /// the child is not a protected child of this node.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    /// removeAllProtectedChildrenWithCleanup(true).
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    /// Gives the child z and a fresh order of arrival; the sort waits for the next visit.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    /// Sorts by local z order, then order of arrival, when a change asks for it.
    virtual void sortAllProtectedChildren();

    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void cleanup() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) override;
    using Node::visit;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void disableCascadeColor() override;
    void disableCascadeOpacity() override;

protected:
    ProtectedNode();

    /// Takes the child out of the protected list.
    void detachProtectedChild(Node* child, bool doCleanup);

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

}  // namespace kumo
