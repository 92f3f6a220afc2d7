#pragma once

#include "kumo/foundation/Map.h"

#include <memory>
#include <string>

namespace kumo {

class Component;
class Node;

/// The components of one node, keyed by name. The map is made on the first add; each
/// stored component is retained once, by the map, and released once, when it leaves.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    virtual ~ComponentContainer();

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    /// The component stored under the name, or null.
    virtual Component* get(const std::string& name) const;
    /// Attaches the component under its name and calls its onEnter. False, changing
    /// nothing, for a null component or when the name is taken.
    virtual bool add(Component* component);
    /// Calls the component's onExit, detaches and releases it. False when the name is not
    /// stored.
    virtual bool remove(const std::string& name);
    /// Detaches every component (onExit each) and forgets the map. The owner's own
    /// per-frame update is left as it is.
    virtual void removeAll();
    /// Calls update on every stored component.
    virtual void visit(float delta);

    bool isEmpty() const;

private:
    std::unique_ptr<Map<std::string, Component*>> _components;
    Node* _owner;
};

}  // namespace kumo
