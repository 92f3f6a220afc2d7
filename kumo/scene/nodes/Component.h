#pragma once

#include "kumo/foundation/Ref.h"

#include <string>

namespace kumo {

class Node;

/// A named piece of behaviour attached to a node. The container of the node tells it when
/// it is attached (onEnter) and detached (onExit) and passes the node's per-frame update on
/// to it. The base class does nothing in its hooks; subclasses fill them.
class Component : public Ref {
public:
    /// A new autoreleased component, or null when init fails.
    static Component* create();

    Component();
    ~Component() override;

    virtual bool init();
    /// Called when the component has been attached to its owner.
    virtual void onEnter();
    /// Called when the component is about to be detached from its owner.
    virtual void onExit();
    virtual void update(float delta);
    /// Reads settings from a record; true in the base.
    virtual bool serialize(void* data);
    /// Kept for subclasses; the container does not consult it.
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    /// The node the component is attached to (not retained), or null.
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }

protected:
    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
    // The installed script engine's type when the component was made (never one here).
    int _scriptType = 0;
};

}  // namespace kumo
