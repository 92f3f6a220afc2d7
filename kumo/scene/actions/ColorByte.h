#pragma once
// Blending of 0..255 channel values for the fade and tint actions.

#include <GLES2/gl2.h>

namespace kumo {

/// from + (to - from) x time, truncated toward zero and held to 0..255: an ease that
/// overshoots (time below 0 or above 1) stops at the end of the range instead of wrapping,
/// and a time that is not a number gives 0.
inline GLubyte interpolateColorByte(GLubyte from, GLubyte to, float time) {
    const float value = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * time;
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 255.0f) {
        return 255;
    }
    return static_cast<GLubyte>(value);
}

}  // namespace kumo
