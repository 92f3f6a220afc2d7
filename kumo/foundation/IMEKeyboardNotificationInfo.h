#pragma once

#include "kumo/foundation/Rect.h"

namespace kumo {

/// The system keyboard's frame before and after its show or hide animation, in design
/// points with a bottom-left origin, and the animation's length in seconds.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0.0f;
};

}  // namespace kumo
