/*
 * Builds controller objects from an id and a vendor name; each call yields a separate autoreleased
 * object, even for the same id.
 */
#include "kumo/platform/ios/GCController.h"

#include <utility>

GCController* GCController::controllerWithId(int controllerId, const std::string& vendorName) {
    auto* controller = new GCController(controllerId, vendorName);
    controller->autorelease();
    return controller;
}

GCController::GCController(int controllerId, std::string vendorName)
    : controllerId_(controllerId), vendorName_(std::move(vendorName)) {}
