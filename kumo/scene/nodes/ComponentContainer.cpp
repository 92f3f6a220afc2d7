#include "kumo/scene/nodes/ComponentContainer.h"

#include "kumo/scene/nodes/Component.h"
#include "kumo/scene/nodes/Node.h"

namespace kumo {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

// The map's destruction releases every component once; they get no onExit.
ComponentContainer::~ComponentContainer() = default;

Component* ComponentContainer::get(const std::string& name) const {
    return _components != nullptr ? _components->at(name) : nullptr;
}

bool ComponentContainer::add(Component* component) {
    if (component == nullptr) {
        return false;
    }
    if (_components == nullptr) {
        _components = std::make_unique<Map<std::string, Component*>>();
    }
    const std::string name = component->getName();
    if (_components->at(name) != nullptr) {
        return false;
    }
    component->setOwner(_owner);
    _components->insert(name, component);
    component->onEnter();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    if (_components == nullptr) {
        return false;
    }
    Component* component = _components->at(name);
    if (component == nullptr) {
        return false;
    }
    // Held across onExit, which may itself change the components; the map's hold is the
    // one given up, exactly once.
    component->retain();
    component->onExit();
    component->setOwner(nullptr);
    if (_components != nullptr && _components->at(name) == component) {
        _components->erase(name);
    }
    component->release();
    return true;
}

void ComponentContainer::removeAll() {
    if (_components == nullptr) {
        return;
    }
    // Taken out first: the onExit callbacks see an empty container and cannot change the
    // set being walked.
    const std::unique_ptr<Map<std::string, Component*>> detached = std::move(_components);
    for (const auto& entry : *detached) {
        entry.second->onExit();
        entry.second->setOwner(nullptr);
    }
}

void ComponentContainer::visit(float delta) {
    if (_components == nullptr) {
        return;
    }
    if (_owner != nullptr) {
        _owner->retain();
    }
    // A snapshot: an update may add or remove components. One removed meanwhile is skipped.
    const Map<std::string, Component*> snapshot = *_components;
    for (const auto& [name, component] : snapshot) {
        if (_components != nullptr && _components->at(name) == component) {
            component->update(delta);
        }
    }
    if (_owner != nullptr) {
        _owner->release();
    }
}

bool ComponentContainer::isEmpty() const { return _components == nullptr || _components->empty(); }

}  // namespace kumo
