/*
 * Passes controller events from the host's source on to two stored functions, through one lazily
 * made shared handler. Observation stores the functions, registers the handler and starts the
 * source; each event then becomes a GCController and reaches the matching function, if one is set.
 * Destroying the handler unregisters it.
 */
#include "kumo/platform/ios/GCControllerConnectionEventHandler.h"

#include "kumo/platform/ios/GCController.h"

namespace {

GCControllerConnectionEventHandler* s_instance = nullptr;

}  // namespace

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new GCControllerConnectionEventHandler();
    }
    return s_instance;
}

void GCControllerConnectionEventHandler::destroyInstance() {
    if (s_instance != nullptr) {
        // The shared pointer is cleared before the release, so a getInstance call made during the
        // destruction cannot return the dying handler.
        GCControllerConnectionEventHandler* handler = s_instance;
        s_instance = nullptr;
        handler->release();
    }
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    host::GameControllers::shared().removeObserver(this);
}

void GCControllerConnectionEventHandler::observerConnection(ControllerBlock connection,
                                                            ControllerBlock disconnection) {
    // Both functions are stored before registration and start, so an event reported during either
    // call already finds them.
    connectionBlock_ = std::move(connection);
    disconnectionBlock_ = std::move(disconnection);
    host::GameControllers& controllers = host::GameControllers::shared();
    controllers.addObserver(this);
    controllers.start();
}

void GCControllerConnectionEventHandler::onControllerConnected(GCController* controller) {
    // An empty function would throw: an event before the blocks are set is dropped instead.
    if (connectionBlock_) {
        connectionBlock_(controller);
    }
}

void GCControllerConnectionEventHandler::onControllerDisconnected(GCController* controller) {
    if (disconnectionBlock_) {
        disconnectionBlock_(controller);
    }
}

void GCControllerConnectionEventHandler::controllerConnected(const host::GameController& controller) {
    // Each event gets a new GCController, so a connection and its disconnection carry different
    // objects: match them by controllerId, not by pointer.
    onControllerConnected(GCController::controllerWithId(controller.id, controller.name));
}

void GCControllerConnectionEventHandler::controllerDisconnected(const host::GameController& controller) {
    onControllerDisconnected(GCController::controllerWithId(controller.id, controller.name));
}
