#pragma once

#include "kumo/foundation/Ref.h"

#include <functional>
#include <string>

namespace kumo {

class Event;
class Node;

/// Receives events for the event dispatcher. Holds the generic entry the dispatcher calls
/// and the bookkeeping flags the dispatcher reads and writes; each kind turns the generic
/// call into its own callbacks.
class EventListener : public Ref {
public:
    enum class Type {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    /// The key under which the dispatcher files a listener.
    using ListenerID = std::string;

    ~EventListener() override;

    /// Whether the listener has something to call; the dispatcher refuses one that has not.
    virtual bool checkAvailable() const;

    /// A new listener of the same kind with the same callbacks, autoreleased, not registered.
    virtual EventListener* clone() const = 0;

    Type getType() const { return type; }
    const ListenerID& getListenerID() const { return listenerID; }

    /// The generic per-event entry; empty for the touch kinds, whose callbacks the
    /// dispatcher calls itself.
    const std::function<void(Event*)>& getOnEventCallback() const { return onEvent; }

    /// A disabled listener is skipped by deliveries.
    void setEnabled(bool enabled) { isEnabledFlag = enabled; }
    bool isEnabled() const { return isEnabledFlag; }

    // Bookkeeping written by the event dispatcher.

    void setRegistered(bool registered) { isRegisteredFlag = registered; }
    bool isRegistered() const { return isRegisteredFlag; }

    /// 0 for scene-graph listeners, the caller's priority otherwise.
    void setFixedPriority(int priority) { fixedPriority = priority; }
    int getFixedPriority() const { return fixedPriority; }

    /// The node of a scene-graph listener (not retained), null otherwise.
    void setAssociatedNode(Node* associatedNode) { node = associatedNode; }
    Node* getAssociatedNode() const { return node; }

    /// A paused listener is skipped; it follows its node's running state.
    void setPaused(bool isPaused) { paused = isPaused; }
    bool isPaused() const { return paused; }

protected:
    EventListener();

    /// Stores the kind, the identifier and the generic entry; leaves the listener
    /// unregistered, paused and enabled. Priority and node are the dispatcher's to set.
    bool init(Type t, const ListenerID& id, const std::function<void(Event*)>& callback);

private:
    std::function<void(Event*)> onEvent;
    Type type = Type::UNKNOWN;
    ListenerID listenerID;
    bool isRegisteredFlag = false;
    int fixedPriority = 0;
    Node* node = nullptr;
    bool paused = true;
    bool isEnabledFlag = true;
};

/// Identifiers of the event kinds that have no listener class on this platform; the
/// dispatcher files their events under them. Mouse's is MOUSE_LISTENER_ID.
extern const EventListener::ListenerID FOCUS_LISTENER_ID;       // "__km_focus_event"
extern const EventListener::ListenerID CONTROLLER_LISTENER_ID;  // "__km_controller"

}  // namespace kumo
