#pragma once

#include "kumo/platform/GLES.h"

#include <string>

namespace kumo {

/// One of a program's own uniforms as GL reports it after linking.
struct Uniform {
    GLint location = -1;
    /// Array length; 1 for a single value.
    GLint size = 0;
    /// GL's type, such as GL_FLOAT_VEC4.
    GLenum type = 0;
    std::string name;
};

}  // namespace kumo
