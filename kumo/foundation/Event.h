#pragma once

#include "kumo/foundation/Ref.h"

#include <cstdint>

namespace kumo {

class Node;

/// A record routed by the event dispatcher: a kind, a stop flag and the node being served.
/// Usually built on the stack of whoever delivers it.
class Event : public Ref {
public:
    enum class Type : std::int32_t {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return type; }

    /// Called from a listener's callback: no later listener receives this event.
    void stopPropagation() { isStoppedFlag = true; }
    bool isStopped() const { return isStoppedFlag; }

    /// The node of the listener being called; written by the dispatcher before each call.
    Node* getCurrentTarget() const { return currentTarget; }
    void setCurrentTarget(Node* target) { currentTarget = target; }

private:
    Type type;
    bool isStoppedFlag = false;
    Node* currentTarget = nullptr;
};

}  // namespace kumo
