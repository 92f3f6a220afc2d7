#pragma once

#include "kumo/platform/GLES.h"

#include <string>

namespace kumo {

/// One of a program's active vertex attributes as GL reports it after linking.
struct VertexAttrib {
    /// The attribute location.
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    std::string name;
};

}  // namespace kumo
