#pragma once

#include "kumo/scene/nodes/Component.h"
#include "kumo/scene/nodes/Node.h"

#include <string>

namespace studio {

/// Owns one render node of a studio scene node (a sprite, a tile map, a particle system, an
/// armature or a UI layout) and adds it to its owner while attached. Registered as
/// "ComRender".
class ComRender : public kumo::Component {
public:
    static ComRender* create();
    /// A component of that name owning the node.
    static ComRender* create(kumo::Node* node, const char* componentName);
    /// For the class registry.
    static kumo::Ref* createInstance();

    ComRender();
    ~ComRender() override;

    bool init() override { return true; }
    /// The node joins the owner.
    void onEnter() override;
    /// The node leaves the owner, cleaned up.
    void onExit() override;
    /// Makes the node the description names; false (keeping no node) when the description
    /// is incomplete, names nothing this component makes, or the node cannot be made.
    bool serialize(void* description) override;

    kumo::Node* getNode() const { return _render; }
    /// Keeps (retains) the node; null allowed.
    void setNode(kumo::Node* node);

private:
    bool makeArmature(const std::string& fullPath, const std::string& extension, void* description);

    kumo::Node* _render = nullptr;
};

}  // namespace studio
