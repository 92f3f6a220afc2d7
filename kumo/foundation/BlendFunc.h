#pragma once
// A pair of GL blend factors and the engine's presets.

#include <GLES2/gl2.h>

namespace kumo {

/// Source and destination blend factors. {GL_ONE, GL_ZERO} means no blending.
struct BlendFunc {
    GLenum src;
    GLenum dst;

    /// {GL_ONE, GL_ZERO}: blending off.
    static const BlendFunc DISABLE;
    /// {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}: textures with premultiplied alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    /// {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}: textures without premultiplied alpha.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    /// {GL_SRC_ALPHA, GL_ONE}: additive blending.
    static const BlendFunc ADDITIVE;
};

inline constexpr BlendFunc BlendFunc::DISABLE{GL_ONE, GL_ZERO};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
inline constexpr BlendFunc BlendFunc::ADDITIVE{GL_SRC_ALPHA, GL_ONE};

}  // namespace kumo
