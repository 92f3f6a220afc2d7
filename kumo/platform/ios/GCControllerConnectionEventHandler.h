#pragma once
// Relays game controllers' connections and disconnections to two functions of the engine.
// The controllers come from the host's game-controller source (host::GameControllers),
// which the first observation starts.

#include "kumo/foundation/Ref.h"
#include "kumo/platform/host/GameControllers.h"

#include <functional>

class GCController;

class GCControllerConnectionEventHandler : public kumo::Ref, public host::GameControllerObserver {
public:
    using ControllerBlock = std::function<void(GCController*)>;

    /// The shared handler, made on first use.
    static GCControllerConnectionEventHandler* getInstance();
    /// Releases the shared handler, if any.
    static void destroyInstance();

    ~GCControllerConnectionEventHandler() override;

    /// Keeps both functions and registers for connections and disconnections. Each call
    /// registers once more, so after two calls every event arrives twice.
    void observerConnection(ControllerBlock connection, ControllerBlock disconnection);

    void setConnectionBlock(ControllerBlock block) { connectionBlock_ = std::move(block); }
    const ControllerBlock& connectionBlock() const { return connectionBlock_; }
    void setDisconnectionBlock(ControllerBlock block) { disconnectionBlock_ = std::move(block); }
    const ControllerBlock& disconnectionBlock() const { return disconnectionBlock_; }

    /// Hands the controller to the matching function; a missing function is skipped.
    void onControllerConnected(GCController* controller);
    void onControllerDisconnected(GCController* controller);

    // host::GameControllerObserver
    void controllerConnected(const host::GameController& controller) override;
    void controllerDisconnected(const host::GameController& controller) override;

private:
    GCControllerConnectionEventHandler() = default;

    ControllerBlock connectionBlock_;
    ControllerBlock disconnectionBlock_;
};
