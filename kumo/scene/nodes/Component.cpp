/*
 * Gives components their default hooks, which do nothing unless the script type recorded at
 * construction is JavaScript. In that case onEnter, onExit and update each pass their own action
 * code to one helper, which sends it to the script engine as a component event.
 */
#include "kumo/scene/nodes/Component.h"

#include "kumo/scene/nodes/ScriptSupport.h"

#include <new>

namespace kumo {

namespace {

// Reports the action to a script engine of type 2; a call that came from the script only
// clears that mark.
void sendComponentEvent(Component* component, int action) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    // Both records and the action they point to live on the stack, so they last only until
    // sendEvent returns.
    BasicScriptData data{component, &action};
    ScriptEvent event{kComponentEvent, &data};
    engine->sendEvent(&event);
}

}  // namespace

Component::Component() {
    // Read once, so an engine installed later does not change existing components; 0 stands for no
    // engine.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstalledScriptEngine();
    _scriptType = engine != nullptr ? engine->getScriptType() : 0;
}

Component::~Component() = default;

Component* Component::create() {
    auto* component = new (std::nothrow) Component();
    if (component != nullptr && component->init()) {
        component->autorelease();
        return component;
    }
    // Reached with null when the allocation failed, which delete accepts, or with a component
    // whose init failed and which was never autoreleased.
    delete component;
    return nullptr;
}

bool Component::init() { return true; }

void Component::onEnter() {
    if (_scriptType == kScriptTypeJavascript) {
        sendComponentEvent(this, kComponentOnEnter);
    }
}

void Component::onExit() {
    if (_scriptType == kScriptTypeJavascript) {
        sendComponentEvent(this, kComponentOnExit);
    }
}

void Component::update(float /*delta*/) {
    if (_scriptType == kScriptTypeJavascript) {
        sendComponentEvent(this, kComponentOnUpdate);
    }
}

bool Component::serialize(void* /*data*/) { return true; }

}  // namespace kumo
