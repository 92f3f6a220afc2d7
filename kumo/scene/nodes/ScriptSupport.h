#pragma once

#include <cstdio>

namespace kumo {

class Node;
class Ref;

/// The kinds of script event the engine would send.
enum ScriptEventType {
    kNodeEvent = 0,
    kScheduleEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kComponentEvent = 10,
};

/// What a node event reports.
enum NodeScriptAction {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

/// What a component event reports.
enum ComponentScriptAction {
    kComponentOnEnter = 0,
    kComponentOnExit = 1,
    kComponentOnUpdate = 2,
};

/// The two kinds of script engine the hooks tell apart (0: none).
constexpr int kScriptTypeLua = 1;
constexpr int kScriptTypeJavascript = 2;

/// The data of node and component events: the object and a pointer to the action.
struct BasicScriptData {
    void* nativeObject;
    void* value;
};

/// An event for the script engine: its kind and the kind's data.
struct ScriptEvent {
    int type;
    void* data;
    ScriptEvent(int eventType, void* eventData) : type(eventType), data(eventData) {}
};

/// The kind of an event of a widget or control, for the handler a script registered.
constexpr int kCommonEvent = 9;

/// The data of a common event. Names longer than their fields are cut.
struct CommonScriptData {
    int handler;
    char eventName[64];
    Ref* eventSource;
    char eventSourceClassName[64];

    CommonScriptData(int eventHandler, const char* name, Ref* source = nullptr, const char* className = nullptr)
        : handler(eventHandler), eventSource(source) {
        std::snprintf(eventName, sizeof(eventName), "%s", name != nullptr ? name : "");
        std::snprintf(eventSourceClassName, sizeof(eventSourceClassName), "%s", className != nullptr ? className : "");
    }
};

/// What an embedded script engine would implement. No engine exists in this system;
/// the interface stays so that objects and nodes can ask "is one installed?".
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    /// 1 or 2 for the two kinds of engine the hooks tell apart; 0 for none.
    virtual int getScriptType() { return 0; }

    /// Drops the script object standing for the object (which is being destroyed).
    virtual void removeScriptObjectByObject(Ref* object) = 0;

    virtual void removeScriptHandler(int handler) = 0;

    /// Non-zero when the script handled the event.
    virtual int sendEvent(ScriptEvent* event) = 0;

    virtual void setCalledFromScript(bool calledFromScript) = 0;
    virtual bool isCalledFromScript() const = 0;
};

/// Holds the installed script engine, if any (never, in this system).
class ScriptEngineManager {
public:
    /// The manager, created with no engine on first use.
    static ScriptEngineManager* getInstance();

    /// Deletes the installed engine, if any, and the manager.
    static void destroyInstance();

    /// The installed engine, or null; never creates the manager. Objects ask this
    /// on destruction, so it must stay cheap.
    static ScriptEngineProtocol* getInstalledScriptEngine();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }

    /// Installs an engine, which the manager then owns (the previous one is deleted).
    void setScriptEngine(ScriptEngineProtocol* engine);

    /// Deletes the installed engine, if any.
    void removeScriptEngine();

    // The senders of node events. They use the engine without testing it: they are called
    // only for nodes whose script type is not 0, which needs an installed engine.

    /// For the node's own lifecycle (script type 2): true when the script handled the
    /// event and the node must stop. A call that came from the script clears that mark
    /// and sends nothing.
    static bool sendNodeEventFromRootClass(Node* node, int action);
    /// The same for subclasses' overrides; a call from the script is left marked.
    static bool sendNodeEventFromSubclass(Node* node, int action);
    /// Sends the event whatever happens (script type 1, after the node's own work); the
    /// engine's answer.
    static int sendNodeEvent(Node* node, int action);

    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace kumo
