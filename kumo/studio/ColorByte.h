#pragma once

#include <GLES2/gl2.h>

#include <algorithm>

namespace studio {

/// A colour channel or opacity from a studio file, held to 0..255: 300 is 255, not 44.
inline GLubyte toColorByte(int value) { return static_cast<GLubyte>(std::clamp(value, 0, 255)); }

}  // namespace studio
