#pragma once
// Byte colour without alpha, the tint of nodes.

#include "kumo/foundation/Color4B.h"

#include <GLES2/gl2.h>

namespace kumo {

/// Three unsigned bytes r, g, b (3 bytes, nothing between or after them).
class Color3B {
public:
    GLubyte r = 0;
    GLubyte g = 0;
    GLubyte b = 0;

    constexpr Color3B() = default;
    constexpr Color3B(GLubyte red, GLubyte green, GLubyte blue) : r(red), g(green), b(blue) {}
    /// Takes r, g and b; drops a.
    constexpr explicit Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

    /// True when a channel differs or right is not fully opaque: an opaque Color4B with
    /// the same channels counts as equal.
    bool operator!=(const Color4B& right) const;

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B GREEN;
    static const Color3B BLUE;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

}  // namespace kumo
