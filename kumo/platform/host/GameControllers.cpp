/*
 * Turns SDL's controller hot-plug events into a list of open controllers and calls to observers.
 * start() installs an event watch that forwards added and removed devices to the shared instance;
 * deviceAdded() and deviceRemoved() open or close the SDL handle, change connected_ and open_ in
 * step, and then tell the observers through notify(). Virtual controllers take the same path once
 * SDL reports them. Nothing here locks, so the calls belong on the thread that pumps SDL's events.
 */
#include "kumo/platform/host/GameControllers.h"

#include "kumo/platform/host/HostLog.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace host {

namespace {

// Sees every SDL event as it is queued, whoever pumps the queue.
int watchEvents(void* /*userdata*/, SDL_Event* event) {
    if (event->type == SDL_CONTROLLERDEVICEADDED) {
        // `which` is a device index for an added controller but an instance id for a removed one,
        // so the two handlers take different kinds of number.
        GameControllers::shared().deviceAdded(event->cdevice.which);
    } else if (event->type == SDL_CONTROLLERDEVICEREMOVED) {
        GameControllers::shared().deviceRemoved(event->cdevice.which);
    }
    // SDL ignores what an event watch returns; the event stays in the queue either way.
    return 0;
}

}  // namespace

GameControllers& GameControllers::shared() {
    // Never destroyed: SDL may still report while the process ends.
    static GameControllers* controllers = new GameControllers();
    return *controllers;
}

bool GameControllers::start() {
    if (started_) {
        return true;
    }
    // The watch first: the subsystem announces the controllers it finds while it starts.
    SDL_AddEventWatch(watchEvents, nullptr);
    // Set before the subsystem starts, so an observer called from inside SDL_InitSubSystem already
    // sees isStarted() as true; the failure path takes it back.
    started_ = true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        lastError_ = SDL_GetError();
        SDL_DelEventWatch(watchEvents, nullptr);
        started_ = false;
        log("GameControllers: no game-controller support: %s", lastError_.c_str());
        return false;
    }
    return true;
}

void GameControllers::stop() {
    if (!started_) {
        return;
    }
    SDL_DelEventWatch(watchEvents, nullptr);
    // Handles must be closed while the subsystem still runs. The watch is already gone, so no
    // observer hears of this; observers stay registered for a later start().
    for (void* handle : open_) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(handle));
    }
    open_.clear();
    connected_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

void GameControllers::addObserver(GameControllerObserver* observer) {
    if (observer != nullptr) {
        observers_.push_back(observer);
    }
}

void GameControllers::removeObserver(GameControllerObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

int GameControllers::attachVirtualController(const std::string& name) {
    if (!started_) {
        return -1;
    }
    SDL_VirtualJoystickDesc description;
    SDL_zero(description);
    description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    description.naxes = SDL_CONTROLLER_AXIS_MAX;
    description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    description.name = name.c_str();
    const int deviceIndex = SDL_JoystickAttachVirtualEx(&description);
    if (deviceIndex < 0) {
        lastError_ = SDL_GetError();
        return -1;
    }
    // A device index shifts as other devices come and go, so the caller gets the instance id,
    // which is also what detachVirtualController() looks for.
    return SDL_JoystickGetDeviceInstanceID(deviceIndex);
}

bool GameControllers::detachVirtualController(int id) {
    for (int index = 0; started_ && index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id && SDL_JoystickIsVirtual(index)) {
            return SDL_JoystickDetachVirtual(index) == 0;
        }
    }
    return false;
}

void GameControllers::deviceAdded(int deviceIndex) {
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (handle == nullptr) {
        log("GameControllers: a controller could not be opened: %s", SDL_GetError());
        return;
    }
    GameController controller;
    controller.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    const char* name = SDL_GameControllerName(handle);
    controller.name = name != nullptr ? name : "";
    const bool known = std::any_of(connected_.begin(), connected_.end(),
                                   [&](const GameController& c) { return c.id == controller.id; });
    if (known) {
        SDL_GameControllerClose(handle);  // opened twice: SDL counts it
        return;
    }
    // Both vectors grow together, so index i means the same controller in each; deviceRemoved()
    // relies on that.
    connected_.push_back(controller);
    open_.push_back(handle);
    notify(controller, true);
}

void GameControllers::deviceRemoved(int instanceId) {
    for (size_t i = 0; i < connected_.size(); ++i) {
        if (connected_[i].id == instanceId) {
            // A copy, because the erase below destroys the element while the observers still need
            // its id and name.
            const GameController controller = connected_[i];
            SDL_GameControllerClose(static_cast<SDL_GameController*>(open_[i]));
            connected_.erase(connected_.begin() + static_cast<long>(i));
            open_.erase(open_.begin() + static_cast<long>(i));
            notify(controller, false);
            return;
        }
    }
}

void GameControllers::notify(const GameController& controller, bool connected) {
    // Walking a copy keeps the loop valid when an observer adds or removes observers. With A
    // registered twice, if A removes itself in its first call, the second entry is skipped; an
    // observer added now hears only later events.
    const std::vector<GameControllerObserver*> snapshot = observers_;
    for (GameControllerObserver* observer : snapshot) {
        if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
            continue;  // removed by an earlier observer
        }
        if (connected) {
            observer->controllerConnected(controller);
        } else {
            observer->controllerDisconnected(controller);
        }
    }
}

}  // namespace host
