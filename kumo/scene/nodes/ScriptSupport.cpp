/*
 * Keeps one manager for the whole program, which owns at most one script engine, and forwards node
 * events to that engine. The senders go straight through the static pointer, so both the manager
 * and an engine must exist before they are called.
 */
#include "kumo/scene/nodes/ScriptSupport.h"

namespace kumo {

namespace {
ScriptEngineManager* s_scriptEngineManager = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (s_scriptEngineManager == nullptr) {
        s_scriptEngineManager = new ScriptEngineManager();
    }
    return s_scriptEngineManager;
}

void ScriptEngineManager::destroyInstance() {
    // The static pointer is cleared only after the delete, so code run by the engine's destructor
    // still finds the manager, with its engine already null.
    delete s_scriptEngineManager;
    s_scriptEngineManager = nullptr;
}

ScriptEngineProtocol* ScriptEngineManager::getInstalledScriptEngine() {
    return s_scriptEngineManager != nullptr ? s_scriptEngineManager->_scriptEngine : nullptr;
}

ScriptEngineManager::~ScriptEngineManager() {
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Going on with the engine already held would delete it and then store the dead pointer.
    if (engine == _scriptEngine) {
        return;
    }
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    // Forgotten before deletion: objects that the engine's destructor destroys must
    // not call back into it.
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

int ScriptEngineManager::sendNodeEvent(Node* node, int action) {
    // The event points at locals of this call, so an engine must not keep those pointers after
    // sendEvent returns.
    BasicScriptData data{node, &action};
    ScriptEvent event{kNodeEvent, &data};
    return s_scriptEngineManager->_scriptEngine->sendEvent(&event);
}

bool ScriptEngineManager::sendNodeEventFromRootClass(Node* node, int action) {
    ScriptEngineProtocol* engine = s_scriptEngineManager->_scriptEngine;
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEvent(node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventFromSubclass(Node* node, int action) {
    if (s_scriptEngineManager->_scriptEngine->isCalledFromScript()) {
        return false;
    }
    return sendNodeEvent(node, action) != 0;
}

}  // namespace kumo
