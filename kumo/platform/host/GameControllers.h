#pragma once

#include <string>
#include <vector>

namespace host {

/// A game controller the system knows: its identity while connected and its name.
struct GameController {
    int id = -1;
    std::string name;
};

/// Told of controllers as they come and go.
class GameControllerObserver {
public:
    virtual ~GameControllerObserver() = default;
    virtual void controllerConnected(const GameController& controller) = 0;
    virtual void controllerDisconnected(const GameController& controller) = 0;
};

/// The game controllers of the desktop, through SDL2's game-controller subsystem (which
/// needs no window). Controllers are noticed while something pumps SDL's events: the
/// window does in a windowed run; a headless run has none, and so no devices. Connections
/// and disconnections reach the observers on the thread that pumps, the main thread.
///
/// Observers are registered like the phone's notification observers: registering twice
/// delivers every event twice; removing takes away every registration.
class GameControllers {
public:
    static GameControllers& shared();

    /// Starts SDL's game-controller subsystem; controllers already there are announced.
    /// True when running (also when it already was); false, with the reason in
    /// lastError(), when SDL refuses.
    bool start();
    /// Lets go of every controller (without announcing it) and stops the subsystem.
    void stop();
    bool isStarted() const { return started_; }
    const std::string& lastError() const { return lastError_; }

    /// The controllers connected now, in the order they arrived.
    const std::vector<GameController>& connected() const { return connected_; }

    void addObserver(GameControllerObserver* observer);
    /// An observer removed while an event is going out is not called after.
    void removeObserver(GameControllerObserver* observer);

    /// A controller that exists only in software (SDL's virtual joystick with a game
    /// controller's buttons and axes), for tests: its connection is announced at once. Its
    /// id, or -1 when it cannot be made (not started).
    int attachVirtualController(const std::string& name);
    /// Unplugs a virtual controller; its disconnection is announced at once.
    bool detachVirtualController(int id);

    // What SDL reports, by its device index (connection) and instance id (disconnection).
    void deviceAdded(int deviceIndex);
    void deviceRemoved(int instanceId);

private:
    GameControllers() = default;
    void notify(const GameController& controller, bool connected);

    bool started_ = false;
    std::string lastError_;
    std::vector<GameController> connected_;
    std::vector<GameControllerObserver*> observers_;
    std::vector<void*> open_;  // SDL's controller handles, beside connected_
};

}  // namespace host
