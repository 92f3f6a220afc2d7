/*
 * Creates an autoreleased controller component and, when it enters, schedules updates on its
 * owner, which is what gets the per-frame update called. Without an owner, entering does nothing.
 */
#include "kumo/studio/components/ComController.h"

#include "kumo/scene/nodes/Node.h"

namespace studio {

ComController* ComController::create() {
    auto* component = new ComController();
    if (!component->init()) {
        delete component;
        return nullptr;
    }
    component->autorelease();
    return component;
}

kumo::Ref* ComController::createInstance() { return create(); }

ComController::ComController() { setName("KMComController"); }

void ComController::onEnter() {
    if (_owner != nullptr) {
        _owner->scheduleUpdate();
    }
}

}  // namespace studio
