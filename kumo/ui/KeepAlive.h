#pragma once

#include "kumo/foundation/Ref.h"

namespace kumo::ui {

/// Holds a reference for a scope: a touch handler whose callbacks may let go of the
/// widget finishes its own work first.
class KeepAlive {
public:
    explicit KeepAlive(Ref* object) : _object(object) { _object->retain(); }
    ~KeepAlive() { _object->release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Ref* _object;
};

}  // namespace kumo::ui
