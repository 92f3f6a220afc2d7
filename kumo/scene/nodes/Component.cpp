#include "kumo/scene/nodes/Component.h"

#include <new>

namespace kumo {

Component::Component() = default;

Component::~Component() = default;

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component != nullptr && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

bool Component::init() { return true; }

void Component::onEnter() {}

void Component::onExit() {}

void Component::update(float /*delta*/) {}

bool Component::serialize(void* /*data*/) { return true; }

}  // namespace kumo
