#pragma once
// A game controller as the Game Controller framework hands it out (its stand-in): who it is
// and the name its maker gave it.

#include "kumo/foundation/Ref.h"

#include <string>

class GCController : public kumo::Ref {
public:
    /// A new controller object, autoreleased.
    static GCController* controllerWithId(int controllerId, const std::string& vendorName);

    /// The same while the controller stays connected.
    int controllerId() const { return controllerId_; }
    const std::string& vendorName() const { return vendorName_; }

private:
    GCController(int controllerId, std::string vendorName);

    int controllerId_;
    std::string vendorName_;
};
